#include "console/decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace coxpct::console {

namespace {

// The most fraction digits a double's expansion has: that of 2^-1074.
constexpr int kMostFractionDigits = 1074;

// A finite double is m 2^e with m odd (or 0); for e < 0 its expansion ends
// exactly -e places after the point, for e >= 0 at the point. At least one
// place, so that the point is always printed.
int fraction_digits_of(double magnitude) {
  if (!std::isfinite(magnitude) || magnitude == 0.0) return 1;
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  while ((mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++exponent;
  }
  return std::min(std::max(-exponent, 1), kMostFractionDigits);
}

}  // namespace

Decimal exact_decimal(double magnitude) {
  // Every finite double has a finite decimal expansion of at most 1074
  // fraction digits, and the C library prints it exactly; asked for just the
  // places the value has, it computes no digits that would be zeros.
  char buffer[1500];
  std::snprintf(buffer, sizeof buffer, "%.*f", fraction_digits_of(magnitude), magnitude);
  std::string text(buffer);
  const std::size_t point = text.find('.');
  std::string integer_part = text.substr(0, point);
  std::string fraction = text.substr(point + 1);

  Decimal d;
  const std::size_t first_integer = integer_part.find_first_not_of('0');
  if (first_integer != std::string::npos) {
    d.digits = integer_part.substr(first_integer) + fraction;
    d.exponent = static_cast<int>(integer_part.size() - first_integer);
  } else {
    const std::size_t first_fraction = fraction.find_first_not_of('0');
    if (first_fraction == std::string::npos) return d;
    d.digits = fraction.substr(first_fraction);
    d.exponent = -static_cast<int>(first_fraction);
  }
  const std::size_t last = d.digits.find_last_not_of('0');
  d.digits.erase(last + 1);
  return d;
}

Decimal round_to_digits(const Decimal& d, int keep) {
  if (keep < 0) return Decimal{};
  Decimal r;
  r.exponent = d.exponent;
  const auto n = static_cast<std::size_t>(keep);
  r.digits = d.digits.substr(0, std::min(n, d.digits.size()));
  r.digits.resize(n, '0');
  const bool round_up = d.digits.size() > n && d.digits[n] >= '5';
  if (!round_up) return r;
  int i = keep - 1;
  while (i >= 0 && r.digits[static_cast<std::size_t>(i)] == '9') {
    r.digits[static_cast<std::size_t>(i)] = '0';
    --i;
  }
  if (i >= 0) {
    ++r.digits[static_cast<std::size_t>(i)];
  } else {
    r.digits.insert(r.digits.begin(), '1');
    ++r.exponent;
  }
  return r;
}

std::pair<std::string, std::string> fixed_digits(double magnitude, int decimals) {
  const Decimal exact = exact_decimal(magnitude);
  if (exact.digits.empty()) return {"", std::string(static_cast<std::size_t>(decimals), '0')};
  Decimal r = round_to_digits(exact, exact.exponent + decimals);
  if (r.digits.empty()) return {"", std::string(static_cast<std::size_t>(decimals), '0')};
  // r.digits now hold exactly the digits down to the last decimal place.
  const int integer_count = r.exponent;
  std::string all = r.digits;
  if (integer_count <= 0) {
    all.insert(0, static_cast<std::size_t>(-integer_count), '0');
    return {"", all};
  }
  std::string integer = all.substr(0, static_cast<std::size_t>(integer_count));
  std::string fraction = all.substr(static_cast<std::size_t>(integer_count));
  if (integer.find_first_not_of('0') == std::string::npos) integer.clear();
  return {integer, fraction};
}

std::optional<std::string> non_finite_text(double value) {
  if (std::isnan(value)) return std::string("NaN");
  if (std::isinf(value)) return std::string(value < 0 ? "-Infinity" : "Infinity");
  return std::nullopt;
}

}  // namespace coxpct::console
