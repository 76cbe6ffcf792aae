// Data files read by column name into the two group matrices: the bundled
// veteran trial gives exactly the console example's matrices, every layout
// of one small file gives the same matrices, and each bad file its message.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "console/freeform.h"

namespace coxpct::dataset {
namespace {

// Feeds the text to the stream overload of read_dataset under the name "trial.csv", which is why
// the expected messages below begin with or contain that name. A DataError is not caught here, so
// a test that expects a good read fails when one is thrown.
Dataset read_text(const std::string& text, const ReadOptions& options) {
  std::istringstream in(text);
  return read_dataset(in, "trial.csv", options);
}

// Turns a failed read into its message, so that a bad case can be checked with one string
// comparison. Catches DataError alone: an exception of an unrelated type passes through and fails
// the test as a whole instead of posing as a message.
std::string error_of(const std::string& text, const ReadOptions& options) {
  try {
    read_text(text, options);
  } catch (const DataError& e) {
    return e.what();
  }
  // Differs from all expected messages, so a bad file that reads without complaint shows up as a
  // mismatch.
  return "no error";
}

// The choices that fit kTrial, returned by value so that a test can change its own copy. The group
// pair, event codes, separator, weights and factors stay at their defaults; tests relying on those
// defaults see status 1 taken as an event and 0 as censored.
ReadOptions trial_options() {
  ReadOptions options;
  options.time = "time";
  options.event = "status";
  options.group = "arm";
  options.covariates = {"age", "dose"};
  return options;
}

// Stricter than == on the elements: 0.0 and -0.0 compare equal as numbers but differ here. The
// sizes are compared first because memcmp reads a.size() elements from both vectors and would run
// past the end of a shorter b.
template <class Real>
bool same_bits(const std::vector<Real>& a, const std::vector<Real>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Real)) == 0;
}

// The doubles as single precision holds them.
std::vector<float> in_single_precision(const std::vector<double>& values) {
  // The braces pick the iterator-range constructor, which converts one double after another to
  // float, rounding where the value needs more digits than a float has.
  return {values.begin(), values.end()};
}

// ---- The bundled veteran trial ------------------------------------------

// The console example's matrices, read by the console's own free-form
// reader: 69 and 68 rows of six columns, the event indicator turned into the
// censoring code.
std::array<std::vector<float>, 2> console_example_groups() {
  // The path is joined to the macro by literal concatenation, so COXPCT_SOURCE_DIR must be defined
  // as a string literal.
  std::ifstream file(COXPCT_SOURCE_DIR "/examples/veteran/data_in.txt");
  console::FreeFormInput input(file, "data_in.txt");
  // Rows of the first and second group in the order the file holds them; the counts decide where
  // the first group's block ends and the second's begins.
  const int sizes[2] = {69, 68};
  std::array<std::vector<float>, 2> groups;
  for (int g = 0; g < 2; ++g) {
    std::vector<float> rows(static_cast<std::size_t>(sizes[g]) * 6);
    // One target for each element of rows. The read fills rows through these targets, so rows must
    // keep its size and storage until the read is done.
    std::vector<console::InputTarget> targets(rows.begin(), rows.end());
    for (std::size_t k = 0; k < rows.size(); ++k) targets[k] = console::InputTarget(rows[k]);
    // The input object lives outside the loop, so the second pass goes on after the 69 * 6 = 414
    // values taken by the first.
    input.read(targets);
    groups[g].resize(rows.size());
    for (int i = 0; i < sizes[g]; ++i) {
      for (int j = 0; j < 6; ++j) {
        // The file is laid out row by row, the matrices column by column, so element i * 6 + j
        // moves to j * n + i. In the first group, row 1, column 2 goes from 1 * 6 + 2 = 8 to 2 *
        // 69 + 1 = 139.
        float value = rows[static_cast<std::size_t>(i * 6 + j)];
        // Column 1 holds 1 for an event and 0 for a censored time; the matrices use the reverse,
        // so 1 becomes 0 and 0 becomes 1, both exact in a float.
        if (j == 1) value = 1.0f - value;
        groups[g][static_cast<std::size_t>(j * sizes[g] + i)] = value;
      }
    }
  }
  return groups;
}

// Compares two separate ways to the same matrices: the named-column CSV reader and the console's
// free-form reader on the example's own input file. A change to either file or either reader that
// is not matched in the other shows here.
TEST(ReadDataset, VeteranCsvGivesTheConsoleExampleMatrices) {
  ReadOptions options;
  options.time = "time";
  options.event = "status";
  options.group = "trt";
  options.covariates = {"karno", "age", "diagtime"};
  // The overload that takes a path; most tests below go through the stream overload instead.
  const Dataset data = read_dataset(COXPCT_SOURCE_DIR "/examples/veteran/veteran.csv", options);
  const auto expected = console_example_groups();

  EXPECT_EQ(data.separator, ',');
  EXPECT_EQ(data.header, (std::vector<std::string>{"time", "status", "trt", "karno", "age", "diagtime"}));
  EXPECT_EQ(data.regressors, (std::vector<std::string>{"karno", "age", "diagtime"}));
  EXPECT_EQ(data.group_column, "trt");
  EXPECT_EQ(data.rows, 137);
  for (int g = 0; g < 2; ++g) {
    const GroupData& group = data.groups[static_cast<std::size_t>(g)];
    // No pair is chosen, so the two values found are sorted and "1" becomes the first group.
    EXPECT_EQ(group.counts.value, g == 0 ? "1" : "2");
    EXPECT_EQ(group.nobs, g == 0 ? 69 : 68);
    // Three leading columns (time, censoring code, weight) and the three covariates.
    EXPECT_EQ(group.ncol, 6);
    // Rows read, rows used and matrix rows agree because this file has no missing values to leave
    // a row out for.
    EXPECT_EQ(group.counts.rows, group.nobs);
    EXPECT_EQ(group.counts.used, group.nobs);
    // The named-column mode reads the decimal text into doubles; rounded to
    // single precision they are the console's values, bit for bit.
    EXPECT_TRUE(same_bits(in_single_precision(group.x), expected[static_cast<std::size_t>(g)]))
        << "group " << g + 1;
  }
  // 128 of the 137 patients died: 64 on the standard treatment, 64 on the test.
  EXPECT_EQ(data.groups[0].counts.events + data.groups[1].counts.events, 128);
}

