// FMTVAL and the edit-descriptor writers: value, descriptor, exact field.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "printer/formats.h"
#include "printer/printer.h"
#include "tests/support/console_capture.h"

namespace coxpct::printer {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// One table row: FMTVAL of the value under the descriptor must give the field. Trailing blanks are
// left out because forty adds them before the comparison.
struct Rendering {
  float value;
  const char* descriptor;
  const char* field;  // the first w of the 40 characters
};

// The 40 characters: the field, then blanks.
std::string forty(const std::string& field) {
  // The field may have at most 40 characters. A longer one would make the unsigned subtraction
  // wrap round, and the string constructor would throw. Exactly 40 is allowed and adds no blanks,
  // as with the largest float under (F40.0).
  return field + std::string(40 - field.size(), ' ');
}

void expect_renderings(const std::vector<Rendering>& rows) {
  for (const Rendering& r : rows) {
    // Starts empty for every row, so FMTVAL itself has to produce the full 40 characters, and
    // nothing can be left over from the row before.
    std::string field;
    FMTVAL(field, r.value, r.descriptor);
    EXPECT_EQ(field, forty(r.field)) << r.value << " under " << r.descriptor;
  }
}

// The constructor and destructor restore the default options because a test here changes option 4,
// which would alter how NaN and infinities print in later tests.
class RenderTest : public ::testing::Test {
 protected:
  RenderTest() { restore_default_options(); }
  ~RenderTest() override { restore_default_options(); }
  testing::ConsoleCapture console;
};

TEST_F(RenderTest, IntegerDescriptor) {
  // The number after the point is a minimum digit count: 42 under (I5.4) becomes 0042. With a
  // minus sign that takes five positions, so (I5.4) just fits and (I4.4) gives asterisks. A
  // fraction such as -0.4 truncates to 0 and loses its sign. Blanks inside a descriptor have no
  // effect.
  expect_renderings({
      {3.7f, "(I5)", "    3"},        // truncated toward zero
      {-3.7f, "(I5)", "   -3"},
      {0.0f, "(I3)", "  0"},
      {-0.4f, "(I3)", "  0"},
      {42.0f, "(I5.4)", " 0042"},
      {-42.0f, "(I5.4)", "-0042"},
      {-42.0f, "(I4.4)", "****"},
      {12345.0f, "(I4)", "****"},
      {7.0f, "(I 5)     ", "    7"},   // a chosen integer format
      {0.0f, "(I3.0)", "  0"},
      {2147483520.0f, "(I10)", "2147483520"},  // largest float below 2^31
      {-2147483520.0f, "(I11)", "-2147483520"},
  });
}

// A magnitude beyond the 32-bit integers fills all 40 positions.
TEST_F(RenderTest, IntegerDescriptorBeyondTheIntegerRange) {
  // The last value equals INT_MIN and would fit a 32-bit integer, yet it is treated as out of
  // range like the others. The asterisks cover all 40 positions, whereas a number that is merely
  // too wide fills only its w positions.
  for (float v : {3.0e9f, -3.0e9f, 2147483648.0f, -2147483648.0f}) {
    std::string field;
    FMTVAL(field, v, "(I12)");
    EXPECT_EQ(field, std::string(40, '*')) << v;
  }
}

TEST_F(RenderTest, FixedDescriptor) {
  // The width is judged after rounding: 9.9996 becomes 10.000, which fills six positions, and the
  // minus sign then needs a seventh. When a field is one position short, the zero before the point
  // is dropped first, so 0.5 under (F3.2) prints .50. Only if that is not enough do asterisks
  // appear. Negative zero prints without a sign, unlike a small negative value that rounds to
  // zero.
  expect_renderings({
      {9.9996f, "(F6.3)", "10.000"},       // the carry reaches a new digit
      {-9.9996f, "(F7.3)", "-10.000"},
      {-9.9996f, "(F6.3)", "******"},
      {0.0f, "(F6.3)", " 0.000"},
      {-0.0f, "(F6.3)", " 0.000"},
      {-0.0002f, "(F6.3)", "-0.000"},      // a negative value keeps its sign
      {0.5f, "(0PF 6. 2)", "  0.50"},
      {12.25f, "(0PF 6. 2)", " 12.25"},
      {-3.0f, "(0PF 6. 2)", " -3.00"},
      {0.4567f, "(0PF12. 3)", "       0.457"},
      {0.0002146f, "(0PF12. 3)", "       0.000"},
      {0.02977f, "(0PF12. 3)", "       0.030"},
      {123.456f, "(0PF 5. 0)", " 123."},
      {0.3f, "(F2.0)", "0."},
      {0.7f, "(F2.0)", "1."},
      {0.5f, "(F3.2)", ".50"},             // no room for the zero before the point
      {-0.5f, "(F4.2)", "-.50"},
      {-0.5f, "(F3.2)", "***"},
      {12345.0f, "(F6.2)", "******"},
      {1.0e10f, "(F14.1)", " 10000000000.0"},
      {3.4028235e38f, "(F40.0)", "340282346638528859811704183484516925440."},
      {1.0e-30f, "(F10.3)", "     0.000"},
  });
}

// Values exactly halfway round away from zero; values that only look
// halfway are rounded by their exact binary value.
TEST_F(RenderTest, HalfwayAndNearHalfwayValues) {
  // The float 0.125 is an exact tie and goes up to 0.13, while 0.145 is stored slightly low and
  // goes down to 0.14. The scaled row needs exact decimal scaling: 1234.5 / 100 has no exact
  // binary form, so a binary division could lose the tie. Under G, 9999.5 rounds to 10000 and
  // thereby moves to the exponent form.
  expect_renderings({
      {0.125f, "(F5.2)", " 0.13"},
      {-0.125f, "(F5.2)", "-0.13"},
      {2.5f, "(F3.0)", " 3."},
      {-2.5f, "(F3.0)", "-3."},
      {0.375f, "(F4.2)", "0.38"},
      {1234.5f, "(-2PF8.2)", "   12.35"},   // 12.345 exactly after the scaling
      {0.145f, "(F4.2)", "0.14"},           // 0.1449999958...
      {1.005f, "(F4.2)", "1.00"},           // 1.0049999952...
      {0.015f, "(F4.2)", "0.01"},           // 0.0149999996...
      {2.675f, "(F4.2)", "2.67"},           // 2.6749999523...
      {0.35f, "(F3.1)", "0.3"},             // 0.3499999940...
      {0.45f, "(F3.1)", "0.4"},             // 0.4499999880...
      {9999.5f, "(G12.4)", "  0.1000E+05"},
      {0.00125f, "(E10.2)", "  0.12E-02"},   // 0.00124999997...
  });
}

TEST_F(RenderTest, ScaleFactorUnderF) {
  // Under F the scale factor multiplies the printed value by that power of ten: 1.5 prints as
  // 150.00 with 2P and as 0.150 with -1P.
  expect_renderings({
      {1.5f, "(2PF8.2)", "  150.00"},
      {1.5f, "(-1PF6.3)", " 0.150"},
      {0.0f, "(3PF6.2)", "  0.00"},
  });
}

TEST_F(RenderTest, ExponentDescriptors) {
  // Under E the scale factor moves the point and adjusts the exponent, so the value is unchanged.
  // With 2P, 123.456 goes from 0.1235E+03 to 12.346E+01, with two digits before the point and
  // three after. With 5P and d = 4 all five digits stand before the point, which is the limit. A
  // negative factor puts zeros after the point and spends decimals on them: -1P leaves three
  // significant digits of four.
  expect_renderings({
      {0.99996f, "(E12.4)", "  0.1000E+01"},   // the carry moves the exponent
      {123.456f, "(E12.4)", "  0.1235E+03"},
      {-123.456f, "(E12.4)", " -0.1235E+03"},
      {0.0f, "(E12.4)", "  0.0000E+00"},
      {123.456f, "(D12.4)", "  0.1235D+03"},
      {123.456f, "(E12.4E3)", " 0.1235E+003"},
      {1.0e-20f, "(E10.3E1)", "**********"},   // exponent -19 needs two digits
      {5.0f, "(E10.3E1)", "  0.500E+1"},
      {1.0e-5f, "(1PE12. 3)", "   1.000E-05"},
      {1.0e8f, "(1PE12. 3)", "   1.000E+08"},
      {-1.0e8f, "(1PE10. 3)", "-1.000E+08"},
      {9.9996f, "(1PE10.3)", " 1.000E+01"},
      {0.0f, "(1PE12.5)", " 0.00000E+00"},
      {3.4028235e38f, "(1PE12.5)", " 3.40282E+38"},
      {1.4e-45f, "(E12.4)", "  0.1401E-44"},   // smallest subnormal
      {1.17549435e-38f, "(1PE12.5)", " 1.17549E-38"},
      {2.5e-3f, "(-1PE12.4)", "  0.0250E-01"},
      {123.456f, "(2PE12.4)", "  12.346E+01"},
      {123.456f, "(5PE12.4)", "  12346.E-02"},
      {123.456f, "(6PE12.4)", "************"}, // more than d + 1 digits before the point
      {123.456f, "(-4PE12.4)", "************"},// no significant digit left
      {-0.5f, "(E8.1)", "-0.5E+00"},
      {-0.5f, "(E7.1)", "-.5E+00"},
      {-1.0e10f, "(E8.2)", "-.10E+11"},
      {-1.0e10f, "(E7.2)", "*******"},
  });
}

TEST_F(RenderTest, GeneralDescriptorAtTheDecadeBoundaries) {
  // The form is chosen from the value rounded to d digits. With d = 4, 0.099996 rounds to 0.1000
  // and stays fixed, while 9999.6 rounds to 10000 and takes an exponent. The fixed form shows d
  // significant digits and leaves blanks where the exponent would stand: four normally, five with
  // E3.
  expect_renderings({
      {0.1f, "(G12.4)", "  0.1000    "},
      {0.09999f, "(G12.4)", "  0.9999E-01"},
      {0.099996f, "(G12.4)", "  0.1000    "},   // rounds up into the fixed range
      {-0.1f, "(G12.4)", " -0.1000    "},
      {1.0f, "(G12.4)", "   1.000    "},
      {9999.0f, "(G12.4)", "   9999.    "},
      {9999.4f, "(G12.4)", "   9999.    "},
      {9999.6f, "(G12.4)", "  0.1000E+05"},    // rounds to 10^4: exponent form
      {10000.0f, "(G12.4)", "  0.1000E+05"},
      {0.0f, "(G12.4)", "   0.000    "},
      {-123.4567f, "(g18.7)", "     -123.4567    "},
      {12.5f, "(G10.2)", "   13.    "},
      {99.5f, "(G10.2)", "  0.10E+03"},
      {5.0f, "(G12.4E3)", "  5.000     "},
      {1.0e-5f, "(G12.4)", "  0.1000E-04"},
      {1.0e-5f, "(1PG12.4)", "  1.0000E-05"},  // the scale factor acts on the exponent form
      {5.0f, "(1PG12.4)", "   5.000    "},     // and not on the fixed form
      {123456.0f, "(G8.1)", " 0.1E+06"},
      {-99999.0f, "(G8.1)", "-0.1E+06"},
      {5.0f, "(G8.1)", "  5.    "},
  });
}

// Holds the full 40 characters, not just the field, because some settings of option 4 fill every
// position whatever the width.
struct SpecialCase {
  int option4;
  float value;
  const char* descriptor;
  std::string field;  // all 40 characters
};

TEST_F(RenderTest, NotANumberAndInfinitiesFollowOptionFour) {
  const std::string dots(40, '.');
  const std::string blanks(40, ' ');
  const std::string pluses(40, '+');
  const std::string minuses(40, '-');
  // For NaN, option 4 gives dots at 0, blanks at 1 and 3, and the text at 2. For infinities, 0 and
  // 1 fill with the sign character, while 2 and 3 print the text. At width 3, -Inf loses its sign
  // and looks like Inf; at width 2 the text gives way to two asterisks.
  const std::vector<SpecialCase> cases{
      {0, kNaN, "(F10.3)", dots},
      {1, kNaN, "(F10.3)", blanks},
      {2, kNaN, "(F10.3)", forty("       NaN")},
      {3, kNaN, "(F10.3)", blanks},
      {2, kNaN, "(1PE10. 3)", forty("       NaN")},
      {2, kNaN, "(I 4)     ", forty(" NaN")},
      {0, kInf, "(F10.3)", pluses},
      {1, kInf, "(F10.3)", pluses},
      {2, kInf, "(F10.3)", forty("       Inf")},
      {3, kInf, "(F10.3)", forty("       Inf")},
      {0, -kInf, "(F10.3)", minuses},
      {1, -kInf, "(F10.3)", minuses},
      {2, -kInf, "(F10.3)", forty("      -Inf")},
      {3, -kInf, "(F10.3)", forty("      -Inf")},
      {2, -kInf, "(F4.1)", forty("-Inf")},
      {2, -kInf, "(F3.1)", forty("Inf")},
      {2, kInf, "(F3.1)", forty("Inf")},
      {2, kNaN, "(F3.1)", forty("NaN")},
      // A field narrower than the text cannot show it.
      {2, kNaN, "(F2.0)", forty("**")},
      {2, -kInf, "(F2.0)", forty("**")},
      {0, kNaN, "(F2.0)", dots},
  };
  for (const SpecialCase& c : cases) {
    // WROPT needs a variable it can refer to, and the case is const. Every row stores option 4
    // anew, so the rows do not depend on their order.
    int option = c.option4;
    WROPT(-4, option, 0);
    std::string field;
    FMTVAL(field, c.value, c.descriptor);
    EXPECT_EQ(field, c.field) << "option 4 = " << c.option4 << ", " << c.value << " under "
                              << c.descriptor;
  }
}

TEST_F(RenderTest, DefaultOptionShowsNaNAtTheRight) {
  // No option is set here: the default of option 4 is 2, so NaN is printed as text,
  // right-justified in the ten positions.
  std::string field;
  FMTVAL(field, kNaN, "(F10.3)");
  EXPECT_EQ(field, forty("       NaN"));
}

TEST(RenderInteger, IntegerPrinterFields) {
  // The value stays an int throughout, so INT_MIN prints in full in its 11 positions, although
  // FMTVAL rejects the same number as a float. One position fewer gives ten asterisks, not forty.
  EXPECT_EQ(render_integer(5, "(I5)"), forty("    5"));
  EXPECT_EQ(render_integer(-17, "(I 4)"), forty(" -17"));
  EXPECT_EQ(render_integer(INT_MIN, "(I11)"), forty("-2147483648"));
  EXPECT_EQ(render_integer(INT_MIN, "(I10)"), forty("**********"));
  EXPECT_EQ(render_integer(7, "(I6.3)"), forty("   007"));
  EXPECT_EQ(render_integer(123, "(I2)"), forty("**"));
}

}  // namespace
}  // namespace coxpct::printer
