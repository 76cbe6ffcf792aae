// The faults of single precision that the named-column mode, computing in
// double, must not have: epoch-second times that single precision rounds
// into ties, times below its smallest normal value, a covariate far from
// unit scale, and a difference beyond its range. Each a whole analysis of
// the veteran trial with the times or a covariate transformed, against the
// analysis of the data as they are; the difference through whole runs of
// the mode, report, table and result file. Then, on random data, the
// invariances that hold the fits and percentile times together: the fit of
// a Cox model depends on the times only through their order and ties, and
// on the origin of a covariate not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/named_run.h"
#include "console/exit_status.h"
#include "dataset/dataset.h"
#include "report/numbers.h"
#include "tests/outputs/result_lines.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::analysis {
namespace {

// The invariances hold to the rounding of double: 1e-12 relative.
constexpr double kInvariance = 1e-12;

// The veteran trial: time (months), status, trt, karno, age, diagtime.
struct Row {
  double time;
  int status;
  int trt;
  double karno;
  double age;
  double diagtime;
};

std::vector<Row> veteran_rows() {
  std::ifstream in(COXPCT_SOURCE_DIR "/examples/veteran/veteran.csv");
  std::string line;
  std::getline(in, line);  // the header
  std::vector<Row> rows;
  Row r{};
  char comma = 0;
  while (in >> r.time >> comma >> r.status >> comma >> r.trt >> comma >> r.karno >> comma >>
         r.age >> comma >> r.diagtime) {
    rows.push_back(r);
  }
  return rows;
}

// The CSV text of the rows, each number in full.
std::string csv_of(const std::vector<Row>& rows) {
  std::string text = "time,status,trt,karno,age,diagtime\n";
  for (const Row& r : rows) {
    text += report::full_precision(r.time) + "," + std::to_string(r.status) + "," +
            std::to_string(r.trt) + "," + report::full_precision(r.karno) + "," +
            report::full_precision(r.age) + "," + report::full_precision(r.diagtime) + "\n";
  }
  return text;
}

dataset::ReadOptions read_options(const std::vector<std::string>& covariates) {
  dataset::ReadOptions options;
  options.time = "time";
  options.event = "status";
  options.group = "trt";
  options.covariates = covariates;
  return options;
}

// One analysis of a data set, kept with its data.
struct Analysed {
  Analysed(const std::string& text, const std::vector<std::string>& covariates) {
    std::istringstream in(text);
    data = dataset::read_dataset(in, "trial.csv", read_options(covariates));
    analysis = std::make_unique<NamedAnalysis>(data, intervals::ShownLimits::kExact);
  }
  std::vector<Comparison> compare(const std::vector<double>& at, const std::vector<double>& p) {
    return analysis->compare(0, CovariateSet{at, {}, ""}, p, false);
  }
  const curves::GroupModelOf<double>& fit(int g) const { return analysis->group(g).fit; }

