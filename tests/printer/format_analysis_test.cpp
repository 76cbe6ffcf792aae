// The analysis of real and integer formats, the descriptor of each column
// and the field width of a descriptor text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/errors.h"
#include "printer/formats.h"
#include "tests/printer/printed_messages.h"
#include "tests/support/console_capture.h"

namespace coxpct::printer {
namespace {

using testing::PrintedMessage;
using testing::printed_messages;

// The analyses report under the printer that runs them.
class FormatAnalysisTest : public ::testing::Test {
 protected:
  FormatAnalysisTest() {
    int print = -1;
    int stop = 0;
    // A stop value of 0 keeps the process alive after a terminal message, so the printed text can
    // be compared and the next case run.
    E1ATTR(5, print, stop);
  }

  // Runs one analysis as W2RRL would: messages carry the name of the open scope, so the expected
  // lists name W2RRL. The message type is read before the scope closes, while it still belongs to
  // this analysis, and the printed text is split into messages afterwards. fw_max and single are
  // passed through for the test to check.
  std::vector<PrintedMessage> analyse_real(const std::string& fmt, int& fw_max, bool& single) {
    console.clear();
    {
      const ErrorScope scope("W2RRL ");
      analyse_real_format(fmt, fw_max, single);
      recorded_type = N1RTY(0);
    }
    return printed_messages(console.text());
  }

  std::vector<PrintedMessage> analyse_integer(const std::string& fmt, int& fw_max) {
    console.clear();
    {
      const ErrorScope scope("WRIRL ");
      analyse_integer_format(fmt, fw_max);
      recorded_type = N1RTY(0);
    }
    return printed_messages(console.text());
  }

