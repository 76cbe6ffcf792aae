// The level the curves are asked to reach, 1 - p, formed in double from the
// single-precision p: every figure that shows or uses the level starts from
// this one difference.
#pragma once

#include "numeric/single.h"

namespace coxpct::curves {

inline double level_in_double(float p) { return 1.0 - static_cast<double>(p); }

// The level as the pass compares the curves with it: stored in single
// precision.
inline float survival_level(float p) { return f32(level_in_double(p)); }

}  // namespace coxpct::curves