  dataset::Dataset data;
  std::unique_ptr<NamedAnalysis> analysis;
};

const std::vector<std::string> kCovariates = {"karno", "age", "diagtime"};
const std::vector<double> kAt = {60, 62, 5};
const std::vector<double> kPercentiles = {0.25, 0.5, 0.75};

void expect_relative(double actual, double expected, double tolerance, const std::string& what) {
  EXPECT_LE(std::fabs(actual - expected), tolerance * std::fabs(expected))
      << what << ": " << actual << " against " << expected;
}

// The fits of both groups, the same to the bit: the model sees the times
// only through their order and ties.
void expect_same_fits(const Analysed& a, const Analysed& b) {
  for (int g = 1; g <= 2; ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    EXPECT_EQ(a.fit(g).COEF, b.fit(g).COEF);
    EXPECT_EQ(a.fit(g).COV, b.fit(g).COV);
    EXPECT_EQ(a.fit(g).ALOGLK, b.fit(g).ALOGLK);
    EXPECT_EQ(a.analysis->group(g).risk.NE, b.analysis->group(g).risk.NE);
    EXPECT_EQ(a.analysis->group(g).curve.HAZ, b.analysis->group(g).curve.HAZ);
  }
}

// Each percentile time and limit of `moved` is `map` of the original's.
template <class Map>
void expect_times_follow(const std::vector<Comparison>& original,
                         const std::vector<Comparison>& moved, Map map, double tolerance) {
  ASSERT_EQ(original.size(), moved.size());
  for (std::size_t k = 0; k < original.size(); ++k) {
    SCOPED_TRACE("p = " + std::to_string(original[k].p));
    EXPECT_EQ(original[k].figures.outcome, moved[k].figures.outcome);
    for (int g = 1; g <= 2; ++g) {
      const std::optional<double>& t = original[k].figures.group(g).time;
      ASSERT_EQ(t.has_value(), moved[k].figures.group(g).time.has_value());
      if (!t) continue;
      EXPECT_NEAR(*moved[k].figures.group(g).time, map(*t), tolerance * std::fabs(map(*t)))
          << "group " << g;
      const auto& ci = original[k].figures.group(g).interval.ci95;
      const auto& moved_ci = moved[k].figures.group(g).interval.ci95;
      ASSERT_EQ(ci.has_value(), moved_ci.has_value());
      if (ci) {
        EXPECT_NEAR(moved_ci->lower, map(ci->lower), tolerance * std::fabs(map(ci->lower)));
      }
    }
  }
}

// Epoch seconds: 1.7e9 plus the trial's times in months to four decimals.
// A double holds them to 2.4e-7; single precision to 128, so that nearly
// every time would become a tie of its neighbours.
TEST(NamedFaults, EpochSecondTimesGiveTheFitOfTheirOffsets) {
  const std::vector<Row> rows = veteran_rows();
  std::vector<Row> epoch = rows;
  for (Row& r : epoch) r.time += 1.7e9;
  std::set<float> in_single_precision;
  for (const Row& r : epoch) in_single_precision.insert(static_cast<float>(r.time));
  ASSERT_LT(in_single_precision.size(), 10u) << "the times would not collapse in single precision";

  Analysed original(csv_of(rows), kCovariates);
  Analysed shifted(csv_of(epoch), kCovariates);
  expect_same_fits(original, shifted);
  // 1.7e9 holds its offsets to 2.4e-7: two units in the last place.
  expect_times_follow(
      original.compare(kAt, kPercentiles), shifted.compare(kAt, kPercentiles),
      [](double t) { return t + 1.7e9; }, 5e-7 / 1.7e9);
}

// Times of 1e-300 months: far below the smallest normal float (1.2e-38),
// normal doubles.
TEST(NamedFaults, TimesScaledBy1e300GiveTheFitOfTheUnscaledTimes) {
  const std::vector<Row> rows = veteran_rows();
  std::vector<Row> tiny = rows;
  for (Row& r : tiny) r.time *= 1e-300;
  Analysed original(csv_of(rows), kCovariates);
  Analysed scaled(csv_of(tiny), kCovariates);
  expect_same_fits(original, scaled);
  expect_times_follow(
      original.compare(kAt, kPercentiles), scaled.compare(kAt, kPercentiles),
      [](double t) { return t * 1e-300; }, kInvariance);
}

// karno in units of 1e-20: its coefficient and standard error scale by
// 1e-20, its z and p and every curve stay.
TEST(NamedFaults, ACovariateScaledBy1e20GivesTheSameZAndP) {
  const std::vector<Row> rows = veteran_rows();
  std::vector<Row> scaled = rows;
  for (Row& r : scaled) r.karno *= 1e20;
  Analysed original(csv_of(rows), kCovariates);
  Analysed large(csv_of(scaled), kCovariates);
  for (int g = 1; g <= 2; ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    const ColMajor<const double> a = original.fit(g).coef();
    const ColMajor<const double> b = large.fit(g).coef();
    expect_relative(b(1, 1) * 1e20, a(1, 1), 1e-9, "coefficient");
    expect_relative(b(1, 2) * 1e20, a(1, 2), 1e-9, "standard error");
    for (int k = 1; k <= 3; ++k) {
      expect_relative(b(k, 3), a(k, 3), 1e-9, "z of covariate " + std::to_string(k));
      expect_relative(b(k, 4), a(k, 4), 1e-9, "p of covariate " + std::to_string(k));
    }
    expect_relative(large.fit(g).ALOGLK, original.fit(g).ALOGLK, kInvariance, "log-likelihood");
  }
  expect_times_follow(
      original.compare(kAt, kPercentiles),
      large.compare({kAt[0] * 1e20, kAt[1], kAt[2]}, kPercentiles), [](double t) { return t; },
      1e-9);
}

// karno in units of 1e-200: its information, of order 1e400, lies beyond
// the range of double, so that its sums overflow into a NaN. The
// coefficient is held at zero with a standard error of 0 and named in the
// fit's warning, never a silent 0 with a standard error that is not a
// number; the other covariates are fitted without it.
TEST(NamedFaults, ACovariateBeyondDoublesRangeIsNamedNotSilentlyHeld) {
  std::vector<Row> scaled = veteran_rows();
  for (Row& r : scaled) r.karno *= 1e200;
  Analysed large(csv_of(scaled), kCovariates);
  for (int g = 1; g <= 2; ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    const ColMajor<const double> b = large.fit(g).coef();
    EXPECT_EQ(b(1, 1), 0.0);
    EXPECT_EQ(b(1, 2), 0.0);
    EXPECT_TRUE(std::isnan(b(1, 3)));
    for (int k = 2; k <= 3; ++k) EXPECT_GT(b(k, 2), 0.0) << k;
    const std::vector<std::string>& said = large.analysis->summary(g).warnings;
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              "Coefficient 1 could not be estimated: its information lies beyond the range of "
              "double precision (rescale its covariate); no z-statistic or p-value is given.");
  }
}

