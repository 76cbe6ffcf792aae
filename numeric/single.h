// Values are stored as 32-bit floats; each formula is evaluated in double
// and rounded once, here, when its result is stored.
#pragma once

namespace coxpct {

inline float f32(double x) { return static_cast<float>(x); }

}  // namespace coxpct
