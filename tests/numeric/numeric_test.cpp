// Machine constants, the sorts and the distribution functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "numeric/numeric.h"
#include "tests/support/console_capture.h"

namespace coxpct {
namespace {

using testing::ConsoleCapture;

std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

TEST(Amach, SinglePrecisionConstants) {
  EXPECT_EQ(bits(AMACH(1)), 0x00800000u);  // 2^-126
  EXPECT_EQ(bits(AMACH(2)), 0x7f7fffffu);  // largest finite
  EXPECT_EQ(AMACH(3), std::ldexp(1.0f, -24));
  EXPECT_EQ(AMACH(4), std::ldexp(1.0f, -23));
  EXPECT_EQ(AMACH(4), 1.1920929e-07f);
  EXPECT_EQ(AMACH(5), static_cast<float>(std::log10(2.0)));
  EXPECT_TRUE(std::isnan(AMACH(6)));
  EXPECT_EQ(AMACH(7), std::numeric_limits<float>::infinity());
  EXPECT_EQ(AMACH(8), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(AMACH(1), 1.17549435e-38f);
  EXPECT_EQ(AMACH(2), 3.40282347e+38f);
}

TEST(Amach, IndexOutsideOneToEightIsNaN) {
  EXPECT_TRUE(std::isnan(AMACH(0)));
  EXPECT_TRUE(std::isnan(AMACH(9)));
}

TEST(Imach, LargestIntegerAndItsShape) {
  EXPECT_EQ(IMACH(5), 2147483647);
  EXPECT_EQ(IMACH(1), 32);
  EXPECT_EQ(IMACH(2), 2);
  EXPECT_EQ(IMACH(3), 31);
  EXPECT_EQ(IMACH(4), 4);
  EXPECT_EQ(IMACH(0), 0);
  EXPECT_EQ(IMACH(6), 0);
}

// ---- sorts ----------------------------------------------------------------

TEST(Svrgn, AscendingCopyLeavesTheInputAlone) {
  ConsoleCapture capture;
  const float ra[] = {3.5f, -1.0f, 2.0f, -1.0f, 0.0f, 1e-30f};
  float rb[6] = {};
  SVRGN(6, ra, rb);
  const float sorted[] = {-1.0f, -1.0f, 0.0f, 1e-30f, 2.0f, 3.5f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rb[i], sorted[i]) << i;
  EXPECT_EQ(ra[0], 3.5f);
  EXPECT_EQ(ra[5], 1e-30f);
  EXPECT_EQ(capture.text(), "");
}

TEST(Svrgn, InPlaceAndSingleValue) {
  ConsoleCapture capture;
  float a[] = {2.0f, 1.0f, -std::numeric_limits<float>::infinity(), 5.0f};
  SVRGN(4, a, a);
  EXPECT_EQ(a[0], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(a[1], 1.0f);
  EXPECT_EQ(a[2], 2.0f);
  EXPECT_EQ(a[3], 5.0f);
  float one = 7.0f;
  float out = 0.0f;
  SVRGN(1, &one, &out);
  EXPECT_EQ(out, 7.0f);
}

template <class Real>
class SvrgnOf : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SvrgnOf, RealTypes);

TYPED_TEST(SvrgnOf, NaNsGoLastAndTheRestIsOrdered) {
  using Real = TypeParam;
  ConsoleCapture capture;
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  // Neighbours one spacing of the type apart stay apart and in order.
  const Real above = Real(1) + std::numeric_limits<Real>::epsilon();
  const Real ra[] = {nan, 3, above, nan, 1, 2};
  Real rb[6];
  SVRGN(6, ra, rb);
  EXPECT_EQ(rb[0], Real(1));
  EXPECT_EQ(rb[1], above);
  EXPECT_EQ(rb[2], Real(2));
  EXPECT_EQ(rb[3], Real(3));
  EXPECT_TRUE(std::isnan(rb[4]));
  EXPECT_TRUE(std::isnan(rb[5]));
  EXPECT_EQ(capture.text(), "");
}

TEST(Svign, AscendingCopy) {
  ConsoleCapture capture;
  const int ia[] = {5, -3, 2147483647, 0, -2147483647 - 1, 5};
  int ib[6];
  SVIGN(6, ia, ib);
  const int sorted[] = {-2147483647 - 1, -3, 0, 5, 5, 2147483647};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ib[i], sorted[i]) << i;
  EXPECT_EQ(ia[0], 5);
}

TEST(Svrgn, LengthBelowOneIsATerminalError) {
  ConsoleCapture capture;
  float x = 0.0f;
  EXPECT_PROGRAM_STOP(SVRGN(0, &x, &x));
  EXPECT_EQ(capture.text(),
            " \n"
            " *** TERMINAL ERROR 1 from SVRGN.  N = 0.  The length of RA and RB, N, must\n"
            " ***          be greater than or equal to one.\n");
}

TEST(Svign, LengthBelowOneIsATerminalErrorWithTracebackWhenCalledInside) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  int x = 0;
  EXPECT_PROGRAM_STOP(SVIGN(-2, &x, &x));
  EXPECT_EQ(capture.text(),
            " \n"
            " *** TERMINAL ERROR 1 from SVIGN.  The length of vector IA must be greater\n"
            " ***          than or equal to one.  On input the length, N, is given as -2.\n"
            "     Here is a traceback of subprogram calls in reverse order:\n"
            "     Routine name                    Error type  Error code\n"
            "     ------------                    ----------  ----------\n"
            "     SVIGN                                5           1    (Called internally)\n"
            "     PHGLM                                0           0\n"
            "     USER                                 0           0\n");
}

TEST(Sorts, LeaveTheStackAsTheyFoundIt) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  float r = 1.0f;
  int i = 1;
  SVRGN(1, &r, &r);
  SVIGN(1, &i, &i);
  EXPECT_EQ(N1RTY(1), 0);
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(), "");
}

