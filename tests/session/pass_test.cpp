// Whole passes on real data: the veteran lung-cancer trial (treatment 1
// against treatment 2, times in months) agrees with figures computed
// independently in double precision; the printed figures do not depend on
// where a covariate has its origin, on the time unit beyond the grid, or on
// rows the fit leaves out.
#include "session/pass.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "intervals/interval_search.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "session/report.h"
#include "tests/support/console_capture.h"

namespace coxpct::session {
namespace {

using coxpct::testing::ConsoleCapture;

constexpr int kVeteranGroup1 = 69;
constexpr int kVeteranGroup2 = 68;
constexpr int kVeteranCovariates = 3;  // karno, age, diagtime

// Rows of the data file format: time, event (1 = failure), unused, the
// covariates.
std::vector<std::vector<float>> read_rows(const std::string& path, int ncol) {
  std::ifstream in(path);
  std::vector<std::vector<float>> rows;
  std::vector<float> row;
  float value = 0.0f;
  while (in >> value) {
    row.push_back(value);
    if (static_cast<int>(row.size()) == ncol) {
      rows.push_back(row);
      row.clear();
    }
  }
  return rows;
}

std::vector<std::vector<float>> veteran_rows() {
  return read_rows(std::string(COXPCT_SOURCE_DIR) + "/tests/session/data/veteran.txt",
                   kVeteranCovariates + 3);
}

std::vector<float> group_matrix(const std::vector<std::vector<float>>& rows,
                                int first, int count, int nef) {
  std::vector<float> data(static_cast<std::size_t>(count) *
                          static_cast<std::size_t>(curves::GroupMatrix::columns_for(nef)));
  const curves::GroupMatrix x{data.data(), count, nef};
  for (int i = 1; i <= count; ++i) {
    for (int j = 1; j <= x.matrix().cols(); ++j) x.matrix()(i, j) = rows[first + i - 2][j - 1];
    x.censoring(i) = 1.0f - x.censoring(i);  // the fit wants 0 for a failure
  }
  return data;
}

// The run as the dialogue leaves it after loading the data file.
RunData run_from_rows(const std::vector<std::vector<float>>& rows, int nobs1,
                      int nef) {
  RunData run;
  run.nobs1 = nobs1;
  run.nobs2 = static_cast<int>(rows.size()) - nobs1;
  run.nef = nef;
  run.ncol = curves::GroupMatrix::columns_for(nef);
  run.chi95 = CHIIN(0.95f, 1.0f);
  run.chi90 = CHIIN(0.90f, 1.0f);
  run.x1 = group_matrix(rows, 1, run.nobs1, nef);
  run.x2 = group_matrix(rows, run.nobs1 + 1, run.nobs2, nef);
  return run;
}

std::vector<std::vector<float>> scaled_times(std::vector<std::vector<float>> rows,
                                             float factor) {
  for (auto& row : rows) row[0] *= factor;
  return rows;
}

int count_of(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// What a pass gave and printed.
struct PassResult {
  intervals::Outcome outcome;
  float tp1;
  float tp2;
  std::optional<float> difference;
  std::optional<intervals::Limits<float>> ci95;  // the grid's
  std::optional<intervals::Limits<float>> ci90;
  std::string text;
};

PassResult run_one_pass(RunData& run, GroupFits& fits,
                        const std::vector<float>& zcov, float p) {
  ConsoleCapture console;
  const intervals::PassFigures f = run_pass(run, fits, zcov, p);
  return {f.outcome, fits.group1.curve.TP, fits.group2.curve.TP, f.difference,
          f.grid.ci95, f.grid.ci90, console.text()};
}

// The reference figures of the two passes of the bundled session.
struct ReferencePass {
  std::vector<float> zcov;
  float p;
  double tp1;
  double tp2;
  double difference;
  double lower95, upper95, lower90, upper90;
};

const ReferencePass kVeteranPasses[] = {
    {{60.0f, 62.0f, 5.0f}, 0.5f, 3.2693, 1.9794, 1.289943,
     -0.622801, 2.377199, -0.522801, 2.277199},
    {{80.0f, 60.0f, 5.0f}, 0.25f, 1.7578, 1.8499, -0.092106,
     -1.922801, 2.077199, -1.722801, 1.677199},
};

// The reference times are given to 4 decimals and the fits of a
// single-precision program agree to about 4 significant digits.
constexpr double kTimeTolerance = 1.0e-3;
// A limit may move by one grid step where a statistic lies within a hair of
// its threshold.
constexpr double kLimitTolerance = 0.1 + 1.0e-4;

class VeteranPasses : public ::testing::Test {
 protected:
  RunData run = run_from_rows(veteran_rows(), kVeteranGroup1, kVeteranCovariates);
  std::unique_ptr<GroupFits> fits = std::make_unique<GroupFits>();
};

TEST_F(VeteranPasses, DataAreTheTrialsTwoArms) {
  EXPECT_EQ(run.nobs1, kVeteranGroup1);
  EXPECT_EQ(run.nobs2, kVeteranGroup2);
}

TEST_F(VeteranPasses, BothPassesAgreeWithTheReference) {
  // The passes run one after the other on the same data, as in a session.
  for (const ReferencePass& ref : kVeteranPasses) {
    SCOPED_TRACE(::testing::Message() << "p = " << ref.p);
    const PassResult pass = run_one_pass(run, *fits, ref.zcov, ref.p);
    ASSERT_EQ(pass.outcome, intervals::Outcome::kReported) << pass.text;
    EXPECT_NEAR(pass.tp1, ref.tp1, kTimeTolerance);
    EXPECT_NEAR(pass.tp2, ref.tp2, kTimeTolerance);
    ASSERT_TRUE(pass.difference.has_value());
    EXPECT_NEAR(*pass.difference, ref.difference, kTimeTolerance);
    ASSERT_TRUE(pass.ci95.has_value());
    ASSERT_TRUE(pass.ci90.has_value());
    EXPECT_NEAR(pass.ci95->lower, ref.lower95, kLimitTolerance);
    EXPECT_NEAR(pass.ci95->upper, ref.upper95, kLimitTolerance);
    EXPECT_NEAR(pass.ci90->lower, ref.lower90, kLimitTolerance);
    EXPECT_NEAR(pass.ci90->upper, ref.upper90, kLimitTolerance);
  }
}

TEST_F(VeteranPasses, PrintedLinesCarryTheFiguresOfThePass) {
  const ReferencePass& ref = kVeteranPasses[0];
  const PassResult pass = run_one_pass(run, *fits, ref.zcov, ref.p);
  ASSERT_EQ(pass.outcome, intervals::Outcome::kReported);
  const std::string expected_tail =
      " COVARIATES VALUES:   60.00000       62.00000       5.000000    \n";
  EXPECT_NE(pass.text.find(expected_tail), std::string::npos) << pass.text;
  const std::string report =
      "  \n"
      " The   50.00000     th percentile survival times for group1 and group2 "
      "are\n" +
      percentile_times_record(pass.tp1, pass.tp2) + "\n" + "  \n" +
      difference_record(*pass.difference) + "\n" + "  \n" +
      "       95% (LCI, UCI),         90% (LCI, UCI)\n" +
      limits_record(pass.ci95->lower, pass.ci95->upper, pass.ci90->lower,
                    pass.ci90->upper) +
      "\n" + "  \n";
  ASSERT_GE(pass.text.size(), report.size());
  EXPECT_EQ(pass.text.substr(pass.text.size() - report.size()), report);
  // Both fit reports, group 1's before the covariate line.
  EXPECT_EQ(count_of(pass.text, "Log-likelihood"), 2);
  EXPECT_LT(pass.text.find("Log-likelihood"), pass.text.find("COVARIATES"));
  EXPECT_GT(pass.text.rfind("Log-likelihood"), pass.text.find("COVARIATES"));
}

TEST_F(VeteranPasses, ASecondPassWithTheSameAnswersPrintsTheSame) {
  const ReferencePass& ref = kVeteranPasses[1];
  const PassResult first = run_one_pass(run, *fits, ref.zcov, ref.p);
  const PassResult second = run_one_pass(run, *fits, ref.zcov, ref.p);
  EXPECT_EQ(first.text, second.text);
}

// A level beyond a group's first curve value ends the pass at that group's
// range test. At karno 60, age 62 and diagtime 5 group 1's curve starts at
// about 0.9875 and group 2's at about 0.9822: a level of 0.999 is beyond
// both, one of 0.985 within group 1's reach only.
TEST_F(VeteranPasses, LevelBeyondAGroupsFirstCurveValueEndsThePassAtThatGroup) {
  struct Case {
    float p;
    intervals::Outcome outcome;
    std::string tail;
    int fits;  // fit reports printed
  };
  const Case cases[] = {
      {0.001f, intervals::Outcome::kGroup1OutOfRange,
       " COVARIATES VALUES:   60.00000       62.00000       5.000000    \n"
       " Enter the suitable value of p or covariates\n"
       " \n",
       1},  // group 2 not fitted
      {0.015f, intervals::Outcome::kGroup2OutOfRange,
       "  \n"
       " Enter the suitable value of p or covariates\n"
       " \n",
       2},
  };
  for (const Case& c : cases) {
    const PassResult pass = run_one_pass(run, *fits, {60.0f, 62.0f, 5.0f}, c.p);
    EXPECT_EQ(pass.outcome, c.outcome) << c.p;
    ASSERT_GE(pass.text.size(), c.tail.size()) << c.p;
    EXPECT_EQ(pass.text.substr(pass.text.size() - c.tail.size()), c.tail) << c.p;
    EXPECT_EQ(count_of(pass.text, "Log-likelihood"), c.fits) << c.p;
    EXPECT_EQ(pass.text.find("percentile survival times"), std::string::npos) << c.p;
    EXPECT_FALSE(pass.difference.has_value()) << c.p;
  }
}

// Shifting age, a covariate far from zero, in both groups and in the asked
// values moves every W and XB by nothing but rounding.
TEST_F(VeteranPasses, PrintedFiguresDoNotDependOnTheOriginOfACovariate) {
  std::vector<std::vector<float>> rows = veteran_rows();
  for (auto& row : rows) row[4] += 100.0f;
  RunData shifted = run_from_rows(rows, kVeteranGroup1, kVeteranCovariates);
  auto shifted_fits = std::make_unique<GroupFits>();
  for (const ReferencePass& ref : kVeteranPasses) {
    SCOPED_TRACE(::testing::Message() << "p = " << ref.p);
    std::vector<float> zcov = ref.zcov;
    const PassResult pass = run_one_pass(run, *fits, zcov, ref.p);
    zcov[1] += 100.0f;
    const PassResult moved = run_one_pass(shifted, *shifted_fits, zcov, ref.p);
    ASSERT_EQ(pass.outcome, intervals::Outcome::kReported);
    ASSERT_EQ(moved.outcome, intervals::Outcome::kReported);
    EXPECT_NEAR(moved.tp1, pass.tp1, 1.0e-5 * std::fabs(pass.tp1));
    EXPECT_NEAR(moved.tp2, pass.tp2, 1.0e-5 * std::fabs(pass.tp2));
    EXPECT_EQ(percentile_times_record(moved.tp1, moved.tp2),
              percentile_times_record(pass.tp1, pass.tp2));
    EXPECT_EQ(moved.ci95->lower, pass.ci95->lower);
    EXPECT_EQ(moved.ci95->upper, pass.ci95->upper);
    EXPECT_EQ(moved.ci90->lower, pass.ci90->lower);
    EXPECT_EQ(moved.ci90->upper, pass.ci90->upper);
  }
}

// A missing time or covariate drops the row from the fit; the pass's risk
// sets leave it out too, and the rows around a missing time, which the sort
// could not move past it, come in time order: the pass prints what it
// prints without the rows.
TEST_F(VeteranPasses, RowWithAMissingValueIsLeftOutAsTheFitLeavesItOut) {
  struct Cell {
    int row;     // 0-based row of the data file
    int column;  // 0-based column
  };
  struct Case {
    const char* name;
    std::vector<Cell> missing;  // in ascending order of row
    int group1_rows_dropped;
  };
  const Case cases[] = {
      {"a covariate (diagtime) in group 1", {{9, 5}}, 1},
      {"a time in each group", {{4, 0}, {99, 0}}, 1},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ReferencePass& ref = kVeteranPasses[0];
  for (const Case& c : cases) {
    std::vector<std::vector<float>> rows = veteran_rows();
    std::vector<std::vector<float>> without = rows;
    for (const Cell& cell : c.missing) rows[cell.row][cell.column] = nan;
    for (auto cell = c.missing.rbegin(); cell != c.missing.rend(); ++cell) {
      without.erase(without.begin() + cell->row);
    }
    RunData with_missing = run_from_rows(rows, kVeteranGroup1, kVeteranCovariates);
    RunData dropped =
        run_from_rows(without, kVeteranGroup1 - c.group1_rows_dropped, kVeteranCovariates);
    auto fits_missing = std::make_unique<GroupFits>();
    auto fits_dropped = std::make_unique<GroupFits>();
    const PassResult a = run_one_pass(with_missing, *fits_missing, ref.zcov, ref.p);
    const PassResult b = run_one_pass(dropped, *fits_dropped, ref.zcov, ref.p);
    ASSERT_EQ(a.outcome, intervals::Outcome::kReported) << c.name << "\n" << a.text;
    for (const curves::GROUPFIT* g : {&fits_missing->group1, &fits_missing->group2}) {
      const Vec1<const float> ue = g->risk.ue();
      for (int i = 1; i < ue.size(); ++i) EXPECT_LT(ue(i), ue(i + 1)) << c.name << ", " << i;
    }
    EXPECT_EQ(a.tp1, b.tp1) << c.name;
    EXPECT_EQ(a.tp2, b.tp2) << c.name;
    EXPECT_EQ(a.ci95->lower, b.ci95->lower) << c.name;
    EXPECT_EQ(a.ci95->upper, b.ci95->upper) << c.name;
    EXPECT_EQ(a.ci90->lower, b.ci90->lower) << c.name;
    EXPECT_EQ(a.ci90->upper, b.ci90->upper) << c.name;
    EXPECT_EQ(a.text, b.text) << c.name;
  }
}

// Covariate values whose exp(XB) is 0 in single precision for one group:
// the pass stops before that group's curve with a plain message and asks
// again; no percentile line shows a time computed from such a curve.
TEST_F(VeteranPasses, CovariatesTooFarFromAGroupsDataAreRefusedPlainly) {
  struct Case {
    std::vector<float> zcov;
    intervals::Outcome outcome;
    int group;
  };
  const Case cases[] = {
      {{6000.0f, 62.0f, 5.0f}, intervals::Outcome::kGroup1NotComputable, 1},
      {{1.0e30f, 62.0f, 5.0f}, intervals::Outcome::kGroup1NotComputable, 1},
      {{3000.0f, 62.0f, 5.0f}, intervals::Outcome::kGroup2NotComputable, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zcov[0]);
    auto pass_fits = std::make_unique<GroupFits>();
    const PassResult pass = run_one_pass(run, *pass_fits, c.zcov, 0.5f);
    EXPECT_EQ(pass.outcome, c.outcome);
    ConsoleCapture message;
    write_covariates_too_far_message(c.group);
    const std::string tail = message.text();
    ASSERT_GE(pass.text.size(), tail.size());
    EXPECT_EQ(pass.text.substr(pass.text.size() - tail.size()), tail) << pass.text;
    EXPECT_EQ(pass.text.find("th percentile survival times"), std::string::npos);
    EXPECT_EQ(count_of(pass.text, "Log-likelihood"), c.group);
    EXPECT_FALSE(pass.difference.has_value());
  }
}

// Sums of the data that overflow single precision cannot be mended by any
// answer: the pass says so for the group and ends the run as bad input
// does, with nothing printed after the message.
TEST(UnusableData, OverflowingSumsEndTheRunNamingTheGroup) {
  struct Case {
    const char* name;
    int row;     // 0-based row of the data
    int column;  // 0-based column
    void (*message)(int group);
    int group;
  };
  const Case cases[] = {
      // The fit leaves the covariate out (coefficient 0), but its risk-set
      // means overflow.
      {"karno of group 1", 4, 3, write_risk_set_means_overflow_message, 1},
      {"karno of group 2", 99, 3, write_risk_set_means_overflow_message, 2},
      // The fit's own exp(linear predictor) overflows: NaN coefficients.
      {"diagtime of group 2", 99, 5, write_relative_risks_overflow_message, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<float>> rows = veteran_rows();
    rows[c.row][c.column] = 3.4e38f;
    RunData run = run_from_rows(rows, kVeteranGroup1, kVeteranCovariates);
    auto fits = std::make_unique<GroupFits>();
    std::string text;
    {
      ConsoleCapture console;
      EXPECT_INPUT_STOP(run_pass(run, *fits, {60.0f, 62.0f, 5.0f}, 0.5f));
      text = console.text();
    }
    ConsoleCapture message;
    c.message(c.group);
    const std::string tail = message.text();
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    EXPECT_EQ(text.find("difference (group1- group2)="), std::string::npos);
  }
}

// A time near the largest real: the range of the differences overflows any
// grid, and the message shows the count readably within its lines.
TEST_F(VeteranPasses, TimeNearTheLargestRealIsRefusedAsAGridTooWide) {
  std::vector<std::vector<float>> rows = veteran_rows();
  rows[4][0] = 3.4e38f;
  RunData huge = run_from_rows(rows, kVeteranGroup1, kVeteranCovariates);
  const ReferencePass& ref = kVeteranPasses[0];
  const PassResult pass = run_one_pass(huge, *fits, ref.zcov, ref.p);
  EXPECT_EQ(pass.outcome, intervals::Outcome::kGridTooWide);
  EXPECT_NE(pass.text.find(" The interval search would need about 3.4E+39 "
                           "candidate differences (one every\n"),
            std::string::npos)
      << pass.text;
  EXPECT_FALSE(pass.ci95.has_value());
}

// Times in hundredths of a month: the range of differences needs some
// 66000 candidates, and the grid grows to hold them with its step of 0.1.
TEST_F(VeteranPasses, WideRangeGrowsTheGridWithTheStepKept) {
  RunData fine = run_from_rows(scaled_times(veteran_rows(), 100.0f),
                               kVeteranGroup1, kVeteranCovariates);
  const ReferencePass& ref = kVeteranPasses[0];
  const PassResult pass = run_one_pass(fine, *fits, ref.zcov, ref.p);
  ASSERT_EQ(pass.outcome, intervals::Outcome::kReported) << pass.text;
  EXPECT_GT(intervals::plan_grid(fits->group1, fits->group2).candidates, kMaxGrid);
  EXPECT_NEAR(pass.tp1, 100.0 * ref.tp1, 100.0 * kTimeTolerance);
  EXPECT_NEAR(pass.tp2, 100.0 * ref.tp2, 100.0 * kTimeTolerance);
  // The reference limits lie on a grid of a tenth of a month, these on a
  // grid of a thousandth.
  EXPECT_NEAR(pass.ci95->lower, 100.0 * ref.lower95, 100.0 * kLimitTolerance);
  EXPECT_NEAR(pass.ci95->upper, 100.0 * ref.upper95, 100.0 * kLimitTolerance);
  EXPECT_NEAR(pass.ci90->lower, 100.0 * ref.lower90, 100.0 * kLimitTolerance);
  EXPECT_NEAR(pass.ci90->upper, 100.0 * ref.upper90, 100.0 * kLimitTolerance);
}

// Times in units of a hundred-thousandth of a month: tens of millions of
// candidates would take far too long, so the pass is refused after the
// percentile lines.
TEST_F(VeteranPasses, RangeTooWideToSearchIsRefusedWithAMessage) {
  RunData coarse = run_from_rows(scaled_times(veteran_rows(), 100000.0f),
                                 kVeteranGroup1, kVeteranCovariates);
  const ReferencePass& ref = kVeteranPasses[0];
  const PassResult pass = run_one_pass(coarse, *fits, ref.zcov, ref.p);
  EXPECT_EQ(pass.outcome, intervals::Outcome::kGridTooWide);
  const intervals::GridPlan plan = intervals::plan_grid(fits->group1, fits->group2);
  EXPECT_GT(plan.candidates, intervals::kMaxCandidates);
  ConsoleCapture message;
  write_grid_too_wide_message(plan.candidates, intervals::kMaxCandidates);
  const std::string percentile_lines =
      "  \n"
      " The   50.00000     th percentile survival times for group1 and group2 "
      "are\n" +
      percentile_times_record(pass.tp1, pass.tp2) + "\n" +
      // Times of a hundred thousand and more overflow L3's fields.
      percentile_times_in_full(pass.tp1, pass.tp2) + "\n" + "  \n";
  const std::string tail = percentile_lines + message.text();
  ASSERT_GE(pass.text.size(), tail.size());
  EXPECT_EQ(pass.text.substr(pass.text.size() - tail.size()), tail);
  EXPECT_FALSE(pass.ci95.has_value());
}

// ---- exact limits and each group's interval --------------------------------

PassOptions exact_options() {
  PassOptions options;
  options.exact_limits = true;
  return options;
}

intervals::PassFigures run_exact_pass(RunData& run, GroupFits& fits,
                                      const std::vector<float>& zcov, float p,
                                      std::string* text = nullptr) {
  ConsoleCapture console;
  const intervals::PassFigures figures = run_pass(run, fits, zcov, p, exact_options());
  if (text) *text = console.text();
  return figures;
}

// Each group's interval holds its percentile time, at both levels.
void expect_intervals_hold_the_times(const intervals::PassFigures& f, const std::string& where) {
  const struct {
    const intervals::LevelLimits<float>& limits;
    float tp;
    const char* group;
  } groups[] = {{f.group(1).interval, *f.group(1).time, "group 1"},
                {f.group(2).interval, *f.group(2).time, "group 2"}};
  for (const auto& g : groups) {
    for (const auto* level : {&g.limits.ci95, &g.limits.ci90}) {
      ASSERT_TRUE(level->has_value()) << where << ", " << g.group;
      EXPECT_LE((*level)->lower, g.tp) << where << ", " << g.group;
      EXPECT_GE((*level)->upper, g.tp) << where << ", " << g.group;
    }
    EXPECT_LE(g.limits.ci90->upper - g.limits.ci90->lower,
              g.limits.ci95->upper - g.limits.ci95->lower)
        << where << ", " << g.group;
  }
}

// With --exact-limits line L8 shows the exact limits in the grid's layout;
// the rest of the pass prints what it prints without the option.
TEST_F(VeteranPasses, ExactLimitsTakeTheGridsPlaceInTheReport) {
  for (const ReferencePass& ref : kVeteranPasses) {
    const PassResult grid = run_one_pass(run, *fits, ref.zcov, ref.p);
    std::string text;
    const intervals::PassFigures f = run_exact_pass(run, *fits, ref.zcov, ref.p, &text);
    ASSERT_EQ(f.outcome, intervals::Outcome::kReported);
    ASSERT_TRUE(f.exact.ci95 && f.exact.ci90);
    const std::string grid_line =
        limits_record(grid.ci95->lower, grid.ci95->upper, grid.ci90->lower, grid.ci90->upper);
    const std::string exact_line =
        limits_record(f.exact.ci95->lower, f.exact.ci95->upper, f.exact.ci90->lower,
                      f.exact.ci90->upper);
    std::string expected = grid.text;
    ASSERT_NE(expected.find(grid_line), std::string::npos);
    expected.replace(expected.find(grid_line), grid_line.size(), exact_line);
    EXPECT_EQ(text, expected);
    // The grid is searched for the record all the same.
    EXPECT_EQ(f.grid.ci95->lower, grid.ci95->lower);
    EXPECT_EQ(f.grid.ci90->upper, grid.ci90->upper);
  }
}

// The grid's limits lie within one grid step inside the exact limits, and
// each group's interval holds its percentile time.
TEST_F(VeteranPasses, GridLimitsLieWithinOneStepInsideTheExactOnes) {
  for (const ReferencePass& ref : kVeteranPasses) {
    ConsoleCapture console;
    const intervals::PassFigures f = run_pass(run, *fits, ref.zcov, ref.p);
    ASSERT_EQ(f.outcome, intervals::Outcome::kReported);
    const struct {
      const std::optional<intervals::Limits<float>>& grid;
      const std::optional<intervals::Limits<double>>& exact;
    } levels[] = {{f.grid.ci95, f.exact.ci95}, {f.grid.ci90, f.exact.ci90}};
    for (const auto& level : levels) {
      ASSERT_TRUE(level.grid && level.exact);
      EXPECT_GE(level.grid->lower, level.exact->lower);
      EXPECT_LT(level.grid->lower, level.exact->lower + intervals::GRIDSTEP);
      EXPECT_LE(level.grid->upper, level.exact->upper);
      EXPECT_GT(level.grid->upper, level.exact->upper - intervals::GRIDSTEP);
    }
    expect_intervals_hold_the_times(f, "p = " + std::to_string(ref.p));
  }
}

// The fits and curves depend on the order of the times only, so with every
// time multiplied by a factor the exact limits and each group's interval
// are multiplied by it, up to the rounding of the times to single
// precision.
TEST_F(VeteranPasses, ExactLimitsScaleWithTheTimeUnit) {
  const ReferencePass& ref = kVeteranPasses[0];
  const intervals::PassFigures months = run_exact_pass(run, *fits, ref.zcov, ref.p);
  ASSERT_EQ(months.outcome, intervals::Outcome::kReported);
  for (float factor : {10.0f, 365.25f}) {
    RunData scaled =
        run_from_rows(scaled_times(veteran_rows(), factor), kVeteranGroup1, kVeteranCovariates);
    auto scaled_fits = std::make_unique<GroupFits>();
    const intervals::PassFigures scaled_figures =
        run_exact_pass(scaled, *scaled_fits, ref.zcov, ref.p);
    ASSERT_EQ(scaled_figures.outcome, intervals::Outcome::kReported);
    // Two times of up to 100 months, each rounded to single precision.
    const double tolerance = 2.0 * factor * std::ldexp(128.0, -24);
    const struct {
      double scaled;
      double months;
    } limits[] = {
        {scaled_figures.exact.ci95->lower, months.exact.ci95->lower},
        {scaled_figures.exact.ci95->upper, months.exact.ci95->upper},
        {scaled_figures.exact.ci90->lower, months.exact.ci90->lower},
        {scaled_figures.exact.ci90->upper, months.exact.ci90->upper},
        {scaled_figures.group(1).interval.ci95->lower, months.group(1).interval.ci95->lower},
        {scaled_figures.group(2).interval.ci90->upper, months.group(2).interval.ci90->upper},
    };
    for (const auto& limit : limits) {
      EXPECT_NEAR(limit.scaled, factor * limit.months, tolerance) << factor;
    }
  }
}

// Simulated trials of 120 subjects a group, two covariates, times in
// hundredths (ties): each group's interval holds its percentile time.
std::vector<std::vector<float>> simulated_trial(unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> covariate(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<std::vector<float>> rows;
  for (int i = 0; i < 240; ++i) {
    const double x1 = covariate(random);
    const double x2 = covariate(random);
    const double scale = (i < 120 ? 12.0 : 9.0) / std::exp(0.3 * x1 - 0.2 * x2);
    const double time = -std::log(1.0 - uniform(random)) * scale;
    const bool censored = uniform(random) < 0.25 || time > 40.0;
    rows.push_back({static_cast<float>(std::round(std::min(time, 40.0) * 100.0) / 100.0),
                    censored ? 0.0f : 1.0f, 0.0f, static_cast<float>(x1),
                    static_cast<float>(x2)});
  }
  return rows;
}

TEST(SimulatedTrials, EachGroupsIntervalHoldsItsPercentileTime) {
  int passes = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    RunData run = run_from_rows(simulated_trial(seed), 120, 2);
    for (float p : {0.25f, 0.5f, 0.6f}) {
      auto fits = std::make_unique<GroupFits>();
      const intervals::PassFigures f = run_exact_pass(run, *fits, {0.0f, 0.0f}, p);
      if (f.outcome != intervals::Outcome::kReported) continue;
      ++passes;
      expect_intervals_hold_the_times(
          f, "seed " + std::to_string(seed) + ", p = " + std::to_string(p));
    }
  }
  EXPECT_GE(passes, 50);
}

// Times in units of a hundred-thousandth of a month: too wide for the grid,
// but the exact limits need none, and the grid is left out of the record.
TEST_F(VeteranPasses, ExactLimitsNeverRefuseAWideRange) {
  RunData coarse = run_from_rows(scaled_times(veteran_rows(), 100000.0f),
                                 kVeteranGroup1, kVeteranCovariates);
  const ReferencePass& ref = kVeteranPasses[0];
  std::string text;
  const intervals::PassFigures f = run_exact_pass(coarse, *fits, ref.zcov, ref.p, &text);
  ASSERT_EQ(f.outcome, intervals::Outcome::kReported) << text;
  EXPECT_GT(f.plan.candidates, intervals::kMaxCandidates);
  EXPECT_FALSE(f.grid.ci95.has_value());
  EXPECT_FALSE(f.grid.ci90.has_value());
  ASSERT_TRUE(f.exact.ci95.has_value());
  EXPECT_EQ(text.find("interval search would need"), std::string::npos);
  // Limits of some 100000 months overflow their fields as asterisks.
  EXPECT_NE(text.find(limits_record(f.exact.ci95->lower, f.exact.ci95->upper,
                                    f.exact.ci90->lower, f.exact.ci90->upper)),
            std::string::npos);
}

// Two groups of 40 in which half die at time 1 and the rest at time 2: the
// curves jump from 0.5 straight to 0, so no pair of curve points comes near
// a level of 0.25 and nothing is accepted.
std::vector<std::vector<float>> steep_curve_rows() {
  std::vector<std::vector<float>> rows;
  for (int group = 0; group < 2; ++group) {
    for (int i = 0; i < 40; ++i) {
      const float time = i < 20 ? 1.0f : 2.0f;
      const float x = static_cast<float>((i + i / 20) % 2);
      rows.push_back({time, 1.0f, 0.0f, x});
    }
  }
  return rows;
}

TEST(EmptyAcceptedList, SaysSoAndEndsThePass) {
  RunData run = run_from_rows(steep_curve_rows(), 40, 1);
  auto fits = std::make_unique<GroupFits>();
  ConsoleCapture console;
  const intervals::PassFigures f = run_pass(run, *fits, {0.5f}, 0.75f);
  EXPECT_EQ(f.outcome, intervals::Outcome::kEmptyInterval);
  const std::string text = console.text();
  const std::string said =
      " No difference on the grid was accepted at the 95% level.\n";
  ASSERT_GE(text.size(), said.size());
  EXPECT_EQ(text.substr(text.size() - said.size()), said) << text;
  EXPECT_EQ(text.find("difference (group1- group2)="), std::string::npos);
  EXPECT_TRUE(f.difference.has_value());
  EXPECT_FALSE(f.grid.ci95.has_value());
}

// The run's end there is the sort's terminal error for an empty list, in
// its words, and the stop status of a terminal error.
TEST(EmptyAcceptedList, TheEmptyIntervalStopEndsAtTheSortsTerminalError) {
  ConsoleCapture console;
  EXPECT_PROGRAM_STOP(stop_at_empty_interval());
  EXPECT_EQ(console.text(),
            " \n *** TERMINAL ERROR 1 from SVRGN.  N = 0.  The length of RA and RB, N, must\n"
            " ***          be greater than or equal to one.\n");
}

// Ten subjects a group, one binary covariate, p = 0.75: some candidates are
// accepted at 95% but none at 90% (the case of the transcript
// pass-empty-90-list-gives-95-limits).
std::vector<std::vector<float>> empty_90_rows() {
  return {{6.75f, 1, 0, 1}, {6.5f, 0, 0, 1}, {7.75f, 1, 0, 0}, {8.25f, 1, 0, 0}, {1.75f, 1, 0, 1},
          {8.75f, 0, 0, 0}, {5.0f, 1, 0, 0},  {5.5f, 1, 0, 0},  {5.75f, 1, 0, 0}, {9.0f, 1, 0, 1},
          {1.0f, 0, 0, 0},  {1.5f, 1, 0, 1},  {0.25f, 1, 0, 1}, {4.0f, 1, 0, 0},  {3.25f, 0, 0, 0},
          {4.0f, 0, 0, 0},  {8.75f, 1, 0, 0}, {5.25f, 0, 0, 1}, {1.75f, 1, 0, 1}, {2.0f, 1, 0, 0}};
}

// The 95% limits exist, so the line that ends the pass gives them, and the
// pass keeps them with the warnings found so far for the record.
TEST(EmptyAcceptedList, AnEmpty90ListGivesThe95LimitsAndKeepsTheWarnings) {
  RunData run = run_from_rows(empty_90_rows(), 10, 1);
  auto fits = std::make_unique<GroupFits>();
  ConsoleCapture console;
  const intervals::PassFigures f = run_pass(run, *fits, {0.0f}, 0.75f);
  EXPECT_EQ(f.outcome, intervals::Outcome::kEmptyInterval);
  ASSERT_TRUE(f.grid.ci95.has_value());
  EXPECT_FALSE(f.grid.ci90.has_value());
  const std::string said =
      nothing_accepted_at_90_record(f.grid.ci95->lower, f.grid.ci95->upper) + "\n";
  EXPECT_NE(console.text().find(said), std::string::npos) << console.text();
  EXPECT_NE(said.find("(3.800000, 4.900000)"), std::string::npos) << said;

  // Both curves cross their level near their last event times, and the
  // difference (1.26) lies below the 95% interval.
  ASSERT_EQ(f.warnings.size(), 3u);
  EXPECT_EQ(f.warnings[0].kind, intervals::WarningKind::kSparseTail);
  EXPECT_EQ(f.warnings[0].group, 1);
  EXPECT_EQ(f.warnings[1].kind, intervals::WarningKind::kSparseTail);
  EXPECT_EQ(f.warnings[1].group, 2);
  EXPECT_EQ(f.warnings[2].kind, intervals::WarningKind::kEstimateOutsideInterval);
  EXPECT_EQ(f.warnings[2].level, 95);
}

TEST(EmptyAcceptedList, WithExactLimitsSaysSoWithoutNamingTheGridAndEndsThePass) {
  RunData run = run_from_rows(steep_curve_rows(), 40, 1);
  auto fits = std::make_unique<GroupFits>();
  ConsoleCapture console;
  const intervals::PassFigures f = run_pass(run, *fits, {0.5f}, 0.75f, exact_options());
  EXPECT_EQ(f.outcome, intervals::Outcome::kEmptyInterval);
  const std::string text = console.text();
  const std::string said = " No difference was accepted at the 95% level.\n";
  ASSERT_GE(text.size(), said.size());
  EXPECT_EQ(text.substr(text.size() - said.size()), said) << text;
  EXPECT_EQ(text.find("on the grid"), std::string::npos);
  EXPECT_FALSE(f.exact.ci95.has_value());
}

}  // namespace
}  // namespace coxpct::session
