// Decimal digits of a binary value, rounded from its exact expansion with
// halves away from zero, so that a printed field never depends on the C
// library's rounding of ties or on the locale. The free-form real field and
// the driver's fixed fields are both built from these digits.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace coxpct::console {

// |value| = 0.digits x 10^exponent, digits without leading zeros (empty for 0).
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// The exact decimal expansion of a finite, non-negative magnitude.
Decimal exact_decimal(double magnitude);

// Keeps the first `keep` digits (keep may be 0 or negative: nothing kept),
// rounding half away from zero; a carry may add a digit in front.
Decimal round_to_digits(const Decimal& d, int keep);

// The integer and fraction digits of a finite |value| rounded to `decimals`
// places; the integer part is empty when it is zero.
std::pair<std::string, std::string> fixed_digits(double magnitude, int decimals);

// "NaN", "Infinity" or "-Infinity" for a value that has no digits.
std::optional<std::string> non_finite_text(double value);

}  // namespace coxpct::console
