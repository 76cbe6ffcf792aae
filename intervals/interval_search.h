// The grid search for the confidence intervals of the difference of the two
// percentile times: every candidate difference on a grid of 0.1 time units
// is kept at a level when the best pair of curve points it lines up is
// within that level's chi-squared quantile.
//
// Written once over the real type of the curves: the console's grid is of
// single-precision candidates, each shifted time and statistic stored in
// single precision; the named-column mode's, asked for with --limits grid,
// is the same search in double.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "curves/groupfit.h"
#include "intervals/distance_scale.h"
#include "intervals/limits.h"

namespace coxpct::intervals {

// The step of the grid, 0.1 in the real type: the single-precision 0.1,
// slightly above a tenth, at the console.
template <class Real>
inline constexpr Real kGridStep = Real(0.1);
inline constexpr float GRIDSTEP = kGridStep<float>;
// The statistic of a candidate that lines up no pair of curve points.
template <class Real>
inline constexpr Real kStatFill = Real(5000);
inline constexpr float STATFILL = kStatFill<float>;
// Above this many candidates the search would take seconds; such a pass is
// refused. Up to it the grid grows past kMaxGrid (run_data.h) as needed,
// the step staying 0.1.
inline constexpr std::int64_t kMaxCandidates = 1000000;

template <class Real>
struct GridPlanOf {
  Real DLO = 0;
  Real DHI = 0;
  // NSTEP + 1, counted in double so that no range can wrap or saturate it:
  // exact for every grid that can be searched, and infinite when the range
  // DHI - DLO itself overflows the real type.
  double candidates = 0.0;
};
using GridPlan = GridPlanOf<float>;

// True when the plan holds at most kMaxCandidates.
template <class Real>
bool grid_is_searchable(const GridPlanOf<Real>& plan);

// DLO, DHI and the number of candidates from both groups' event times.
template <class Real>
GridPlanOf<Real> plan_grid(const curves::GroupFitOf<Real>& g1, const curves::GroupFitOf<Real>& g2);

// DELTA(L) = (L - 1) * kGridStep + DLO for L = 1 .. candidates.
template <class Real>
Real grid_candidate(const GridPlanOf<Real>& plan, std::int64_t l);

// The squared standardised distance of each curve point from the level,
// (SURV(i) - level)^2 / SVAR(i) for i = 1..NE on the plain scale (on the
// others distance_scale.h's), stored in the real type. They do not depend
// on the candidate, so a search forms them once.
template <class Real>
std::vector<Real> standardised_distances(const curves::GroupFitOf<Real>& g, Real level,
                                         DistanceScale scale = DistanceScale::kPlain);

template <class Real>
struct AcceptedDifferencesOf {
  std::vector<Real> CI95;  // in increasing order
  std::vector<Real> CI90;
};
using AcceptedDifferences = AcceptedDifferencesOf<float>;

// The first and last of an accepted list in increasing order, with the
// open sides of the level's exact limits (the grid only samples the set);
// unset when the list is empty.
template <class Real>
std::optional<Limits<Real>> first_and_last(const std::vector<Real>& ascending,
                                           const std::optional<Limits<double>>& exact);

// Runs the whole grid; the plan must hold at most kMaxCandidates. Accepts
// exactly the candidates whose smallest statistic (smallest_statistic,
// search_reference.h) is within a quantile; a and b are the standardised
// distances of group 1 and group 2. Only the pairs of curve points within a
// quantile can accept a candidate, and they are few: the candidates are
// marked from them, a run of them per group-2 time and run of group-1
// steps, each run's ends found from the shifted times exactly as the plain
// loops form them. When the pairs are many, or when the fill value
// kStatFill is itself within a quantile (a candidate without any statistic
// would be accepted), each group-2 time's runs of candidates on one group-1
// step are walked instead, block by block; either way a pass at the limits
// takes well under a millisecond.
template <class Real>
AcceptedDifferencesOf<Real> search_grid(const curves::GroupFitOf<Real>& g1,
                                        const curves::GroupFitOf<Real>& g2,
                                        const GridPlanOf<Real>& plan, const std::vector<Real>& a,
                                        const std::vector<Real>& b, Real chi95, Real chi90);

}  // namespace coxpct::intervals
