// Small hand-made fits whose results follow in closed form, or from an
// identity between two fits; each for both instances of the engine (float
// and double) unless it reads the printed report, which is the console's.
// Tolerances are in relative spacings of the type where rounding limits
// the agreement, and a multiple of the square root of the spacing where
// the convergence of the iteration does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fit_support.h"
#include "messages.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {
namespace {

using Rows = std::vector<std::vector<float>>;

// `units` relative spacings of the type: the agreement of results of sums
// evaluated in double and stored in the type.
template <class Real>
double spacings(double units) {
  return units * std::numeric_limits<Real>::epsilon();
}
// The agreement of two fits iterated to convergence: 1e-4 in single
// precision (0.29 of the square root of its spacing), 4.3e-9 in double.
template <class Real>
double converged() {
  return 0.29 * std::sqrt(static_cast<double>(std::numeric_limits<Real>::epsilon()));
}

void expect_rel(double actual, double expected, double rel) {
  EXPECT_NEAR(actual, expected, rel * std::max(1.0, std::fabs(expected)));
}

template <class Real>
class HandCase : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HandCase, RealTypes);

// One evaluation at the given coefficients: no iteration.
template <class Real>
void evaluate_at(BasicCoxFit<Real>& f, std::initializer_list<float> beta) {
  f.maxit = 0;
  f.init = 1;
  int j = 0;
  for (const float b : beta) f.coef[static_cast<std::size_t>(j++)] = b;
}

// One covariate: time 2 failure x = 0.5; at time 5 one censored x = 0 and
// three tied failures x = 1, 2, 3. Rows as the driver gives them
// (ascending time), or latest time first for ITIE = 1.
Rows tied_rows(bool latest_first) {
  Rows rows = {{2, 0, 1, 0.5f}, {5, 1, 1, 0}, {5, 0, 1, 1}, {5, 0, 1, 2}, {5, 0, 1, 3}};
  if (latest_first) {
    rows = {{5, 1, 1, 0}, {5, 0, 1, 1}, {5, 0, 1, 2}, {5, 0, 1, 3}, {2, 0, 1, 0.5f}};
  }
  return rows;
}

TYPED_TEST(HandCase, TiedFailuresShareOneRiskSetWithItieZero) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Fit f = Fit::from_rows(tied_rows(false));
  const double b = 0.5;
  evaluate_at(f, {0.5f});
  f.run();
  // Breslow: every failure at time 5 uses the sum over all four rows.
  const double s5 = 1 + std::exp(b) + std::exp(2 * b) + std::exp(3 * b);
  const double s2 = s5 + std::exp(0.5 * b);
  const double loglik = b * 6.5 - std::log(s2) - 3 * std::log(s5);
  expect_rel(f.aloglk, loglik, spacings<TypeParam>(17));

  // The Newton step g / I of the one coefficient.
  const double m5 = (std::exp(b) + 2 * std::exp(2 * b) + 3 * std::exp(3 * b)) / s5;
  const double q5 = (std::exp(b) + 4 * std::exp(2 * b) + 9 * std::exp(3 * b)) / s5;
  const double m2 = (m5 * s5 + 0.5 * std::exp(0.5 * b)) / s2;
  const double q2 = (q5 * s5 + 0.25 * std::exp(0.5 * b)) / s2;
  const double g = 6.5 - m2 - 3 * m5;
  const double info = (q2 - m2 * m2) + 3 * (q5 - m5 * m5);
  expect_rel(f.step[0], g / info, spacings<TypeParam>(84));
  expect_rel(f.se(1), 1 / std::sqrt(info), spacings<TypeParam>(84));
  EXPECT_EQ(printed_messages(console.text()),
            std::vector<std::string>{squeezed(
                "WARNING ERROR 2 from PHGLM.  Too many iterations.  "
                "Convergence assumed.")});
}

TYPED_TEST(HandCase, TiedFailuresEnterOneAtATimeWithItieOne) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Fit f = Fit::from_rows(tied_rows(true));
  f.itie = 1;
  const double b = 0.5;
  evaluate_at(f, {0.5f});
  f.run();
  // Each failure's risk set is itself and the rows listed before it.
  const double e1 = std::exp(b), e2 = std::exp(2 * b), e3 = std::exp(3 * b);
  const double loglik = b * 6.5 - std::log(1 + e1) - std::log(1 + e1 + e2) -
                        std::log(1 + e1 + e2 + e3) -
                        std::log(1 + e1 + e2 + e3 + std::exp(0.5 * b));
  expect_rel(f.aloglk, loglik, spacings<TypeParam>(17));
}

