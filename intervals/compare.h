// The comparison of two groups' curves at one level, the same for both ways
// in: each group's percentile time and its interval, the difference of the
// times, the grid's and the exact limits of the difference at 95% and 90%,
// the warnings where an interval is weak or open, and how the comparison
// ended. It prints nothing and keeps nothing: the console prints the value
// in its own order, the named-column mode puts it in its table, and the
// result files and the plots are written from it. Written once over the
// real type of the curves: the console compares in single precision
// (PassFigures), the named-column mode in double.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "curves/groupfit.h"
#include "intervals/data_warnings.h"
#include "intervals/distance_scale.h"
#include "intervals/interval_search.h"
#include "intervals/interval_warnings.h"
#include "intervals/limits.h"

namespace coxpct::intervals {

// How a comparison ended, in the one list both ways in, their result files
// and the named-column table use.
enum class Outcome {
  kReported,          // both times and the shown limits of their difference
  kGroup1OutOfRange,  // group 1's curve does not reach the level
  kGroup2OutOfRange,
  kEmptyInterval,        // both times, but no difference is accepted at 95%
                         // or at 90% (the 95% limits are kept when they exist)
  kGridTooWide,          // both times; the grid's limits are shown and the
                         // differences need more candidates than it takes
  kGroup1NotComputable,  // group 1's curve or its variance cannot be
                         // represented in the real type at the covariates
  kGroup2NotComputable,
  kDifferenceNotComputable,  // both times, but their difference or a shown
                             // limit of it lies beyond the range of the real
                             // type; nothing of the difference is kept
};

// The outcome's name: "reported", "group1_out_of_range",
// "group2_out_of_range", "empty_interval", "grid_too_wide",
// "group1_not_computable", "group2_not_computable",
// "difference_not_computable".
const char* outcome_name(Outcome outcome);

// How far one group's curve got at the asked covariates and level, the
// first failure counted: a curve that cannot be computed is not tested
// against the level, and one that misses the level has no variance.
enum class CurveState {
  kFinished,       // reaches the level; its percentile time and the variance
                   // of its curve are formed
  kOutOfRange,     // its curve is formed and misses the level
  kNotComputable,  // exp(XB) or the curve's variance cannot be represented
  kNotReached,     // the pass ended before this group was fitted
};

// A group as the comparison receives it: its fit, risk sets, curve and
// variance as far as `state` says; for the covariate check of the data
// warnings, the spread of its covariates and the point its curve is formed
// at (spread->nef values), when it has covariates.
template <class Real>
struct GroupCurveOf {
  const curves::GroupFitOf<Real>& fit;
  CurveState state;
  const CovariateSpread* spread = nullptr;
  const Real* at = nullptr;
};
using GroupCurve = GroupCurveOf<float>;

template <class Real>
struct CompareOptionsOf {
  ShownLimits shown = ShownLimits::kGrid;
  // With the exact limits shown, search the grid as well when it can be
  // searched (its limits are kept for the result file); the grid's limits,
  // when shown, are always searched for.
  bool search_grid = true;
  // The chi-squared quantiles of the two levels (CHIIN(0.95) and
  // CHIIN(0.90) with one degree of freedom), in the real type.
  Real chi95 = 0;
  Real chi90 = 0;
  // How the tests are inverted, and the scale of each group's distance in
  // its own interval and in the difference's test: the console's steps on
  // the plain scale unless the named-column mode asks otherwise. The grid
  // samples the steps test: with the interpolated inversion it is searched
  // only when its limits are shown.
  Inversion inversion = Inversion::kSteps;
  DistanceScale group_scale = DistanceScale::kPlain;
  DistanceScale difference_scale = DistanceScale::kPlain;
  // Whether each finished group's data warnings are given (data_warnings.h):
  // the named-column mode's. The console's result file keeps the warnings
  // of the interval alone.
  bool data_warnings = false;
};
using CompareOptions = CompareOptionsOf<float>;

// What the comparison says of one group.
template <class Real>
struct GroupFiguresOf {
  CurveState state = CurveState::kNotReached;
  std::optional<Real> time;    // TP, when finished
  LevelLimits<Real> interval;  // the interval of TP at each level, when finished
};
using GroupFigures = GroupFiguresOf<float>;

// The first figure of a comparison that the real type cannot represent (a
// time, the difference, a limit a report shows of it): which group's time,
// or the difference (group 0), itself or a shown limit of it. Event times
// are finite, so each group's own limits are; a time and the difference
// can overflow only where event times of both signs lie near the largest
// value of the type.
struct Unrepresentable {
  int group = 0;       // 1 or 2: that group's time; 0: the difference or a limit of it
  bool limit = false;  // with group 0: a shown limit, the difference being finite
};

template <class Real>
struct PassFiguresOf {
  Outcome outcome = Outcome::kReported;
  ShownLimits shown = ShownLimits::kGrid;
  std::array<GroupFiguresOf<Real>, 2> groups;
  // The rest once both curves are finished.
  std::optional<Real> difference;  // TP1 - TP2
  GridPlanOf<Real> plan;           // the grid of the differences
  LevelLimits<Real> grid;          // unset unless searched
  LevelLimits<double> exact;
  // Where an interval may be weak or has no limit on a side: both curves'
  // tails, each finished group's data (when asked for) and interval, then
  // each shown level's interval of the difference that exists.
  std::vector<IntervalWarningOf<Real>> warnings;
  // The figure that ended the comparison beyond the range of the real
  // type: a group's time makes that group not computable, the difference
  // or a shown limit of it the difference, and nothing of the difference
  // is kept (its limits, its grid, its warnings). Each way in says why in
  // its own words; no figure that is not a number reaches a report.
  std::optional<Unrepresentable> beyond_range;

  const GroupFiguresOf<Real>& group(int g) const { return groups[static_cast<std::size_t>(g - 1)]; }
  // Both groups finished, so that the difference and its limits are known.
  bool both_finished() const { return difference.has_value(); }
  // The limits of the difference the report shows, in double.
  LevelLimits<double> shown_limits() const {
    if (shown == ShownLimits::kExact) return exact;
    return {in_double(grid.ci95), in_double(grid.ci90)};
  }
};
using PassFigures = PassFiguresOf<float>;

// Compares the two groups at `level` (1 - p stored in the real type). The
// outcome is the first group's failure when one failed (group 1 first),
// else what the shown limits give. `accepted`, when given, receives the
// grid's accepted lists in increasing order (empty unless searched).
template <class Real>
PassFiguresOf<Real> compare(const GroupCurveOf<Real>& group1, const GroupCurveOf<Real>& group2,
                            Real level, const CompareOptionsOf<Real>& options,
                            AcceptedDifferencesOf<Real>* accepted = nullptr);

}  // namespace coxpct::intervals
