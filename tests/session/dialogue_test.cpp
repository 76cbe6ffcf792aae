// The opening dialogue, the data loading and the run's state machine, driven
// in-process with a stand-in for the pass so that the questions, messages
// and group matrices can be checked on their own.
#include "session/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/console_capture.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::session {
namespace {

using coxpct::testing::ConsoleCapture;

// The tests build whole expected transcripts from these texts and compare them with the console
// output byte for byte, so their blanks, empty lines and spelling must match what the session
// prints and change together with it.
const std::string kSizes = " Enter sample sizes for two groups: NOBS1, NOBS2\n";
const std::string kNef = " Enter number of covariates: NEF\n";
const std::string kLimits = " Dimension limits exceeded\n \n";
const std::string kNegative = " Sample sizes and the number of covariates cannot be negative\n \n";
const std::string kBlank = "  \n";
const std::string kCovariates = " Specify the covariates under which the CIs are constructed\n";
const std::string kP = " Specify teh percentile of interest: p (0 < p < 1)\n";
const std::string kPRange = " The value of p should between 0 and 1\n \n";
const std::string kRepeat =
    " Construct CIs for different p or other values of covariates (1=YES, 0=NO)?\n";
const std::string kPassLine = " [pass]\n";

// What the stand-in pass saw of one call.
struct PassCall {
  // Held by value, so the matrices can still be checked after the session that filled them has
  // returned.
  RunData run;
  std::vector<float> zcov;
  float p;
};

// Each test writes the data file, then plays a string of console answers through run_session. What
// the session prints collects in out_, and what it handed to the pass collects in calls_. Neither
// is reset between sessions, so a test that runs several has to clear them itself. Any scripted
// outcomes_ must be set before the session starts.
class Dialogue : public ::testing::Test {
 protected:
  // Truncation drops the rows of an earlier call within the same test. Binary mode keeps "\r\n"
  // and a missing final newline exactly as the test gives them. The stream closes on return, so
  // the text is on disk before a session opens the file.
  void write_data(const std::string& text) {
    std::ofstream file(data_path_, std::ios::binary | std::ios::trunc);
    file << text;
  }

  void remove_data() { std::remove(data_path_.c_str()); }

  // Runs a session; the stand-in pass prints one line and answers with the
  // next outcome of the list (kReported once the list is used up).
  int run_session(const std::string& answers) {
    std::istringstream in(answers);
    // Local to the call, so every session starts again from the first scripted outcome.
    std::size_t next = 0;
    // Capturing by reference works because the pass is called only while run() is active, when
    // answers, next and the fixture are all still alive. The fits argument is left unnamed and
    // untouched.
    PassRunner pass = [&](RunData& run, GroupFits&, const std::vector<float>& zcov, float p) {
      calls_.push_back({run, zcov, p});
      console::write_record(" [pass]");
      intervals::PassFigures figures;
      if (next < outcomes_.size()) figures.outcome = outcomes_[next++];
      return figures;
    };
    // Inside the lambda the name run means its RunData parameter; here it is the session's entry
    // function again.
    return run(in, data_path_, out_, pass);
  }

  void expect_input_failure(const std::string& answers) {
    EXPECT_INPUT_STOP(run_session(answers));
  }

  // Tests run in parallel processes: each gets a data file of its own.
  coxpct::testing::TemporaryDirectory dir_;
  // Members are initialised in declaration order, so dir_ has to stay declared above this path.
  std::string data_path_ = dir_.path() + "/data.txt";
  ConsoleCapture capture_;
  std::ostringstream out_;
  std::vector<intervals::Outcome> outcomes_;
  std::vector<PassCall> calls_;
};

// Four rows of four values. Answered with "2 2", the first two rows form group 1 and the last two
// group 2.
const std::string kFourRows =
    "12.5 1 0 0.3\n"
    "8 0 5 1.2\n"
    "3 1 7 2\n"
    "4.25 0 0 -1\n";

TEST_F(Dialogue, WholeSessionWithOnePass) {
  write_data(kFourRows);
  // The answers in order: group sizes 2 and 2, one covariate, its value 0.5, p = 0.1, and 0 to
  // decline another round.
  EXPECT_EQ(run_session("2 2\n1\n0.5\n0.1\n0\n"), 0);
  EXPECT_EQ(out_.str(),
            kSizes + kNef + kBlank + kCovariates + kP + kPassLine + kRepeat);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].zcov, std::vector<float>{0.5f});
  // Exact equality is intended: the answer must be read as the same float the literal gives.
  EXPECT_EQ(calls_[0].p, 0.1f);
  EXPECT_EQ(capture_.text(), "");  // everything went to the run's console
}

