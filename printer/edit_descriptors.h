// The edit-descriptor writers I, F, E, D and G with the scale factor kP.
//
// Every writer works on the exact decimal value of the float, so the digits
// shown never depend on double arithmetic or on a locale. A value exactly
// halfway between two outputs is rounded away from zero. A result that does
// not fit its field becomes w asterisks.
#pragma once

#include <string>

#include "printer/descriptor_syntax.h"

namespace coxpct::printer::detail {

// The w characters of an integer under Iw or Iw.m.
std::string write_integer(long long value, const Descriptor& d);

// The w characters of a finite real under F, E, D or G (kP honoured).
std::string write_real(float value, const Descriptor& d);

}  // namespace coxpct::printer::detail
