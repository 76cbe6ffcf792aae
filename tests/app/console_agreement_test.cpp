// The named-column mode on the veteran CSV against the console mode on the
// bundled example's data file and answers: the same fits, percentile
// times, grid and exact limits and group intervals, to the bit. Both runs
// are whole: each reads its own file, the console through its dialogue.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/comparison.h"
#include "dataset/dataset.h"
#include "numeric/single.h"
#include "session/run.h"
#include "tests/outputs/result_lines.h"
#include "tests/support/console_capture.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::analysis {
namespace {

using nlohmann::json;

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

// A figure of the result file, which holds the shortest decimal of each
// 32-bit value: back in single precision it is that value.
float single(const json& value) { return f32(value.get<double>()); }

void expect_same_interval(const json& console, const std::optional<intervals::Limits<float>>& named) {
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(single(console["lower"]), named->lower);
  EXPECT_EQ(single(console["upper"]), named->upper);
}

void expect_same_interval(const json& console, const std::optional<intervals::Limits<double>>& named) {
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(console["lower"].get<double>(), named->lower);
  EXPECT_EQ(console["upper"].get<double>(), named->upper);
}

void expect_same_fit(const json& console, const curves::GROUPFIT& named) {
  EXPECT_EQ(single(console["log_likelihood"]), named.fit.ALOGLK);
  const ColMajor<const float> coef = named.fit.coef();
  ASSERT_EQ(console["coefficients"].size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    const json& row = console["coefficients"][static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(single(row["coefficient"]), coef(k, 1)) << k;
    EXPECT_EQ(single(row["standard_error"]), coef(k, 2)) << k;
    EXPECT_EQ(single(row["z"]), coef(k, 3)) << k;
  }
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
  const CovariateSet sets[2] = {{{60, 62, 5}, ""}, {{80, 60, 5}, ""}};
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
    EXPECT_EQ(single(console["group1"]["percentile_time"]), c.figures.group(1).time);
    EXPECT_EQ(single(console["group2"]["percentile_time"]), c.figures.group(2).time);
    EXPECT_EQ(single(console["difference"]), c.figures.difference);
    expect_same_interval(console["ci95"], c.figures.grid.ci95);
    expect_same_interval(console["ci90"], c.figures.grid.ci90);
    expect_same_interval(console["exact_ci95"], c.figures.exact.ci95);
    expect_same_interval(console["exact_ci90"], c.figures.exact.ci90);
    expect_same_interval(console["group1"]["percentile_time_ci95"], c.figures.group(1).interval.ci95);
    expect_same_interval(console["group2"]["percentile_time_ci90"], c.figures.group(2).interval.ci90);
  }
  // The console's printed figures of the first pass, as a reader of its
  // transcript sees them.
  const std::vector<Comparison> first = analysis.compare(0, sets[0], {0.5}, false);
  EXPECT_NEAR(*first[0].figures.group(1).time, 3.2693, 5e-5);
  EXPECT_NEAR(*first[0].figures.group(2).time, 1.9794, 5e-5);
  EXPECT_NEAR(first[0].figures.grid.ci95->lower, -0.622801, 5e-7);
  EXPECT_NEAR(first[0].figures.grid.ci90->upper, 2.277199, 5e-7);
}

}  // namespace
}  // namespace coxpct::analysis
