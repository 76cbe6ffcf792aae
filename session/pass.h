// One pass of the console dialogue, from the group-1 fit to the last report
// line before the repeat question, in the order the console prints it.
#pragma once

#include <vector>

#include "curves/groupfit.h"
#include "intervals/compare.h"
#include "session/run_data.h"

namespace coxpct::session {

// The two groups' fits, curves and variances, re-formed by every pass.
struct GroupFits {
  curves::GROUPFIT group1;
  curves::GROUPFIT group2;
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
// percentile lines and the interval report, and returns the pass's figures
// (intervals::compare): their outcome says where the pass ended. A group
// whose curve misses the level or cannot be computed ends the pass with a
// message (the next group is not fitted when group 1 fails). A fit error
// ends the run inside, through the error layer (a Stop with kStopStatus);
// data whose relative risks or risk-set means overflow single precision end
// it inside with a message and a Stop with kUnusableDataStatus. An empty
// accepted set ends the pass with a line that says so (kEmptyInterval);
// the run then ends at stop_at_empty_interval. The groups' matrices are
// run's, reordered by time in place.
intervals::PassFigures run_pass(RunData& run, GroupFits& fits, const std::vector<float>& zcov,
                                float p);
// With exact limits the range of the differences is never refused: a grid
// too wide to search is left out. An empty exact set at a level ends the
// pass as an empty accepted list does.
intervals::PassFigures run_pass(RunData& run, GroupFits& fits, const std::vector<float>& zcov,
                                float p, const PassOptions& options);

// The end of a run whose pass accepted no difference: no interval exists.
// Reported as the terminal error of sorting an empty list, which is how the
// run has always ended there, then a Stop with kStopStatus.
[[noreturn]] void stop_at_empty_interval();

}  // namespace coxpct::session