TYPED_TEST(HandCase, TiedFailuresCaseStatisticsAtTheMeans) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Fit f = Fit::from_rows(tied_rows(false));
  const double b = 0.5;
  evaluate_at(f, {0.5f});
  f.run();
  const double mean = (0.5 + 0 + 1 + 2 + 3) / 5.0;
  EXPECT_FLOAT_EQ(f.cmean[0], static_cast<float>(mean));
  const double xs[] = {0.5, 0, 1, 2, 3};
  double s5 = 0, s1_5 = 0;
  for (int i = 1; i < 5; ++i) {
    s5 += std::exp(b * (xs[i] - mean));
    s1_5 += std::exp(b * (xs[i] - mean)) * (xs[i] - mean);
  }
  const double e0 = std::exp(b * (xs[0] - mean));
  const double s2 = s5 + e0;
  const double s1_2 = s1_5 + e0 * (xs[0] - mean);
  const double h2 = 1 / s2;
  const double h5 = h2 + 3 / s5;
  const double h[] = {h2, h5, h5, h5, h5};
  for (int i = 1; i <= 5; ++i) {
    const double e = std::exp(b * (xs[i - 1] - mean));
    expect_rel(f.c(i, 4), h[i - 1], spacings<TypeParam>(84));
    expect_rel(f.c(i, 1), std::exp(-h[i - 1]), spacings<TypeParam>(84));
    expect_rel(f.c(i, 3), h[i - 1] * e, spacings<TypeParam>(84));
    expect_rel(f.c(i, 5), e, spacings<TypeParam>(9));
  }
  // The censored row at time 5 has no influence; a failure's influence is
  // r^2 / I with r its residual against the risk set of its time.
  EXPECT_TRUE(std::isnan(f.c(2, 2)));
  const double info = 1 / (f.se(1) * f.se(1));
  const double r1 = (xs[0] - mean) - s1_2 / s2;
  expect_rel(f.c(1, 2), r1 * r1 / info, spacings<TypeParam>(84));
  for (int i = 3; i <= 5; ++i) {
    const double r = (xs[i - 1] - mean) - s1_5 / s5;
    expect_rel(f.c(i, 2), r * r / info, spacings<TypeParam>(84));
    EXPECT_GE(f.c(i, 2), 0.0f);
  }
}

TYPED_TEST(HandCase, CaseStatisticsCumulativeHazardOfEqualRowsWithoutCensoring) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  const int n = 6;
  Rows rows;
  for (int i = 1; i <= n; ++i) rows.push_back({float(i), 0, 1, float(i % 2)});
  Fit f = Fit::from_rows(rows);
  evaluate_at(f, {0.0f});
  f.run();
  double h = 0;
  for (int k = 1; k <= n; ++k) {
    h += 1.0 / (n - k + 1);
    expect_rel(f.c(k, 4), h, spacings<TypeParam>(9));
    expect_rel(f.c(k, 1), std::exp(-h), spacings<TypeParam>(9));
    EXPECT_EQ(f.c(k, 5), 1.0f);
  }
}

TYPED_TEST(HandCase, CaseStatisticsDroppedRowsHaveNaNStatistics) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Fit f = Fit::from_rows({{1, 0, 1, 1}, {2, 0, 0, 0}, {3, 1, 1, 1},
                                {4, 0, 1, 0}, {5, 2.4f, 1, 1}, {6, 0, 1, 1},
                                {7, 0, 1, 0}});
  f.ifrq = 3;
  f.run();
  EXPECT_EQ(console.text(), "");
  for (const int dropped : {2, 5}) {
    EXPECT_EQ(f.istnum[dropped - 1], -1);
    for (int col = 1; col <= 4; ++col) EXPECT_TRUE(std::isnan(f.c(dropped, col)));
  }
  EXPECT_EQ(f.istnum[0], 1);
  EXPECT_TRUE(std::isnan(f.c(3, 2)));  // censored
}

// The clamp of the linear predictor: 30 in single precision, 236 in double.
template <class Real>
constexpr double kClamp = kSingle<Real> ? 30.0 : 236.0;

