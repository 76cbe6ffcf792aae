// Free-form output fields and lines, and free-form reading.
#include "console/freeform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/exit_status.h"
#include "numeric/single.h"
#include "tests/support/console_capture.h"

namespace coxpct::console {
namespace {

using coxpct::testing::ConsoleCapture;

// ---- The 15-character real field ------------------------------------------

struct FieldCase {
  float value;
  const char* field;
};

// Magnitudes from 0.1 up to, but not including, 1e7 take the fixed form: seven significant digits,
// then four blanks where an exponent would stand. Outside that range the exponent form is used,
// with the leading digit after the point, so 0.05 becomes 0.5000000E-01. Zero is fixed, and
// negative zero shows no sign.
TEST(RealField, FixedAndExponentForms) {
  const FieldCase cases[] = {
      {90.0f, "   90.00000    "},
      {1.5f, "   1.500000    "},
      {0.05f, "  0.5000000E-01"},
      {0.0f, "   0.000000    "},
      {-0.0f, "   0.000000    "},
      {1.0f, "   1.000000    "},
      {-1.5f, "  -1.500000    "},
      {0.1f, "  0.1000000    "},
      {-0.1f, " -0.1000000    "},
      {0.3f, "  0.3000000    "},
      {60.0f, "   60.00000    "},
      {12.5f, "   12.50000    "},
      {123456.7f, "   123456.7    "},
      {9999999.0f, "   9999999.    "},
      {-9999999.0f, "  -9999999.    "},
      {10000000.0f, "  0.1000000E+08"},
      {-0.05f, " -0.5000000E-01"},
      {1e-30f, "  0.1000000E-29"},
      {3.40282347e+38f, "  0.3402823E+39"},
      {1.17549435e-38f, "  0.1175494E-37"},
      // The largest float below 0.1 keeps exponent form ...
      {0.099999994f, "  0.9999999E-01"},
      // ... and the largest floats below 1 and 10 keep their seven nines.
      {0.99999994f, "  0.9999999    "},
      {9.99999905f, "   9.999999    "},
      // An exact half at the seventh digit rounds away from zero.
      {4194304.5f, "   4194305.    "},
      {-4194304.5f, "  -4194305.    "},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(real_field(c.value), c.field) << "value " << c.value;
  }
}

// The words are set against the right edge of the 15 places, unlike fixed numbers, which end in
// four blanks.
TEST(RealField, NonFiniteValues) {
  EXPECT_EQ(real_field(std::numeric_limits<float>::quiet_NaN()), "            NaN");
  EXPECT_EQ(real_field(std::numeric_limits<float>::infinity()), "       Infinity");
  EXPECT_EQ(real_field(-std::numeric_limits<float>::infinity()), "      -Infinity");
}

// The line layout tested below adds up widths of 15 per number, so the smallest subnormal, large
// values and negative ones must all fill the field exactly.
TEST(RealField, AlwaysFifteenCharacters) {
  for (float v : {1e-45f, 7.0f, -123.456f, 0.5f, 1e20f, -3e-7f, 2.0e6f}) {
    EXPECT_EQ(real_field(v).size(), 15u) << v;
  }
}

// ---- Free-form lines --------------------------------------------------------

std::string written(const std::vector<ListItem>& items) {
  // The capture has to exist before write_list runs, and a new one for each call keeps the lines
  // of different calls apart.
  ConsoleCapture capture;
  write_list(items);
  return capture.text();
}

TEST(WriteList, PercentileHeadingLine) {
  const float p = 0.1f;
  // 0.1f is slightly above 0.1, so the double product is about 89.99999985; rounding to single
  // precision brings it to 90 exactly, which prints as 90.00000.
  const std::string line =
      written({ListItem::Text("The"), ListItem::Real(f32(100.0 * (1.0 - double{p}))),
               ListItem::Text("th percentile survival times for group1 and group2 are")});
  EXPECT_EQ(line, " The   90.00000     th percentile survival times for group1 and group2 are\n");
  // One leading blank, 3 for "The", 15 for the number, one blank before the text and 54 for the
  // text make 74; the line end is the other one.
  EXPECT_EQ(line.size(), 74u + 1u);
}

// 0.5 and 0.25 are exact in binary, so no rounding enters. The five blanks before "th" are the
// four that close the number field and the one put between a number and a text.
TEST(WriteList, PercentileHeadingForOtherP) {
  for (auto [p, number] : {std::pair{0.5f, "50.00000"}, std::pair{0.25f, "75.00000"}}) {
    const std::string line =
        written({ListItem::Text("The"), ListItem::Real(f32(100.0 * (1.0 - double{p}))),
                 ListItem::Text("th")});
    EXPECT_EQ(line, std::string(" The   ") + number + "     th\n");
  }
}

// The heading comes first and each value is an item of its own, so that a line can be broken
// between any two values.
std::vector<ListItem> covariate_line(const std::vector<float>& zcov) {
  std::vector<ListItem> items{ListItem::Text("COVARIATES VALUES:")};
  for (float z : zcov) items.push_back(ListItem::Real(z));
  return items;
}

TEST(WriteList, CovariateLineWithOneCovariate) {
  EXPECT_EQ(written(covariate_line({0.3f})), " COVARIATES VALUES:  0.3000000    \n");
}

TEST(WriteList, CovariateLineWithTwelveCovariatesWrapsAtEightyCharacters) {
  std::vector<float> zcov;
  for (int k = 1; k <= 12; ++k) zcov.push_back(static_cast<float>(k));
  // A value moves whole to the next line. After the heading and four values a fifth would reach 94
  // characters, and after five values on a later line a sixth would reach 91, both over 80. The
  // last line holds 1 + 3 * 15 = 46.
  const std::string expected =
      " COVARIATES VALUES:   1.000000       2.000000       3.000000       4.000000    \n"
      "    5.000000       6.000000       7.000000       8.000000       9.000000    \n"
      "    10.00000       11.00000       12.00000    \n";
  EXPECT_EQ(written(covariate_line(zcov)), expected);
  // First line: the text and four values (79 characters); then five values.
  std::istringstream lines(expected);
  // The lengths are measured on the expected text, already compared with the output, and so guard
  // against a miscounted blank in the literals above.
  std::string line;
  std::vector<std::size_t> lengths;
  while (std::getline(lines, line)) lengths.push_back(line.size());
  EXPECT_EQ(lengths, (std::vector<std::size_t>{79, 76, 46}));
}

TEST(WriteList, TextSpacing) {
  // A text after a number gets one extra blank; a text after a text none.
  EXPECT_EQ(written({ListItem::Text("a"), ListItem::Text("b"), ListItem::Real(1.0f),
                     ListItem::Text("c")}),
            " ab   1.000000     c\n");
  // Two numbers in a row get no extra blank: the seven between them are the four that end the
  // first field and the three that begin the second.
  EXPECT_EQ(written({ListItem::Real(1.0f), ListItem::Real(2.0f)}),
            "    1.000000       2.000000    \n");
}

// Since texts are joined without a gap, the spacing of the heading must be inside the texts
// themselves; the first one's six blanks become seven with the blank that starts the line.
TEST(WriteList, ReportTextsOfTheIntervalHeading) {
  EXPECT_EQ(written({ListItem::Text("      95% (LCI, UCI)"), ListItem::Text(",         "),
                     ListItem::Text("90% (LCI, UCI)")}),
            "       95% (LCI, UCI),         90% (LCI, UCI)\n");
}

// The blank at the start of a line is written whatever follows: a text of one blank gives two, and
// an empty list still gives a line, holding that blank alone.
TEST(WriteList, BlankAndEmptyStatements) {
  EXPECT_EQ(written({ListItem::Text(" ")}), "  \n");
  EXPECT_EQ(written({}), " \n");
}

TEST(WriteList, TextThatDoesNotFitStartsANewLine) {
  // 1 + 15 + 1 + 70 = 87 characters would pass 80, so the text moves whole to the next line, and
  // the blank that would have parted it from the number is not written.
  const std::string text(70, 'x');
  EXPECT_EQ(written({ListItem::Real(1.0f), ListItem::Text(text)}),
            "    1.000000    \n " + text + "\n");
  // Exactly 80 characters still fit: 1 + 15 + 1 + 63.
  const std::string fits(63, 'y');
  EXPECT_EQ(written({ListItem::Real(1.0f), ListItem::Text(fits)}),
            "    1.000000     " + fits + "\n");
}

// No line could hold this text, so it is cut: 79 characters fill the first line after its blank,
// and the remaining 21 follow another leading blank.
TEST(WriteList, TextLongerThanALineContinuesOnTheNext) {
  const std::string text(100, 'z');
  EXPECT_EQ(written({ListItem::Text(text)}),
            " " + std::string(79, 'z') + "\n " + std::string(21, 'z') + "\n");
}

// ---- Free-form input --------------------------------------------------------

class FreeFormRead : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so the capture starts empty; a test
  // that loops over failing cases must clear it itself.
  ConsoleCapture capture;
};

TEST_F(FreeFormRead, BlanksCommasAndLineEndsSeparate) {
  std::istringstream in("1, 2\n\n  3,4\n");
  // The second argument is how the source is named in an error report; it has no part in reading
  // the values.
  FreeFormInput input(in, "the console");
  int a = 0, b = 0, c = 0, d = 0;
  // One read goes over as many lines as it needs, here three with the empty one, and a comma
  // followed by a blank is a single separator.
  input.read({a, b, c, d});
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 2, 3, 4}));
  // A successful read writes nothing.
  EXPECT_EQ(capture.text(), "");
}