// ---- a difference near and beyond the range of double, whole runs --------

struct WholeRun {
  int status = 0;
  std::string report;
  std::string table;
  nlohmann::json pass;
};

WholeRun run_on(const std::string& csv, const std::string& folder) {
  {
    std::ofstream data(folder + "/data.csv");
    data << csv;
  }
  NamedOptions options;
  options.data_path = folder + "/data.csv";
  options.read.time = "time";
  options.read.event = "status";
  options.read.group = "arm";
  options.table = folder + "/table.csv";
  options.json = folder + "/results.json";
  std::ostringstream out;
  std::ostringstream err;
  WholeRun run;
  run.status = run_named(options, out, err, false);
  run.report = out.str();
  run.table = testing::read_file(options.table);
  run.pass = outputs::testing::document_of(testing::read_file(options.json))["passes"][0];
  return run;
}

// Three rows a group, the first two events: each curve crosses 0.5 between
// its first and second times.
std::string two_groups(const std::vector<double>& a, const std::vector<double>& b) {
  std::string csv = "time,status,arm\n";
  for (std::size_t i = 0; i < a.size(); ++i) {
    csv += report::full_precision(a[i]) + (i < 2 ? ",1,a\n" : ",0,a\n");
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    csv += report::full_precision(b[i]) + (i < 2 ? ",1,b\n" : ",0,b\n");
  }
  return csv;
}

bool says_inf(const std::string& text) {
  return text.find("Inf") != std::string::npos || text.find("inf") != std::string::npos;
}

TEST(NamedFaults, ADifferenceNear1e300IsANumber) {
  testing::TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const WholeRun run =
      run_on(two_groups({1.6e300, 1.65e300, 1.7e300}, {1.0e300, 1.1e300, 1.2e300}), dir.path());
  EXPECT_EQ(run.status, kNormalEndStatus);
  EXPECT_EQ(run.pass["outcome"], "reported");
  ASSERT_TRUE(run.pass["difference"].is_number());
  const double difference = run.pass["difference"].get<double>();
  EXPECT_NEAR(difference, 1.625e300 - 1.05e300, 1e-12 * 1.625e300);
  EXPECT_NE(run.table.find(report::full_precision(difference)), std::string::npos) << run.table;
  EXPECT_FALSE(says_inf(run.report)) << run.report;
  EXPECT_FALSE(says_inf(run.table)) << run.table;
}

// Event times of both signs near the largest double: the difference of the
// percentile times overflows. The result says so and why; nothing reads Inf.
TEST(NamedFaults, ADifferenceBeyondDoubleIsRefusedWithTheReason) {
  testing::TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const WholeRun run =
      run_on(two_groups({1.6e308, 1.65e308, 1.7e308}, {-1.7e308, -1.65e308, -1.5e308}), dir.path());
  EXPECT_EQ(run.status, kNormalEndStatus);
  EXPECT_EQ(run.pass["outcome"], "difference_not_computable");
  EXPECT_TRUE(run.pass["difference"].is_null());
  EXPECT_TRUE(run.pass["exact_ci95"].is_null());
  EXPECT_TRUE(run.pass["group1"]["percentile_time"].is_number());
  EXPECT_NE(run.pass["note"].get<std::string>().find("beyond the range of double precision"),
            std::string::npos)
      << run.pass["note"];
  EXPECT_NE(run.report.find("beyond the range of double precision"), std::string::npos);
  EXPECT_FALSE(says_inf(run.report)) << run.report;
  EXPECT_FALSE(says_inf(run.table)) << run.table;
}