TYPED_TEST(HandCase, LinearPredictorIsClampedForTheRiskScoresOnly) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  // x = 1 and -1 (mean 0): with beta c + 10 the predictors are c + 10 and
  // -(c + 10), beyond the clamp c.
  const double c = kClamp<TypeParam>;
  Fit f = Fit::from_rows({{1, 0, 1, 1}, {2, 0, 1, -1}});
  f.ratio = -1.0f;  // the two failures are as separated as can be
  evaluate_at(f, {static_cast<float>(c + 10)});
  f.run();
  const double loglik = c - std::log(std::exp(c) + std::exp(-c)) + (-(c + 10) + c);
  expect_rel(f.aloglk, loglik, spacings<TypeParam>(17));
  expect_rel(f.c(1, 5), std::exp(c), spacings<TypeParam>(9));
  expect_rel(f.c(2, 5), std::exp(-c), spacings<TypeParam>(9));
}

// The six-row data of the argument checks, fitted to convergence.
Rows six_rows() {
  return {{1, 0, 1, 1, 2.5f}, {2, 1, 1, 0, 1}, {3, 0, 1, 1, 3},
          {4, 0, 1, 0, 0.5f}, {5, 1, 1, 1, 2}, {6, 0, 1, 1, 1}};
}

TYPED_TEST(HandCase, FrequenciesActAsRealWeights) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Fit once = Fit::from_rows(six_rows());
  once.run();
  Fit halves = Fit::from_rows(six_rows());
  halves.ifrq = 3;
  for (int i = 1; i <= 6; ++i) halves.data(i, 3) = 0.5f;
  halves.run();
  // Halving every weight halves the information; each of the four
  // failures' risk-set sums is halved too, which adds log 2 / 2 to the
  // log-likelihood.
  expect_rel(halves.aloglk, 0.5 * once.aloglk + 2 * std::log(2.0), converged<TypeParam>());
  for (int j = 1; j <= 2; ++j) {
    expect_rel(halves.b(j), once.b(j), converged<TypeParam>());
    expect_rel(halves.se(j), std::sqrt(2.0) * once.se(j), converged<TypeParam>());
  }
}

TYPED_TEST(HandCase, FrequenciesOfTwoEqualARowGivenTwice) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Rows doubled = six_rows();
  doubled.insert(doubled.begin() + 2, doubled[2]);
  Fit twice = Fit::from_rows(doubled);
  twice.run();
  Fit weighted = Fit::from_rows(six_rows());
  weighted.ifrq = 3;
  weighted.data(3, 3) = 2.0f;
  weighted.run();
  expect_rel(weighted.aloglk, twice.aloglk, converged<TypeParam>());
  for (int j = 1; j <= 2; ++j) {
    expect_rel(weighted.b(j), twice.b(j), converged<TypeParam>());
    expect_rel(weighted.se(j), twice.se(j), converged<TypeParam>());
  }
}

TYPED_TEST(HandCase, FixedTermStandsInForAKnownCoefficient) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Fit both = Fit::from_rows(six_rows());
  both.run();
  // The second covariate times its fitted coefficient as a fixed term:
  // the first coefficient is the same.
  Fit fixed = Fit::from_rows(six_rows());
  for (int i = 1; i <= 6; ++i) fixed.data(i, 3) = both.b(2) * fixed.data(i, 5);
  fixed.ifix = 3;
  fixed.nef = 1;
  fixed.run();
  EXPECT_EQ(fixed.ncoef, 1);
  // This likelihood is flat (standard errors near 4), so each iteration
  // stops while a Newton step of about 1e-3 is still outstanding; the
  // estimates agree up to those steps.
  EXPECT_NEAR(fixed.b(1), both.b(1),
              std::fabs(fixed.step[0]) + std::fabs(both.step[0]) + 1e-5);
  EXPECT_NEAR(fixed.b(1) + fixed.step[0], both.b(1) + both.step[0], 1e-4);
  expect_rel(fixed.aloglk, both.aloglk, converged<TypeParam>());
}

// Two strata (column 3), each with a failure at time 2.
Rows stratified_rows() {
  return {{1, 0, 1, 0.5f}, {2, 0, 1, 1}, {2, 0, 2, 0}, {3, 1, 1, 2},
          {3, 0, 2, 1.5f}, {4, 0, 2, 3}, {5, 0, 1, 1}, {6, 0, 2, 2}};
}