TEST_F(Dialogue, LoadingTurnsEventsIntoCensoringCodesAndSplitsByPosition) {
  write_data(kFourRows);
  run_session("2 2\n1\n0.5\n0.1\n0\n");
  ASSERT_EQ(calls_.size(), 1u);
  const RunData& run = calls_[0].run;
  EXPECT_EQ(run.nobs1, 2);
  EXPECT_EQ(run.nobs2, 2);
  EXPECT_EQ(run.nef, 1);
  // The three columns beyond the covariates give nef + 3, here 1 + 3 = 4.
  EXPECT_EQ(run.ncol, 4);
  // Column-major with the group size as leading dimension.
  EXPECT_EQ(run.x1, (std::vector<float>{12.5f, 8.0f, 0.0f, 1.0f, 0.0f, 5.0f, 0.3f, 1.2f}));
  // Rows (3 1 7 2) and (4.25 0 0 -1) are stored column by column. The second column becomes 1
  // minus the event, so 1, 0 turns into 0, 1; the other columns are kept as read.
  EXPECT_EQ(run.x2, (std::vector<float>{3.0f, 4.25f, 0.0f, 1.0f, 7.0f, 0.0f, 2.0f, -1.0f}));
}

TEST_F(Dialogue, ChiSquaredThresholds) {
  write_data(kFourRows);
  run_session("2 2\n1\n0.5\n0.1\n0\n");
  ASSERT_EQ(calls_.size(), 1u);
  // Quantiles of chi-squared(1): 1.959964^2 and 1.644854^2.
  EXPECT_NEAR(calls_[0].run.chi95, 3.8414588, 4e-6);
  // Both tolerances are about one part in a million of the value.
  EXPECT_NEAR(calls_[0].run.chi90, 2.7055435, 3e-6);
}

TEST_F(Dialogue, DataLayoutsGiveTheSameMatrices) {
  // Values are counted, not rows: blanks, commas and line ends separate alike. Once the 16th value
  // is read the rest is ignored, so the third layout's 99 98 and its line of text do no harm. The
  // last layout has "\r\n" line ends and no final newline.
  const std::string layouts[] = {
      "12.5 1 0 0.3 8 0 5 1.2 3 1 7 2 4.25 0 0 -1\n",
      "12.5\n1\n0\n0.3\n8\n0\n5\n1.2\n3\n1\n7\n2\n4.25\n0\n0\n-1\n",
      "12.5,1,0,0.3\n8, 0, 5, 1.2\n3 1\n7 2 4.25\n0 0 -1 99 98\nnot read\n",
      "12.5 1 0 0.3\r\n8 0 5 1.2\r\n3 1 7 2\r\n4.25 0 0 -1",
  };
  for (const std::string& layout : layouts) {
    calls_.clear();
    write_data(layout);
    run_session("2 2\n1\n0.5\n0.1\n0\n");
    ASSERT_EQ(calls_.size(), 1u) << layout;
    EXPECT_EQ(calls_[0].run.x1,
              (std::vector<float>{12.5f, 8.0f, 0.0f, 1.0f, 0.0f, 5.0f, 0.3f, 1.2f}))
        << layout;
    EXPECT_EQ(calls_[0].run.x2,
              (std::vector<float>{3.0f, 4.25f, 0.0f, 1.0f, 7.0f, 0.0f, 2.0f, -1.0f}))
        << layout;
  }
}

TEST_F(Dialogue, MissingValuesAndOtherCodesAreLoadedAsTheyAre) {
  // With one subject a group, each matrix is simply its row. Event code 2 is not rejected: 1 - 2
  // gives the -1 expected in x2.
  write_data("NaN 1 0 nan\n5 2 0 1\n");
  run_session("1 1\n1\n0\n0.5\n0\n");
  ASSERT_EQ(calls_.size(), 1u);
  const std::vector<float>& x1 = calls_[0].run.x1;
  EXPECT_TRUE(std::isnan(x1[0]));
  EXPECT_EQ(x1[1], 0.0f);
  EXPECT_TRUE(std::isnan(x1[3]));
  EXPECT_EQ(calls_[0].run.x2, (std::vector<float>{5.0f, -1.0f, 0.0f, 1.0f}));
}

