// Message building from templates and the parameter setters.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "errors/errors.h"
#include "error_test_support.h"
#include "tests/support/console_capture.h"

namespace coxpct {
namespace {

using testing::ConsoleCapture;
using testing::parameter_store;
using testing::pending_message;

// Messages are built at level 2 with type 3, which waits for the return of
// the routine and so leaves the pending text in place to be read.
class MessageBuilding : public ::testing::Test {
 protected:
  void SetUp() override { E1PSH("PHGLM "); }
  ConsoleCapture capture_;
};

// I1 and R1 are separate parameters although they share the number 1. The pending text starts with
// the ".  " that follows the routine name in print, so each expected text in this file that is not
// empty starts with it too.
TEST_F(MessageBuilding, WorkedCensoringCodeExample) {
  E1PRMI(1, 3);
  E1PRMI(2, 2);
  E1PRMR(1, 2.0f);
  E1MES(ErrorType::kWarning, 1,
        "X(%(i1),%(i2)) = %(r1).  All censoring codes must be either 0 or 1.");
  EXPECT_EQ(pending_message(),
            ".  X(3,2) = 2.000000E+00.  All censoring codes must be either 0 or 1.");
}

struct PlaceholderCase {
  const char* what;
  const char* text;
  const char* expected;
};

// Parameters set for every row: I1 = 7, I2 = -12, R1 = 1.5, L1 = "NROW".
const PlaceholderCase kPlaceholderCases[] = {
    {"upper case letter", "%(I1)", ".  7"},
    {"lower case letter", "%(i1)", ".  7"},
    {"lower case l and r", "%(l1) %(r1)", ".  NROW 1.500000E+00"},
    {"same digit, other letters", "%(I1)%(L1)%(R1)", ".  7NROW1.500000E+00"},
    {"used twice", "%(L1) = %(I1).  %(L1) must", ".  NROW = 7.  NROW must"},
    {"parameter not set stays", "%(I3) and %(R2)", ".  %(I3) and %(R2)"},
    {"digit 0 is no placeholder", "%(I0)", ".  %(I0)"},
    {"other letter is no placeholder", "%(X1) %(d1)", ".  %(X1) %(d1)"},
    {"missing closing parenthesis", "%(I1] %(I1", ".  %(I1] %(I1"},
    {"placeholder at the very end", "value %(I2)", ".  value -12"},
    {"line break code is kept", "a%/b", ".  a%/b"},
    {"percent signs around", "%%(I1)%", ".  %7%"},
    {"plain text", "Nothing to fill.", ".  Nothing to fill."},
};

// The expected column is the whole pending text, so a placeholder that is not filled must appear
// in it character for character.
TEST_F(MessageBuilding, PlaceholderTable) {
  for (const PlaceholderCase& c : kPlaceholderCases) {
    // Each message empties the parameter store, so the four values have to be set again for every
    // row. Set once before the loop, they would fill the first row only.
    E1PRMI(1, 7);
    E1PRMI(2, -12);
    E1PRMR(1, 1.5f);
    E1PRML(1, "NROW");
    E1MES(ErrorType::kWarning, 1, c.text);
    EXPECT_EQ(pending_message(), c.expected) << c.what;
  }
}

// Setting a number again does not correct it. A new value takes effect only after a message has
// emptied the store.
TEST_F(MessageBuilding, FirstValueOfAParameterWins) {
  E1PRMI(1, 7);
  E1PRMI(1, 8);
  E1MES(ErrorType::kWarning, 1, "%(I1)");
  EXPECT_EQ(pending_message(), ".  7");
}

TEST_F(MessageBuilding, StoreIsEmptiedAfterEveryMessage) {
  E1PRMI(1, 5);
  E1MES(ErrorType::kWarning, 1, "first %(I1)");
  EXPECT_EQ(parameter_store(), "");
  // The second message finds no I1 any more, so its placeholder stays as written instead of taking
  // the old 5.
  E1MES(ErrorType::kWarning, 1, "second %(I1)");
  EXPECT_EQ(pending_message(), ".  second %(I1)");
}

TEST_F(MessageBuilding, TextIsCutAt1024Characters) {
  // The limit of 1024 includes the leading ".  ", so 1021 of the 1100 letters remain and 79 are
  // lost.
  E1MES(ErrorType::kWarning, 1, std::string(1100, 'a'));
  EXPECT_EQ(pending_message(), ".  " + std::string(1021, 'a'));
}

TEST_F(MessageBuilding, ParameterTextIsCutAtTheEndOfTheMessage) {
  E1PRML(1, "XYZWVU");
  // 3 + 1018 = 1021 characters come before the placeholder, which leaves room for three of the six
  // letters. The " tail" after it is lost as well.
  E1MES(ErrorType::kWarning, 1, std::string(1018, 'a') + "%(L1) tail");
  EXPECT_EQ(pending_message(), ".  " + std::string(1018, 'a') + "XYZ");
}

TEST_F(MessageBuilding, PlaceholderBeyondTheUsedTextIsDropped) {
  E1PRMI(1, 5);
  // 3 + 1022 is already 1025, so the placeholder starts beyond the limit and the last letter
  // before it is cut too. Neither its code nor its value appears.
  E1MES(ErrorType::kWarning, 1, std::string(1022, 'a') + "%(I1)");
  EXPECT_EQ(pending_message(), ".  " + std::string(1021, 'a'));
}

TEST_F(MessageBuilding, BlankOrEmptyTextKeepsThePendingMessage) {
  E1MES(ErrorType::kWarning, 1, "Kept text.");
  // A blank text leaves the pending message alone, but the type and code of the call are still
  // recorded. The type read below comes from this call and the code from the next one, which keeps
  // the type.
  E1MES(ErrorType::kFatal, 2, " ");
  EXPECT_EQ(pending_message(), ".  Kept text.");
  E1MES(ErrorType::kKeepType, 3, "");
  EXPECT_EQ(pending_message(), ".  Kept text.");
  EXPECT_EQ(N1RTY(0), 4);
  EXPECT_EQ(N1RCD(0), 3);
}

TEST_F(MessageBuilding, TypeOrCodeZeroDiscardsTheMessage) {
  E1PRMI(1, 1);
  E1MES(ErrorType::kWarning, 1, "Pending.");
  E1PRMI(1, 2);
  // Code 0 drops the pending text and also the parameter set just before, although no message has
  // used it. The type is still recorded as 3.
  E1MES(ErrorType::kWarning, 0, "Warning without code.");
  EXPECT_EQ(pending_message(), "");
  EXPECT_EQ(parameter_store(), "");
  EXPECT_EQ(N1RTY(0), 3);
  EXPECT_EQ(N1RCD(0), 0);

  E1MES(ErrorType::kFatal, 2, "Again.");
  // In the same way, type 0 discards the text but records the code 5 given with it.
  E1MES(ErrorType::kNone, 5, "Cleared.");
  EXPECT_EQ(pending_message(), "");
  EXPECT_EQ(N1RTY(0), 0);
  EXPECT_EQ(N1RCD(0), 5);
}

TEST_F(MessageBuilding, MinusOneKeepsTheRecordedTypeOrCode) {
  E1MES(ErrorType::kWarning, 2, "Old text.");
  E1MES(ErrorType::kKeepType, 4, "New text.");
  EXPECT_EQ(N1RTY(0), 3);
  EXPECT_EQ(N1RCD(0), 4);
  EXPECT_EQ(pending_message(), ".  New text.");
  // Type and code can be kept independently: here the type changes to 2 while the 4 from the call
  // before stays. The text is replaced in either case.
  E1MES(ErrorType::kAlert, -1, "Newer text.");
  EXPECT_EQ(N1RTY(0), 2);
  EXPECT_EQ(N1RCD(0), 4);
}

// ---- the setters and the store layout ------------------------------------

struct IntegerCase {
  int value;
  const char* text;
};

// A stored entry consists of the letter and number between asterisks, the length of the value, a
// percent sign and the value. For example, -12 becomes "*I1*3%-12", the sign counting towards the
// length.
TEST(IntegerParameter, DecimalWithoutBlanks) {
  const IntegerCase cases[] = {
      {0, "0"},          {7, "7"},
      {-12, "-12"},      {2147483647, "2147483647"},
      {INT_MIN, "-2147483648"},
  };
  for (const IntegerCase& c : cases) {
    // A new capture for every row matters: the comparison covers the whole store, so an entry left
    // from the row before would make it fail.
    ConsoleCapture capture;
    E1PRMI(1, c.value);
    const std::string text = c.text;
    EXPECT_EQ(parameter_store(), "*I1*" + std::to_string(text.size()) + "%" + text)
        << c.value;
  }
}

struct RealCase {
  float value;
  const char* text;
};

TEST(RealParameter, ExponentFormTable) {
  const float inf = std::numeric_limits<float>::infinity();
  // Six decimals are written, and negative zero loses its sign. The float nearest to 9.9999995 is
  // about 9.99999905, which is why that row rounds to 9.999999 and does not carry to 10 as
  // 99999.99609375 does.
  const RealCase cases[] = {
      {1.5f, "1.500000E+00"},
      {-0.00000025f, "-2.500000E-07"},
      {0.0f, "0.000000E+00"},
      {-0.0f, "0.000000E+00"},
      {2.0f, "2.000000E+00"},
      {0.1f, "1.000000E-01"},
      {123456.7f, "1.234567E+05"},
      {99999.99609375f, "1.000000E+05"},  // rounding carries into the exponent
      {9.9999995f, "9.999999E+00"},
      {-1.0f, "-1.000000E+00"},
      {3.40282347e+38f, "3.402823E+38"},
      {1.17549435e-38f, "1.175494E-38"},
      {1e-40f, "9.999946E-41"},  // subnormal
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {inf, "Inf"},
      {-inf, "-Inf"},
  };
  for (const RealCase& c : cases) {
    ConsoleCapture capture;
    E1PRMR(2, c.value);
    const std::string text = c.text;
    EXPECT_EQ(parameter_store(), "*R2*" + std::to_string(text.size()) + "%" + text)
        << c.text;
  }
}

struct DoubleCase {
  double value;
  const char* text;
};

// A double is written in full: the shortest text that reads back as the
// same double, so that the double-precision engine's messages lose nothing.
TEST(RealParameter, DoubleShortestRoundTripTable) {
  const double inf = std::numeric_limits<double>::infinity();
  // The type of the argument picks the form: 1.5f gives "1.500000E+00" but the double 1.5 gives
  // "1.5E+00". There are no trailing zeros, no point when one digit is enough, and a third
  // exponent digit only where it is needed.
  const DoubleCase cases[] = {
      {1.5, "1.5E+00"},
      {0.1, "1E-01"},
      {-0.0, "0E+00"},
      {1.0 / 3.0, "3.333333333333333E-01"},
      {1.7e9 + 0.25, "1.70000000025E+09"},
      {-std::numeric_limits<double>::min(), "-2.2250738585072014E-308"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {4.9406564584124654e-324, "5E-324"},  // subnormal
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-inf, "-Inf"},
  };
  for (const DoubleCase& c : cases) {
    ConsoleCapture capture;
    E1PRMR(3, c.value);
    const std::string text = c.text;
    EXPECT_EQ(parameter_store(), "*R3*" + std::to_string(text.size()) + "%" + text)
        << c.text;
    // NaN is unequal even to itself, so only finite rows are read back. Negative zero passes
    // although its sign is not written, because 0.0 == -0.0.
    if (std::isfinite(c.value)) {
      EXPECT_EQ(std::strtod(c.text, nullptr), c.value) << c.text;  // reads back
    }
  }
}

// The whole entry is spelled out, since its length cannot be taken from the text once blanks are
// trimmed.
struct StringCase {
  int n;
  std::string text;
  std::string entry;
};

TEST(StringParameter, TrailingBlanksAndLength) {
  // A positive number drops trailing blanks but keeps leading ones, and a text with nothing left
  // is stored as one blank. A negative number keeps the trailing blanks and files the text under
  // its absolute value, so -9 becomes L9. Texts are cut to 255 characters.
  const StringCase cases[] = {
      {1, "NROW", "*L1*4%NROW"},
      {1, "NROW   ", "*L1*4%NROW"},
      {1, "  A B  ", "*L1*5%  A B"},
      {1, "    ", "*L1*1% "},
      {1, "", "*L1*1% "},
      {-1, "NROW   ", "*L1*7%NROW   "},
      {-9, "x ", "*L9*2%x "},
      {2, std::string(300, 'q'), "*L2*255%" + std::string(255, 'q')},
  };
  for (const StringCase& c : cases) {
    ConsoleCapture capture;
    E1PRML(c.n, c.text);
    EXPECT_EQ(parameter_store(), c.entry) << c.n << " '" << c.text << "'";
  }
}

TEST(Setters, NumbersOutsideOneToNineAreIgnored) {
  ConsoleCapture capture;
  E1PRMI(0, 1);
  E1PRMI(10, 1);
  // -1 is out of range for a real parameter, while E1PRML accepts -1 to -9; its lower limit is
  // therefore tested with -10.
  E1PRMR(-1, 1.0f);
  E1PRMR(10, 1.0f);
  E1PRML(0, "A");
  E1PRML(10, "A");
  E1PRML(-10, "A");
  EXPECT_EQ(parameter_store(), "");
  // An empty store reports 1, not 0. Once filled, the count equals the number of characters, as
  // the next test shows.
  EXPECT_EQ(testing::store_fill_count(), 1);
}

TEST(Setters, EntriesFollowEachOtherWithoutGaps) {
  ConsoleCapture capture;
  E1PRMI(1, 7);
  E1PRMR(2, 1.5f);
  E1PRML(3, "AB  ");
  EXPECT_EQ(parameter_store(), "*I1*1%7*R2*12%1.500000E+00*L3*2%AB");
  // 7 characters for I1, 19 for R2 and 8 for L3 make 34; the two trailing blanks of "AB  " are not
  // stored.
  EXPECT_EQ(testing::store_fill_count(), 34);
}

// After a 255-character text the store holds 263 characters: an entry is
// refused when 263 + its length + 8 exceeds 300, i.e. above 29 characters.
TEST(Setters, EntryThatDoesNotFitIsRefused) {
  ConsoleCapture capture;
  E1PRML(1, std::string(255, 'x'));
  // The sums below all start from 263, which is 8 characters for "*L1*255%" and 255 for the text,
  // so the test ends here if that is wrong.
  ASSERT_EQ(testing::store_fill_count(), 263);

  E1PRML(2, std::string(30, 'y'));
  EXPECT_EQ(testing::store_fill_count(), 263);
  // The check uses the length as passed: 263 + 42 + 8 = 313 exceeds 300, although the trimmed "AB"
  // would have fitted.
  E1PRML(2, "AB" + std::string(40, ' '));  // judged before its blanks go
  EXPECT_EQ(testing::store_fill_count(), 263);
  // 263 + 29 + 8 is exactly 300 and is accepted. The entry itself takes only 36 characters,
  // because "*L2*29%" is 7 long, so the count ends at 299.
  E1PRML(2, std::string(29, 'z'));
  EXPECT_EQ(testing::store_fill_count(), 299);
  E1PRMI(3, 1);  // 299 + 1 + 8 > 300
  EXPECT_EQ(testing::store_fill_count(), 299);

  E1PSH("PHGLM ");
  // The two refused attempts do not count as a first value for L2, so the accepted text is used.
  // I3 was never stored and its placeholder stays.
  E1MES(ErrorType::kWarning, 1, "%(L2) %(I3)");
  EXPECT_EQ(pending_message(), ".  " + std::string(29, 'z') + " %(I3)");
}

}  // namespace
}  // namespace coxpct