template <class Real>
double loglik_of(Rows rows, float beta) {
  ConsoleCapture console;
  BasicCoxFit<Real> f = BasicCoxFit<Real>::from_rows(rows);
  evaluate_at(f, {beta});
  f.run();
  return f.aloglk;
}

TYPED_TEST(HandCase, StrataHaveSeparateRiskSets) {
  using Fit = BasicCoxFit<TypeParam>;
  const Rows all = stratified_rows();
  Rows first, second;
  for (const auto& r : all) (r[2] == 1 ? first : second).push_back(r);
  ConsoleCapture console;
  Fit f = Fit::from_rows(all);
  f.istrat = 3;
  evaluate_at(f, {0.7f});
  f.run();
  expect_rel(f.aloglk, loglik_of<TypeParam>(first, 0.7f) + loglik_of<TypeParam>(second, 0.7f),
             spacings<TypeParam>(17));
  const int expected[] = {1, 1, 2, 1, 2, 2, 1, 2};
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(f.istnum[i - 1], expected[i - 1]);
  // The cumulative hazard restarts in each stratum: at the first time of
  // each it is one over the stratum's whole risk set at the means.
  const double mean = 11.0 / 8.0;
  double s_first = 0, s_second = 0;
  const double beta = 0.7f;  // the coefficient as the fit was given it
  for (const auto& r : first) s_first += std::exp(beta * (r[3] - mean));
  for (const auto& r : second) s_second += std::exp(beta * (r[3] - mean));
  expect_rel(f.c(1, 4), 1 / s_first, spacings<TypeParam>(84));
  expect_rel(f.c(3, 4), 1 / s_second, spacings<TypeParam>(84));
}

TYPED_TEST(HandCase, StrataRegressorConstantInEveryStratumIsNotEstimated) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Rows rows = stratified_rows();
  for (auto& r : rows) r.push_back(r[2] == 1 ? 1.0f : 2.0f);
  Fit f = Fit::from_rows(rows);
  f.istrat = 3;
  f.run();
  EXPECT_EQ(f.b(2), 0.0f);
  EXPECT_EQ(f.step[1], 0.0f);
  EXPECT_EQ(f.se(2), 0.0f);
  EXPECT_TRUE(std::isnan(f.z(2)));
  EXPECT_TRUE(std::isnan(f.p(2)));
  EXPECT_GT(f.se(1), 0.0f);
  EXPECT_EQ(f.v(1, 2), 0.0f);
  EXPECT_EQ(printed_messages(console.text()),
            std::vector<std::string>{squeezed(
                "WARNING ERROR 8 from PHGLM.  Coefficient 2 could not be estimated "
                "(standard error 0); no z-statistic or p-value is given.")});
}

TYPED_TEST(HandCase, StrataFixedNonZeroCoefficientOfAConstantIsReportedNotEstimated) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Rows rows = stratified_rows();
  for (auto& r : rows) r.push_back(r[2] == 1 ? 1.0f : 2.0f);
  Fit f = Fit::from_rows(rows);
  f.istrat = 3;
  evaluate_at(f, {0.2f, -0.3f});
  f.run();
  EXPECT_EQ(f.b(2), -0.3f);
  EXPECT_EQ(f.se(2), 0.0f);
  // A standard error of 0 is no evidence at all, not infinite evidence.
  EXPECT_TRUE(std::isnan(f.z(2)));
  EXPECT_TRUE(std::isnan(f.p(2)));
  // With a regressor that cannot be estimated and no iteration, there is
  // no iteration-limit warning; the coefficient's own warning remains.
  EXPECT_EQ(printed_messages(console.text()),
            std::vector<std::string>{squeezed(
                "WARNING ERROR 8 from PHGLM.  Coefficient 2 could not be "
                "estimated (standard error 0); no z-statistic or p-value is "
                "given.")});
}

TYPED_TEST(HandCase, StrataMissingStratumValueFormsOneMoreStratumAndMissingTimeDrops) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Rows rows = stratified_rows();
  rows.push_back({7, 0, kNaN, 1});
  rows.push_back({7.5f, 0, kNaN, 0});
  rows.push_back({kNaN, 0, 1, 1});
  Fit f = Fit::from_rows(rows);
  f.istrat = 3;
  f.run();
  EXPECT_EQ(f.istnum[8], 3);
  EXPECT_EQ(f.istnum[9], 3);
  EXPECT_EQ(f.istnum[10], -1);
  EXPECT_EQ(f.nmiss, 0);
}