// Builds n rows with the time i, an event of 1 and zeros from column 3 on; rows(2, 4) gives "1 1 0
// 0" and "2 1 0 0".
std::string rows(int n, int ncol) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    text += std::to_string(i) + " 1";
    for (int j = 3; j <= ncol; ++j) text += " 0";
    text += "\n";
  }
  return text;
}

TEST_F(Dialogue, LimitsAreInclusive) {
  write_data(rows(2000, 15));
  // 1000 + 1000 subjects and 12 covariates sit exactly on the limits of 2000 and 12. The 24 blanks
  // ahead of the covariates must be skipped as separators.
  run_session("1000 1000\n12\n" + std::string(12 * 2, ' ') + "1 1 1 1 1 1 1 1 1 1 1 1\n0.5\n0\n");
  EXPECT_EQ(out_.str(), kSizes + kNef + kBlank + kCovariates + kP + kPassLine + kRepeat);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].run.x1.size(), 1000u * 15u);
  EXPECT_EQ(calls_[0].zcov.size(), 12u);
}

struct LimitCase {
  const char* first_answers;
};

// The limit on subjects applies to the sum of the groups: 1001 + 1000 and 2001 + 0 both fail. In
// the last case -5 + 2006 = 2001 is over too, so the limits message appears instead of the one
// about negative counts.
TEST_F(Dialogue, OneOverALimitAsksBothQuestionsAgain) {
  const LimitCase cases[] = {
      {"1001 1000\n12\n"},
      {"2001 0\n1\n"},
      {"1 1\n13\n"},
      {"2147483647 1\n1\n"},  // sums that overflow 32 bits
      {"1 1\n2147483647\n"},
      {"-5 2006\n1\n"},       // the limit is tested before the signs
  };
  write_data(kFourRows);
  for (const LimitCase& c : cases) {
    out_.str("");
    calls_.clear();
    // A valid set of answers follows the rejected one, so the session recovers and reaches the
    // pass once.
    run_session(std::string(c.first_answers) + "2 2\n1\n0.5\n0.1\n0\n");
    EXPECT_EQ(out_.str(), kSizes + kNef + kLimits + kSizes + kNef + kBlank + kCovariates + kP +
                              kPassLine + kRepeat)
        << c.first_answers;
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].run.nobs1, 2);
  }
}

TEST_F(Dialogue, NegativeCountsAskBothQuestionsAgain) {
  write_data(kFourRows);
  // Each count is negative in turn while the totals stay within the limits, so the sign test is
  // what rejects them.
  for (const char* answers : {"-1 3\n1\n", "3 -1\n1\n", "2 2\n-1\n"}) {
    out_.str("");
    calls_.clear();
    run_session(std::string(answers) + "2 2\n1\n0.5\n0.1\n0\n");
    EXPECT_EQ(out_.str(), kSizes + kNef + kNegative + kSizes + kNef + kBlank + kCovariates +
                              kP + kPassLine + kRepeat)
        << answers;
    EXPECT_EQ(calls_.size(), 1u);
  }
}

TEST_F(Dialogue, ZeroCountsGoOnToThePass) {
  write_data("5 1 0 1\n");
  run_session("0 1\n1\n0.5\n0.1\n0\n");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].run.nobs1, 0);
  EXPECT_TRUE(calls_[0].run.x1.empty());
  EXPECT_EQ(calls_[0].run.x2, (std::vector<float>{5.0f, 0.0f, 0.0f, 1.0f}));

  // With no covariates the covariate question reads no line.
  calls_.clear();
  write_data("5 1 0\n6 0 0\n");
  // The line after the 0 must be taken as p. Had the covariate question used up 0.5, the final 0
  // would have been read as p and rejected.
  run_session("1 1\n0\n0.5\n0\n");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_TRUE(calls_[0].zcov.empty());
  EXPECT_EQ(calls_[0].p, 0.5f);
}