// ---- One small trial in every layout -------------------------------------

const char* const kTrial =
    "id,arm,time,status,age,dose\n"
    "1,B,5.5,1,60,2\n"
    "2,A,3,0,71.5,1\n"
    "3,B,8,0,55,3\n"
    "4,A,1.25,1,80,2\n";

// Group A (rows 2 and 4) and B (rows 1 and 3), columns time, code, 0, age, dose.
const std::vector<double> kGroupA{3.0, 1.25, 1.0, 0.0, 0.0, 0.0, 71.5, 80.0, 1.0, 2.0};
// Within a group the rows keep their order in the file, 5.5 before 8. Status 1 of row 1 becomes
// code 0 and status 0 of row 3 becomes code 1; the third column stays 0 because no weights are
// chosen.
const std::vector<double> kGroupB{5.5, 8.0, 0.0, 1.0, 0.0, 0.0, 60.0, 55.0, 2.0, 3.0};

// Takes the text by value and leaves the caller's copy alone. The search goes on behind the
// inserted text, not at it: turning "\n" into "\r\n" would otherwise find the same "\n" again and
// never end. For the same reason from must not be empty.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The options are the same for all layouts and name no separator, so the one reported is the one
// the reader found in the text.
TEST(ReadDataset, EveryLayoutOfOneFileGivesTheSameMatrices) {
  struct Layout {
    const char* name;
    std::string text;
    char separator;
  };
  // Every entry must keep the values of kTrial, since all are compared with the same two matrices.
  // The quoted entry also puts the separator inside a header name; that is harmless to the choices
  // because "id" is not a chosen column. The last entry puts an empty line between rows 2 and 3.
  const Layout layouts[] = {
      {"comma", kTrial, ','},
      {"CRLF", replaced(kTrial, "\n", "\r\n"), ','},
      {"byte-order mark", "\xEF\xBB\xBF" + std::string(kTrial), ','},
      {"semicolon", replaced(kTrial, ",", ";"), ';'},
      {"tab", replaced(kTrial, ",", "\t"), '\t'},
      {"quoted fields", replaced(replaced(kTrial, ",B,", ",\"B\",") , "id,", "\"id, the patient\","), ','},
      {"blank lines", replaced(kTrial, "\n3,", "\n\n3,"), ','},
  };
  for (const Layout& layout : layouts) {
    const Dataset data = read_text(layout.text, trial_options());
    EXPECT_EQ(data.separator, layout.separator) << layout.name;
    // "A" comes first although the first data row belongs to B: the groups are ordered by value,
    // not by appearance.
    EXPECT_EQ(data.groups[0].counts.value, "A") << layout.name;
    EXPECT_TRUE(same_bits(data.groups[0].x, kGroupA)) << layout.name;
    EXPECT_TRUE(same_bits(data.groups[1].x, kGroupB)) << layout.name;
  }
}

// The rows carry the values of kTrial without the id column and with the group column moved to the
// front. That the matrices still equal kGroupA and kGroupB shows that columns are found by name,
// not position.
TEST(ReadDataset, DelimiterInsideQuotesIsPartOfTheField) {
  const Dataset data = read_text(
      "\"arm, as randomised\",time,status,age,dose\n"
      "\"B, high\",5.5,1,60,2\n\"A, low\",3,0,71.5,1\n\"B, high\",8,0,55,3\n\"A, low\",1.25,1,80,2\n",
      [] {
        // The lambda is called on the spot, so that changed options can be built inside the
        // argument list.
        ReadOptions options = trial_options();
        options.group = "arm, as randomised";
        return options;
      }());
  EXPECT_EQ(data.groups[0].counts.value, "A, low");
  EXPECT_EQ(data.groups[1].counts.value, "B, high");
  EXPECT_TRUE(same_bits(data.groups[0].x, kGroupA));
  EXPECT_TRUE(same_bits(data.groups[1].x, kGroupB));
}