// x = 1 rows fail at times 1 to 3, x = 0 rows at 4 to 6: the likelihood
// grows without bound as the coefficient grows.
Rows separated_rows() {
  return {{1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1},
          {4, 0, 1, 0}, {5, 0, 1, 0}, {6, 0, 1, 0}};
}

TEST(SeparatedFailures, FormAStratumOfTheirOwn) {
  ConsoleCapture console;
  CoxFit f = CoxFit::from_rows(separated_rows());
  f.iprint = 1;
  f.run();
  const std::string text = console.text();
  // The covariate takes one value within each new stratum: it is held at
  // 0 and named.
  EXPECT_EQ(printed_messages(text),
            (std::vector<std::string>{
                squeezed("WARNING ERROR 3 from P3GLM.  One or more groups have been "
                         "detected in the failure times.  Additional strata have been "
                         "formed."),
                squeezed("WARNING ERROR 8 from PHGLM.  Coefficient 1 could not be "
                         "estimated (standard error 0); no z-statistic or p-value is "
                         "given.")}));
  EXPECT_TRUE(has_traceback(text));
  // The warning comes at once, before the report.
  EXPECT_LT(text.find("Additional strata"), text.find("Log-likelihood"));
  const int expected[] = {2, 2, 2, 1, 1, 1};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(f.istnum[i - 1], expected[i - 1]);
  // Within the new strata x is constant: held at zero, not estimated.
  EXPECT_EQ(f.b(1), 0.0f);
  EXPECT_EQ(f.se(1), 0.0f);
}

TYPED_TEST(HandCase, SeparatedFailuresAreLeftAloneWithRatioMinusOne) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Fit f = Fit::from_rows(separated_rows());
  f.ratio = -1.0f;
  f.run();
  EXPECT_EQ(console.text().find("Additional strata"), std::string::npos);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(f.istnum[i - 1], 1);
  EXPECT_GT(f.b(1), 10.0f);
}

TEST(Iteration, HalvesAStepThatLowersTheLikelihood) {
  ConsoleCapture console;
  CoxFit far = CoxFit::from_rows(six_rows());
  far.init = 1;
  far.coef[0] = -6.0f;
  far.coef[1] = 6.0f;
  far.iprint = 2;
  far.run();
  const std::string text = console.text();
  EXPECT_NE(text.find("   N-R        4      0.5000"), std::string::npos) << text;
  CoxFit near = CoxFit::from_rows(six_rows());
  near.run();
  for (int j = 1; j <= 2; ++j) expect_rel(far.b(j), near.b(j), converged<float>());
}

TEST(Iteration, WithoutIterationsEvaluatesAtTheGivenCoefficients) {
  ConsoleCapture console;
  CoxFit f = CoxFit::from_rows(six_rows());
  evaluate_at(f, {0.25f, -0.5f});
  f.iprint = 1;
  f.run();
  EXPECT_EQ(f.b(1), 0.25f);
  EXPECT_EQ(f.b(2), -0.5f);
  const std::string text = console.text();
  // The warning is printed when PHGLM returns, after the summary.
  EXPECT_LT(text.find("Coefficient Statistics"),
            text.find("Too many iterations"));
}

TYPED_TEST(HandCase, IterationEpsZeroRunsToTheIterationLimit) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Fit f = veteran_group<TypeParam>(1);
  f.eps = 0.0f;
  f.maxit = 3;
  f.run();
  EXPECT_EQ(printed_messages(console.text()),
            std::vector<std::string>{squeezed(
                "WARNING ERROR 2 from PHGLM.  Too many iterations.  "
                "Convergence assumed.")});
}

TYPED_TEST(HandCase, ScreeningRoundsCensoringCodes) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Fit plain = Fit::from_rows(six_rows());
  plain.run();
  Fit rounded = Fit::from_rows(six_rows());
  rounded.data(1, 2) = -0.4f;  // a failure
  rounded.data(2, 2) = 1.3f;   // censored
  rounded.run();
  EXPECT_EQ(rounded.aloglk, plain.aloglk);
  EXPECT_EQ(rounded.b(1), plain.b(1));
}