// ---- distribution functions ----------------------------------------------

TEST(Anordf, ExactPointsAndLimits) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(ANORDF(0.0f), 0.5f);
  EXPECT_EQ(ANORDF(inf), 1.0f);
  EXPECT_EQ(ANORDF(-inf), 0.0f);
  EXPECT_TRUE(std::isnan(ANORDF(std::numeric_limits<float>::quiet_NaN())));
}

// Reference values of the standard normal distribution function (printed
// tables to eight digits); the result is a float, so the tolerance is a
// few units of its last place.
TEST(Anordf, ReferenceValues) {
  const struct {
    float x;
    double p;
  } cases[] = {
      {1.0f, 0.84134474607},  {-1.0f, 0.15865525393}, {1.959964f, 0.975000003},
      {2.0f, 0.97724986805},  {-3.0f, 0.00134989803}, {-6.0f, 9.86587645e-10},
      {0.5f, 0.69146246127},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ANORDF(c.x), c.p, 4e-7 * c.p + 1e-12) << c.x;
  }
}

TEST(Anordf, Symmetry) {
  for (float x : {0.25f, 1.0f, 1.5f, 2.75f, 4.0f}) {
    EXPECT_NEAR(double(ANORDF(x)) + double(ANORDF(-x)), 1.0, 1.2e-7) << x;
  }
}

// With one degree of freedom the quantile is the square of the normal
// quantile at (1 + p) / 2 (3.8414588 and 2.7055435 for 0.95 and 0.90); the
// float arguments lie about 1e-8 below those probabilities, which moves the
// quantiles by about 4e-7, so the tolerance is 1e-6. With two degrees of
// freedom it is -2 log(1 - p) exactly; allowed: two units in the last place.
TEST(Chiin, OneAndTwoDegreesOfFreedom) {
  EXPECT_NEAR(CHIIN(0.95f, 1.0f), 3.8414588, 1e-6);
  EXPECT_NEAR(CHIIN(0.90f, 1.0f), 2.7055435, 1e-6);
  for (float p : {0.1f, 0.5f, 0.9f, 0.99f}) {
    const double expected = -2.0 * std::log(1.0 - double(p));
    EXPECT_NEAR(CHIIN(p, 2.0f), expected, 2.4e-7 * expected) << p;
  }
  EXPECT_EQ(CHIIN(0.0f, 3.0f), 0.0f);
}

// In double the quantiles are R's qchisq(0.95, 1) and qchisq(0.90, 1) to
// within two units in the last place, and -2 log(1 - p) with two degrees of
// freedom to within four.
TEST(Chiin, InDoubleIsQchisqToItsLastDigits) {
  EXPECT_NEAR(CHIIN(0.95, 1.0), 3.841458820694124, 2 * 4.4e-16 * 3.85);
  EXPECT_NEAR(CHIIN(0.90, 1.0), 2.7055434540954155, 2 * 4.4e-16 * 2.71);
  for (double p : {0.1, 0.5, 0.9, 0.99}) {
    const double expected = -2.0 * std::log1p(-p);
    EXPECT_NEAR(CHIIN(p, 2.0), expected, 4 * 2.2e-16 * expected) << p;
  }
  EXPECT_TRUE(std::isnan(CHIIN(1.5, 1.0)));
  EXPECT_EQ(CHIIN(1.0, 1.0), std::numeric_limits<double>::infinity());
}

TEST(Chiin, OutsideTheDomain) {
  EXPECT_TRUE(std::isnan(CHIIN(-0.1f, 1.0f)));
  EXPECT_TRUE(std::isnan(CHIIN(1.5f, 1.0f)));
  EXPECT_TRUE(std::isnan(CHIIN(0.5f, 0.0f)));
  EXPECT_TRUE(std::isnan(CHIIN(std::numeric_limits<float>::quiet_NaN(), 1.0f)));
  EXPECT_EQ(CHIIN(1.0f, 1.0f), std::numeric_limits<float>::infinity());
}

}  // namespace
}  // namespace coxpct
