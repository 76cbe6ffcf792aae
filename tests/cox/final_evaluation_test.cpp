// A fit that ends on an exact evaluation at its final coefficients keeps
// that evaluation's results instead of making it again. They must be the
// bits of an evaluation made afresh there: a fit with no iterations from
// those coefficients (INIT = 1, MAXIT = 0) makes exactly that evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/cox/fit_support.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {
namespace {

// Exponential times rounded to whole units, so that many are tied, a third
// censored; two covariates.
std::vector<std::vector<float>> tied_rows(unsigned seed, int n) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<std::vector<float>> rows;
  for (int i = 0; i < n; ++i) {
    const double x1 = normal(random);
    const double x2 = std::round(normal(random) * 4.0) / 4.0;
    const double t = -std::log(1.0 - uniform(random)) * 20.0 * std::exp(-0.5 * x1 + 0.3 * x2);
    rows.push_back({static_cast<float>(std::round(t)), uniform(random) < 1.0 / 3.0 ? 1.0f : 0.0f,
                    0.0f, static_cast<float>(x1), static_cast<float>(x2)});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a[0] < b[0]; });
  return rows;
}

void expect_same_outputs(CoxFit iterated) {
  ConsoleCapture console;
  CoxFit afresh = iterated;
  iterated.run();
  ASSERT_GT(iterated.ncoef, 0);
  afresh.init = 1;
  afresh.maxit = 0;
  for (int j = 1; j <= iterated.ncoef; ++j) {
    ColMajor<float>{afresh.coef.data(), afresh.ldcoef, 4, afresh.ldcoef}(j, 1) = iterated.b(j);
  }
  afresh.run();
  EXPECT_EQ(bits_of(afresh.coef), bits_of(iterated.coef));
  EXPECT_EQ(bits_of(afresh.cov), bits_of(iterated.cov));
  EXPECT_EQ(bits_of(afresh.cases), bits_of(iterated.cases));
  EXPECT_EQ(bits_of(afresh.step), bits_of(iterated.step));
  EXPECT_EQ(bits_of(afresh.cmean), bits_of(iterated.cmean));
  EXPECT_EQ(bits_of(std::vector<float>{afresh.aloglk}), bits_of(std::vector<float>{iterated.aloglk}));
}

TEST(FinalEvaluation, KeptResultsAreThoseOfAFreshEvaluation) {
  for (int group : {1, 2}) {
    SCOPED_TRACE(group);
    expect_same_outputs(veteran_group(group));
  }
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    expect_same_outputs(CoxFit::from_rows(tied_rows(seed, 200)));
  }
}

}  // namespace
}  // namespace coxpct::testing
