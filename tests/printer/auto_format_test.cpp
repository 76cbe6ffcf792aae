// Automatic formats: FMTX for one value, FMTRR for a matrix or a column,
// the choices of option 6 for a blank format, W and V descriptors, and the
// automatic width of the integer printer.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "printer/descriptor_syntax.h"
#include "printer/formats.h"
#include "printer/printer.h"
#include "tests/printer/printed_messages.h"
#include "tests/support/console_capture.h"

namespace coxpct::printer {
namespace {

using testing::PrintedMessage;
using testing::printed_messages;
using testing::terminal;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Option changes made through WROPT outlast the call that makes them, so the fixture resets the
// options both before and after a test body. A test that leaves option 6 at 5 then cannot alter
// the formats another one expects.
class AutoFormatTest : public ::testing::Test {
 protected:
  AutoFormatTest() {
    restore_default_options();
    int print = -1;
    int stop = 0;
    // Type 5 is the terminal error, the value the format analysis tests read back through N1RTY.
    // With a stop value of 0 the process runs on after such a message, which the error tables
    // need, since they inspect the console and the format afterwards.
    E1ATTR(5, print, stop);
  }
  ~AutoFormatTest() override { restore_default_options(); }

  testing::ConsoleCapture console;
};

struct ValueCase {
  float value;
  int width;
  int nsig;
  // The comparison covers the whole text, padding included: width and decimals take two positions
  // each, so a width of 5 without decimals reads (0PF 5. 0).
  const char* format;
};

// In fixed notation the decimals are the significant digits less the integer digits: 12.25 with 4
// digits keeps 4 - 2 = 2. Below 1 the zeros after the point are added instead: 0.04567 has one, so
// 4 + 1 = 5. The count is made on the rounded value: 9.9996 to 4 digits is 10.00, which gets 2
// decimals, not 3.
TEST_F(AutoFormatTest, FormatForOneValue) {
  const std::vector<ValueCase> cases{
      {12.25f, 10, 4, "(0PF10. 2)"},
      {123.456f, 5, 3, "(0PF 5. 0)"},   // narrow: 123 and the point
      {3.701f, 12, 4, "(0PF12. 3)"},
      {100.0f, 12, 4, "(0PF12. 1)"},
      {1.0e-5f, 12, 4, "(1PE12. 3)"},   // below 0.001
      {1.0e8f, 12, 4, "(1PE12. 3)"},    // 10^7 and above
      {1.0e7f, 12, 4, "(1PE12. 3)"},
      {9999999.0f, 12, 4, "(0PF12. 1)"},
      {0.001f, 12, 4, "(0PF12. 6)"},
      {kNaN, 10, 4, "(1PE10. 3)"},
      {kNaN, 5, 3, "(0PF 5. 0)"},
      {kInf, 10, 4, "(1PE10. 3)"},
      {-kInf, 5, 2, "(0PF 5. 0)"},      // narrow and infinite: no digits to count
      {0.0f, 10, 4, "(0PF10. 4)"},
      {0.5f, 10, 4, "(0PF10. 4)"},
      {-0.4567f, 12, 4, "(0PF12. 4)"},
      {0.04567f, 12, 4, "(0PF12. 5)"},
      {9.9996f, 10, 4, "(0PF10. 2)"},   // rounding adds an integer digit
      {0.99996f, 10, 4, "(0PF10. 3)"},  // rounding reaches 1
      {0.0099996f, 10, 4, "(0PF10. 5)"},  // rounding reaches the next decade
      {1234567.0f, 12, 4, "(0PF12. 1)"},  // no decimal left: one is kept
      {1234567.0f, 8, 4, "(1PE 8. 1)"},   // does not fit: exponent form
      {12345.0f, 6, 4, "(0PF 6. 0)"},     // narrow: gives up an integer digit
      {1.0e-4f, 6, 3, "(0PF 6. 3)"},      // narrow: gives up decimals
      {0.333333f, 12, 8, "(0PF12. 6)"},   // at most 6 significant digits
      {123456.0f, 12, 9, "(0PF12. 1)"},
      {2.0e-4f, 40, 38, "(1PE40. 5)"},
  };
  for (const ValueCase& c : cases) {
    std::string fmt = "unchanged";
    FMTX(fmt, c.value, c.width, c.nsig);
    EXPECT_EQ(fmt, c.format) << c.value << " " << c.width << " " << c.nsig;
  }
  EXPECT_EQ(console.text(), "");
}

struct FmtxError {
  int width;
  int nsig;
  std::vector<PrintedMessage> messages;
};

// The width must lie in 3..40, and the digits must be at least 1 and at most the width less 2: at
// width 10 the limit is 8, so 9 is refused. The first two checks do not depend on each other,
// which is why width 2 with 0 digits gives two messages.
TEST_F(AutoFormatTest, FormatForOneValueChecksItsArguments) {
  const std::vector<FmtxError> cases{
      {2, 1,
       {terminal(1, "FMTX",
                 "NWIDTH = 2.  NWIDTH must be greater than or equal to 3 and less than or "
                 "equal to 40.")}},
      {41, 4,
       {terminal(1, "FMTX",
                 "NWIDTH = 41.  NWIDTH must be greater than or equal to 3 and less than or "
                 "equal to 40.")}},
      {10, 0, {terminal(2, "FMTX", "NSIG = 0.  NSIG must be greater than or equal to 1.")}},
      {10, 9,
       {terminal(3, "FMTX",
                 "NSIG = 9 and NWIDTH-2 = 8.  NSIG must be less than or equal to NWIDTH-2.")}},
      // Four significant digits in a 5-wide field are refused by the third
      // check before the narrow rules could give (0PF 5. 0).
      {5, 4,
       {terminal(3, "FMTX",
                 "NSIG = 4 and NWIDTH-2 = 3.  NSIG must be less than or equal to NWIDTH-2.")}},
      {2, 0,  // the third check is made only when the first two pass
       {terminal(1, "FMTX",
                 "NWIDTH = 2.  NWIDTH must be greater than or equal to 3 and less than or "
                 "equal to 40."),
        terminal(2, "FMTX", "NSIG = 0.  NSIG must be greater than or equal to 1.")}},
  };
  for (const FmtxError& c : cases) {
    console.clear();
    std::string fmt = "unchanged";
    FMTX(fmt, 123.456f, c.width, c.nsig);
    EXPECT_EQ(printed_messages(console.text()), c.messages) << c.width << " " << c.nsig;
    EXPECT_EQ(fmt, "unchanged");
  }
}

struct MatrixCase {
  const char* what;
  std::vector<float> a;  // column-major
  int nra;
  int nca;
  // 0 takes the whole matrix, 1 and -1 the upper and lower triangle with the diagonal, 2 and -2
  // the same without it. Elements outside the chosen part have no say in the format.
  int itring;
  // A positive width is used as given. A negative one is an upper limit that shrinks to the need:
  // with -10, the values 1, 2 and 30 need two digits and a sign position, giving (I 3).
  int nwidth;
  int nsig;
  const char* format;
};

std::vector<float> whole_numbers(int from, int to) {
  std::vector<float> v;
  for (int i = from; i <= to; ++i) v.push_back(static_cast<float>(i));
  return v;
}

TEST_F(AutoFormatTest, FormatForAMatrix) {
  const std::vector<MatrixCase> cases{
      {"covariate means, V-like then shrunk", {0.5f, 12.25f, -3.0f}, 1, 3, 0, -10, -4,
       "(0PF 6. 2)"},
      {"coefficient table under W12.4",
       {0.4567f, -1.234f, 0.1234f, 0.5678f, 3.701f, -2.173f, 0.0002146f, 0.02977f}, 2, 4, 0,
       12, 4, "(0PF12. 3)"},
      {"W trims 3 decimals to 2", {1.5f, 2.25f}, 2, 1, 0, 12, 4, "(0PF12. 2)"},
      {"W trims to the element needing most", {0.5f, 0.25f, 0.125f}, 3, 1, 0, 12, 4,
       "(0PF12. 3)"},
      {"V does not trim", {1.5f, 2.25f}, 2, 1, 0, 12, -4, "(0PF12. 3)"},
      {"whole numbers under W", whole_numbers(0, 100), 101, 1, 0, 12, 4, "(I12)     "},
      {"whole numbers under V", whole_numbers(0, 100), 101, 1, 0, 12, -4, "(0PF12. 1)"},
      {"whole numbers, negative width", {1.0f, 2.0f, 30.0f}, 3, 1, 0, -10, 4, "(I 3)     "},
      {"zeros, negative width", {0.0f, 0.0f}, 1, 2, 0, -10, 4, "(I 2)     "},
      {"beyond the 32-bit range", {3.0e9f, 1.0f}, 2, 1, 0, 12, 4, "(1PE12. 3)"},
      {"integer field just holds 9999", {9999.0f, -999.0f}, 2, 1, 0, 4, 2, "(I 4)     "},
      {"-1000 needs a fifth position", {1.0f, -1000.0f}, 2, 1, 0, 4, 2, "(0PF 4. 0)"},
      {"all missing", {kNaN, kNaN, kNaN, kNaN}, 2, 2, 0, 10, 4, "(1PE10. 3)"},
      {"no rows", {}, 0, 3, 0, 10, 4, "(1PE10. 3)"},
      {"missing values are skipped", {kNaN, 1.5f, kNaN, 2.0f}, 4, 1, 0, 10, 4, "(0PF10. 1)"},
      {"tiny largest magnitude", {0.00001f, -0.000002f}, 2, 1, 0, 12, 4, "(1PE12. 3)"},
      {"huge largest magnitude", {1.0e8f, 3.5f}, 2, 1, 0, 12, 4, "(1PE12. 3)"},
      {"infinity is not integral", {kInf, 1.0f}, 2, 1, 0, 12, 4, "(1PE12. 3)"},
      {"shrinking a magnitude at most 1", {0.5f, -0.25f}, 2, 1, 0, -10, -4, "(0PF 7. 4)"},
      {"shrinking 100.5", {100.5f}, 1, 1, 0, -10, -4, "(0PF 6. 1)"},
      {"upper triangle skips 2.5", {1.0f, 2.5f, 2.0f, 4.0f}, 2, 2, 1, 10, 4, "(I10)     "},
      {"whole matrix sees 2.5", {1.0f, 2.5f, 2.0f, 4.0f}, 2, 2, 0, 10, 4, "(0PF10. 1)"},
      {"strict lower triangle is 2.5 alone", {1.0f, 2.5f, 2.0f, 400.0f}, 2, 2, -2, 10, 4,
       "(0PF10. 1)"},
      {"option 6 = 4 keeps all decimals", {0.5f, 12.25f, -3.0f}, 1, 3, 0, -12, -6,
       "(0PF 8. 4)"},
  };
  for (const MatrixCase& c : cases) {
    std::string fmt = "unchanged";
    // A leading dimension below 1 is an argument error, so the case without rows passes 1 rather
    // than its row count.
    FMTRR(fmt, c.nra, c.nca, c.a.data(), c.nra > 0 ? c.nra : 1, c.itring, c.nwidth, c.nsig);
    EXPECT_EQ(fmt, c.format) << c.what;
  }
  EXPECT_EQ(console.text(), "");
}

// A fuzzed call: an infinite largest magnitude under a negative width once
// turned into the field width INT_MIN, "(0PF-2147483648. 0)".
TEST_F(AutoFormatTest, NegativeWidthKeepsTheFieldOfAnInfiniteMagnitude) {
  std::vector<float> a(5 * 4, 1.5f);
  a[1] = -kInf;  // (2, 1): inside the strict lower triangle
  std::string fmt = "unchanged";
  // The limit is the magnitude of -6. An infinite element has no digit count to shrink to, so the
  // field must stay at 6.
  FMTRR(fmt, 4, 4, a.data(), 5, -2, -6, -2);
  EXPECT_EQ(fmt, "(0PF 6. 0)");
  EXPECT_EQ(console.text(), "");
}

// Every option combination on matrices with extreme elements either
// chooses a format the printer can read, no wider than 40 positions, or
// reports an argument error and leaves the format alone.
TEST_F(AutoFormatTest, EveryOptionCombinationGivesAFormatOrAnError) {
  const float kMax = std::numeric_limits<float>::max();
  const float kTiny = std::numeric_limits<float>::denorm_min();
  const std::vector<std::vector<float>> matrices{
      {1.5f, -kInf, 2.0f, 3.25f},  {kInf, kInf, kInf, kInf},   {kNaN, -kInf, kNaN, kNaN},
      {kMax, -kMax, 1.0f, 0.5f},   {kTiny, -kTiny, 0.0f, 0.0f}, {2.0e9f, -3.0f, 7.0f, 1.0f},
      {0.0f, 0.0f, 0.0f, 0.0f},    {kNaN, kNaN, kNaN, kNaN},
  };
  for (const std::vector<float>& a : matrices) {
    // The ranges run past the accepted ones: -3 and 3 lie outside the five triangle options, and
    // 41 and 42 exceed the widest field. That makes 8 x 7 x 85 x 85 = 404600 calls, so the console
    // is cleared for each.
    for (int itring = -3; itring <= 3; ++itring) {
      for (int nwidth = -42; nwidth <= 42; ++nwidth) {
        for (int nsig = -42; nsig <= 42; ++nsig) {
          console.clear();
          std::string fmt = "unchanged";
          FMTRR(fmt, 2, 2, a.data(), 2, itring, nwidth, nsig);
          const std::string where = "a[0] = " + std::to_string(a[0]) + ", ITRING = " +
                                    std::to_string(itring) + ", NWIDTH = " +
                                    std::to_string(nwidth) + ", NSIG = " + std::to_string(nsig);
          // Output is taken to mean that the call was refused. The format is then still the
          // marker, which is no descriptor, so the remaining checks must be skipped.
          if (!console.text().empty()) {
            EXPECT_EQ(fmt, "unchanged") << where;
            continue;
          }
          const auto d = detail::read_descriptor(fmt);
          // The assertion ends the test on an unreadable format, because the checks below
          // dereference d.
          ASSERT_TRUE(d.has_value()) << fmt << " for " << where;
          EXPECT_GE(d->width, 1) << fmt << " for " << where;
          EXPECT_LE(d->width, 40) << fmt << " for " << where;
          if (d->letter != 'I') {
            EXPECT_GE(d->digits, 0) << fmt << " for " << where;
            EXPECT_LT(d->digits, d->width) << fmt << " for " << where;
          }
        }
      }
    }
  }
}

struct FmtrrError {
  int nra;
  int nca;
  int lda;
  int nwidth;
  int nsig;
  std::vector<PrintedMessage> messages;
};

// Width and digits are checked by magnitude: -2 is reported as 2, and -13 gives 13 - 2 = 11, which
// exceeds a width of 10. The sign that selects shrinking or the V style is not an error in itself.
TEST_F(AutoFormatTest, FormatForAMatrixChecksItsArguments) {
  const std::vector<FmtrrError> cases{
      {-1, 1, 1, 10, 4, {terminal(1, "FMTRR", "NRA = -1.  NRA must be greater than or equal to 0.")}},
      {1, 1, 0, 10, 4, {terminal(2, "FMTRR", "LDA = 0.  LDA must be greater than or equal to 1.")}},
      {3, 1, 2, 10, 4,
       {terminal(3, "FMTRR", "NRA = 3 and LDA = 2.  NRA must be less than or equal to LDA.")}},
      {3, 0, 2, 10, 4, {}},  // without columns the rows are not compared
      {1, -1, 1, 10, 4, {terminal(4, "FMTRR", "NCA = -1.  NCA must be greater than or equal to 0.")}},
      {1, 1, 1, -2, 1,
       {terminal(5, "FMTRR",
                 "NWIDTH = 2.  NWIDTH must be greater than or equal to 3 and less than or "
                 "equal to 40.")}},
      {1, 1, 1, 10, -13,
       {terminal(6, "FMTRR",
                 "NSIG-2 = 11 and NWIDTH = 10.  NSIG-2 must be less than or equal to "
                 "NWIDTH.")}},
  };
  const std::vector<float> a{1.5f, 2.5f, 3.5f};
  for (const FmtrrError& c : cases) {
    console.clear();
    std::string fmt = "unchanged";
    FMTRR(fmt, c.nra, c.nca, a.data(), c.lda, 0, c.nwidth, c.nsig);
    EXPECT_EQ(printed_messages(console.text()), c.messages) << c.nra << " " << c.lda;
    // The case without columns expects no message; FMTRR is then free to choose a format, so the
    // marker is checked for refused calls only.
    if (!c.messages.empty()) {
      EXPECT_EQ(fmt, "unchanged");
    }
  }
}

// W12.0 passes the format analysis but FMTX refuses no significant digits;
// the message comes from FMTX, with a traceback, and no format is chosen.
TEST_F(AutoFormatTest, NoSignificantDigitsEndsInFmtx) {
  const std::vector<float> a{1.5f};
  std::string fmt = "unchanged";
  {
    const ErrorScope scope("W2RRL ");
    FMTRR(fmt, 1, 1, a.data(), 1, 0, 12, 0);
  }
  EXPECT_EQ(printed_messages(console.text()),
            std::vector<PrintedMessage>{
                terminal(2, "FMTX", "NSIG = 0.  NSIG must be greater than or equal to 1.")});
  EXPECT_NE(console.text().find("(Called internally)"), std::string::npos);
  EXPECT_EQ(fmt, "unchanged");

  // Under W a whole-number matrix never asks FMTX.
  console.clear();
  const std::vector<float> whole{1.0f, 2.0f};
  FMTRR(fmt, 2, 1, whole.data(), 2, 0, 12, 0);
  EXPECT_EQ(fmt, "(I12)     ");
  EXPECT_EQ(console.text(), "");
}

struct BlankCase {
  int option6;
  const char* format;
};

TEST_F(AutoFormatTest, BlankFormatFollowsOptionSix) {
  const std::vector<float> a{0.5f, 12.25f, -3.0f};
  // The expected texts match explicit calls in the matrix table: option 3 gives what -10 and -4
  // give, option 4 what -12 and -6 give. Options 2 and 5 differ only in the blank before the 5,
  // which the exact comparison keeps apart.
  const std::vector<BlankCase> cases{
      {0, "(0PF10. 2)"}, {1, "(0PF12. 2)"}, {2, "(1PE12.5)"},
      {3, "(0PF 6. 2)"}, {4, "(0PF 8. 4)"}, {5, "(1PE12. 5)"},
  };
  for (const BlankCase& c : cases) {
    int option = c.option6;
    WROPT(-6, option, 0);
    std::string fmt = "unchanged";
    choose_blank_format(fmt, 1, 3, a.data(), 1, 0);
    EXPECT_EQ(fmt, c.format) << "option 6 = " << c.option6;
  }
  EXPECT_EQ(console.text(), "");
}

TEST_F(AutoFormatTest, SingleAutomaticItemServesTheWholeMatrix) {
  const std::vector<float> coefficients{0.4567f, -1.234f, 0.1234f, 0.5678f,
                                        3.701f,  -2.173f, 0.0002146f, 0.02977f};
  std::string fmt;
  choose_matrix_format(fmt, "(w12.4)", 2, 4, coefficients.data(), 2, 0);
  EXPECT_EQ(fmt, "(0PF12. 3)");
  const std::vector<float> whole = whole_numbers(0, 100);
  choose_matrix_format(fmt, "( V12.4 )", 101, 1, whole.data(), 101, 0);
  EXPECT_EQ(fmt, "(0PF12. 1)");
  choose_matrix_format(fmt, "(W12.4)", 101, 1, whole.data(), 101, 0);
  EXPECT_EQ(fmt, "(I12)     ");
}

// A W or V column among other items takes its own format from the block's
// triangle rows of that column.
TEST_F(AutoFormatTest, ColumnFormatFromTheBlockRows) {
  // 3 x 2, column-major: column 1 = 1.5, 22.25, 3; column 2 = 1, 2, 3.5
  const std::vector<float> a{1.5f, 22.25f, 3.0f, 1.0f, 2.0f, 3.5f};
  std::string element = "kept";
  EXPECT_TRUE(choose_column_format(element, "(W10.4)", a.data(), 3, 1, 1, 3, 0));
  EXPECT_EQ(element, "(0PF10. 2)");
  EXPECT_TRUE(choose_column_format(element, "(W10.4)", a.data(), 3, 2, 1, 2, 0));
  EXPECT_EQ(element, "(I10)     ");  // rows 1 and 2 only
  EXPECT_TRUE(choose_column_format(element, "(W10.4)", a.data(), 3, 1, 2, 3, -1));
  EXPECT_EQ(element, "(0PF10. 2)");  // rows 2..3 of column 1
  EXPECT_TRUE(choose_column_format(element, "(W10.4)", a.data(), 3, 1, 3, 3, 0));
  EXPECT_EQ(element, "(I10)     ");  // row 3 alone
  EXPECT_TRUE(choose_column_format(element, "(V10.4)", a.data(), 3, 2, 1, 3, 0));
  EXPECT_EQ(element, "(0PF10. 3)");

  element = "kept";
  // When the block and the triangle share no row, the result is false and the element must keep
  // its old text; that is why it is set again first.
  EXPECT_FALSE(choose_column_format(element, "(W10.4)", a.data(), 3, 1, 1, 3, 2));
  EXPECT_EQ(element, "kept") << "column 1 has no rows above the diagonal";
  EXPECT_FALSE(choose_column_format(element, "(W10.4)", a.data(), 3, 2, 3, 3, 1));
  EXPECT_EQ(element, "kept");
}

// The result is the overlap of the block rows with the rows the option allows in column j: up to j
// for 1, up to j - 1 for 2, from j for -1, from j + 1 for -2. An empty overlap shows as lo above
// hi: option 2 in column 1 gives 1..0, and option -2 in column 5 gives 6..5.
TEST(TriangleRows, EveryOption) {
  struct Case {
    int itring, j, first, last, lo, hi;
  };
  const std::vector<Case> cases{
      {0, 2, 1, 5, 1, 5}, {1, 2, 1, 5, 1, 2}, {2, 2, 1, 5, 1, 1},
      {-1, 2, 1, 5, 2, 5}, {-2, 2, 1, 5, 3, 5}, {1, 9, 3, 5, 3, 5},
      {2, 1, 1, 5, 1, 0}, {-2, 5, 1, 5, 6, 5},
  };
  for (const Case& c : cases) {
    int lo = 0;
    int hi = 0;
    triangle_rows(c.itring, c.j, c.first, c.last, lo, hi);
    EXPECT_EQ(lo, c.lo) << c.itring << " " << c.j;
    EXPECT_EQ(hi, c.hi) << c.itring << " " << c.j;
  }
}

struct IntegerCase {
  std::vector<int> mat;
  int nrow;
  int ncol;
  int itring;
  const char* format;
};

// The width is the digit count of the largest magnitude plus one sign position, kept even for
// non-negative data: 99999 needs 6. INT_MIN has magnitude 2147483648, one more than a 32-bit int
// can hold, so the magnitude cannot be taken by negating an int. An empty matrix counts as a lone
// zero, giving 2.
TEST(AutomaticIntegerFormat, DigitsOfTheLargestMagnitudePlusSign) {
  const std::vector<IntegerCase> cases{
      {{0}, 1, 1, 0, "(I 2)"},
      {{-123, 45}, 2, 1, 0, "(I 4)"},
      {{99999}, 1, 1, 0, "(I 6)"},
      {{100000}, 1, 1, 0, "(I 7)"},
      {{INT_MIN}, 1, 1, 0, "(I11)"},
      {{INT_MAX, 7}, 1, 2, 0, "(I11)"},
      {{1, 100000, 2, 3}, 2, 2, 1, "(I 2)"},  // 100000 lies below the diagonal
      {{}, 0, 0, 0, "(I 2)"},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(automatic_integer_format(c.nrow, c.ncol, c.mat.data(), c.nrow > 0 ? c.nrow : 1,
                                       c.itring),
              c.format);
  }
}

}  // namespace
}  // namespace coxpct::printer
