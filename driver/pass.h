// One pass of the analysis, from the group-1 fit to the last report line
// before the repeat question.
#pragma once

#include <vector>

#include "driver/groupfit.h"
#include "driver/run_data.h"

namespace coxpct::driver {

enum class PassOutcome {
  kReported,           // both curves reached the level; L1..L9 printed
  kGroup1OutOfRange,   // the range message was printed; ask again
  kGroup2OutOfRange,
};

struct GroupFits {
  GROUPFIT group1;
  GROUPFIT group2;
};

// Fits both groups, prints the fit reports, the covariate line, the
// percentile lines and the interval report. A run that cannot go on (an
// empty accepted list, a fit error) ends inside, through the error layer.
PassOutcome run_pass(RunData& run, GroupFits& fits,
                     const std::vector<float>& zcov, float p);

}  // namespace coxpct::driver
