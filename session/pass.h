// One pass of the analysis, from the group-1 fit to the last report line
// before the repeat question.
#pragma once

#include <optional>
#include <vector>

#include "console/freeform.h"
#include "curves/groupfit.h"
#include "intervals/interval_warnings.h"
#include "intervals/qualifying_pairs.h"
#include "session/run_data.h"

namespace coxpct::session {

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
};

struct GroupFits {
  curves::GROUPFIT group1;
  curves::GROUPFIT group2;
  // Figures of the interval report of the last pass that reached it; reset
  // at the start of every pass.
  std::optional<float> difference;  // TP1 - TP2, once both times are known
  std::optional<intervals::Limits<float>> ci95;  // the grid's limits
  std::optional<intervals::Limits<float>> ci90;
  intervals::LevelLimits<double> exact;       // the exact limits of the difference
  bool exact_limits_shown = false;      // the report showed them, not the grid's
  intervals::LevelLimits<float> percentile1;  // the interval of each group's time
  intervals::LevelLimits<float> percentile2;
  // Where the interval may be weak: both groups' tails once the search
  // starts, then each level's interval once its list is sorted.
  std::vector<intervals::IntervalWarning> warnings;
};

// What a pass computes beyond the console's default.
struct PassOptions {
  // Print the exact limits in the interval report instead of the grid's.
  bool exact_limits = false;
  // Search the grid as well (with exact limits only; the default pass
  // always does). Without it the grid's limits stay unset.
  bool grid = true;
};

// Fits both groups, prints the fit reports, the covariate line, the
// percentile lines and the interval report. A fit error ends the run
// inside, through the error layer (a Stop with kStopStatus); data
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
// run has always ended there, then a Stop with kStopStatus.
[[noreturn]] void stop_at_empty_interval();

}  // namespace coxpct::session