TEST_F(Dialogue, RejectedPAsksForTheCovariatesAgain) {
  write_data(kFourRows);
  // Both ends of the range are excluded. NaN must be refused as well, although every ordered
  // comparison with it is false, so the form of the range test matters.
  for (const char* bad : {"1", "0", "1.5", "-0.5", "NaN"}) {
    out_.str("");
    calls_.clear();
    // After the rejection 0.7 answers the covariate question and 0.25 the one for p; the first
    // covariate, 0.5, must not reach the pass.
    run_session(std::string("2 2\n1\n0.5\n") + bad + "\n0.7\n0.25\n0\n");
    EXPECT_EQ(out_.str(), kSizes + kNef + kBlank + kCovariates + kP + kPRange + kCovariates +
                              kP + kPassLine + kRepeat)
        << bad;
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].zcov, std::vector<float>{0.7f});
    EXPECT_EQ(calls_[0].p, 0.25f);
  }
}

TEST_F(Dialogue, PercentilesJustInsideTheRangeAreAccepted) {
  write_data(kFourRows);
  run_session("2 2\n1\n0.5\n0.999\n1\n0.5\n0.001\n0\n");
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].p, 0.999f);
  EXPECT_EQ(calls_[1].p, 0.001f);
}

TEST_F(Dialogue, OnlyOneRepeats) {
  write_data(kFourRows);
  for (const char* answer : {"0", "2", "-1"}) {
    out_.str("");
    calls_.clear();
    EXPECT_EQ(run_session(std::string("2 2\n1\n0.5\n0.1\n") + answer + "\n"), 0);
    EXPECT_EQ(calls_.size(), 1u) << answer;
    EXPECT_EQ(out_.str(), kSizes + kNef + kBlank + kCovariates + kP + kPassLine + kRepeat);
  }
  calls_.clear();
  out_.str("");
  // Answering 1 returns to the covariate question only: the sizes are not asked again and the
  // blank line is not repeated.
  run_session("2 2\n1\n0.5\n0.1\n1\n1.5\n0.2\n0\n");
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].zcov, std::vector<float>{1.5f});
  EXPECT_EQ(out_.str(), kSizes + kNef + kBlank + kCovariates + kP + kPassLine + kRepeat +
                            kCovariates + kP + kPassLine + kRepeat);
}

TEST_F(Dialogue, PassesThatCannotReportAskForTheCovariatesAgain) {
  write_data(kFourRows);
  outcomes_ = {intervals::Outcome::kGroup1OutOfRange, intervals::Outcome::kGroup2OutOfRange,
               intervals::Outcome::kGridTooWide};
  // Three scripted failures use covariates 1, 2 and 3; the list is then used up and the fourth
  // pass reports. The repeat question comes only after that one, so the answers hold a single
  // closing 0.
  run_session("2 2\n1\n1\n0.1\n2\n0.2\n3\n0.3\n4\n0.4\n0\n");
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_[3].zcov, std::vector<float>{4.0f});
  const std::string ask_pass = kCovariates + kP + kPassLine;
  EXPECT_EQ(out_.str(), kSizes + kNef + kBlank + ask_pass + ask_pass + ask_pass + ask_pass +
                            kRepeat);
}

TEST_F(Dialogue, AnEmptyAcceptedListEndsTheRunAtTheEmptyIntervalStop) {
  write_data(kFourRows);
  outcomes_ = {intervals::Outcome::kEmptyInterval};
  // No repeat answer is supplied, since the run stops before that question is asked.
  EXPECT_PROGRAM_STOP(run_session("2 2\n1\n1\n0.1\n"));
  EXPECT_EQ(out_.str(), kSizes + kNef + kBlank + kCovariates + kP + kPassLine +
                            " \n *** TERMINAL ERROR 1 from SVRGN.  N = 0.  The length of RA "
                            "and RB, N, must\n ***          be greater than or equal to one.\n");
}