// The first of the pair becomes group 1 even where sorting would put it second, so the expected
// matrices are swapped against the other tests.
TEST(ReadDataset, ChosenPairSetsTheOrderAndLeavesOtherGroupsOut) {
  ReadOptions options = trial_options();
  options.groups = std::make_pair("B", "A");
  // Three rows follow the four of kTrial: two of a group outside the pair and one with an empty
  // group. Without the chosen pair the third value C would be an error.
  const Dataset data = read_text(std::string(kTrial) + "5,C,2,1,50,1\n6,,2,1,50,1\n7,C,x,y,z,w\n", options);
  EXPECT_EQ(data.groups[0].counts.value, "B");
  EXPECT_TRUE(same_bits(data.groups[0].x, kGroupB));
  EXPECT_TRUE(same_bits(data.groups[1].x, kGroupA));
  // Counts the data rows read, 4 + 3, including those that reach neither matrix.
  EXPECT_EQ(data.rows, 7);
  EXPECT_EQ(data.other_group_rows, 2);  // checked no further: row 7's text is passed over
  EXPECT_EQ(data.missing_group_rows, 1);
}

// Four spellings make two groups: "10" and "1e1" are one value, "2" and "2.0" the other. Sorted as
// numbers 2 comes before 10; sorted as text "10" would come first.
TEST(ReadDataset, NumericGroupsMatchByValueAndSortByValue) {
  ReadOptions options = trial_options();
  const std::string text = "arm,time,status,age,dose\n10,1,1,1,1\n2,2,0,2,2\n2.0,3,1,3,3\n1e1,4,1,4,4\n";
  const Dataset sorted = read_text(text, options);
  EXPECT_EQ(sorted.groups[0].counts.value, "2");
  EXPECT_EQ(sorted.groups[0].nobs, 2);
  EXPECT_EQ(sorted.groups[1].counts.value, "10");
  EXPECT_EQ(sorted.groups[1].nobs, 2);

  // The pair matches by value too, but the groups are still reported as the file first spells
  // them: "10" and "2", not "10.0" and "+2".
  options.groups = std::make_pair("10.0", "+2");
  const Dataset chosen = read_text(text, options);
  EXPECT_EQ(chosen.groups[0].counts.value, "10");
  EXPECT_EQ(chosen.groups[1].counts.value, "2");
}

