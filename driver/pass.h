// One pass of the analysis, from the group-1 fit to the last report line
// before the repeat question.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "driver/groupfit.h"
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
  kNothingAccepted,    // an accepted list was empty. The run normally ends
                       // inside, at the terminal error of sorting the empty
                       // list; this is returned only if the error layer
                       // lets the run go on. L5..L9 were not printed.
  kGroup1NotComputable,  // at the asked covariates group 1's exp(XB) or the
                         // variance of its curve cannot be represented in
                         // single precision; a message was printed; ask again
  kGroup2NotComputable,
  kGroup1DataUnusable,   // the risk-set sums of group 1's data overflow: a
                         // message was printed and the run ended through the
                         // input failure handler; returned only if the
                         // handler lets the run go on, and the run then ends
  kGroup2DataUnusable,
};

// The first and last accepted candidates at one level.
struct IntervalLimits {
  float lower = 0.0f;
  float upper = 0.0f;
};

struct GroupFits {
  GROUPFIT group1;
  GROUPFIT group2;
  // Figures of the interval report of the last pass that reached it; reset
  // at the start of every pass.
  std::optional<float> difference;  // TP1 - TP2, once both times are known
  std::optional<IntervalLimits> ci95;
  std::optional<IntervalLimits> ci90;
  // Where the interval may be weak: both groups' tails once the search
  // starts, then each level's interval once its list is sorted.
  std::vector<IntervalWarning> warnings;
};

// Called when the run is about to end at an empty accepted list: after the
// line that says so, before the error layer stops the program. The last
// moment to save what the pass found; fits then holds both groups, the
// difference, and ci95 when only the 90% list was empty.
using BeforeStop = std::function<void()>;

// Fits both groups, prints the fit reports, the covariate line, the
// percentile lines and the interval report. A run that cannot go on (an
// empty accepted list, a fit error) ends inside, through the error layer;
// one whose data give risk-set sums beyond single precision ends inside,
// through the input failure handler.
// Sets the groups' sizes and matrices from run.
PassOutcome run_pass(RunData& run, GroupFits& fits,
                     const std::vector<float>& zcov, float p);
PassOutcome run_pass(RunData& run, GroupFits& fits,
                     const std::vector<float>& zcov, float p,
                     const BeforeStop& before_stop);

}  // namespace coxpct::driver
