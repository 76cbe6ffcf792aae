// exact_decimal asks the C library for only the fraction places a value
// has; its digits must be those of the full expansion to 1100 places.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/decimal.h"

namespace coxpct::console {
namespace {

// The digits and exponent of the expansion printed to 1100 places.
Decimal full_expansion(double magnitude) {
  // The largest double has 309 digits before the point; with the point, 1100 places and the
  // closing null that makes 1411 characters, so 1500 hold any finite value.
  std::vector<char> buffer(1500);
  // The smallest double, 2^-1074, ends at its 1074th place, so 1100 places leave nothing to round.
  std::snprintf(buffer.data(), buffer.size(), "%.1100f", magnitude);
  const std::string text(buffer.data());
  const std::size_t point = text.find('.');
  const std::string integer = text.substr(0, point);
  const std::string fraction = text.substr(point + 1);
  Decimal d;
  const std::size_t first = integer.find_first_not_of('0');
  if (first != std::string::npos) {
    // The value is 0.digits times ten to the exponent: 123.5 gives "1235" and 3.
    d.digits = integer.substr(first) + fraction;
    d.exponent = static_cast<int>(integer.size() - first);
  } else {
    const std::size_t nonzero = fraction.find_first_not_of('0');
    // Zero has no leading digit to find, so it keeps the digits and exponent of a fresh Decimal.
    if (nonzero == std::string::npos) return d;
    d.digits = fraction.substr(nonzero);
    // Zeros after the point lower the exponent: 0.0625 gives "625" and -1.
    d.exponent = -static_cast<int>(nonzero);
  }
  // A nonzero digit is certain here, so the search succeeds; 1.0e22 comes down to "1" with
  // exponent 23.
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

double from_bits(std::uint64_t bits) {
  double x = 0.0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

TEST(ExactDecimal, DigitsOfTheFullExpansion) {
  std::vector<double> values = {0.0,
                                1.0,
                                0.5,
                                0.1,
                                123.456,
                                1.0e22,
                                1.0e308,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                static_cast<double>(0.1f),
                                static_cast<double>(std::numeric_limits<float>::denorm_min()),
                                std::ldexp(1.0, -1022) * 3.0,
                                4503599627370497.0};
  std::mt19937_64 random(20261223);
  for (int k = 0; k < 2000; ++k) {
    // Random bit patterns spread over the whole exponent range, subnormals included; infinities
    // and NaN have no expansion and are dropped.
    const double x = std::fabs(from_bits(random()));
    if (std::isfinite(x)) values.push_back(x);
    // Whole numbers below 100000 scaled by 2^-40 to 2^19: single-precision values of ordinary
    // size, which the random bit patterns seldom give.
    values.push_back(std::fabs(static_cast<double>(static_cast<float>(
        std::ldexp(static_cast<double>(random() % 100000), static_cast<int>(random() % 60) - 40)))));
  }
  for (double x : values) {
    const Decimal expected = full_expansion(x);
    const Decimal got = exact_decimal(x);
    EXPECT_EQ(got.digits, expected.digits) << x;
    EXPECT_EQ(got.exponent, expected.exponent) << x;
  }
}

}  // namespace
}  // namespace coxpct::console
