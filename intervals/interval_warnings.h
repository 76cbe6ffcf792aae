// Signs that a pass's interval for the difference, or a group's interval for
// its percentile time, is weak or has no limit on a side, read from what
// the pass already holds: its accepted lists, its grid, its limits and both
// curves. The console dialogue does not show them; the result file records
// them, and the named-column output and the plot caption show them beside
// the result.
//
// Why these: in the coverage study (docs/VALIDATION.md) the interval covers
// as it should near the centre of the data, and under-covers where a
// percentile time sits in a sparsely observed tail of its curve. There the
// output looks as confident as anywhere else, and these are the marks such
// passes leave. An open limit and an estimate outside its own interval are
// said always: either read as a plain number would mislead.
//
// The checks are written once over the real type of the curves and the
// grid; IntervalWarning is the console's, in single precision.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "intervals/interval_search.h"
#include "intervals/qualifying_pairs.h"
#include "numeric/matrix_view.h"

namespace coxpct::intervals {

enum class WarningKind {
  kEstimateOutsideInterval,  // an estimate lies outside its own interval
  kGapsInAcceptedSet,        // candidates between the limits were rejected
  kLimitAtEndOfGrid,         // a limit is the first or last candidate
  kLimitAtEndOfRange,        // an exact limit is the smallest or largest
                             // difference that can be searched
  kSparseTail,               // a percentile time lies in its curve's sparse tail
  kLimitOpen,                // an interval has no limit on one side
  // The marks a group's data leave where its percentile time may not be
  // estimable from them (data_warnings.h).
  kBeyondFollowUp,           // the level is reached at the end of follow-up
  kHeavyTies,                // many event times hold several events
  kCovariatesOutsideData,    // the covariate point lies outside the data
};

enum class LimitSide { kLower, kUpper };

// Whose interval a warning is about.
enum class IntervalOf { kDifference, kPercentileTime };

template <class Real>
struct IntervalWarningOf {
  WarningKind kind = WarningKind::kEstimateOutsideInterval;
  int level = 0;  // 95 or 90 for the interval warnings, 0 for the tail
  // 1 or 2 for the tail and for a group's interval; for an open limit of
  // the difference, the group whose curve ends before the test rejects
  // (1 above, 2 below); 0 otherwise.
  int group = 0;

  // kGapsInAcceptedSet: the candidates from the lower to the upper limit,
  // and how many of them were rejected.
  std::int64_t candidates_between = 0;
  std::int64_t rejected_between = 0;

  // kLimitAtEndOfGrid, kLimitAtEndOfRange, kLimitOpen
  LimitSide side = LimitSide::kLower;

  // kSparseTail: the number of event times after the one at which the curve
  // falls below the level (0: the last event time), and the drop of the
  // curve over that step.
  int events_after = 0;
  Real step_drop = 0;

  // kEstimateOutsideInterval and kLimitOpen: the difference's interval or
  // the group's interval for its percentile time.
  IntervalOf interval = IntervalOf::kDifference;

  // kEstimateOutsideInterval of a group: the time, interpolated between two
  // event times, lies before the later one, where the interval starts (the
  // interval holds the times of the curve's steps whose band holds the
  // level, and the step function reaches the level only there).
  bool interpolated_before_interval = false;

  // kBeyondFollowUp: the percentile time as a share of the group's
  // follow-up (its largest recorded time), and whether its 95% band still
  // holds the level at the last event time.
  double follow_up_share = 0.0;
  bool band_open = false;

  // kHeavyTies: the event times that hold more than one event, of all.
  int tied_times = 0;
  int event_times = 0;

  // kCovariatesOutsideData: the first covariate (from 1) whose value lies
  // outside its range in the group's rows, with the value and the range;
  // 0 when every value lies within its range and the point is far by its
  // Mahalanobis distance from their mean, given with the distance beyond
  // which it warns (the distance is NaN when it could not be formed).
  int covariate = 0;
  double value = 0.0;
  double range_low = 0.0;
  double range_high = 0.0;
  double distance = 0.0;
  double distance_limit = 0.0;

  double tied_share() const {
    return event_times > 0 ? static_cast<double>(tied_times) / event_times : 0.0;
  }