// If the carriage return were not a blank, lines ending in CR LF would give the token "2\r", which
// is not an integer.
TEST_F(FreeFormRead, TabsAndCarriageReturnsAreBlanks) {
  std::istringstream in("1\t2\r\n3\r\n");
  FreeFormInput input(in, "the console");
  int a = 0, b = 0, c = 0;
  input.read({a, b});
  input.read({c});
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
}

TEST_F(FreeFormRead, RestOfTheLastLineIsDiscarded) {
  std::istringstream in("1 2 3\n4 5\n");
  FreeFormInput input(in, "the console");
  int a = 0, b = 0, c = 0;
  input.read({a, b});
  // This read begins on a new line, so c gets 4 and the unused 3 is lost.
  input.read({c});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 4);
}

// A slash ends the read at once: variables already matched get their values, the others keep what
// they held, and the next read begins on the following line.
TEST_F(FreeFormRead, SlashLeavesTheRemainingValuesUnchanged) {
  std::istringstream in("7 /  8\n9\n/\n1/2\n");
  FreeFormInput input(in, "the console");
  float a = -1, b = -1, c = -1;
  input.read({a, b, c});
  EXPECT_EQ(a, 7.0f);
  EXPECT_EQ(b, -1.0f);
  EXPECT_EQ(c, -1.0f);
  input.read({b});  // the 8 after the slash was discarded with its line
  EXPECT_EQ(b, 9.0f);
  // The third line holds only a slash, which completes the read without changing a variable.
  input.read({a, b});
  EXPECT_EQ(a, 7.0f);
  EXPECT_EQ(b, 9.0f);
  input.read({a, b});  // a slash also ends a value
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 9.0f);
}

