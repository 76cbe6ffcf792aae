/*
 * Turns the limits of a percentile-time or difference interval into warnings, and each warning
 * into a sentence or a fixed key. Small checks each build one kind of warning. The composite
 * functions run them in a fixed order and append what they return, so the order of the calls is
 * the order in which the warnings come out. A grid interval is checked through its plan and its
 * ascending list of accepted candidates, an exact one through the event times of both groups. The
 * text functions read only the fields of the finished warning, so a check must fill in every field
 * that its sentence uses.
 */
#include "intervals/interval_warnings.h"

#include <cstdio>

#include "intervals/data_warnings.h"
#include "numeric/real.h"

namespace coxpct::intervals {
namespace {

// The count is held as a double that can be infinite, and converting that to an integer is
// undefined, so the plan must be one that can be searched.
template <class Real>
std::int64_t candidate_count(const GridPlanOf<Real>& plan) {
  return static_cast<std::int64_t>(plan.candidates);
}

// How many of the candidates 1..N satisfy `holds`, a condition true on a
// leading run of them: the candidates of one grid ascend.
template <class Real, class Condition>
std::int64_t leading_candidates(const GridPlanOf<Real>& plan, Condition holds) {
  // Throughout the loop candidates 1..low are known to satisfy the condition and those above high
  // are known to fail it. A result of 0 means that none holds, or that the plan is empty.
  std::int64_t low = 0;
  std::int64_t high = candidate_count(plan);
  while (low < high) {
    // Rounding the midpoint up keeps it at 1 or more, so candidate 0 is not asked for, and makes
    // low = mid always advance; rounded down, the loop would hang at high = low + 1. With 5
    // candidates of which the first 3 hold, mid is 3 (holds), then 4 (fails), and the answer is 3.
    const std::int64_t mid = low + (high - low + 1) / 2;
    if (holds(grid_candidate(plan, mid))) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

// Sets only the kind and the level; every other field keeps its default until the caller fills it
// in.
template <class Real>
IntervalWarningOf<Real> interval_warning(WarningKind kind, int level) {
  IntervalWarningOf<Real> warning;
  warning.kind = kind;
  warning.level = level;
  return warning;
}

// Lets a check that found nothing be appended like the others: an unset warning leaves the list as
// it is.
template <class Real>
void append(std::vector<IntervalWarningOf<Real>>& to,
            std::optional<IntervalWarningOf<Real>> warning) {
  if (warning) to.push_back(*warning);
}

template <class Real>
void append(std::vector<IntervalWarningOf<Real>>& to,
            const std::vector<IntervalWarningOf<Real>>& warnings) {
  to.insert(to.end(), warnings.begin(), warnings.end());
}

std::string level_name(int level) { return std::to_string(level) + "%"; }

// The share is rounded to a whole percent, so a share under half a percent reads 0%; the two
// counts in the sentence still show that there is a gap.
template <class Real>
std::string gaps_text(const IntervalWarningOf<Real>& w) {
  char share[16];
  std::snprintf(share, sizeof share, "%.0f%%", 100.0 * w.rejected_share());
  return level_name(w.level) + " interval: " + std::to_string(w.rejected_between) + " of the " +
         std::to_string(w.candidates_between) + " candidates between its limits (" + share +
         ") were rejected";
}

template <class Real>
std::string range_end_text(const IntervalWarningOf<Real>& w) {
  const bool lower = w.side == LimitSide::kLower;
  // The first piece must be a std::string, because two plain character pointers cannot be joined
  // with +.
  return std::string("the ") + (lower ? "lower " : "upper ") + level_name(w.level) +
         " limit is the " + (lower ? "smallest" : "largest") +
         " difference that can be searched: the interval may be cut there";
}

// The grid's counterpart of range_end_text: here the limit is an end candidate of the grid, there
// it is an end of the range of differences that the event times allow.
template <class Real>
std::string limit_text(const IntervalWarningOf<Real>& w) {
  const bool lower = w.side == LimitSide::kLower;
  return std::string("the ") + (lower ? "lower " : "upper ") + level_name(w.level) +
         " limit is the " + (lower ? "first" : "last") +
         " candidate of the grid: the interval may be cut there";
}

std::string side_name(LimitSide side) { return side == LimitSide::kLower ? "lower" : "upper"; }

// For a percentile time the sentence speaks of the upper limit whatever the side field says, so
// that form fits upper sides only. For the difference, group names the curve that ends and side
// the limit that is missing.
template <class Real>
std::string open_limit_text(const IntervalWarningOf<Real>& w) {
  const std::string group = "group " + std::to_string(w.group);
  if (w.interval == IntervalOf::kPercentileTime) {
    return group + "'s " + level_name(w.level) + " interval has no upper limit: its band still " +
           "holds the level at its last event time, where the curve ends";
  }
  return "the " + level_name(w.level) + " interval of the difference has no " + side_name(w.side) +
         " limit: the test still accepts at " + group + "'s last event time, where its curve ends";
}

template <class Real>
std::string outside_text(const IntervalWarningOf<Real>& w) {
  if (w.interval == IntervalOf::kDifference) {
    return "the difference lies outside its own " + level_name(w.level) + " interval";
  }
  const std::string text = "group " + std::to_string(w.group) + "'s percentile time lies outside its own " +
                           level_name(w.level) + " interval";
  // The explanation is added only when the flag set in percentile_time_warnings holds; otherwise
  // the sentence states the bare fact.
  if (!w.interpolated_before_interval) return text;
  return text + ": the time is interpolated between two event times, and the interval starts at "
                "the later one, the first at which the band holds the level";
}

// The count is of event times after the crossing, so 0 is the last one and 1 the last but one. The
// plural wording is reached from 2 on.
std::string tail_position_text(int events_after) {
  if (events_after == 0) return "at the last event time";
  if (events_after == 1) return "at the last event time but one";
  return "with " + std::to_string(events_after) + " event times after it";
}

template <class Real>
std::string tail_text(const IntervalWarningOf<Real>& w) {
  std::string text = "group " + std::to_string(w.group) +
                     "'s percentile time lies in the sparse tail of its curve (the level is "
                     "crossed " +
                     tail_position_text(w.events_after);
  // The same threshold as in sparse_tail, so a warning raised only because the crossing comes late
  // does not mention the drop.
  if (w.step_drop > kTailStepDrop<Real>) {
    char drop[32];
    std::snprintf(drop, sizeof drop, "%.2f", static_cast<double>(w.step_drop));
    text += std::string(", in one step dropping the curve by ") + drop;
  }
  return text + ")";
}

}  // namespace

// An open side sets no bound, so its limit is not looked at. The comparisons are strict: an
// estimate equal to a limit counts as inside. With limits 2 and 5, an estimate of 1.5 is reported,
// but not when the lower side is open. Neither the group nor the kind of interval is set here;
// percentile_time_warnings adds them for its own case.
template <class Real>
std::optional<IntervalWarningOf<Real>> estimate_outside_interval(int level, Real difference,
                                                                 Real lower, Real upper,
                                                                 OpenEnds open) {
  const bool below = !open.lower && difference < lower;
  const bool above = !open.upper && difference > upper;
  if (!below && !above) return std::nullopt;
  return interval_warning<Real>(WarningKind::kEstimateOutsideInterval, level);
}

// Returns no, one or two warnings, the lower side first. Real appears in no parameter, so callers
// have to name it.
template <class Real>
std::vector<IntervalWarningOf<Real>> open_difference_limits(int level, OpenEnds open) {
  std::vector<IntervalWarningOf<Real>> warnings;
  const auto open_side = [&](LimitSide side, int group) {
    IntervalWarningOf<Real> warning = interval_warning<Real>(WarningKind::kLimitOpen, level);
    warning.side = side;
    warning.group = group;
    warnings.push_back(warning);
  };
  // Group 2's time unbounded above leaves the difference unbounded below.
  if (open.lower) open_side(LimitSide::kLower, 2);
  // The difference is group 1's time minus group 2's, so group 1's time unbounded above leaves the
  // difference unbounded above.
  if (open.upper) open_side(LimitSide::kUpper, 1);
  return warnings;
}

// Counts the candidates from lower to upper, both ends included, by two binary searches over the
// ascending grid. If lower is the 4th candidate and upper the 9th, 3 lie below and 9 lie up to
// upper, which gives 6. Limits in the wrong order give 0 rather than a negative count.
template <class Real>
std::int64_t candidates_between(const GridPlanOf<Real>& plan, Real lower, Real upper) {
  const std::int64_t below = leading_candidates(plan, [lower](Real d) { return d < lower; });
  const std::int64_t up_to = leading_candidates(plan, [upper](Real d) { return d <= upper; });
  return up_to > below ? up_to - below : 0;
}

// Needs the accepted list in increasing order, since its ends are taken as the limits. Every
// candidate between them that is not in the list was rejected: 6 between and 4 accepted make 2
// rejected.
template <class Real>
std::optional<IntervalWarningOf<Real>> gaps_in_accepted_set(int level, const GridPlanOf<Real>& plan,
                                                            const std::vector<Real>& ascending) {
  if (ascending.empty()) return std::nullopt;
  const std::int64_t between = candidates_between(plan, ascending.front(), ascending.back());
  const auto accepted = static_cast<std::int64_t>(ascending.size());
  if (accepted >= between) return std::nullopt;
  IntervalWarningOf<Real> warning = interval_warning<Real>(WarningKind::kGapsInAcceptedSet, level);
  warning.candidates_between = between;
  warning.rejected_between = between - accepted;
  return warning;
}

// An open side is skipped here because open_difference_limits reports it. A grid of a single
// candidate is both the first and the last, so it can give both warnings.
template <class Real>
std::vector<IntervalWarningOf<Real>> limits_at_end_of_grid(int level, const GridPlanOf<Real>& plan,
                                                           Real lower, Real upper, OpenEnds open) {
  std::vector<IntervalWarningOf<Real>> warnings;
  // Without a candidate there is no first or last one to compare with.
  if (candidate_count(plan) < 1) return warnings;
  const auto at_end = [&](LimitSide side) {
    IntervalWarningOf<Real> warning = interval_warning<Real>(WarningKind::kLimitAtEndOfGrid, level);
    warning.side = side;
    warnings.push_back(warning);
  };
  if (!open.lower && lower <= grid_candidate(plan, 1)) at_end(LimitSide::kLower);
  if (!open.upper && upper >= grid_candidate(plan, candidate_count(plan))) {
    at_end(LimitSide::kUpper);
  }
  return warnings;
}

// Compares in double, whatever the real type of the warnings. Since no parameter carries that
// type, callers have to name it.
template <class Real>
std::vector<IntervalWarningOf<Real>> limits_at_end_of_range(int level, double lowest,
                                                            double highest, double lower,
                                                            double upper, OpenEnds open) {
  std::vector<IntervalWarningOf<Real>> warnings;
  const auto at_end = [&](LimitSide side) {
    IntervalWarningOf<Real> warning =
        interval_warning<Real>(WarningKind::kLimitAtEndOfRange, level);
    warning.side = side;
    warnings.push_back(warning);
  };
  if (!open.lower && lower <= lowest) at_end(LimitSide::kLower);
  if (!open.upper && upper >= highest) at_end(LimitSide::kUpper);
  return warnings;
}

// Reports a crossing that has few event times after it or that happens in one steep step; either
// is enough. Nothing is returned for a curve without event times or for an msel below 1.
template <class Real>
std::optional<IntervalWarningOf<Real>> sparse_tail(int group, OffsetVec<const Real> surv,
                                                   int msel) {
  const int ne = surv.last();
  if (ne < 1 || msel < 1) return std::nullopt;
  IntervalWarningOf<Real> warning;
  warning.kind = WarningKind::kSparseTail;
  warning.group = group;
  // At msel = ne the curve reaches the level only at its last event time.
  if (msel < ne) {
    // The crossing is taken at point msel + 1, so with 10 event times and msel = 8 it is at the
    // 9th and one event time follows. The drop is the fall of the curve from point msel to that
    // point, subtracted in double and only then rounded to the real type.
    warning.events_after = ne - (msel + 1);
    warning.step_drop = store<Real>(static_cast<double>(surv(msel)) - surv(msel + 1));
  }
  const bool late = warning.events_after < kTailEventTimes;
  const bool steep = warning.step_drop > kTailStepDrop<Real>;
  if (!late && !steep) return std::nullopt;
  return warning;
}

// An open upper side does not rule out the first warning: the time may still lie below the lower
// limit, and then both are returned.
template <class Real>
std::vector<IntervalWarningOf<Real>> percentile_time_warnings(int group,
                                                              const curves::GroupFitOf<Real>& g,
                                                              int level,
                                                              const Limits<Real>& limits) {
  std::vector<IntervalWarningOf<Real>> warnings;
  const Real tp = g.curve.TP;
  if (std::optional<IntervalWarningOf<Real>> outside =
          estimate_outside_interval(level, tp, limits.lower, limits.upper, limits.open)) {
    outside->group = group;
    outside->interval = IntervalOf::kPercentileTime;
    const Vec1<const Real> ue = g.risk.ue();
    const int m = g.curve.MSEL;
    // True when the time falls strictly between two neighbouring event times and the interval
    // starts exactly at the later one. With event times 5 and 8, a time of 7 and a lower limit of
    // 8, the flag is set. The tests on m come first because they keep ue(m) and ue(m + 1) within
    // the vector.
    outside->interpolated_before_interval =
        m >= 1 && m < ue.size() && ue(m) < tp && tp < limits.lower && limits.lower == ue(m + 1);
    warnings.push_back(*outside);
  }
  if (limits.open.upper) {
    IntervalWarningOf<Real> open = interval_warning<Real>(WarningKind::kLimitOpen, level);
    open.group = group;
    open.interval = IntervalOf::kPercentileTime;
    open.side = LimitSide::kUpper;
    warnings.push_back(open);
  }
  return warnings;
}

// Runs the check for each level that has limits, 95 before 90; a level whose limits are unset adds
// nothing.
template <class Real>
std::vector<IntervalWarningOf<Real>> percentile_time_warnings(int group,
                                                              const curves::GroupFitOf<Real>& g,
                                                              const LevelLimits<Real>& limits) {
  std::vector<IntervalWarningOf<Real>> warnings;
  if (limits.ci95) append(warnings, percentile_time_warnings(group, g, 95, *limits.ci95));
  if (limits.ci90) append(warnings, percentile_time_warnings(group, g, 90, *limits.ci90));
  return warnings;
}

// The warnings for one level of a grid interval. An empty list has no limits to judge, so it gives
// no warnings at all, not even those for open sides.
template <class Real>
std::vector<IntervalWarningOf<Real>> interval_warnings(int level, Real difference,
                                                       const GridPlanOf<Real>& plan,
                                                       const std::vector<Real>& ascending,
                                                       OpenEnds open) {
  std::vector<IntervalWarningOf<Real>> warnings;
  if (ascending.empty()) return warnings;
  const Real lower = ascending.front();
  const Real upper = ascending.back();
  append(warnings, estimate_outside_interval(level, difference, lower, upper, open));
  append(warnings, gaps_in_accepted_set(level, plan, ascending));
  append(warnings, limits_at_end_of_grid(level, plan, lower, upper, open));
  append(warnings, open_difference_limits<Real>(level, open));
  return warnings;
}

// The counterpart of interval_warnings for exact limits. There is no check for gaps, as there is
// no list of accepted candidates to count.
template <class Real>
std::vector<IntervalWarningOf<Real>> exact_interval_warnings(int level, Real difference,
                                                             const curves::GroupFitOf<Real>& g1,
                                                             const curves::GroupFitOf<Real>& g2,
                                                             const Limits<double>& limits) {
  std::vector<IntervalWarningOf<Real>> warnings;
  const Vec1<const Real> ue1 = g1.risk.ue();
  const Vec1<const Real> ue2 = g2.risk.ue();
  // The range below is built from the first and last event time of each group, so both groups need
  // at least one.
  if (ue1.size() < 1 || ue2.size() < 1) return warnings;
  // The estimate is compared with the shown limits as the real type holds
  // them: rounded to single precision at the console.
  append(warnings, estimate_outside_interval(level, difference, store<Real>(limits.lower),
                                             store<Real>(limits.upper), limits.open));
  // The smallest difference pairs group 1's first event time with group 2's last, the largest the
  // reverse. Times 2 to 10 against 3 to 7 give a range from -5 to 7. The cast makes the
  // subtraction run in double, like the limits it is compared with.
  const double lowest = static_cast<double>(ue1(1)) - ue2(ue2.size());
  const double highest = static_cast<double>(ue1(ue1.size())) - ue2(1);
  append(warnings, limits_at_end_of_range<Real>(level, lowest, highest, limits.lower, limits.upper,
                                                limits.open));
  append(warnings, open_difference_limits<Real>(level, limits.open));
  return warnings;
}

template <class Real>
std::vector<IntervalWarningOf<Real>> tail_warnings(const curves::GroupFitOf<Real>& g1,
                                                   const curves::GroupFitOf<Real>& g2) {
  std::vector<IntervalWarningOf<Real>> warnings;
  append(warnings, sparse_tail(1, g1.curve.surv(), g1.curve.MSEL));
  append(warnings, sparse_tail(2, g2.curve.surv(), g2.curve.MSEL));
  return warnings;
}

// There is no default case, so a compiler that checks switches can point out a kind added without
// a key. The final return serves only values outside the listed ones.
const char* warning_key(WarningKind kind) {
  switch (kind) {
    case WarningKind::kEstimateOutsideInterval: return "estimate_outside_interval";
    case WarningKind::kGapsInAcceptedSet: return "gaps_in_accepted_set";
    case WarningKind::kLimitAtEndOfGrid: return "limit_at_end_of_grid";
    case WarningKind::kLimitAtEndOfRange: return "limit_at_end_of_range";
    case WarningKind::kSparseTail: return "sparse_tail";
    case WarningKind::kLimitOpen: return "limit_open";
    case WarningKind::kBeyondFollowUp: return "beyond_follow_up";
    case WarningKind::kHeavyTies: return "heavy_ties";
    case WarningKind::kCovariatesOutsideData: return "covariates_outside_data";
  }
  return "unknown";
}

const char* interval_key(IntervalOf interval) {
  return interval == IntervalOf::kDifference ? "difference" : "percentile_time";
}

// The covariate names are needed only by the kinds handed to data_warning_text; the other
// sentences are built from the warning alone.
template <class Real>
std::string warning_text(const IntervalWarningOf<Real>& warning,
                         const std::vector<std::string>& covariate_names) {
  switch (warning.kind) {
    case WarningKind::kEstimateOutsideInterval: return outside_text(warning);
    case WarningKind::kGapsInAcceptedSet: return gaps_text(warning);
    case WarningKind::kLimitAtEndOfGrid: return limit_text(warning);
    case WarningKind::kLimitAtEndOfRange: return range_end_text(warning);
    case WarningKind::kSparseTail: return tail_text(warning);
    case WarningKind::kLimitOpen: return open_limit_text(warning);
    case WarningKind::kBeyondFollowUp:
    case WarningKind::kHeavyTies:
    case WarningKind::kCovariatesOutsideData: return data_warning_text(warning, covariate_names);
  }
  return "unknown warning";
}

// The templates are defined in this source file, so other sources can link only to the instances
// made here. A new template meant for use elsewhere needs a line in this list, with a signature
// that matches its definition. Where Real cannot be deduced from the parameters, as in
// limits_at_end_of_range, it has to be written after the name.
#define COXPCT_WARNINGS_INSTANCE(Real)                                                             \
  template std::optional<IntervalWarningOf<Real>> estimate_outside_interval(int, Real, Real, Real, \
                                                                            OpenEnds);             \
  template std::vector<IntervalWarningOf<Real>> open_difference_limits<Real>(int, OpenEnds);       \
  template std::int64_t candidates_between(const GridPlanOf<Real>&, Real, Real);                   \
  template std::optional<IntervalWarningOf<Real>> gaps_in_accepted_set(                            \
      int, const GridPlanOf<Real>&, const std::vector<Real>&);                                     \
  template std::vector<IntervalWarningOf<Real>> limits_at_end_of_grid(                             \
      int, const GridPlanOf<Real>&, Real, Real, OpenEnds);                                         \
  template std::vector<IntervalWarningOf<Real>> limits_at_end_of_range<Real>(                      \
      int, double, double, double, double, OpenEnds);                                              \
  template std::optional<IntervalWarningOf<Real>> sparse_tail(int, OffsetVec<const Real>, int);    \
  template std::vector<IntervalWarningOf<Real>> percentile_time_warnings(                          \
      int, const curves::GroupFitOf<Real>&, int, const Limits<Real>&);                             \
  template std::vector<IntervalWarningOf<Real>> percentile_time_warnings(                          \
      int, const curves::GroupFitOf<Real>&, const LevelLimits<Real>&);                             \
  template std::vector<IntervalWarningOf<Real>> interval_warnings(                                 \
      int, Real, const GridPlanOf<Real>&, const std::vector<Real>&, OpenEnds);                     \
  template std::vector<IntervalWarningOf<Real>> exact_interval_warnings(                           \
      int, Real, const curves::GroupFitOf<Real>&, const curves::GroupFitOf<Real>&,                 \
      const Limits<double>&);                                                                      \
  template std::vector<IntervalWarningOf<Real>> tail_warnings(const curves::GroupFitOf<Real>&,     \
                                                              const curves::GroupFitOf<Real>&);    \
  template std::string warning_text(const IntervalWarningOf<Real>&, const std::vector<std::string>&);
COXPCT_WARNINGS_INSTANCE(float)
COXPCT_WARNINGS_INSTANCE(double)
#undef COXPCT_WARNINGS_INSTANCE

}  // namespace coxpct::intervals