// Three ways to give the codes: as texts, as numbers and as lists. In all of them an event becomes
// 0 and a censored row 1 in the second matrix column, whatever the code in the file.
TEST(ReadDataset, EventCodesBecomeCensoringCodes) {
  ReadOptions options = trial_options();
  options.event_codes = {{"alive"}, {"dead"}};
  const Dataset text_codes = read_text(
      "arm,time,status,age,dose\nA,1,dead,1,1\nA,2,alive,1,1\nB,3,alive,1,1\nB,4,dead,1,1\nB,5,dead,1,1\n", options);
  // Group A has two rows, so its code column is elements 2 and 3, behind the two times. "dead"
  // gives 0 and "alive" gives 1.
  EXPECT_EQ(
      std::vector<double>(text_codes.groups[0].x.begin() + 2, text_codes.groups[0].x.begin() + 4),
      (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(text_codes.groups[0].counts.events, 1);
  EXPECT_EQ(text_codes.groups[1].counts.events, 2);

  // Here 1 means censored and 2 an event. The field "1.0" in the second row matches the code "1"
  // by value.
  options.event_codes = {{"1"}, {"2"}};
  const Dataset numeric_codes =
      read_text("arm,time,status,age,dose\nA,1,2,1,1\nA,2,1.0,1,1\nB,3,1,1,1\nB,4,2,1,1\n", options);
  EXPECT_EQ(std::vector<double>(numeric_codes.groups[0].x.begin() + 2,
                                numeric_codes.groups[0].x.begin() + 4),
            (std::vector<double>{0.0, 1.0}));

  // Several codes a side: 0 and 1 censored, 2 and 3 events.
  options.event_codes = {{"0", "1"}, {"2", "3"}};
  const Dataset lists = read_text("arm,time,status,age,dose\nA,1,3,1,1\nA,2,1,1,1\nA,3,2,1,1\nA,4,0,1,1\nB,5,2,1,1\n", options);
  // With four rows in group A the code column runs from element 4 up to 8. Statuses 3, 1, 2, 0
  // become 0, 1, 0, 1.
  EXPECT_EQ(std::vector<double>(lists.groups[0].x.begin() + 4, lists.groups[0].x.begin() + 8),
            (std::vector<double>{0.0, 1.0, 0.0, 1.0}));
  EXPECT_EQ(lists.groups[0].counts.events, 2);
}

// A row left out is counted under one reason, the first that applies in the order time, event,
// covariate. The counts therefore add up to the group's rows: 2 + 1 + 2 left out and 1 used make
// 6.
TEST(ReadDataset, CountsRowsLeftOutByReason) {
  const Dataset data = read_text(
      "arm,time,status,age,dose\n"
      "A,1,1,60,1\n"
      "A,NA,1,60,1\n"        // missing time
      "A,.,NA,.,.\n"         // missing time comes first
      "A,2,,60,1\n"          // missing event
      "A,3,0,nan,1\n"        // missing covariate
      "A,4,0,60,\n"          // missing covariate
      "B,5,1,60,1\n"
      "B,6,0,61,2\n",
      trial_options());
  const GroupCounts& a = data.groups[0].counts;
  EXPECT_EQ(a.rows, 6);
  EXPECT_EQ(a.missing_time, 2);
  EXPECT_EQ(a.missing_event, 1);
  EXPECT_EQ(a.missing_covariate, 2);
  EXPECT_EQ(a.used, 1);
  EXPECT_EQ(a.events, 1);
  EXPECT_EQ(data.groups[0].nobs, 1);
  // With a single used row the column-by-column matrix is simply that row: time 1, code 0 for the
  // event, weight column 0, age 60, dose 1.
  EXPECT_EQ(data.groups[0].x, (std::vector<double>{1.0, 0.0, 0.0, 60.0, 1.0}));
  EXPECT_EQ(data.groups[1].counts.used, 2);
  EXPECT_EQ(data.groups[1].counts.events, 1);
}

// The weights go to the matrix's weight column; a weight of 0 leaves its
// row out, counted, and the means are weighted.
TEST(ReadDataset, WeightsFillTheirColumnAndZeroLeavesARowOut) {
  ReadOptions options = trial_options();
  // The column dose now supplies the weights, so it has to leave the covariates: a column chosen
  // for two purposes is an error.
  options.covariates = {"age"};
  options.weights = "dose";
  // Both added rows have weight 0, but the second also lacks its time and is counted as missing
  // time. Only the first counts as zero weight.
  const Dataset data = read_text(std::string(kTrial) + "5,A,2,1,90,0\n6,A,NA,1,90,0\n", options);
  const GroupCounts& a = data.groups[0].counts;
  EXPECT_EQ(a.used, 2);
  EXPECT_EQ(a.zero_weight, 1);
  EXPECT_EQ(a.missing_time, 1);
  // The sum over the used rows of group A, 1 + 2. It is dereferenced here because it may be
  // absent, as the last check of this test shows for a read without weights.
  EXPECT_EQ(*a.weight_sum, 3.0);
  EXPECT_EQ(data.groups[0].x, (std::vector<double>{3.0, 1.25, 1.0, 0.0, 1.0, 2.0, 71.5, 80.0}));
  // (71.5 + 2 * 80 + 2 * 60 + 3 * 55) / 8
  EXPECT_EQ(regressor_means(data), (std::vector<double>{64.5625}));
  EXPECT_FALSE(read_text(kTrial, trial_options()).groups[0].counts.weight_sum);
}

// The added row would be hard to overlook if it were counted: the mean age would rise from 266.5 /
// 4 = 66.625 to 1266.5 / 5 = 253.3.
TEST(RegressorMeans, OverTheUsedRowsOfBothGroups) {
  const Dataset data = read_text(std::string(kTrial) + "5,A,NA,1,1000,1000\n", trial_options());
  // age 60, 71.5, 55, 80 and dose 2, 1, 3, 2; the row without a time is not used.
  EXPECT_EQ(regressor_means(data), (std::vector<double>{66.625, 2.0}));
  ReadOptions options = trial_options();
  options.covariates.clear();
  // Without covariates there is nothing to average, and the result is an empty vector, not an
  // error.
  EXPECT_TRUE(regressor_means(read_text(kTrial, options)).empty());
}

// Values near the largest double whose sum overflows still have a mean:
// three of 1.5e308 and one of 0 average 1.125e308, not Inf.
TEST(RegressorMeans, OfValuesWhoseSumOverflowsAreNumbers) {
  // Two of the values already add up to 3e308, beyond the largest double of about 1.8e308, so
  // summing first and dividing later would give infinity. The comparison below is exact, so a
  // different way of scaling must still hit 1.125e308 to the last bit.
  const Dataset data = read_text(
      "id,arm,time,status,age,dose\n1,B,5.5,1,1.5e308,2\n2,A,3,0,1.5e308,1\n3,B,8,0,0,3\n"
      "4,A,1.25,1,1.5e308,2\n",
      trial_options());
  EXPECT_EQ(regressor_means(data), (std::vector<double>{1.125e308, 2.0}));
}

// The time, code and weight columns are there whatever is chosen, so covariates start at the
// fourth column.
TEST(ReadDataset, NoCovariatesGivesThreeColumns) {
  ReadOptions options = trial_options();
  options.covariates.clear();
  const Dataset data = read_text(kTrial, options);
  EXPECT_EQ(data.groups[0].ncol, 3);
  EXPECT_EQ(data.groups[0].x, (std::vector<double>{3.0, 1.25, 1.0, 0.0, 0.0, 0.0}));
}

// Each value is the double nearest to its text, nothing rounded to single
// precision: epoch seconds keep their microseconds, and times below the
// smallest normal float are not 0.
TEST(ReadDataset, ValuesAreTheDoublesOfTheirText) {
  // Values that a detour through float would change: 16777217 is 2^24 + 1 and would become
  // 16777216, 3.5e38 is beyond the largest float, and 1e-300 would become 0.
  const Dataset data = read_text(
      "arm,time,status,age,dose\nA,1700000000.000001,1,1e-3,16777217\nA,1e-300,0,1e20,3.5e38\nB,1,"
      "1,1,1\n",
      trial_options());
  const std::vector<double>& x = data.groups[0].x;
  EXPECT_EQ(x, (std::vector<double>{1700000000.000001, 1e-300, 0.0, 1.0, 0.0, 0.0, 1e-3, 1e20,
                                    16777217.0, 3.5e38}));
}

// ---- Bad files and options ------------------------------------------------

struct BadCase {
  // Printed when the messages differ, to tell which entry of the table failed.
  const char* name;
  std::string text;
  // Called for every case on fresh trial_options. It must hold a function, since calling an empty
  // std::function throws; cases with nothing to change pass no_change.
  std::function<void(ReadOptions&)> adjust;
  // The whole message, compared character by character, so any rewording in the reader has to be
  // made here as well.
  std::string message;
};

void no_change(ReadOptions&) {}

// Each entry is meant to have one thing wrong, so that the message does not depend on which of
// several checks runs first. Where an entry has more, the expected text also fixes which complaint
// wins.
TEST(ReadDataset, BadFilesAndOptionsEachSayWhatIsWrong) {
  const std::string header = "id,arm,time,status,age,dose\n";
  const BadCase cases[] = {
      {"unknown column", kTrial,
       [](ReadOptions& o) {
         // "age" exists and "weight" does not; the message names the missing one and lists the
         // header's columns in file order.
         o.covariates = {"age", "weight"};
       },
       "trial.csv has no column \"weight\"; its columns are \"id\", \"arm\", \"time\", \"status\", "
       "\"age\", \"dose\""},
      {"three groups without a chosen pair", std::string(kTrial) + "5,C,2,1,50,1\n", no_change,
       "column \"arm\" of trial.csv holds 3 values (A, B, C): choose the two groups to compare "
       "(--groups A,B)"},
      {"many groups",
       header +
           [] {
             // Thirty ids, used as the groups, exceed the ten values the message spells out, so it
             // ends in "and 20 more". They are listed in numeric order, 2 right after 1 and not
             // 10.
             std::string rows;
             for (int k = 1; k <= 30; ++k)
               rows += std::to_string(k) + "," + std::to_string(k) + ",1,1,1,1\n";
             return rows;
           }(),
       [](ReadOptions& o) { o.group = "id"; },
       "column \"id\" of trial.csv holds 30 values (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, and 20 more): "
       "choose the two groups to compare (--groups A,B)"},
      {"one group", header + "1,A,1,1,1,1\n2,A,2,0,1,1\n", no_change,
       "column \"arm\" of trial.csv holds one value (A): two groups are needed"},
      {"no group values", header + "1,,1,1,1,1\n2,NA,2,0,1,1\n", no_change,
       "column \"arm\" of trial.csv holds no values: every row's group is missing"},
      {"chosen group absent", kTrial, [](ReadOptions& o) { o.groups = std::make_pair("A", "C"); },
       "group 2 (C) does not occur in column \"arm\" of trial.csv, which holds A, B"},
      {"chosen groups the same", kTrial,
       [](ReadOptions& o) { o.groups = std::make_pair("1", "1.0"); },
       "the two groups are the same value (1)"},
      {"event code outside the codes", header + "1,A,1,1,1,1\n2,B,2,2,1,1\n", no_change,
       "trial.csv, line 3, column \"status\": \"2\" is neither the censored code \"0\" nor the "
       "event code \"1\""},
      {"event code outside given codes", header + "1,A,1,dead,1,1\n2,B,2,Dead,1,1\n",
       [](ReadOptions& o) {
         o.event_codes = {{"alive"}, {"dead"}};
       },
       "trial.csv, line 3, column \"status\": \"Dead\" is neither the censored code \"alive\" nor "
       "the event code \"dead\""},
      {"event codes the same", kTrial,
       [](ReadOptions& o) {
         // Codes are compared as values, so "1" and "1.0" clash although their spellings differ.
         o.event_codes = {{"1"}, {"1.0"}};
       },
       "--event-codes: 1 is both a censored code and an event code"},
      {"a code on both sides of lists", kTrial,
       [](ReadOptions& o) {
         // The clash is between "3" and "3.0", the second code of either side; the message uses
         // the censored side's spelling.
         o.event_codes = {{"0", "3"}, {"1", "3.0"}};
       },
       "--event-codes: 3 is both a censored code and an event code"},
      {"a value outside lists of codes", kTrial,
       [](ReadOptions& o) {
         // Status 1 of the first data row is in neither list. With several codes on a side the
         // message lists them all and says "a censored code" where a single code gets "the
         // censored code".
         o.event_codes = {{"0", "2"}, {"3", "4"}};
       },
       "trial.csv, line 2, column \"status\": \"1\" is neither a censored code (\"0\", \"2\") nor an "
       "event code (\"3\", \"4\")"},
      {"text among a covariate's numbers", header + "1,A,1,1,60,1\n2,B,2,0,sixty,1\n", no_change,
       "trial.csv, line 3, column \"age\": \"sixty\" is not a number, but the values above it "
       "are (line 2: \"60\"); --factors age takes every value as a level"},
      {"a number among a covariate's texts", header + "1,A,1,1,old,1\n2,B,2,0,60,1\n", no_change,
       "trial.csv, line 3, column \"age\": \"60\" is a number, but the values above it are "
       "texts (line 2: \"old\"); --factors age takes every value as a level"},
      {"a decimal comma in a covariate is no level",
       replaced(header, ",", ";") + "1;A;1;1;60,5;1\n",
       [](ReadOptions& o) { o.separator = ';'; },
       "trial.csv, line 2, column \"age\": \"60,5\" is not a number (the decimal separator is "
       "a point)"},
      {"a negative weight", header + "1,A,1,1,60,-2\n",
       [](ReadOptions& o) {
         o.weights = "dose";
         // Takes dose out of the covariates, where trial_options puts it; left there it would be
         // chosen twice and give a different message.
         o.covariates = {"age"};
       },
       "trial.csv, line 2, column \"dose\": \"-2\" is not a weight: a weight is a positive number, or "
       "0 to leave the row out"},
      {"a factor that is no covariate", kTrial, [](ReadOptions& o) { o.factors = {"time"}; },
       "--factors time: \"time\" is not one of the covariates"},
      {"a reference for a numeric covariate", kTrial,
       [](ReadOptions& o) { o.references = {{"age", "60"}}; },
       "--reference age=60: \"age\" is a numeric covariate; --factors age takes its values as "
       "levels"},
      {"a reference level no used row holds", kTrial,
       [](ReadOptions& o) {
         // Makes the numbers of dose levels. Without this the reference would be refused earlier
         // in kind, as one for a numeric covariate, and the missing level 4 would not be reported.
         o.factors = {"dose"};
         o.references = {{"dose", "4"}};
       },
       "--reference dose=4: \"4\" is not a level of \"dose\", whose levels are \"1\", \"2\", "
       "\"3\""},
      {"too many levels",
       header +
           [] {
             std::string rows;
             // Levels p1 to p1001 are one more than the 1000 allowed. The letter makes dose a text
             // column and so categorical without being named a factor; odd rows go to A and even
             // rows to B, so that the group check is passed.
             for (int k = 1; k <= 1001; ++k) rows += std::to_string(k) + (k % 2 ? ",A" : ",B") + ",1,1,60,p" + std::to_string(k) + "\n";
             return rows;
           }(),
       no_change,
       "column \"dose\" of trial.csv holds 1001 levels in the used rows, more than a categorical covariate may "
       "have (1000): is it an identifier, or numbers written as text?"},
      {"one level", header + "1,A,1,1,60,x\n2,B,2,0,61,x\n3,B,3,1,62,NA\n", no_change,
       "column \"dose\" of trial.csv holds one level, \"x\", in the used rows: a categorical "
       "covariate needs two or more"},
      {"the reference level missing from a group",
       header + "1,A,1,1,60,x\n2,A,2,0,61,y\n3,B,3,1,62,y\n4,B,4,1,63,z\n", no_change,
       "the reference level \"x\" of \"dose\" does not occur in the used rows of group 2 (arm = "
       "B); choose another with --reference dose=LEVEL"},
      {"another level missing from a group",
       header + "1,A,1,1,60,x\n2,A,2,0,61,y\n3,B,3,1,62,y\n4,B,4,1,63,x\n5,A,5,1,64,z\n",
       no_change,
       "level \"z\" of \"dose\" does not occur in the used rows of group 2 (arm = B): its "
       "coefficient cannot be estimated there"},
      {"text in the time", header + "1,A,1 day,1,60,1\n", no_change,
       "trial.csv, line 2, column \"time\": \"1 day\" is not a number"},
      {"decimal comma", replaced(header, ",", ";") + "1;A;1,5;1;60;1\n",
       [](ReadOptions& o) { o.separator = ';'; },
       "trial.csv, line 2, column \"time\": \"1,5\" is not a number (the decimal separator is a "
       "point)"},
      {"infinite covariate", header + "1,A,1,1,inf,1\n", no_change,
       "trial.csv, line 2, column \"age\": \"inf\" is not a finite number within the range of "
       "doubles"},
      {"value beyond double precision", header + "1,A,1e309,1,60,1\n", no_change,
       "trial.csv, line 2, column \"time\": \"1e309\" is not a finite number within the range of "
       "doubles"},
      {"line after a multi-line field",
       "id,arm,time,status,age,dose\n\"a\nb\",A,1,1,1,1\n2,B,x,1,1,1\n", no_change,
       "trial.csv, line 4, column \"time\": \"x\" is not a number"},
      {"empty file", "", no_change,
       "trial.csv is empty: it needs a header line naming its columns, then the data rows"},
      {"only blank lines", "\n\r\n  \n", no_change,
       "trial.csv is empty: it needs a header line naming its columns, then the data rows"},
      {"header only", header, no_change, "trial.csv has a header line but no data rows"},
      {"header only, byte-order mark and CRLF", "\xEF\xBB\xBF" "id,arm,time,status,age,dose\r\n", no_change,
       "trial.csv has a header line but no data rows"},
      {"short row", header + "1,A,1,1,60\n", no_change, "trial.csv, line 2: 5 fields where the header has 6"},
      {"long row", header + "1,A,1,1,60,1,9\n", no_change, "trial.csv, line 2: 7 fields where the header has 6"},
      {"column chosen twice", kTrial, [](ReadOptions& o) { o.covariates = {"age", "time"}; },
       "column \"time\" is chosen twice: as the time and as a covariate"},
      {"covariate chosen twice", kTrial, [](ReadOptions& o) { o.covariates = {"age", "age"}; },
       "column \"age\" is chosen twice as a covariate"},
      {"covariate without a name", kTrial, [](ReadOptions& o) { o.covariates = {"age", ""}; },
       "the name of a covariate column is empty"},
      {"unknown column among many", [] {
         // 3 + 50 = 53 columns, of which the message names 40, up to c37, and counts the other 13.
         // There are no data rows, so the entry also shows that a missing column is reported ahead
         // of missing data.
         std::string text = "time,status,arm";
         for (int k = 1; k <= 50; ++k) text += ",c" + std::to_string(k);
         return text + "\n";
       }(),
       no_change,
       "trial.csv has no column \"age\"; its columns are \"time\", \"status\", \"arm\", \"c1\", "
       "\"c2\", \"c3\", "
       "\"c4\", \"c5\", \"c6\", \"c7\", \"c8\", \"c9\", \"c10\", \"c11\", \"c12\", \"c13\", "
       "\"c14\", \"c15\", "
       "\"c16\", \"c17\", \"c18\", \"c19\", \"c20\", \"c21\", \"c22\", \"c23\", \"c24\", \"c25\", "
       "\"c26\", "
       "\"c27\", \"c28\", \"c29\", \"c30\", \"c31\", \"c32\", \"c33\", \"c34\", \"c35\", \"c36\", "
       "\"c37\", "
       "and 13 more"},
      {"duplicate header name", "id,arm,time,status,age,age\n1,A,1,1,1,1\n", no_change,
       "trial.csv has two columns named \"age\" (columns 5 and 6)"},
      {"unclosed quote", header + "1,\"A,1,1,60,1\n2,B,1,1,60,1\n", no_change,
       "trial.csv, line 2: malformed quoting (a quoted field is not closed before the end of the "
       "file; "
       "a field holding a quote, the separator or a line break is enclosed in quotes, its own "
       "quotes doubled)"},
      {"separator that is no separator", kTrial, [](ReadOptions& o) { o.separator = '|'; },
       "the separator \"|\" is not one of \",\", \";\" and \"tab\""},
      {"wrong separator given", kTrial, [](ReadOptions& o) { o.separator = ';'; },
       "trial.csv has no column \"time\"; its columns are \"id,arm,time,status,age,dose\""},
  };
  for (const BadCase& c : cases) {
    // New options for every case, so that one case's adjustments do not carry over into the next.
    ReadOptions options = trial_options();
    c.adjust(options);
    EXPECT_EQ(error_of(c.text, options), c.message) << c.name;
  }
}

// ---- Categorical covariates ---------------------------------------------

// A text column: levels high, low, mid in byte order, the first the
// reference; row 7's missing level leaves it out like a missing number.
const char* const kDoses =
    "id,arm,time,status,age,dose\n"
    "1,A,1,1,60,low\n"
    "2,A,2,0,61,high\n"
    "3,A,3,1,62,mid\n"
    "4,B,4,1,63,high\n"
    "5,B,5,0,64,low\n"
    "6,B,6,1,65,mid\n"
    "7,B,7,1,66,NA\n";

// No factors are named: dose is categorical simply because its values are texts. Three levels give
// two indicator columns, as a row of the reference level is marked by zeros in both.
TEST(ReadDataset, ATextCovariateBecomesTheIndicatorsOfItsLevelsPastTheReference) {
  const Dataset data = read_text(kDoses, trial_options());
  ASSERT_EQ(data.covariates.size(), 2u);
  EXPECT_FALSE(data.covariates[0].categorical);
  const Covariate& dose = data.covariates[1];
  EXPECT_TRUE(dose.categorical);
  EXPECT_EQ(dose.levels, (std::vector<std::string>{"high", "low", "mid"}));
  // An index into levels, not a level's name.
  EXPECT_EQ(dose.reference, 0);
  // Doses low, high, mid in group A give dose=low as 1, 0, 0 and dose=mid as 0, 0, 1; row 2,
  // holding the reference "high", is 0 in both.
  EXPECT_EQ(data.regressors, (std::vector<std::string>{"age", "dose=low", "dose=mid"}));
  // Group A: time, code, the unread column, age, dose=low, dose=mid.
  EXPECT_EQ(data.groups[0].x, (std::vector<double>{1, 2, 3, 0, 1, 0, 0, 0, 0, 60, 61, 62, 1, 0, 0, 0, 0, 1}));
  // "NA" is no fourth level: row 7 drops out and three of group B's four rows remain.
  EXPECT_EQ(data.groups[1].counts.missing_covariate, 1);
  EXPECT_EQ(data.groups[1].nobs, 3);

  // Another reference: its indicator goes, the first level's comes.
  ReadOptions options = trial_options();
  options.references = {{"dose", "mid"}};
  const Dataset mid = read_text(kDoses, options);
  // The levels keep their order and the reference merely points to another one. Its indicator is
  // left out and the others follow in level order: dose=high is 0, 1, 0 and dose=low is 1, 0, 0.
  EXPECT_EQ(mid.covariates[1].reference, 2);
  EXPECT_EQ(mid.regressors, (std::vector<std::string>{"age", "dose=high", "dose=low"}));
  EXPECT_EQ(mid.groups[0].x, (std::vector<double>{1, 2, 3, 0, 1, 0, 0, 0, 0, 60, 61, 62, 0, 1, 0, 1, 0, 0}));
}

// Named among the factors, numbers are levels: by value (2 before 10, 1
// and 1.0 one level, spelled as first written), whatever the text.
TEST(ReadDataset, AFactorsNumbersAreLevelsInNumericOrder) {
  ReadOptions options = trial_options();
  // Without this dose would stay one numeric column, since all its values are numbers.
  options.factors = {"dose"};
  const Dataset data = read_text(
      "id,arm,time,status,age,dose\n1,A,1,1,60,10\n2,A,2,0,61,1\n3,A,3,1,62,2\n"
      "4,B,4,1,63,1.0\n5,B,5,0,64,10\n6,B,6,1,65,2\n",
      options);
  // As texts "10" would sort before "2". Row 4's "1.0" adds no level, as group A has already
  // brought in "1".
  EXPECT_EQ(data.covariates[1].levels, (std::vector<std::string>{"1", "2", "10"}));
  EXPECT_EQ(data.regressors, (std::vector<std::string>{"age", "dose=2", "dose=10"}));
  // Group B's doses 1.0, 10, 2 give dose=2 as 0, 0, 1 and dose=10 as 0, 1, 0; the first row
  // matches the reference 1 by value and is 0 in both.
  EXPECT_EQ(data.groups[1].x, (std::vector<double>{4, 5, 6, 0, 1, 0, 0, 0, 0, 63, 64, 65, 0, 0, 1, 0, 1, 0}));
}

// The indicators are the very doubles of hand-made 0/1 columns, so that
// everything computed from them is too.
TEST(ReadDataset, AFactorGivesTheMatrixOfItsHandMadeIndicators) {
  ReadOptions factor = trial_options();
  factor.covariates = {"age", "dose"};
  ReadOptions by_hand = trial_options();
  // low before mid, the order of the levels behind the reference "high"; the other way round the
  // columns would be swapped.
  by_hand.covariates = {"age", "low", "mid"};
  // Row 7 has NA in both indicator columns, so it is left out here just as the missing level
  // leaves it out of the coded file.
  const std::string hand_columns =
      "id,arm,time,status,age,low,mid\n1,A,1,1,60,1,0\n2,A,2,0,61,0,0\n3,A,3,1,62,0,1\n"
      "4,B,4,1,63,0,0\n5,B,5,0,64,1,0\n6,B,6,1,65,0,1\n7,B,7,1,66,NA,NA\n";
  const Dataset coded = read_text(kDoses, factor);
  const Dataset hand = read_text(hand_columns, by_hand);
  for (std::size_t g = 0; g < 2; ++g) EXPECT_TRUE(same_bits(coded.groups[g].x, hand.groups[g].x)) << g;
}

TEST(ReadDataset, MissingFileAndDirectoryAreNamed) {
  try {
    // The path itself is part of the message, unlike the fixed "trial.csv" of the stream tests.
    read_dataset("/nonexistent/trial.csv", trial_options());
    // FAIL leaves the test at once, so the directory check below does not run if this one finds no
    // error.
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()),
              "/nonexistent/trial.csv: cannot be opened (no such file, or no permission to read it)");
  }
  try {
    // A directory exists and needs its own message; "cannot be opened" would send the user looking
    // for a missing file.
    read_dataset(COXPCT_SOURCE_DIR "/examples", trial_options());
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()), COXPCT_SOURCE_DIR "/examples is a directory, not a data file");
  }
}

