// The marks a group's data leave where its percentile time may not be
// estimable from them, whatever the test inverted: a level reached only at
// the end of the group's follow-up, times so heavily tied that the curve
// moves at few of them, and a covariate point outside the group's data.
//
// Why these: in the coverage study (docs/VALIDATION.md) most of the
// intervals that missed carried none of the interval's own warnings. They
// fell where the true time lay beyond a group's follow-up (the curve then
// reaches the level by chance near its end), where whole-unit or coarser
// times were tied, and where the curve was extrapolated to covariates the
// group never had. Each is said of one group, and concerns that group's own
// interval and the difference's.
//
// The checks read the group's fit as compare receives it, in its real
// type, and figures of the data formed once per fit (CovariateSpread).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "curves/groupfit.h"
#include "intervals/interval_warnings.h"
#include "intervals/limits.h"

namespace coxpct::intervals {

// The level counts as reached at the end of follow-up when the percentile
// time lies within the last 5% of the group's largest recorded time.
inline constexpr double kFollowUpMargin = 0.05;
// Times count as heavily tied when a quarter of the event times hold more
// than one event: untied data hold none, whole-unit times of a study
// lasting tens of units most.
inline constexpr double kHeavyTieShare = 0.25;
// A point counts as far from the data when its Mahalanobis distance from
// the covariates' mean exceeds that within which 99% of a normal sample of
// them would lie (the square root of the chi-squared quantile with one
// degree of freedom per covariate; 2.58 for one covariate, 3.03 for two).
inline constexpr double kWithinDataShare = 0.99;

// The group's covariates over the rows its fit used, for the check of a
// covariate point: each covariate's range, their mean, and the Cholesky
// factor of their covariance (upper, nef x nef, R'R = covariance; empty
// when the covariance is singular, every value of a covariate the same or
// one covariate a combination of others, and the distance is not formed).
// O(n nef^2 + nef^3), once per fit.
struct CovariateSpread {
  int nef = 0;
  std::vector<double> low;
  std::vector<double> high;
  std::vector<double> mean;
  std::vector<double> factor;
  double distance_limit = 0.0;
};

template <class Real>
CovariateSpread covariate_spread(const curves::RiskSetsOf<Real>& risk);

// Set when the group's percentile time lies within the last kFollowUpMargin
// of its follow-up, or its 95% interval has no upper limit (its band never
// leaves the level).
template <class Real>
std::optional<IntervalWarningOf<Real>> beyond_follow_up(int group, const curves::GroupFitOf<Real>& g,
                                                        const LevelLimits<Real>& interval);

// Set when at least kHeavyTieShare of the group's event times hold more
// than one event.
template <class Real>
std::optional<IntervalWarningOf<Real>> heavy_ties(int group, const curves::RiskSetsOf<Real>& risk);

// Set when a covariate of the point `at` (spread.nef values) lies outside
// its range in the group's rows, the first such named; else when the
// point's Mahalanobis distance exceeds spread.distance_limit.
template <class Real>
std::optional<IntervalWarningOf<Real>> covariates_outside_data(int group, const CovariateSpread& spread,
                                                               const Real* at);

// The three of a finished group, in that order; the covariate check only
// when `spread` is given (a curve with covariates).
template <class Real>
std::vector<IntervalWarningOf<Real>> data_warnings(int group, const curves::GroupFitOf<Real>& g,
                                                   const LevelLimits<Real>& interval,
                                                   const CovariateSpread* spread, const Real* at);

// The sentence of one of the three kinds, as warning_text gives it.
template <class Real>
std::string data_warning_text(const IntervalWarningOf<Real>& warning,
                              const std::vector<std::string>& covariate_names);

}  // namespace coxpct::intervals
