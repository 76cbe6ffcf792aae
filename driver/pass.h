// One pass of the analysis, from the group-1 fit to the last report line
// before the repeat question.
#pragma once

#include <optional>
#include <vector>

#include "console/freeform.h"
#include "driver/groupfit.h"
#include "driver/qualifying_pairs.h"
#include "driver/interval_warnings.h"
#include "driver/run_data.h"

namespace coxpct::driver {

enum class PassOutcome {
  kReported,           // both curves reached the level; L1..L9 printed
  kGroup1OutOfRange,   // the range message was printed; ask again
  kGroup2OutOfRange,
  kGridTooWide,        // L1..L4 and a message printed: the range of the
                       // differences needs more candidates than can be
                       // searched; ask again, as for a range failure
  kNothingAccepted,    // an accepted list was empty: a line says so, and
                       // L5..L9 were not printed. The run ends after the
                       // pass, at stop_at_empty_interval.
  kGroup1NotComputable,  // at the asked covariates group 1's exp(XB) or the
                         // variance of its curve cannot be represented in
                         // single precision; a message was printed; ask again
  kGroup2NotComputable,
  kDifferenceNotComputable,  // both times known, but their difference or a
                             // limit of its interval is beyond single
                             // precision; a message was printed; ask again
};

// The first and last accepted candidates at one level, and the sides of
// the accepted set that are open (those of its exact limits: the grid only
// samples the set).
struct IntervalLimits {
  float lower = 0.0f;
  float upper = 0.0f;
  OpenEnds open;
};

// The first and last of an accepted list, which the grid search fills in
// increasing order, with the open sides of the level's exact limits; unset
// when the list is empty.
std::optional<IntervalLimits> first_and_last(const std::vector<float>& accepted,
                                             const std::optional<ExactLimits>& exact);

struct GroupFits {
  GROUPFIT group1;
  GROUPFIT group2;
  // Figures of the interval report of the last pass that reached it; reset
  // at the start of every pass.
  std::optional<float> difference;  // TP1 - TP2, once both times are known
  std::optional<IntervalLimits> ci95;  // the grid's limits
  std::optional<IntervalLimits> ci90;
  LevelLimits<ExactLimits> exact;       // the exact limits of the difference
  bool exact_limits_shown = false;      // the report showed them, not the grid's
  LevelLimits<TimeLimits> percentile1;  // the interval of each group's time
  LevelLimits<TimeLimits> percentile2;
  // Where the interval may be weak: both groups' tails once the search
  // starts, then each level's interval once its list is sorted.
  std::vector<IntervalWarning> warnings;
};

// What a pass computes beyond the console's default.
struct PassOptions {
  // Print the exact limits in the interval report instead of the grid's.
  bool exact_limits = false;
  // Search the grid as well (with exact limits only; the default pass
  // always does). Without it the grid's limits stay unset.
  bool grid = true;
};

// Exit status of a run ended by data that were read but cannot be used:
// the status of unreadable input.
inline constexpr int kUnusableDataStatus = console::kInputFailureStatus;

// Fits both groups, prints the fit reports, the covariate line, the
// percentile lines and the interval report. A fit error ends the run
// inside, through the error layer (a Stop with errors::kStopStatus); data
// whose relative risks or risk-set means overflow single precision end it
// inside with a message and a Stop with kUnusableDataStatus. An empty
// accepted list ends the pass only (kNothingAccepted): fits then holds both
// groups, the difference, and ci95 when only the 90% list was empty.
// The groups' matrices are run's, reordered by time in place.
PassOutcome run_pass(RunData& run, GroupFits& fits,
                     const std::vector<float>& zcov, float p);
// With exact limits the range of the differences is never refused: a grid
// too wide to search is left out. An empty exact set at a level ends the
// pass as an empty accepted list does.
PassOutcome run_pass(RunData& run, GroupFits& fits,
                     const std::vector<float>& zcov, float p, const PassOptions& options);

// The end of a run whose pass accepted no difference: no interval exists.
// Reported as the terminal error of sorting an empty list, which is how the
// run has always ended there, then a Stop with errors::kStopStatus.
[[noreturn]] void stop_at_empty_interval();

}  // namespace coxpct::driver
