// The console's report lines, byte for byte.
#include "session/report.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/single.h"
#include "tests/support/console_capture.h"

namespace coxpct::session {
namespace {

// ---- The Fw.d fields of the report lines ------------------------------------

struct FixedCase {
  // Held in double because 999.9999994 and 999.9999996 must stay apart: floats near 1000 lie about
  // 0.00006 apart, so as floats both would become 1000.
  double value;
  // The whole width of the field, counting sign, point and padding; d is the number of digits
  // after the point.
  int w;
  int d;
  const char* field;
};

// The width is judged after rounding: 999.9999994 gives 999.999999, which fills ten characters,
// while 999.9999996 rounds up to 1000.000000, needs eleven and becomes asterisks. The zero before
// the point is given up when room is short, so 0.5 fits two characters as ".5", but -0.5 needs
// three and overflows them. With d = 0 the point stays, as in " 3.".
TEST(FixedField, RoundingLeadingZeroAndAsterisks) {
  const FixedCase cases[] = {
      {3.2693, 10, 4, "    3.2693"},
      {1.9794, 10, 4, "    1.9794"},
      {-0.5, 10, 4, "   -0.5000"},
      {0.0, 10, 4, "    0.0000"},
      {9.99996, 10, 4, "   10.0000"},
      {0.00004, 10, 4, "    0.0000"},
      {1.289943, 12, 6, "    1.289943"},
      {-0.092106, 12, 6, "   -0.092106"},
      {-0.622801, 10, 6, " -0.622801"},
      {2.377199, 10, 6, "  2.377199"},
      {999.9999994, 10, 6, "999.999999"},
      {999.9999996, 10, 6, "**********"},
      {1000.0, 10, 6, "**********"},
      {-99.5, 10, 6, "-99.500000"},
      {-100.0, 10, 6, "**********"},
      {123456.0, 10, 4, "**********"},
      {0.5, 3, 1, "0.5"},
      {0.5, 2, 1, ".5"},
      {-0.5, 3, 1, "-.5"},
      {-0.5, 2, 1, "**"},
      {0.125, 5, 2, " 0.13"},   // exact halves round away from zero
      {-0.125, 5, 2, "-0.13"},
      {2.5, 3, 0, " 3."},
      {1.03125, 10, 4, "    1.0313"},
  };
  for (const FixedCase& c : cases) {
    // The stream after the check names the failing case by its value and its Fw.d form, since the
    // table's rows have no labels.
    EXPECT_EQ(fixed_field(c.value, c.w, c.d), c.field)
        << c.value << " F" << c.w << "." << c.d;
  }
}

// Names are right-justified like numbers. "-Infinity" needs nine characters, so a width of five
// yields asterisks and not a shortened name.
TEST(FixedField, NonFiniteValues) {
  EXPECT_EQ(fixed_field(std::nan(""), 10, 4), "       NaN");
  EXPECT_EQ(fixed_field(std::numeric_limits<double>::infinity(), 10, 6), "  Infinity");
  EXPECT_EQ(fixed_field(-std::numeric_limits<double>::infinity(), 5, 2), "*****");
}

// The report lines laid out from fixed fields, as the pass composes them.
TEST(FixedField, ReportLineLayouts) {
  const float tp1 = 3.2693f;
  const float tp2 = 1.9794f;
  // The comma sits between two ten-character fields, with three blanks before it and two after, so
  // its column does not depend on the values.
  const std::string l3 = " " + fixed_field(tp1, 10, 4) + "   ," + "  " + fixed_field(tp2, 10, 4);
  EXPECT_EQ(l3, "     3.2693   ,      1.9794");

  const std::string label = "difference (group1- group2)=";
  // Pads the label on the left to 30 characters: it has 28, so two blanks join the two in front,
  // which makes the four the expected line starts with. A label longer than 30 would wrap the
  // unsigned subtraction and make the string constructor throw.
  const std::string l5 = "  " + std::string(30 - label.size(), ' ') + label + "  " +
                         fixed_field(f32(double{tp1} - double{tp2}), 12, 6);
  EXPECT_EQ(l5, "    difference (group1- group2)=      1.289900");

  const std::string l8 = " (" + fixed_field(-0.622801f, 10, 6) + "," +
                         fixed_field(2.377199f, 10, 6) + ")" + "," + "(" +
                         fixed_field(-0.522801f, 10, 6) + "," + fixed_field(2.277199f, 10, 6) + ")";
  EXPECT_EQ(l8, " ( -0.622801,  2.377199),( -0.522801,  2.277199)");
  // 1000.5 needs eleven characters with six decimals. The field turns to asterisks but keeps its
  // width of ten, so the comma after it does not move.
  EXPECT_EQ(" (" + fixed_field(1000.5f, 10, 6) + ",", " (**********,");
}

// The heading shows 100 times (1 - p): p = 0.1 gives 90.00000 and p = 0.25 gives 75.00000. The
// number has seven significant digits, not a fixed count of decimals.
TEST(PercentileLines, HeadingShowsOneMinusPAndBothTimes) {
  struct Case {
    float p;
    const char* heading;
  };
  const Case cases[] = {
      {0.1f, " The   90.00000     th percentile survival times for group1 "
             "and group2 are"},
      {0.5f, " The   50.00000     th percentile survival times for group1 "
             "and group2 are"},
      {0.25f, " The   75.00000     th percentile survival times for group1 "
              "and group2 are"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the text compared below holds the output of a single call.
    coxpct::testing::ConsoleCapture console;
    write_percentile_lines(c.p, 3.2693f, 1.9794f);
    // The heading is framed by lines of two blanks, one before it and one after the times. These
    // are not empty lines, and a comparison byte for byte tells the two apart.
    EXPECT_EQ(console.text(), std::string("  \n") + c.heading + "\n" +
                                  "     3.2693   ,      1.9794\n" + "  \n")
        << "p = " << c.p;
  }
  // The 74 characters are 4 for " The", 15 for the number's field and 55 for the rest. This guards
  // the blanks in the literal itself, which are easy to miscount by eye.
  EXPECT_EQ(std::string(cases[0].heading).size(), 74u);
}

// The record is built when the table is initialised, so the loops over these cases merely compare
// strings. It holds the line without its line end, which the write functions add.
struct RecordCase {
  std::string record;
  std::string expected;
};

// Checks the record functions without the console. The rows mix fields that fit with ones that do
// not: -100.5 needs eleven characters in a field of ten, while 999.75 fills its ten exactly as
// 999.750000.
TEST(FixedLayouts, PercentileDifferenceAndLimitRecords) {
  const RecordCase cases[] = {
      {percentile_times_record(3.2693f, 1.9794f),
       "     3.2693   ,      1.9794"},
      {percentile_times_record(-12.5f, 123456.78f),
       "   -12.5000   ,  **********"},
      {difference_record(1.289943f),
       "    difference (group1- group2)=      1.289943"},
      {difference_record(-0.092106f),
       "    difference (group1- group2)=     -0.092106"},
      {limits_record(-0.622801f, 2.377199f, -0.522801f, 2.277199f),
       " ( -0.622801,  2.377199),( -0.522801,  2.277199)"},
      {limits_record(-100.5f, 999.75f, 0.0f, 1000.5f),
       " (**********,999.750000),(  0.000000,**********)"},
  };
  for (const RecordCase& c : cases) EXPECT_EQ(c.record, c.expected);
}

TEST(IntervalReport, LinesFiveToNine) {
  coxpct::testing::ConsoleCapture console;
  // The arguments are the difference, then the lower and upper 95% limits, then the lower and
  // upper 90% limits. All are floats, so the compiler would not notice a swapped pair.
  write_interval_report(1.289943f, -0.622801f, 2.377199f, -0.522801f,
                        2.277199f);
  EXPECT_EQ(console.text(),
            "    difference (group1- group2)=      1.289943\n"
            "  \n"
            "       95% (LCI, UCI),         90% (LCI, UCI)\n"
            " ( -0.622801,  2.377199),( -0.522801,  2.277199)\n"
            "  \n");
}

// A line whose field overflowed is kept as it is and followed by the same
// values in full; a line whose fields all fit gets no second line.
TEST(IntervalReport, FollowsAnOverflowedLineWithItsValuesInFull) {
  coxpct::testing::ConsoleCapture console;
  // Both lower limits need eleven characters (-253.000000) and overflow their ten. The difference
  // has twelve, so -147.300003 fits and gets no line in full. Six decimals expose the stored
  // float, -41.099998 for -41.1, whereas the line in full rounds it to seven significant digits,
  // -41.10000.
  write_interval_report(-147.3f, -253.0f, -41.1f, -230.0f, -52.6f);
  EXPECT_EQ(console.text(),
            "    difference (group1- group2)=   -147.300003\n"
            "  \n"
            "       95% (LCI, UCI),         90% (LCI, UCI)\n"
            " (**********,-41.099998),(**********,-52.599998)\n"
            " In full: 95% (-253.0000, -41.10000), 90% (-230.0000, -52.60000)\n"
            "  \n");
}

TEST(IntervalReport, FollowsAnOverflowedDifferenceWithItInFull) {
  coxpct::testing::ConsoleCapture console;
  // -12345.500000 takes 13 characters against a field of 12. The line in full comes directly after
  // the difference, before the blank line, and the limits, which fit, get none.
  write_interval_report(-12345.5f, -1.0f, 1.0f, -0.5f, 0.5f);
  EXPECT_EQ(console.text(),
            "    difference (group1- group2)=  ************\n"
            " In full: difference -12345.50\n"
            "  \n"
            "       95% (LCI, UCI),         90% (LCI, UCI)\n"
            " ( -1.000000,  1.000000),( -0.500000,  0.500000)\n"
            "  \n");
}

TEST(PercentileLines, FollowAnOverflowedTimeWithBothTimesInFull) {
  coxpct::testing::ConsoleCapture console;
  // With four decimals the first time needs eleven characters and overflows. The second fits, yet
  // the line in full repeats both, so the pair can be read in one place.
  write_percentile_lines(0.5f, 123456.78f, 63.0f);
  EXPECT_EQ(console.text(),
            "  \n"
            " The   50.00000     th percentile survival times for group1 and group2 are\n"
            " **********   ,     63.0000\n"
            " In full: group1 123456.8, group2 63.00000\n"
            "  \n");
}

// Values in full carry seven significant digits: 123456.78 shows as 123456.8. Small and large
// magnitudes change to an exponent with a mantissa below one, so 0.05 becomes 0.5000000E-01 and
// 1.0e9 becomes 0.1000000E+10. Zero stays plain, and no padding is left inside the brackets.
TEST(FixedLayouts, ValuesInFullAsFreeFormWritesThem) {
  const RecordCase cases[] = {
      {percentile_times_in_full(123456.78f, 1.9794f),
       " In full: group1 123456.8, group2 1.979400"},
      {percentile_times_in_full(1.0e9f, -0.05f),
       " In full: group1 0.1000000E+10, group2 -0.5000000E-01"},
      {difference_in_full(-1234.5678f), " In full: difference -1234.568"},
      {difference_in_full(0.0f), " In full: difference 0.000000"},
      {limits_in_full(-253.0f, -41.1f, -230.0f, -52.6f),
       " In full: 95% (-253.0000, -41.10000), 90% (-230.0000, -52.60000)"},
      // A grid candidate just below -41.1 shows as the grid left it.
      {limits_in_full(-253.0f, -41.09999f, -0.05f, 1.0e8f),
       " In full: 95% (-253.0000, -41.09999), 90% (-0.5000000E-01, 0.1000000E+09)"},
      {limits_in_full(std::numeric_limits<float>::quiet_NaN(), 1.0f, 2.0f, 3.0f),
       " In full: 95% (NaN, 1.000000), 90% (2.000000, 3.000000)"},
  };
  for (const RecordCase& c : cases) EXPECT_EQ(c.record, c.expected);
}

// A plain number leaves four blanks at the right of its field, the room an exponent would take:
// 1.000000 is 3 blanks, 8 characters and 4 blanks, while 0.5000000E-01 is 2 blanks and 13
// characters. The trailing blanks are part of the expected line.
TEST(CovariateLine, ValuesInFifteenCharacterFields) {
  struct Case {
    std::vector<float> zcov;
    const char* expected;
  };
  const Case cases[] = {
      {{1.0f}, " COVARIATES VALUES:   1.000000    \n"},
      {{0.0f}, " COVARIATES VALUES:   0.000000    \n"},
      {{0.05f}, " COVARIATES VALUES:  0.5000000E-01\n"},
      {{60.0f, 62.0f, 5.0f},
       " COVARIATES VALUES:   60.00000       62.00000       5.000000    \n"},
  };
  for (const Case& c : cases) {
    coxpct::testing::ConsoleCapture console;
    // The function gets a bare pointer, so the count passed must match the vector's size.
    write_covariate_line(c.zcov.data(), static_cast<int>(c.zcov.size()));
    EXPECT_EQ(console.text(), c.expected);
  }
}

// Every record of free-form output starts with a blank, so a continuation
// line holds that blank and then the number's own 15-character field.
TEST(CovariateLine, TwelveValuesSpanThreeLinesOfFourFiveAndThree) {
  coxpct::testing::ConsoleCapture console;
  std::vector<float> zcov;
  // Distinct rising values make a lost, repeated or misplaced one visible at a line break. From 10
  // on, the number gives up a decimal (10.00000) and its field stays 15 wide.
  for (int k = 1; k <= 12; ++k) zcov.push_back(static_cast<float>(k));
  write_covariate_line(zcov.data(), 12);
  // The label takes 19 characters, so four values bring the first line to 79 and a fifth would
  // make 94. A continuation line has just its one blank, so five values bring it to 76.
  EXPECT_EQ(console.text(),
            " COVARIATES VALUES:   1.000000       2.000000       3.000000    "
            "   4.000000    \n"
            "    5.000000       6.000000       7.000000       8.000000    "
            "   9.000000    \n"
            "    10.00000       11.00000       12.00000    \n");
}

// The empty line here holds one blank, unlike the two blanks in the interval and percentile
// reports.
TEST(Messages, RangeMessageIsFollowedByAnEmptyLine) {
  coxpct::testing::ConsoleCapture console;
  write_range_message();
  EXPECT_EQ(console.text(), " Enter the suitable value of p or covariates\n \n");
}

TEST(Messages, NothingAcceptedNamesTheLevel) {
  coxpct::testing::ConsoleCapture console;
  // The level is passed as text with its percent sign and appears in the line unchanged.
  write_nothing_accepted_line("90%");
  EXPECT_EQ(console.text(),
            " No difference on the grid was accepted at the 90% level.\n");
}

// When only the 90% list is empty the 95% limits exist and are given, with
// the six decimals of the limits line and without its padding.
TEST(Messages, NothingAcceptedAt90GivesThe95Limits) {
  struct Case {
    float lower;
    float upper;
    const char* limits;
  };
  // These limits are not bound to ten characters, so -12345.6 is written out where the limits line
  // would show asterisks. Equal limits are still given as a pair. The largest float has 39 digits
  // before the point, so one limit can take 47 characters with sign, point and decimals.
  const Case cases[] = {
      {-0.622801f, 2.377199f, "(-0.622801, 2.377199)"},
      {1.5f, 1.5f, "(1.500000, 1.500000)"},
      {-12345.6f, 98765.4f, "(-12345.599609, 98765.398438)"},
      {-3.4028235e38f, 3.4028235e38f,
       "(-340282346638528859811704183484516925440.000000, "
       "340282346638528859811704183484516925440.000000)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nothing_accepted_at_90_record(c.lower, c.upper),
              std::string(" No difference on the grid was accepted at the 90% level; at the "
                          "95% level the limits are ") +
                  c.limits + ".");
  }
  coxpct::testing::ConsoleCapture console;
  write_nothing_accepted_at_90_line(-0.5f, 0.25f);
  EXPECT_EQ(console.text(),
            " No difference on the grid was accepted at the 90% level; at the 95% level the "
            "limits are (-0.500000, 0.250000).\n");
}

// The same for the exact limits, formed in double and shown as the reals
// they round to, as the limits line shows them; the line names no grid.
TEST(Messages, NothingAcceptedExactlyAt90GivesThe95Limits) {
  EXPECT_EQ(nothing_accepted_exactly_at_90_record(3.75, 5.0),
            " No difference was accepted at the 90% level; at the 95% level the limits are "
            "(3.750000, 5.000000).");
  // The offset of 1.0e-12 is far below the spacing of floats near 0.1, about 7.5e-9, so it
  // vanishes in the rounding to single.
  EXPECT_EQ(nothing_accepted_exactly_at_90_record(-0.1 - 1.0e-12, 0.1),
            " No difference was accepted at the 90% level; at the 95% level the limits are "
            "(-0.100000, 0.100000).");
  coxpct::testing::ConsoleCapture console;
  write_nothing_accepted_exactly_at_90_line(-0.5, 0.25);
  EXPECT_EQ(console.text(),
            " No difference was accepted at the 90% level; at the 95% level the limits are "
            "(-0.500000, 0.250000).\n");
}

TEST(Messages, GridTooWideSuggestsACoarserUnit) {
  coxpct::testing::ConsoleCapture console;
  // The number of candidates needed comes first and the largest number allowed second; swapped,
  // the message would contradict itself.
  write_grid_too_wide_message(1234567, 1000000);
  EXPECT_EQ(console.text(),
            " The interval search would need 1234567 candidate differences "
            "(one every\n"
            " 0.1 time units); its grid grows as needed, but only up to "
            "1000000. To obtain\n"
            " intervals, run again with the times in a coarser unit (months, "
            "not days).\n"
            " \n");
}

// The lines a record of the console may hold, each with its length.
std::vector<std::string> records_of(const std::string& text) {
  std::vector<std::string> records;
  std::size_t start = 0;
  // The step moves start past the line end before it searches again, since the search begins at
  // the new start. For "a\nbc\n" the records are "a" and "bc". Text after the last line end is
  // dropped, and empty text gives no records.
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    records.push_back(text.substr(start, end - start));
  }
  return records;
}

// A count is shown whole while it is exact and fits the line; beyond that
// only its size, and a range that overflowed single precision shows the
// largest count any range of single-precision times could need.
TEST(Messages, GridTooWideShowsAnyCountReadablyWithinTheLine) {
  struct Case {
    // A double, so that a count beyond any integer type, an infinity or a NaN can be passed.
    double candidates;
    const char* shown;
  };
  // The change of form falls between 999999999999, shown whole, and 1.0e12, shown with two
  // significant digits. 3.4028234e39 is still finite in double and reads "about"; infinity and NaN
  // share the "over" text.
  const Case cases[] = {
      {1000001.0, "1000001"},
      {999999999999.0, "999999999999"},
      {1.0e12, "about 1.0E+12"},
      {4.427e15, "about 4.4E+15"},
      {3.4028234e39, "about 3.4E+39"},
      {std::numeric_limits<double>::infinity(), "over 3.4E+39"},
      {std::numeric_limits<double>::quiet_NaN(), "over 3.4E+39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(candidate_count_text(c.candidates), c.shown);
    coxpct::testing::ConsoleCapture console;
    write_grid_too_wide_message(c.candidates, 1000000);
    const std::vector<std::string> records = records_of(console.text());
    // An ASSERT, because records[0] below must exist; a wrong count ends the whole test here, not
    // just this case.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], std::string(" The interval search would need ") +
                              c.shown + " candidate differences (one every");
    // The longest first record comes from the "about" form: 32 characters, 13 for the count and 33
    // after it make 78, two short of the bound.
    for (const std::string& record : records) {
      EXPECT_LE(record.size(), 80u) << record;
      // front() needs a record that is not empty; the message's closing blank line meets this with
      // its single space.
      EXPECT_EQ(record.front(), ' ') << record;
    }
  }
}

// The messages of values that cannot be computed: plain words, each record
// within 80 characters and starting with a blank. Those after which the
// covariates are asked again end with an empty line, as the range message
// does; those that end the run do not.
TEST(Messages, ValuesThatCannotBeComputedAreSaidPlainly) {
  struct Case {
    // The four writers share this signature, so one loop can call them through a pointer and the
    // row supplies the group number.
    void (*write)(int group);
    int group;
    const char* text;
  };
  const Case cases[] = {
      {write_covariates_too_far_message, 1,
       " The covariate values lie too far from group 1's data for its "
       "survival curve\n"
       " to be computed in single precision. Enter values closer to the "
       "data.\n"
       " \n"},
      {write_covariates_too_far_message, 2,
       " The covariate values lie too far from group 2's data for its "
       "survival curve\n"
       " to be computed in single precision. Enter values closer to the "
       "data.\n"
       " \n"},
      {write_variance_not_representable_message, 2,
       " The variance of group 2's survival curve cannot be represented in "
       "single\n"
       " precision at these covariate values. Enter values closer to the "
       "data.\n"
       " \n"},
      {write_relative_risks_overflow_message, 1,
       " Group 1's relative risks exp(linear predictor) overflow single "
       "precision, so\n"
       " its survival curve cannot be computed; check its covariates in the "
       "data file.\n"},
      {write_risk_set_means_overflow_message, 2,
       " Group 2's risk-set means of the covariates overflow single "
       "precision, so the\n"
       " variance of its survival curve cannot be computed; check the data "
       "file.\n"},
  };
  for (const Case& c : cases) {
    coxpct::testing::ConsoleCapture console;
    c.write(c.group);
    EXPECT_EQ(console.text(), c.text);
    // records_of returns copies of the lines, which the loop keeps alive, so they do not depend on
    // the captured text lasting beyond the call.
    for (const std::string& record : records_of(console.text())) {
      EXPECT_LE(record.size(), 80u) << record;
      EXPECT_EQ(record.front(), ' ') << record;
    }
  }
}

}  // namespace
}  // namespace coxpct::session