TEST(SplitPair, TakesTwoValues) {
  EXPECT_EQ(split_pair("1,2", "--groups"), (std::pair<std::string, std::string>{"1", "2"}));
  EXPECT_EQ(split_pair("alive,dead", "--event-codes"), (std::pair<std::string, std::string>{"alive", "dead"}));
  // Nothing at all, no comma, an empty second value, an empty first value, and one comma too many.
  for (const char* bad : {"", "1", "1,", ",2", "1,2,3"}) {
    try {
      split_pair(bad, "--groups");
      // ADD_FAILURE records the failure and goes on, so the remaining bad texts are still tried.
      ADD_FAILURE() << bad;
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()), "--groups takes two values separated by a comma, not \"" + std::string(bad) + "\"");
    }
  }
}

// The comma parts the two sides and colons part the codes within a side. Codes keep the spelling
// given: "3.0" is not turned into "3".
TEST(EventCodesOf, TakesAListOnEachSide) {
  const EventCodes codes = event_codes_of("0:1,2:3.0", "--event-codes");
  EXPECT_EQ(codes.censored, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(codes.event, (std::vector<std::string>{"2", "3.0"}));
  // The reverse of the split for one side, giving back the text "0:1" it came from.
  EXPECT_EQ(joined_codes(codes.censored), "0:1");
  // A side without a colon is a list of one code, so the plain pair form needs no case of its own.
  EXPECT_EQ(event_codes_of("alive,dead", "--event-codes").event, (std::vector<std::string>{"dead"}));
  // An empty code at the end or start of a side, or between two colons, is refused; none is
  // silently dropped.
  for (const char* bad : {"0:,1", ":0,1", "0,1:", "0::1,2"}) {
    try {
      event_codes_of(bad, "--event-codes");
      ADD_FAILURE() << bad;
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()),
                "--event-codes " + std::string(bad) + ": a side lists its codes joined by \":\", none of them empty");
    }
  }
  // One side without a comma is no pair, however many codes it lists. Just the exception's type is
  // checked here, not its message.
  EXPECT_THROW(event_codes_of("0:1", "--event-codes"), DataError);
}

}  // namespace
}  // namespace coxpct::dataset
