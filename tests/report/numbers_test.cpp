// Numbers of the named-column report and files: a table of value, form and
// expected text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dataset/cells.h"
#include "report/numbers.h"

namespace coxpct::report {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Significant, FourDigitsInTheFormTheValueNeeds) {
  // Trailing zeros are dropped, so 0.0081602 at four digits gives 0.00816 and not 0.008160.
  // 12345.6 has five digits before the point, more than the four asked for, and so takes the
  // exponent form.
  const struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {-0.0231682, 4, "-0.02317"}, {0.0081602, 4, "0.00816"}, {0.97710, 4, "0.9771"}, {12345.6, 4, "1.235e+04"},
      {1.0, 4, "1"},               {0.0, 4, "0"},             {-2.83916, 3, "-2.84"},  {1e-7, 4, "1e-07"},
      {kNaN, 4, "NA"},             {kInf, 4, "Inf"},          {-kInf, 4, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(significant(c.value, c.digits), c.text) << c.value;
}

TEST(PValue, SmallValuesInTwoDigits) {
  EXPECT_EQ(p_value(0.004523), "0.004523");
  EXPECT_EQ(p_value(0.94890), "0.9489");
  // Here 6.68e-09 is cut to two digits, whereas 0.004523 above keeps all four. A p of exactly 0 is
  // given as a bound below, since it may be an underflow.
  EXPECT_EQ(p_value(6.68e-09), "6.7e-09");
  EXPECT_EQ(p_value(0.0001), "0.0001");
  EXPECT_EQ(p_value(0.0), "<1e-300");
  EXPECT_EQ(p_value(kNaN), "NA");
}

TEST(FullPrecision, ReadsBackToTheSameBits) {
  EXPECT_EQ(full_precision(0.1), "0.1");
  EXPECT_EQ(full_precision(1.0 / 3.0), "0.3333333333333333");
  // The subtraction does not give the double nearest 0.01, so the text must show the difference
  // and not round it away.
  EXPECT_EQ(full_precision(1.0 - 0.99), "0.010000000000000009");
  EXPECT_EQ(full_precision(1.7e9 + 0.5), "1700000000.5");
  EXPECT_EQ(full_precision(-0.69), "-0.69");  // not -0.690000057220459, a float widened
  EXPECT_EQ(full_precision(kNaN), "NA");
  EXPECT_EQ(full_precision(-kInf), "-Inf");
  // The list reaches both ends of the range, the smallest subnormal and the largest finite double.
  // Near 1.7e9 doubles lie about 2.4e-7 apart, so the added 1e-6 survives and has to be written
  // out.
  for (const double value : {1.0 / 3.0, 2.0 / 7.0e12, -1.0e-300, 123456789.123456789, 1.7e9 + 1e-6,
                             4.9e-324, 1.7976931348623157e308}) {
    const dataset::Cell cell = dataset::read_cell(full_precision(value));
    // Exact equality is meant: EXPECT_DOUBLE_EQ would let a value a few units in the last place
    // away pass.
    EXPECT_EQ(cell.value, value);
  }
}

}  // namespace
}  // namespace coxpct::report