TEST_F(Dialogue, SlashKeepsTheCovariatesOfTheLastPass) {
  write_data("1 1 0 0 0\n2 1 0 0 0\n");
  // A slash ends the list and leaves the remaining items as they were, as in Fortran list-directed
  // input. From (5, 6), "7 /" gives (7, 6), and a lone "/" keeps both. The next lone "/" answers
  // the question for p and keeps 0.5.
  run_session("1 1\n2\n5 6\n0.5\n1\n7 /\n0.5\n1\n/\n/\n0\n");
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[0].zcov, (std::vector<float>{5.0f, 6.0f}));
  EXPECT_EQ(calls_[1].zcov, (std::vector<float>{7.0f, 6.0f}));
  EXPECT_EQ(calls_[2].zcov, (std::vector<float>{7.0f, 6.0f}));
  EXPECT_EQ(calls_[2].p, 0.5f);
}

// ---- Runs that end on unreadable input --------------------------------------

TEST_F(Dialogue, MissingDataFileEndsTheRunNamingTheFile) {
  remove_data();
  expect_input_failure("2 2\n1\n0.5\n0.1\n0\n");
  // 16 items are expected: 4 subjects times 4 columns. The blank line that follows the size
  // questions is missing because it is printed only after the data has loaded.
  EXPECT_EQ(out_.str(), kSizes + kNef + " \n *** INPUT ERROR reading the data file " +
                            data_path_ + " (not found): end of input before item 1 of 16.\n");
  EXPECT_TRUE(calls_.empty());
  // The file is not created.
  EXPECT_FALSE(std::ifstream(data_path_).good());
}

TEST_F(Dialogue, ShortDataFileEndsTheRun) {
  // Four values and then three make seven, so the input ends before item 8.
  write_data("12.5 1 0 0.3\n8 0 5\n");
  expect_input_failure("2 2\n1\n0.5\n0.1\n0\n");
  EXPECT_EQ(out_.str(), kSizes + kNef + " \n *** INPUT ERROR reading the data file " +
                            data_path_ + ": end of input before item 8 of 16.\n");
}

TEST_F(Dialogue, TextInTheDataFileEndsTheRun) {
  write_data("12.5 1 0 0.3\n8 zero 5 1.2\n");
  expect_input_failure("1 1\n1\n0.5\n0.1\n0\n");
  EXPECT_EQ(out_.str(), kSizes + kNef + " \n *** INPUT ERROR reading the data file " +
                            data_path_ + ": item 6 of 8 (line 2), \"zero\", is not a number.\n");
}

TEST_F(Dialogue, UnreadableAnswersEndTheRun) {
  write_data(kFourRows);
  const std::string console = " \n *** INPUT ERROR reading the console: ";
  const std::string opening = kSizes + kNef + kBlank + kCovariates;
  const struct {
    std::string answers;
    std::string expected;
  } cases[] = {
      {"", kSizes + console + "end of input before item 1 of 2.\n"},
      {"2\n", kSizes + console + "end of input before item 2 of 2.\n"},
      {"2 two\n", kSizes + console + "item 2 of 2 (line 1), \"two\", is not an integer.\n"},
      {"2 2.0\n", kSizes + console + "item 2 of 2 (line 1), \"2.0\", is not an integer.\n"},
      {"2 2\n", kSizes + kNef + console + "end of input before item 1 of 1.\n"},
      {"2 2\n1\n", opening + console + "end of input before item 1 of 1.\n"},
      {"2 2\n1\nhigh\n", opening + console + "item 1 of 1 (line 3), \"high\", is not a number.\n"},
      {"2 2\n1\n0.5\n", opening + kP + console + "end of input before item 1 of 1.\n"},
      {"2 2\n1\n0.5\n1e400\n",
       opening + kP + console + "item 1 of 1 (line 4), \"1e400\", is too large for a real number.\n"},
      {"2 2\n1\n0.5\n0.1\n", opening + kP + kPassLine + kRepeat + console +
                                 "end of input before item 1 of 1.\n"},
      {"2 2\n1\n0.5\n0.1\nyes\n", opening + kP + kPassLine + kRepeat + console +
                                      "item 1 of 1 (line 5), \"yes\", is not an integer.\n"},
  };
  // Only out_ is cleared, because these cases check the transcript and never look at calls_.
  for (const auto& c : cases) {
    out_.str("");
    expect_input_failure(c.answers);
    EXPECT_EQ(out_.str(), c.expected) << c.answers;
  }
}

}  // namespace
}  // namespace coxpct::session
