// The double-precision instance of the engine: agreement with R's coxph on
// the veteran trial (tests/cox/data/veteran_double.R made the figures) and
// with the single-precision fit within its rounding, and the faults of
// single precision that the double fit must not have: times that single
// precision cannot tell apart, times below its range, covariates far from
// unit scale. Each of those fits depends on the times only through their
// order and ties, and on a covariate's scale and origin not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fit_support.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {
namespace {

using DoubleRows = std::vector<std::vector<double>>;
using DoubleFit = BasicCoxFit<double>;

// "group name" -> value, from the committed R figures.
std::map<std::string, double> r_figures() {
  std::ifstream in(COXPCT_SOURCE_DIR "/tests/cox/data/veteran_double_figures.txt");
  std::map<std::string, double> figures;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string group, name;
    double value = 0.0;
    fields >> group >> name >> value;
    figures[group + " " + name] = value;
  }
  return figures;
}

const char* const kCovariates[] = {"karno", "age", "diagtime"};

void expect_relative(double actual, double expected, double rel, const std::string& what) {
  EXPECT_LE(std::fabs(actual - expected), rel * std::fabs(expected))
      << what << ": " << actual << " against " << expected;
}

DoubleFit fitted(DoubleFit fit) {
  ConsoleCapture console;
  fit.run();
  EXPECT_EQ(console.text(), "");
  return fit;
}

class VeteranDouble : public ::testing::TestWithParam<int> {};

TEST_P(VeteranDouble, AgreesWithCoxphToOnePartInABillion) {
  const int group = GetParam();
  const std::map<std::string, double> r = r_figures();
  ASSERT_EQ(r.size(), 14u);
  const DoubleFit fit = fitted(veteran_group<double>(group));
  ASSERT_EQ(fit.ncoef, 3);
  const std::string g = std::to_string(group) + " ";
  expect_relative(fit.aloglk, r.at(g + "loglik"), 1e-9, "log-likelihood");
  for (int j = 1; j <= 3; ++j) {
    const std::string name = kCovariates[j - 1];
    expect_relative(fit.b(j), r.at(g + "coef_" + name), 1e-9, "coefficient of " + name);
    expect_relative(fit.se(j), r.at(g + "se_" + name), 1e-9, "standard error of " + name);
  }
}

