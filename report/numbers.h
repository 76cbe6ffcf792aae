// Numbers as the named-column report and its files show them. Every form is
// independent of the locale (a point before the decimals), and a value that
// is not finite shows as NA, Inf or -Inf, the spellings R and spreadsheets
// read back.
#pragma once

#include <string>

namespace coxpct::report {

// `digits` significant digits, fixed or exponent form as the value needs,
// trailing zeros dropped: 0.02317, 1.235e+04.
std::string significant(double value, int digits);

// The shortest text that reads back to exactly this double: every figure
// of the named-column mode is one.
std::string full_precision(double value);

// A p-value: four significant digits, two below 0.0001 (6.7e-09); a value
// that has underflowed to zero shows as "<1e-300".
std::string p_value(double p);

}  // namespace coxpct::report