TEST_F(FreeFormRead, AReadOfNoValuesReadsNoLine) {
  std::istringstream in("5\n");
  FreeFormInput input(in, "the console");
  // Had this read taken a line, the next one would have discarded its 5 and met the end of the
  // input.
  input.read({});
  int a = 0;
  input.read({a});
  EXPECT_EQ(a, 5);
}

// The type of each variable decides how its token is read, so one list can mix whole and real
// numbers.
TEST_F(FreeFormRead, IntegersAndRealsMixed) {
  std::istringstream in("3 2.5\n");
  FreeFormInput input(in, "the console");
  int n = 0;
  float x = 0;
  input.read({n, x});
  EXPECT_EQ(n, 3);
  EXPECT_EQ(x, 2.5f);
}

struct RealCase {
  const char* token;
  float value;
};

// The exponent letter may be e or d in either case, and a point may lack digits on one side. A
// value too small for single precision, such as 1e-50, becomes zero, whereas one too large is an
// error (see BadValuesEndTheRunWithAReport).
TEST_F(FreeFormRead, RealForms) {
  const RealCase cases[] = {
      {"1", 1.0f},        {"1.", 1.0f},         {".5", 0.5f},       {"-2.5", -2.5f},
      {"+3", 3.0f},       {"1e2", 100.0f},      {"1E2", 100.0f},    {"1d2", 100.0f},
      {"1D-2", 0.01f},    {"2.5e+1", 25.0f},    {"-.25E1", -2.5f},  {"0.1", 0.1f},
      {"12.5", 12.5f},    {"1e-50", 0.0f},      {"3.4028235e38", 3.40282347e+38f},
      {"007", 7.0f},      {"0.3", 0.3f},
  };
  for (const RealCase& c : cases) {
    // These tokens have no line end after them, so the end of the stream must also close a token.
    std::istringstream in(c.token);
    FreeFormInput input(in, "the console");
    // None of the cases expects -99, so a read that stored nothing would be noticed.
    float x = -99.0f;
    input.read({x});
    EXPECT_EQ(x, c.value) << c.token;
  }
}