// ---- invariances on random data ---------------------------------------------

// Two groups of 40 to 120 subjects with two covariates, times drawn from an
// exponential model with censoring, each time distinct.
std::vector<Row> random_trial(std::mt19937& random) {
  std::uniform_int_distribution<int> size(40, 120);
  std::normal_distribution<double> covariate(0.0, 1.0);
  std::exponential_distribution<double> unit(1.0);
  std::vector<Row> rows;
  for (int trt = 1; trt <= 2; ++trt) {
    const int n = size(random);
    for (int i = 0; i < n; ++i) {
      Row r{};
      r.trt = trt;
      r.karno = 50.0 + 10.0 * covariate(random);
      r.age = 60.0 + 8.0 * covariate(random);
      r.diagtime = 0.0;
      const double hazard = std::exp(0.03 * (r.karno - 50.0) - 0.02 * (r.age - 60.0));
      const double event = unit(random) / hazard;
      const double censor = 2.0 * unit(random);
      r.time = std::min(event, censor);
      r.status = event <= censor ? 1 : 0;
      rows.push_back(r);
    }
  }
  return rows;
}

// The fits of the covariates in units of their standard errors and the
// percentile times: the quantities that do not depend on the time unit or
// on where a covariate has its origin.
void expect_invariant_fits(const Analysed& a, const Analysed& b, const std::string& what) {
  SCOPED_TRACE(what);
  for (int g = 1; g <= 2; ++g) {
    const ColMajor<const double> x = a.fit(g).coef();
    const ColMajor<const double> y = b.fit(g).coef();
    for (int k = 1; k <= x.rows(); ++k) {
      // A coefficient near 0 is held to its standard error's scale.
      EXPECT_NEAR(y(k, 1), x(k, 1), kInvariance * std::max(std::fabs(x(k, 1)), x(k, 2)))
          << "group " << g << ", coefficient " << k;
      expect_relative(y(k, 2), x(k, 2), kInvariance, "standard error " + std::to_string(k));
    }
    expect_relative(b.fit(g).ALOGLK, a.fit(g).ALOGLK, kInvariance, "log-likelihood");
  }
}

TEST(NamedInvariance, FitsAndTimesFollowTheTimeUnitAndNotTheCovariatesOrigin) {
  std::mt19937 random(29);
  std::uniform_int_distribution<int> power(-30, 30);
  std::uniform_real_distribution<double> shift(-1000.0, 1000.0);
  const std::vector<std::string> covariates = {"karno", "age"};
  const std::vector<double> p = {0.25, 0.5, 0.75};
  int compared = 0;
  for (int trial = 0; trial < 12; ++trial) {
    const std::vector<Row> rows = random_trial(random);
    Analysed original(csv_of(rows), covariates);
    const std::vector<double> at = {55.0, 58.0};
    const std::vector<Comparison> base = original.compare(at, p);

    const int k = power(random);
    const double scale = std::pow(10.0, k);
    std::vector<Row> rescaled = rows;
    for (Row& r : rescaled) r.time *= scale;
    Analysed in_other_units(csv_of(rescaled), covariates);
    expect_invariant_fits(original, in_other_units, "times x 1e" + std::to_string(k));
    expect_times_follow(
        base, in_other_units.compare(at, p), [scale](double t) { return t * scale; }, kInvariance);

    const double a = shift(random);
    const double b = shift(random);
    std::vector<Row> shifted = rows;
    for (Row& r : shifted) {
      r.karno += a;
      r.age += b;
    }
    Analysed moved(csv_of(shifted), covariates);
    expect_invariant_fits(original, moved,
                          "covariates + " + std::to_string(a) + ", " + std::to_string(b));
    expect_times_follow(
        base, moved.compare({at[0] + a, at[1] + b}, p), [](double t) { return t; }, kInvariance);
    for (const Comparison& c : base) compared += c.figures.group(1).time.has_value();
    if (HasFailure()) return;
  }
  EXPECT_GT(compared, 20);
}

}  // namespace
}  // namespace coxpct::analysis
