// Values are stored as 32-bit floats; each formula is evaluated in double
// and rounded once, here, when its result is stored (store<float>, which
// code written over the real type spells).
#pragma once

#include "numeric/real.h"

namespace coxpct {

inline float f32(double x) { return store<float>(x); }

}  // namespace coxpct