TEST_F(FreeFormRead, NanInAnyCaseIsAMissingValue) {
  for (const char* token : {"NaN", "nan", "NAN", "nAn"}) {
    std::istringstream in(token);
    FreeFormInput input(in, "the console");
    float x = 0.0f;
    input.read({x});
    // NaN is unequal even to itself, so equality cannot be used here.
    EXPECT_TRUE(std::isnan(x)) << token;
  }
}

struct IntegerCase {
  const char* token;
  int value;
};

TEST_F(FreeFormRead, IntegerForms) {
  // Both ends of the 32-bit range are read. The lowest is written as a subtraction because
  // 2147483648 without its sign does not fit an int.
  const IntegerCase cases[] = {
      {"12", 12}, {"-3", -3}, {"+4", 4}, {"0", 0},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
  };
  for (const IntegerCase& c : cases) {
    std::istringstream in(c.token);
    FreeFormInput input(in, "the console");
    int n = -99;
    input.read({n});
    EXPECT_EQ(n, c.value) << c.token;
  }
}

struct BadCase {
  const char* line;
  // Selects the variable the token is read into; "1.0" and "nan" are refused only because an
  // integer is wanted.
  bool integer;
  const char* report;
};

// Hexadecimal and "inf" are refused although the C library's conversions accept them. The range
// check is that of the stored type: 1e400 is beyond even double precision, but -1e39 only beyond
// single, whose largest value is about 3.4e38.
TEST_F(FreeFormRead, BadValuesEndTheRunWithAReport) {
  const BadCase cases[] = {
      {"abc", false, "item 1 of 1 (line 1), \"abc\", is not a number."},
      {"1.2.3", false, "item 1 of 1 (line 1), \"1.2.3\", is not a number."},
      {"1e", false, "item 1 of 1 (line 1), \"1e\", is not a number."},
      {"e5", false, "item 1 of 1 (line 1), \"e5\", is not a number."},
      {"--1", false, "item 1 of 1 (line 1), \"--1\", is not a number."},
      {"1.5x", false, "item 1 of 1 (line 1), \"1.5x\", is not a number."},
      {"0x10", false, "item 1 of 1 (line 1), \"0x10\", is not a number."},
      {"inf", false, "item 1 of 1 (line 1), \"inf\", is not a number."},
      {"1e400", false, "item 1 of 1 (line 1), \"1e400\", is too large for a real number."},
      {"-1e39", false, "item 1 of 1 (line 1), \"-1e39\", is too large for a real number."},
      {"1.0", true, "item 1 of 1 (line 1), \"1.0\", is not an integer."},
      {"1e3", true, "item 1 of 1 (line 1), \"1e3\", is not an integer."},
      {"nan", true, "item 1 of 1 (line 1), \"nan\", is not an integer."},
      {"+", true, "item 1 of 1 (line 1), \"+\", is not an integer."},
      {"2147483648", true,
       "item 1 of 1 (line 1), \"2147483648\", is outside the range of an integer."},
      {"-2147483649", true,
       "item 1 of 1 (line 1), \"-2147483649\", is outside the range of an integer."},
  };
  for (const BadCase& c : cases) {
    // The cases share the fixture's capture, and the whole text is compared below, so the previous
    // report has to go first.
    capture.clear();
    std::istringstream in(c.line);
    FreeFormInput input(in, "the console");
    int n = 5;
    float x = 5.0f;
    if (c.integer) {
      EXPECT_INPUT_STOP(input.read({n})) << c.line;
    } else {
      EXPECT_INPUT_STOP(input.read({x})) << c.line;
    }
    EXPECT_EQ(capture.text(), std::string(" \n *** INPUT ERROR reading the console: ") +
                                  c.report + "\n");
    // The refused token must leave the variable as it was; the one not read in this case is
    // unchanged in any event.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(x, 5.0f);
  }
}