TYPED_TEST(HandCase, MissingValuesGiveXBackBitForBit) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  Rows rows = stratified_rows();
  rows.push_back({7, 0, 1, 1});
  rows.push_back({8, 0, 2, 1});
  rows.push_back({9, 0, 1, 2});
  rows.push_back({9.5f, 1, 2, 1});
  Fit f = Fit::from_rows(rows);
  f.istrat = 3;
  // NaNs with payloads, quiet and signalling: a float's bits, or a
  // double's with the float's payload in its high bits.
  const auto nan_with = [](std::uint32_t float_bits) {
    TypeParam v;
    if constexpr (kSingle<TypeParam>) {
      std::memcpy(&v, &float_bits, sizeof v);
    } else {
      const std::uint64_t sign = std::uint64_t{float_bits >> 31} << 63;
      const std::uint64_t payload = std::uint64_t{float_bits & 0x7fffffu} << 29;
      const std::uint64_t bits = sign | 0x7ff0000000000000u | payload;
      std::memcpy(&v, &bits, sizeof v);
    }
    return v;
  };
  f.data(9, 1) = nan_with(0x7fc01234u);   // time
  f.data(10, 2) = nan_with(0xffc00000u);  // censoring code
  f.data(11, 3) = nan_with(0x7fa00001u);  // stratum
  f.data(12, 4) = nan_with(0x7fc00007u);  // covariate
  const auto before = bits_of(f.x);
  f.run();
  EXPECT_EQ(bits_of(f.x), before);
  EXPECT_EQ(f.nmiss, 1);
  EXPECT_EQ(f.istnum[8], -1);
  EXPECT_EQ(f.istnum[9], -1);
  EXPECT_EQ(f.istnum[11], -1);
  EXPECT_EQ(f.istnum[10], 3);
}

TYPED_TEST(HandCase, ClassVariablesGiveOneIndicatorPerNonReferenceLevel) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  // Column 4 is a class variable with levels 3, 1 and 2 (reference 3).
  const Rows rows = {{1, 0, 1, 2, 0.5f}, {2, 0, 1, 1, 1},  {3, 1, 1, 3, 2},
                     {4, 0, 1, 1, 0},    {5, 0, 1, 3, 1.5f}, {6, 0, 1, 2, 1},
                     {7, 0, 1, 1, 2},    {8, 0, 1, 3, 0.5f}};
  Fit f = Fit::from_rows(rows);
  f.nclvar = 1;
  f.indcl = {4};
  f.run();
  EXPECT_EQ(f.nclval[0], 3);
  EXPECT_EQ(f.clval[0], 1.0f);
  EXPECT_EQ(f.clval[1], 2.0f);
  EXPECT_EQ(f.clval[2], 3.0f);
  EXPECT_EQ(f.ncoef, 3);
  Rows dummies;
  for (const auto& r : rows) {
    dummies.push_back({r[0], r[1], r[2], r[3] == 1 ? 1.0f : 0.0f,
                       r[3] == 2 ? 1.0f : 0.0f, r[4]});
  }
  Fit g = Fit::from_rows(dummies);
  g.run();
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(f.b(j), g.b(j));
    EXPECT_EQ(f.se(j), g.se(j));
  }
}

TYPED_TEST(HandCase, ClassVariablesInteractWithAContinuousVariable) {
  using Fit = BasicCoxFit<TypeParam>;
  ConsoleCapture console;
  const Rows rows = {{1, 0, 1, 2, 0.5f}, {2, 0, 1, 1, 1},  {3, 1, 1, 2, 2},
                     {4, 0, 1, 1, 0},    {5, 0, 1, 1, 1.5f}, {6, 0, 1, 2, 1},
                     {7, 0, 1, 1, 2},    {8, 0, 1, 2, 0.25f}};
  Fit f = Fit::from_rows(rows);
  f.nclvar = 1;
  f.indcl = {4};
  f.nef = 2;
  f.nvef = {1, 2};
  f.indef = {5, 4, 5};  // x, then class by x
  f.run();
  EXPECT_EQ(f.ncoef, 2);
  Rows product;
  for (const auto& r : rows) {
    product.push_back({r[0], r[1], r[2], r[4], r[3] == 1 ? r[4] : 0.0f});
  }
  Fit g = Fit::from_rows(product);
  g.run();
  for (int j = 1; j <= 2; ++j) EXPECT_EQ(f.b(j), g.b(j));
}

}  // namespace
}  // namespace coxpct::testing
