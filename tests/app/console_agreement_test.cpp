// The named-column mode on the veteran CSV against the console mode on the
// bundled example's data file and answers: the same fits, percentile
// times, grid and exact limits and group intervals, within the rounding of
// the console's single precision (the named mode computes in double). Both
// runs are whole: each reads its own file, the console through its
// dialogue.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "analysis/comparison.h"
#include "dataset/dataset.h"
#include "session/run.h"
#include "tests/app/single_precision_agreement.h"
#include "tests/outputs/result_lines.h"
#include "tests/support/console_capture.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::analysis {
namespace {

using nlohmann::json;
namespace single = coxpct::testing::single_precision;

const std::string kExample = std::string(COXPCT_SOURCE_DIR) + "/examples/veteran/";

// The console's passes of examples/veteran/answers.txt, from its result file.
json console_passes() {
  testing::TemporaryDirectory dir;
  session::OutputFiles files;
  files.json = dir.path() + "/console.json";
  testing::ConsoleCapture capture;
  std::ifstream answers(kExample + "answers.txt");
  std::ostringstream console;
  EXPECT_EQ(session::run(answers, kExample + "data_in.txt", console, files), 0);
  return outputs::testing::document_of(testing::read_file(files.json))["passes"];
}

// The veteran times are in months to four decimals, below 33.
constexpr double kLargestTime = 33.0;

// Limits that are event times, or differences of two: the console's times
// are the named mode's rounded to single precision. (No distance lies near
// a quantile on these two passes: the same event times give the limits.)
void expect_same_interval(const json& console,
                          const std::optional<intervals::Limits<double>>& named, double tolerance) {
  ASSERT_TRUE(named.has_value());
  EXPECT_NEAR(console["lower"].get<double>(), named->lower, tolerance);
  EXPECT_NEAR(console["upper"].get<double>(), named->upper, tolerance);
}

void expect_same_fit(const json& console, const curves::GroupFitOf<double>& named) {
  EXPECT_LE(single::relative_error(console["log_likelihood"].get<double>(), named.fit.ALOGLK),
            single::kLogLikelihood);
  const ColMajor<const double> coef = named.fit.coef();
  ASSERT_EQ(console["coefficients"].size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    const json& row = console["coefficients"][static_cast<std::size_t>(k - 1)];
    EXPECT_NEAR(row["coefficient"].get<double>(), coef(k, 1), single::kCoefficient * coef(k, 2))
        << k;
    EXPECT_LE(single::relative_error(row["standard_error"].get<double>(), coef(k, 2)),
              single::kStandardError)
        << k;
  }
}

void expect_same_time(const json& console, const std::optional<double>& named) {
  ASSERT_TRUE(named.has_value());
  EXPECT_LE(single::relative_error(console.get<double>(), *named), single::kTime) << *named;
}

TEST(ConsoleAgreement, TheVeteranCsvGivesTheFiguresOfTheBundledExample) {
  const json passes = console_passes();
  ASSERT_EQ(passes.size(), 2u);

  dataset::ReadOptions read;
  read.time = "time";
  read.event = "status";
  read.group = "trt";
  read.covariates = {"karno", "age", "diagtime"};
  dataset::Dataset data = dataset::read_dataset(kExample + "veteran.csv", read);
  NamedAnalysis analysis(data, intervals::ShownLimits::kGrid, console_methods());
  const CovariateSet sets[2] = {{{60, 62, 5}, {}, ""}, {{80, 60, 5}, {}, ""}};
  const double p[2] = {0.5, 0.25};

  for (std::size_t pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass + 1));
    const json& console = passes[pass];
    const std::vector<Comparison> named = analysis.compare(pass, sets[pass], {p[pass]}, false);
    ASSERT_EQ(named.size(), 1u);
    const Comparison& c = named[0];
    ASSERT_EQ(c.figures.outcome, intervals::Outcome::kReported) << c.reason;
    expect_same_fit(console["group1"], analysis.group(1));
    expect_same_fit(console["group2"], analysis.group(2));
    expect_same_time(console["group1"]["percentile_time"], c.figures.group(1).time);
    expect_same_time(console["group2"]["percentile_time"], c.figures.group(2).time);
    const double scale = *c.figures.group(1).time + *c.figures.group(2).time;
    EXPECT_NEAR(console["difference"].get<double>(), *c.figures.difference, single::kTime * scale);
    // A grid candidate is the same 0.1 step from DLO in both, each formed
    // in its own precision: single precision's 0.1 is 1.5e-9 larger, over
    // at most 700 steps here.
    const double grid = 2 * single::kEventTime * kLargestTime + 700 * 1.5e-9;
    expect_same_interval(console["ci95"], in_double(c.figures.grid.ci95), grid);
    expect_same_interval(console["ci90"], in_double(c.figures.grid.ci90), grid);
    const double exact = 2 * single::kEventTime * kLargestTime;
    expect_same_interval(console["exact_ci95"], c.figures.exact.ci95, exact);
    expect_same_interval(console["exact_ci90"], c.figures.exact.ci90, exact);
    const double event_time = single::kEventTime * kLargestTime;
    expect_same_interval(console["group1"]["percentile_time_ci95"],
                         c.figures.group(1).interval.ci95, event_time);
    expect_same_interval(console["group2"]["percentile_time_ci90"],
                         c.figures.group(2).interval.ci90, event_time);
  }
  // The console's printed figures of the first pass, as a reader of its
  // transcript sees them, are the named mode's to the digits shown.
  const std::vector<Comparison> first = analysis.compare(0, sets[0], {0.5}, false);
  EXPECT_NEAR(*first[0].figures.group(1).time, 3.2693, 5e-5);
  EXPECT_NEAR(*first[0].figures.group(2).time, 1.9794, 5e-5);
  // The console's grid limits carry its 0.1f steps and its rounding: it
  // prints -0.622801 and 2.277199 where the double grid has -0.6228 and
  // 2.2772, a millionth apart.
  EXPECT_NEAR(first[0].figures.grid.ci95->lower, -0.622801, 2e-6);
  EXPECT_NEAR(first[0].figures.grid.ci90->upper, 2.277199, 2e-6);
}

}  // namespace
}  // namespace coxpct::analysis