// The float fit, iterated as closely as single precision allows, differs
// from the double one only by the rounding of its stored data and results:
// a few relative spacings of single precision of each figure's
// scale (the standard error for a coefficient).
TEST_P(VeteranDouble, AgreesWithTheSinglePrecisionFitWithinItsRounding) {
  const int group = GetParam();
  const DoubleFit exact = fitted(veteran_group<double>(group));
  ConsoleCapture console;
  CoxFit single = veteran_group(group);
  single.eps = 1.0e-8f;
  single.run();
  const double rounding = 16 * std::numeric_limits<float>::epsilon();
  EXPECT_LE(std::fabs(single.aloglk - exact.aloglk), rounding * std::fabs(exact.aloglk));
  for (int j = 1; j <= 3; ++j) {
    EXPECT_LE(std::fabs(single.b(j) - exact.b(j)), rounding * exact.se(j)) << j;
    EXPECT_LE(std::fabs(single.se(j) - exact.se(j)), rounding * exact.se(j)) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(BothGroups, VeteranDouble, ::testing::Values(1, 2),
                         [](const auto& info) { return "Group" + std::to_string(info.param); });

// Every figure of two fits, bit for bit.
void expect_same_fit(const DoubleFit& a, const DoubleFit& b) {
  EXPECT_EQ(a.aloglk, b.aloglk);
  for (int j = 1; j <= a.ncoef; ++j) {
    for (int col = 1; col <= 4; ++col) EXPECT_EQ(a.coef_at(j, col), b.coef_at(j, col)) << j;
  }
  EXPECT_EQ(a.istnum, b.istnum);
}

DoubleFit with_times(DoubleFit fit, double scale, double shift) {
  for (int i = 1; i <= fit.nrow; ++i) fit.data(i, 1) = shift + scale * fit.data(i, 1);
  return fit;
}

// Epoch seconds: 1.7e9 + t keeps every veteran time apart (they differ by
// far more than the spacing of double there, 2.4e-7), and the fit depends
// on the times through their order and ties alone.
TEST(DoubleFaults, EpochTimesGiveTheFitOfTheTimesThemselves) {
  for (int group : {1, 2}) {
    const DoubleFit plain = fitted(veteran_group<double>(group));
    expect_same_fit(fitted(with_times(veteran_group<double>(group), 1.0, 1.7e9)), plain);
  }
}

// Times of the order of 1e-300, below any single-precision number.
TEST(DoubleFaults, TimesScaledBy1eMinus300GiveTheFitOfTheUnscaledTimes) {
  for (int group : {1, 2}) {
    const DoubleFit plain = fitted(veteran_group<double>(group));
    expect_same_fit(fitted(with_times(veteran_group<double>(group), 1e-300, 0.0)), plain);
  }
}

// A covariate multiplied by c has its coefficient and standard error
// divided by c, and the same z and p; single precision loses its
// information at c = 1e20.
TEST(DoubleFaults, ACovariateScaledBy1e20KeepsItsZAndP) {
  for (int group : {1, 2}) {
    const DoubleFit plain = fitted(veteran_group<double>(group));
    for (double c : {1e20, 1e-20}) {
      DoubleFit scaled = veteran_group<double>(group);
      for (int i = 1; i <= scaled.nrow; ++i) scaled.data(i, 4) *= c;  // karno
      scaled = fitted(scaled);
      SCOPED_TRACE("group " + std::to_string(group) + ", scale " + std::to_string(c));
      expect_relative(scaled.aloglk, plain.aloglk, 1e-12, "log-likelihood");
      expect_relative(scaled.b(1) * c, plain.b(1), 1e-12, "coefficient");
      expect_relative(scaled.se(1) * c, plain.se(1), 1e-12, "standard error");
      for (int j = 1; j <= 3; ++j) {
        expect_relative(scaled.z(j), plain.z(j), 1e-12, "z " + std::to_string(j));
        expect_relative(scaled.p(j), plain.p(j), 1e-12, "p " + std::to_string(j));
      }
    }
  }
}

// Random groups: exponential times whose hazard rises with the first of
// two covariates, a third censored, some times tied; covariates on a grid
// of 1/64, so that shifting them by whole numbers is exact.
DoubleFit random_group(std::mt19937& random, int n) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  DoubleRows rows;
  for (int i = 0; i < n; ++i) {
    const double x1 = std::round(64 * normal(random)) / 64;
    const double x2 = std::round(64 * 3 * uniform(random)) / 64;
    const double t = -std::log(uniform(random)) * std::exp(-0.7 * x1 + 0.2 * x2);
    rows.push_back({std::round(t * 200) / 200 + 0.001, uniform(random) < 1.0 / 3 ? 1.0 : 0.0,
                    0.0, x1, x2});
  }
  return DoubleFit::from_values(rows);
}

// The cumulative hazard of the case statistics is the one at the covariate
// means, so it moves with the rounding of the means: a mean of size m is a
// double within half a spacing of double at m (2^-53 m) of the exact mean,
// which scales the hazard by exp(beta' delta). `mean_size` is the sum over
// the covariates of |beta| m.
void expect_same_within(const DoubleFit& a, const DoubleFit& b, double rel, double mean_size,
                        const std::string& what) {
  SCOPED_TRACE(what);
  expect_relative(a.aloglk, b.aloglk, rel, "log-likelihood");
  for (int j = 1; j <= b.ncoef; ++j) {
    // A coefficient near zero is held to its standard error's scale.
    EXPECT_LE(std::fabs(a.b(j) - b.b(j)), rel * (std::fabs(b.b(j)) + b.se(j))) << j;
    expect_relative(a.se(j), b.se(j), rel, "standard error " + std::to_string(j));
  }
  const double hazard_rel = rel + 4 * std::numeric_limits<double>::epsilon() * mean_size;
  for (int i = 1; i <= b.nrow; ++i) {
    EXPECT_LE(std::fabs(a.c(i, 4) - b.c(i, 4)), hazard_rel * b.c(i, 4)) << "hazard at row " << i;
  }
}

TEST(DoubleFaults, FitsAreInvariantUnderScaledTimesAndShiftedCovariates) {
  std::mt19937 random(20240915);
  for (int trial = 0; trial < 20; ++trial) {
    const int n = std::uniform_int_distribution<int>(15, 120)(random);
    const DoubleFit group = random_group(random, n);
    const DoubleFit plain = fitted(group);
    const int k = std::uniform_int_distribution<int>(-30, 30)(random);
    expect_same_within(fitted(with_times(group, std::pow(10.0, k), 0.0)), plain, 1e-12, 0.0,
                       "trial " + std::to_string(trial) + ", times x 1e" + std::to_string(k));
    DoubleFit shifted = group;
    const double shift1 = std::uniform_int_distribution<int>(-1000000, 1000000)(random);
    const double shift2 = std::uniform_int_distribution<int>(-1000, 1000)(random);
    for (int i = 1; i <= n; ++i) {
      shifted.data(i, 4) += shift1;
      shifted.data(i, 5) += shift2;
    }
    const double mean_size = std::fabs(plain.b(1)) * (std::fabs(shift1) + 4) +
                             std::fabs(plain.b(2)) * (std::fabs(shift2) + 4);
    expect_same_within(fitted(shifted), plain, 1e-12, mean_size,
                       "trial " + std::to_string(trial) + ", covariates + " +
                           std::to_string(shift1) + ", " + std::to_string(shift2));
  }
}

// The double instance fits quietly: a report is asked of the console's.
TEST(DoubleFaults, APrintedReportIsRefused) {
  ConsoleCapture console;
  DoubleFit fit = veteran_group<double>(1);
  fit.iprint = 1;
  EXPECT_PROGRAM_STOP(fit.run());  // an argument error, terminal as the others
  EXPECT_NE(console.text().find("IPRINT = 1"), std::string::npos) << console.text();
  EXPECT_EQ(console.text().find("Log-likelihood"), std::string::npos);
}

}  // namespace
}  // namespace coxpct::testing