// The 1 and 2 are good and come from an earlier line, yet a and b keep -1: values are stored only
// once the whole list has been read. The line given is that of the bad item, not the one where the
// read began.
TEST_F(FreeFormRead, NothingHalfReadIsStored) {
  std::istringstream in("1 2\n x\n");
  FreeFormInput input(in, "the data file /tmp/d.txt");
  float a = -1, b = -1, c = -1;
  EXPECT_INPUT_STOP(input.read({a, b, c}));
  EXPECT_EQ(a, -1.0f);
  EXPECT_EQ(b, -1.0f);
  EXPECT_EQ(c, -1.0f);
  EXPECT_EQ(capture.text(),
            " \n *** INPUT ERROR reading the data file /tmp/d.txt: item 3 of 3 (line 2), "
            "\"x\", is not a number.\n");
}

TEST_F(FreeFormRead, EndOfInputNamesTheItem) {
  std::istringstream in("1 2\n");
  FreeFormInput input(in, "the data file data.txt");
  float a = -1, b = -1, c = -1;
  // The line end after 2 does not finish the read, which goes on looking for item 3 and meets the
  // end. The report then names the item but no line, and the two values found are not stored.
  EXPECT_INPUT_STOP(input.read({a, b, c}));
  EXPECT_EQ(a, -1.0f);
  EXPECT_EQ(capture.text(),
            " \n *** INPUT ERROR reading the data file data.txt: end of input before item 3 "
            "of 3.\n");
}

TEST_F(FreeFormRead, EndOfInputOnAnEmptyStream) {
  std::istringstream in("");
  FreeFormInput input(in, "the console");
  int n = 0;
  EXPECT_INPUT_STOP(input.read({n}));
  EXPECT_EQ(capture.text(),
            " \n *** INPUT ERROR reading the console: end of input before item 1 of 1.\n");
}

TEST_F(FreeFormRead, LineNumbersCountAcrossReads) {
  std::istringstream in("1\n\n2 3\n4 oops\n");
  FreeFormInput input(in, "the console");
  int a = 0, b = 0;
  input.read({a});
  input.read({a, b});
  EXPECT_INPUT_STOP(input.read({a, b}));
  EXPECT_EQ(capture.text(),
            " \n *** INPUT ERROR reading the console: item 2 of 2 (line 4), \"oops\", is not "
            "an integer.\n");
}

// The first 40 of the 60 characters are kept, and three dots show that the token went on.
TEST_F(FreeFormRead, LongBadTokensAreShortenedInTheReport) {
  std::istringstream in(std::string(60, 'q'));
  FreeFormInput input(in, "the console");
  float x = 0;
  EXPECT_INPUT_STOP(input.read({x}));
  EXPECT_EQ(capture.text(), " \n *** INPUT ERROR reading the console: item 1 of 1 (line 1), \"" +
                                std::string(40, 'q') + "...\", is not a number.\n");
}

TEST_F(FreeFormRead, ControlAndBinaryBytesAreEscapedInTheReport) {
  // A data file of binary bytes must not send control sequences to the
  // terminal through the report.
  std::istringstream in(std::string("1\x1b[2J\x7f\xff\0", 8));
  FreeFormInput input(in, "the console");
  float x = 0;
  EXPECT_INPUT_STOP(input.read({x}));
  // Printable characters stay as they are, so "[2J" is readable, while the other four bytes appear
  // as \x and two capital hexadecimal digits. The string above is built with its length, 8,
  // because its last byte is a zero that would otherwise end it.
  EXPECT_EQ(capture.text(), " \n *** INPUT ERROR reading the console: item 1 of 1 (line 1), "
                            "\"1\\x1B[2J\\x7F\\xFF\\x00\", is not a number.\n");
}

// A head, then one character without end, as a device gives it, held in
// one small block: what the reader uses is its own memory, not the stream's.
class EndlessStream : public std::streambuf {
 public:
  EndlessStream(std::string head, char fill) : head_(std::move(head)), block_(1 << 16, fill) {
    // The get area points into the member, not the argument, which has been moved from. With an
    // empty head it is empty, and the first read goes straight to underflow.
    setg(head_.data(), head_.data(), head_.data() + head_.size());
  }

