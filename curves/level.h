// The level the curves are asked to reach, 1 - p, formed in double from p
// and stored in the real type of the curves: every figure that shows or
// uses the level starts from this one difference.
#pragma once

#include "numeric/real.h"

namespace coxpct::curves {

// 1 - p in double: the console's single-precision p, widened exactly.
inline double level_in_double(float p) { return 1.0 - static_cast<double>(p); }

// The level as a pass compares the curves with it: stored in single
// precision at the console, in double in the named-column mode.
template <class Real>
Real survival_level(Real p) {
  return store<Real>(1.0 - static_cast<double>(p));
}

}  // namespace coxpct::curves