  double rejected_share() const {
    if (candidates_between <= 0) return 0.0;
    return static_cast<double>(rejected_between) / static_cast<double>(candidates_between);
  }
};
using IntervalWarning = IntervalWarningOf<float>;

// The sparse-tail rule, chosen from the coverage study: the level is crossed
// at one of the last kTailEventTimes event times, or over one step that
// drops the curve by more than kTailStepDrop. Under proportional hazards
// it flags 10% of the passes, whose 95% intervals covered 0.79 of the time
// against 0.95 for the rest; looser rules flag more passes that cover
// nearly as stated. The drop is 0.2 in the real type of the curve.
inline constexpr int kTailEventTimes = 2;
template <class Real>
inline constexpr Real kTailStepDrop = Real(0.2);

// ---- the single checks ------------------------------------------------------

// Set when `difference` lies below `lower` or above `upper`, a side that is
// open having no limit to lie beyond.
template <class Real>
std::optional<IntervalWarningOf<Real>> estimate_outside_interval(int level, Real difference,
                                                                 Real lower, Real upper,
                                                                 OpenEnds open = OpenEnds());

// One per open side of the difference's interval at `level`.
template <class Real>
std::vector<IntervalWarningOf<Real>> open_difference_limits(int level, OpenEnds open);

// The number of grid candidates from `lower` to `upper`, both included: the
// candidates of one grid ascend, so it is found by bisection over their
// numbers.
template <class Real>
std::int64_t candidates_between(const GridPlanOf<Real>& plan, Real lower, Real upper);

// Set when fewer candidates were accepted than lie between the first and
// the last accepted one; `ascending` is one level's accepted list, sorted.
template <class Real>
std::optional<IntervalWarningOf<Real>> gaps_in_accepted_set(int level, const GridPlanOf<Real>& plan,
                                                            const std::vector<Real>& ascending);

// One per limit that is the first or the last candidate of the grid: the
// search could not look beyond it, so the interval may be cut there. An
// open side is said by its own warning instead.
template <class Real>
std::vector<IntervalWarningOf<Real>> limits_at_end_of_grid(int level, const GridPlanOf<Real>& plan,
                                                           Real lower, Real upper,
                                                           OpenEnds open = OpenEnds());

// One per exact limit that is an end of the searchable range of
// differences, lowest (UE1(1) - UE2(NE2)) to highest (UE1(NE1) - UE2(1)):
// the interval may be cut there. An open side is said by its own warning
// instead.
template <class Real>
std::vector<IntervalWarningOf<Real>> limits_at_end_of_range(int level, double lowest,
                                                            double highest, double lower,
                                                            double upper,
                                                            OpenEnds open = OpenEnds());

// Set when the curve SURV(0..NE) (SURV(0) = 1) crosses the level in its
// sparse tail; msel is the last event time at which the curve is still at
// the level or above, as the percentile time was found from it.
template <class Real>
std::optional<IntervalWarningOf<Real>> sparse_tail(int group, OffsetVec<const Real> surv, int msel);

// A group's percentile time against its interval at one level: the time
// outside it, and the upper limit open. g holds the group's event times,
// its time TP and MSEL.
template <class Real>
std::vector<IntervalWarningOf<Real>> percentile_time_warnings(int group,
                                                              const curves::GroupFitOf<Real>& g,
                                                              int level,
                                                              const Limits<Real>& limits);

// ---- a pass ---------------------------------------------------------------

// The interval warnings of one level: the estimate outside, the gaps, the
// limits at the ends of the grid, the open sides (those of the level's
// exact limits), in that order. `ascending` must not be empty.
template <class Real>
std::vector<IntervalWarningOf<Real>> interval_warnings(int level, Real difference,
                                                       const GridPlanOf<Real>& plan,
                                                       const std::vector<Real>& ascending,
                                                       OpenEnds open = OpenEnds());

// The interval warnings of one level's exact limits: the estimate outside,
// the limits at the ends of the searchable range, the open sides.
template <class Real>
std::vector<IntervalWarningOf<Real>> exact_interval_warnings(int level, Real difference,
                                                             const curves::GroupFitOf<Real>& g1,
                                                             const curves::GroupFitOf<Real>& g2,
                                                             const Limits<double>& limits);

// The warnings of a group's interval for its time at both levels, 95% first.
template <class Real>
std::vector<IntervalWarningOf<Real>> percentile_time_warnings(int group,
                                                              const curves::GroupFitOf<Real>& g,
                                                              const LevelLimits<Real>& limits);

// The tail warnings of both groups, group 1 first.
template <class Real>
std::vector<IntervalWarningOf<Real>> tail_warnings(const curves::GroupFitOf<Real>& g1,
                                                   const curves::GroupFitOf<Real>& g2);

// ---- how they are named and said ------------------------------------------

// The key of a kind in the result file: "estimate_outside_interval",
// "gaps_in_accepted_set", "limit_at_end_of_grid", "limit_at_end_of_range",
// "sparse_tail", "limit_open", "beyond_follow_up", "heavy_ties",
// "covariates_outside_data".
const char* warning_key(WarningKind kind);

// The key of whose interval it is: "difference" or "percentile_time".
const char* interval_key(IntervalOf interval);

// One sentence for a reader of the results, without a final full stop, e.g.
// "95% interval: 62% of the candidates between its limits were rejected".
// A covariate is called by its entry in `covariate_names` when it has one,
// else "covariate k".
template <class Real>
std::string warning_text(const IntervalWarningOf<Real>& warning,
                         const std::vector<std::string>& covariate_names = {});

}  // namespace coxpct::intervals