  testing::ConsoleCapture console;
  // 0 after a format is accepted, 5 after a terminal error. The start value is neither, so a
  // comparison made before an analysis fails.
  int recorded_type = -1;
};

struct ValidReal {
  const char* fmt;
  int fw_max;
  // True only for a list of one W or V item whose repeat count is 1: (1V10.3) qualifies, (2W12.4)
  // and (F8.2,W10.4) do not.
  bool single_auto;
};

TEST_F(FormatAnalysisTest, ValidRealFormats) {
  const std::vector<ValidReal> cases{
      {"(g18.7)", 18, false},
      {"(G18.7)", 18, false},
      {"(F8.2, 2i5)", 8, false},
      {"(w12.4)", 12, true},
      {"  ( W 12 . 4 )  ", 12, true},
      {"(1V10.3)", 10, true},
      {"(2W12.4)", 12, false},
      {"(W12.0)", 12, true},
      {"(F8.2,W10.4)", 10, false},
      {"(V10.3, F12.2)", 12, false},
      {"(1pe12.4e3)", 12, false},
      {"(-2PF10.3, +1P3D14.5)", 14, false},
      {"(0PF 6. 2)", 6, false},
      {"(I5.5)", 5, false},
      {"(I40, I1.0)", 40, false},
      {"(F2.0)", 2, false},
      {"(E8.1)", 8, false},
      {"(D40.33)", 40, false},
      {"(G12.4E1)", 12, false},
      {"(V3.1)", 3, true},
      {"(W40.38)", 40, true},
      {"(1PE12.5)", 12, false},
      {"(0PF10. 2)", 10, false},
      {"(I 5)     ", 5, false},
      {"(F8.2) trailing text is not read", 8, false},
  };
  for (const ValidReal& c : cases) {
    int fw_max = 0;
    bool single = true;
    EXPECT_EQ(analyse_real(c.fmt, fw_max, single), std::vector<PrintedMessage>{}) << c.fmt;
    EXPECT_EQ(recorded_type, 0) << c.fmt;
    EXPECT_EQ(fw_max, c.fw_max) << c.fmt;
    EXPECT_EQ(single, c.single_auto) << c.fmt;
  }
}

struct Failure {
  int code;
  const char* text;  // as printed, parameters filled
};

struct FailingFormat {
  const char* fmt;
  std::vector<Failure> failures;
  // The width of a faulty item is left out: (W41.2) gives -1, not 41.
  int fw_max;  // largest width among the valid items, -1 when none
};

// Compares the whole list in one step, so a missing, extra or misordered message fails as well as
// a wrong text. The routine name is a parameter because both printers use the helper and the name
// is part of each message.
void expect_failures(const std::vector<PrintedMessage>& printed, const FailingFormat& c,
                     const std::string& routine) {
  std::vector<PrintedMessage> expected;
  for (const Failure& f : c.failures) expected.push_back(testing::terminal(f.code, routine, f.text));
  EXPECT_EQ(printed, expected) << c.fmt;
}

// One failing format (at least) for every code of the real printer.
TEST_F(FormatAnalysisTest, FailingRealFormats) {
  // A stray character before a known letter is a repeat fault, code 8, or a scale fault, code 15,
  // when a P follows; without a known letter it is code 33. A missing parenthesis does not end the
  // analysis: x(F8.2) reports code 6 and still yields width 8. In (I5, F8.2 the last item is never
  // closed and does not count, so the width is 5.
  const std::vector<FailingFormat> cases{
      {"(F)", {{35, "FMT is an invalid FORTRAN format: '(F)'"}}, -1},
      {"   ", {{35, "FMT is an invalid FORTRAN format: ' '"}}, -1},
      {"x(F8.2)", {{6, "The first non-blank position of FMT must be a left parenthesis."}}, 8},
      {"F8.2",
       {{6, "The first non-blank position of FMT must be a left parenthesis."},
        {7, "The last non-blank position of FMT must be a right parenthesis."}},
       -1},
      {"(F8.2", {{7, "The last non-blank position of FMT must be a right parenthesis."}}, -1},
      {"(I5, F8.2",
       {{7, "The last non-blank position of FMT must be a right parenthesis."}}, 5},
      {"(2xF8.2)",
       {{8, "The following format in FMT contains an invalid character for the repeat "
            "specification: '2xF8.2'"}},
       -1},
      {"(0F8.2)",
       {{9, "The following format in FMT contains an invalid repeat specification: '0F8.2'"}},
       -1},
      {"(0W8.2)",
       {{9, "The following format in FMT contains an invalid repeat specification: '0W8.2'"}},
       -1},
      {"(F8.2,W12)",
       {{10, "The following format in FMT contains an invalid V or W format: 'W12'"}}, 8},
      {"(F8.2,E.4)",
       {{11, "The following format in FMT contains an invalid character for the field width: "
             "'E.4'"}},
       8},
      {"(Fx.2)",
       {{11, "The following format in FMT contains an invalid character for the field width: "
             "'Fx.2'"}},
       -1},
      {"(W2.0, F8.2)",
       {{12, "The following format in FMT contains an invalid field width for a V or W "
             "format: 'W2.0'"}},
       8},
      {"(W41.2)",
       {{12, "The following format in FMT contains an invalid field width for a V or W "
             "format: 'W41.2'"}},
       -1},
      {"(V10.x,F8.2)",
       {{13, "The following format in FMT contains an invalid character for the number of "
             "significant digits: 'V10.x'"}},
       8},
      {"(W10.9,F8.2)",
       {{14, "The following format in FMT contains an invalid number of significant digits "
             "for a V or W format: 'W10.9'"}},
       8},
      {"(PF8.2)",
       {{15, "The following format in FMT contains an invalid character for the scale "
             "factor: 'PF8.2'"}},
       -1},
      {"(xPE12.4)",
       {{15, "The following format in FMT contains an invalid character for the scale "
             "factor: 'xPE12.4'"}},
       -1},
      {"(F8)", {{16, "FMT contains the following invalid F format: 'F8'"}}, -1},
      {"(F41.2)",
       {{17, "The following format in FMT contains an invalid field width for an F format: "
             "'F41.2'"}},
       -1},
      {"(F1.0)",
       {{17, "The following format in FMT contains an invalid field width for an F format: "
             "'F1.0'"}},
       -1},
      {"(F8.)",
       {{18, "The following format in FMT contains an invalid character for the number of "
             "digits in the fractional part: 'F8.'"}},
       -1},
      {"(E12.x)",
       {{18, "The following format in FMT contains an invalid character for the number of "
             "digits in the fractional part: 'E12.x'"}},
       -1},
      {"(F8.7)",
       {{19, "The following format in FMT contains an invalid number of digits in the "
             "fractional part for an F format: 'F8.7'"}},
       -1},
      {"(I41)",
       {{20, "The following format in FMT contains an invalid field width for an I format: "
             "'I41'"}},
       -1},
      {"(I0)",
       {{20, "The following format in FMT contains an invalid field width for an I format: "
             "'I0'"}},
       -1},
      {"(I5.6)",
       {{21, "The following format in FMT contains an invalid number of digits (including "
             "leading zeros) to be printed for an I format: 'I5.6'"}},
       -1},
      {"(E12)", {{22, "FMT contains the following invalid E format: 'E12'"}}, -1},
      {"(d12)", {{22, "FMT contains the following invalid D format: 'd12'"}}, -1},
      {"(G7.0)",
       {{23, "The following format in FMT contains an invalid field width for the G format: "
             "'G7.0'"}},
       -1},
      {"(E12.4E)",
       {{24, "The following format contains an invalid character for the number of digits "
             "for the exponent: 'E12.4E'"}},
       -1},
      {"(E12.4EX)",
       {{24, "The following format contains an invalid character for the number of digits "
             "for the exponent: 'E12.4EX'"}},
       -1},
      {"(E12.4E0)",
       {{25, "The following format in FMT contains an invalid number of digits for the "
             "exponent: 'E12.4E0'"}},
       -1},
      {"(D12.6)",
       {{26, "FMT contains an invalid number of digits for the fractional part for the "
             "following D format: 'D12.6'"}},
       -1},
      {"(X5)",
       {{33, "An invalid character is in FMT:  'X5'  Only D, E, F, G, I, V and W edit "
             "descriptors are allowed in this routine."}},
       -1},
      {"(F8.2,)", {{34, "A null string is encountered in FMT: ''"}}, 8},
      {"(F8.2, ,I5)", {{34, "A null string is encountered in FMT: ' '"}}, 8},
  };
  for (const FailingFormat& c : cases) {
    int fw_max = 0;
    bool single = true;
    expect_failures(analyse_real(c.fmt, fw_max, single), c, "W2RRL");
    EXPECT_EQ(recorded_type, 5) << c.fmt;
    EXPECT_EQ(fw_max, c.fw_max) << c.fmt;
    // A faulty format must not be taken for one automatic item, so the flag has to be turned off
    // even where a lone W item, such as (W41.2), is at fault.
    EXPECT_FALSE(single) << c.fmt;
  }
}

// Each faulty item is reported in turn with the text as the caller wrote it,
// and the valid items still count towards the largest width.
TEST_F(FormatAnalysisTest, AnalysisGoesOnAfterAFaultyItem) {
  // Two items are valid: 2F6.2 gives 6 and 0PE 14.6 gives 14, the maximum. The 41 of the refused
  // I41 would be larger but does not count. The quoted texts keep the blanks, so ' I41' begins
  // with the one after the comma.
  int fw_max = 0;
  bool single = true;
  const FailingFormat c{
      "(f 8, I41, 2F6.2, X5, 0PE 14.6,W3)",
      {{16, "FMT contains the following invalid F format: 'f 8'"},
       {20, "The following format in FMT contains an invalid field width for an I format: "
            "' I41'"},
       {33, "An invalid character is in FMT:  ' X5'  Only D, E, F, G, I, V and W edit "
            "descriptors are allowed in this routine."},
       {10, "The following format in FMT contains an invalid V or W format: 'W3'"}},
      14};
  expect_failures(analyse_real(c.fmt, fw_max, single), c, "W2RRL");
  EXPECT_EQ(fw_max, 14);
}

// The byte-exact console text of one message, wrapped by the error layer.
TEST_F(FormatAnalysisTest, MessagePrintedExactly) {
  int fw_max = 0;
  bool single = false;
  analyse_real("(F8.2,X5)", fw_max, single);
  // The comparison includes the line holding a single blank in front and the blank left at the end
  // of a wrapped line, so a change in wrapping or trimming shows here even if the tests that
  // compare parsed messages do not notice it.
  EXPECT_EQ(console.text(),
            " \n"
            " *** TERMINAL ERROR 33 from W2RRL.  An invalid character is in FMT:  'X5' \n"
            " ***          Only D, E, F, G, I, V and W edit descriptors are allowed in \n"
            " ***          this routine.\n");
}

struct ValidInteger {
  const char* fmt;
  int fw_max;
};

TEST_F(FormatAnalysisTest, ValidIntegerFormats) {
  const std::vector<ValidInteger> cases{
      {"(I5)", 5}, {"(3I4, i10.2)", 10}, {"( i 7 . 7 )", 7}, {"(I1.0)", 1}, {"(I 5)", 5}};
  for (const ValidInteger& c : cases) {
    int fw_max = 0;
    EXPECT_EQ(analyse_integer(c.fmt, fw_max), std::vector<PrintedMessage>{}) << c.fmt;
    EXPECT_EQ(fw_max, c.fw_max) << c.fmt;
  }
}

// One failing format for every code of the integer printer.
TEST_F(FormatAnalysisTest, FailingIntegerFormats) {
  // The codes have their own numbering: an unusable format is 16 here and 35 for the real printer,
  // and a null item 15 against 34. F8.2 is a valid real item but a disallowed letter here, code
  // 14. (I5, I6 keeps width 5, because the item without its closing parenthesis is not counted.
  const std::vector<FailingFormat> cases{
      {"(I)", {{16, "FMT is an invalid FORTRAN format: '(I)'"}}, -1},
      {"x(I5)", {{6, "The first non-blank position of FMT must be a left parenthesis."}}, 5},
      {"(I5, I6", {{7, "The last non-blank position of FMT must be a right parenthesis."}}, 5},
      {"(XI5)",
       {{8, "The following format in FMT contains an invalid character for the repeat "
            "specification: 'XI5'"}},
       -1},
      {"(0I5)",
       {{9, "The following format in FMT contains an invalid repeat specification: '0I5'"}},
       -1},
      {"(I41)",
       {{10, "The following format in FMT contains an invalid field width for an I format: "
             "'I41'"}},
       -1},
      {"(Ix)",
       {{11, "The following format in FMT contains an invalid character for the field width: "
             "'Ix'"}},
       -1},
      {"(I5.6)",
       {{12, "The following format in FMT contains an invalid number of significant digits "
             "for an I format: 'I5.6'"}},
       -1},
      {"(I5.x)",
       {{13, "The following format in FMT contains an invalid character for the number of "
             "significant digits: 'I5.x'"}},
       -1},
      {"(F8.2)",
       {{14, "An invalid character is in FMT:  'F8.2'  Only an I edit descriptor is allowed "
             "in this routine."}},
       -1},
      {"(I5, X5)",
       {{14, "An invalid character is in FMT:  ' X5'  Only an I edit descriptor is allowed in "
             "this routine."}},
       5},
      {"(I5,)", {{15, "A null string is encountered in FMT: ''"}}, 5},
  };
  for (const FailingFormat& c : cases) {
    int fw_max = 0;
    expect_failures(analyse_integer(c.fmt, fw_max), c, "WRIRL");
    EXPECT_EQ(recorded_type, 5) << c.fmt;
    EXPECT_EQ(fw_max, c.fw_max) << c.fmt;
  }
}

struct ColumnCase {
  const char* fmt;
  std::vector<const char*> descriptors;  // columns 1, 2, ...
};

// Repeat counts are expanded and the list starts again when it is used up: (F8.2, 2i5) covers
// columns 1 to 3, and column 4 is F8.2 again. A descriptor comes back in upper case, without
// blanks and without its repeat count, but with its scale factor: 1P2E12.4 gives (1PE12.4).
TEST(ColumnDescriptor, RepeatCountsAndCycling) {
  const std::vector<ColumnCase> cases{
      {"(F8.2, 2i5)", {"(F8.2)", "(I5)", "(I5)", "(F8.2)", "(I5)", "(I5)", "(F8.2)"}},
      {"(1P2E12.4, i5)", {"(1PE12.4)", "(1PE12.4)", "(I5)", "(1PE12.4)"}},
      {"( w12.4 )", {"(W12.4)", "(W12.4)", "(W12.4)"}},
      {"(0PF 6. 2)", {"(0PF6.2)", "(0PF6.2)"}},
      {"(I 5)     ", {"(I5)"}},
      {"(3F8.2, 1W10.4, g18.7e3)",
       {"(F8.2)", "(F8.2)", "(F8.2)", "(W10.4)", "(G18.7E3)", "(F8.2)"}},
  };
  for (const ColumnCase& c : cases) {
    for (std::size_t j = 1; j <= c.descriptors.size(); ++j) {
      EXPECT_EQ(column_descriptor(c.fmt, static_cast<int>(j)), c.descriptors[j - 1])
          << c.fmt << " column " << j;
    }
  }
  // Far columns cycle without walking the list column by column.
  EXPECT_EQ(column_descriptor("(F8.2, 2i5)", 1000000), "(F8.2)");
  // One pass covers 3 columns. 999999 is a multiple of 3, so column 1000000 starts a pass and this
  // one takes the first I5.
  EXPECT_EQ(column_descriptor("(F8.2, 2i5)", 1000001), "(I5)");
}

TEST(ColumnDescriptor, AtMostTwentyCharacters) {
  // The zeros between P and E are the repeat count and disappear, while the leading zeros of the
  // scale factor stay, leaving 17 characters.
  EXPECT_EQ(column_descriptor("(-00000001P0000000000E12.4)", 1), "(-00000001PE12.4)");
  // Even without blanks or a repeat count this text is longer than 20 characters, so a result of
  // exactly 20 shows that it is cut.
  EXPECT_EQ(column_descriptor("(+000000000000001PE0012.0004E01)", 1).size(), 20u);
}

struct WidthCase {
  const char* descriptor;
  int width;
};

// The letter meant is the edit descriptor, not the P of a scale factor: (-2PD40.3) gives 40. Nor
// does an exponent part count, so (G18.7E3) gives 18. Blanks between the letter and the number are
// skipped, as in (0PF 6. 2).
TEST(DescriptorFieldWidth, IntegerAfterTheLetter) {
  const std::vector<WidthCase> cases{
      {"(1PE12.5)", 12}, {"(I5)", 5},       {"(0PF 6. 2)", 6}, {"(I 5)     ", 5},
      {"(G18.7E3)", 18}, {"(W12.4)", 12},   {"(v 3.1)", 3},    {"(1PE12. 5)", 12},
      {"(-2PD40.3)", 40}, {"(I12)     ", 12}, {"(F2.0)", 2},
  };
  for (const WidthCase& c : cases) {
    EXPECT_EQ(descriptor_field_width(c.descriptor), c.width) << c.descriptor;
  }
}

// Texts in the form FMTRR writes, such as (0PF10. 2), are finished formats and must not count as
// automatic. Case and blanks around the letter do not matter.
TEST(AutomaticDescriptor, OnlyWAndV) {
  EXPECT_TRUE(is_automatic_descriptor("(W12.4)"));
  EXPECT_TRUE(is_automatic_descriptor("( v10.3 )"));
  EXPECT_FALSE(is_automatic_descriptor("(0PF10. 2)"));
  EXPECT_FALSE(is_automatic_descriptor("(1PE12.5)"));
  EXPECT_FALSE(is_automatic_descriptor("(I 5)     "));
}

}  // namespace
}  // namespace coxpct::printer