 protected:
  // Called when the get area is used up: it offers the same block again and never reports an end.
  // The conversion to int_type keeps a character such as '\xff' from being mistaken for the
  // end-of-file value.
  int_type underflow() override {
    setg(block_.data(), block_.data(), block_.data() + block_.size());
    return traits_type::to_int_type(block_[0]);
  }

 private:
  // The stream's read pointers lead into these two strings, so their storage must stay in place
  // while the stream is in use.
  std::string head_;
  std::string block_;
};

struct EndlessCase {
  const char* what;
  std::string head;
  char fill;
  std::string report;
};

// An escaped byte is four characters long, so the string constructor that repeats a single
// character cannot build it.
std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST_F(FreeFormRead, StreamsWithoutLineEndsAreRefusedNamingTheLine) {
  const std::string line_too_long = "line 2 is longer than " +
                                    std::to_string(FreeFormInput::kMaxLineLength) +
                                    " characters, before item 2 of 3.";
  // The shortening counts bytes before they are escaped: 40 zero bytes show as 160 characters. An
  // endless token is refused by the token limit, before the line limit is reached.
  const std::vector<EndlessCase> cases{
      {"zero bytes form one endless token", "", '\0',
       "item 1 of 3 (line 1), \"" + repeated("\\x00", 40) +
           "...\", is longer than 4096 characters."},
      {"digits form one endless token", "1\n", '7',
       "item 2 of 3 (line 2), \"" + std::string(40, '7') +
           "...\", is longer than 4096 characters."},
      {"blanks form one endless line", "1\n", ' ', line_too_long},
      {"commas too", "1\n", ',', line_too_long},
  };
  for (const EndlessCase& c : cases) {
    capture.clear();
    EndlessStream endless(c.head, c.fill);
    std::istream in(&endless);
    FreeFormInput input(in, "the data file d.txt");
    float a = -1.0f, b = -1.0f, x = -1.0f;
    EXPECT_THROW(input.read({a, b, x}), Stop) << c.what;
    EXPECT_EQ(capture.text(), " \n *** INPUT ERROR reading the data file d.txt: " + c.report + "\n")
        << c.what;
    // In the cases with a head, 1 had been read for this variable before the failure, and it is
    // still not stored.
    EXPECT_EQ(a, -1.0f) << c.what;
  }
}

// A number just under the limit is still a number.
TEST_F(FreeFormRead, TheLongestTokenIsRead) {
  // The two characters of "1." and the zeros make exactly kMaxTokenLength characters, so the limit
  // itself is allowed.
  std::istringstream in("1." + std::string(FreeFormInput::kMaxTokenLength - 2, '0') + "\n");
  FreeFormInput input(in, "the console");
  float x = 0.0f;
  input.read({x});
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(capture.text(), "");
}

// The rest of a line is discarded only when the next read starts, so a data
// file whose last needed value is followed by an endless tail is read, and
// the endless line is refused only if something more is asked.
TEST_F(FreeFormRead, AnEndlessTailAfterTheLastValueIsNotRead) {
  EndlessStream endless("2.5 ", ' ');
  std::istream in(&endless);
  FreeFormInput input(in, "the data file d.txt");
  float x = -1.0f;
  input.read({x});
  EXPECT_EQ(x, 2.5f);
  EXPECT_EQ(capture.text(), "");
  EXPECT_THROW(input.read({x}), Stop);
  EXPECT_EQ(capture.text(), " \n *** INPUT ERROR reading the data file d.txt: line 1 is longer "
                            "than " + std::to_string(FreeFormInput::kMaxLineLength) +
                                " characters, before item 1 of 1.\n");
}

// Library code never ends the process: bad input raises a Stop carrying the
// input failure status, and the process goes on to handle it.
TEST(FreeFormReadStop, BadInputRaisesAStopWithTheInputFailureStatus) {
  ConsoleCapture capture;
  std::istringstream in("x");
  FreeFormInput input(in, "the console");
  int n = 0;
  // A try block rather than EXPECT_THROW, because the status inside the Stop is checked too; the
  // failure line is reached only if read returns.
  try {
    input.read({n});
    ADD_FAILURE() << "no stop";
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.exit_status(), kInputFailureStatus);
  }
}

}  // namespace
}  // namespace coxpct::console
