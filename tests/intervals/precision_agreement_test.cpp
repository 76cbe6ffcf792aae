// The single- and double-precision instances of the fit, the curve, its
// variance and the comparison held together on well-conditioned random
// groups: the same data (every value exact in both types) give the same
// figures to single precision's rounding, and the same decisions (event
// times, limits) wherever single precision does not lie at the edge of one.
// The double instance then against the invariances of the model: scaling
// the times or a covariate, or moving a covariate's origin, moves every
// figure as the transformation says, to the rounding of double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "curves/group_pipeline.h"
#include "curves/level.h"
#include "curves/survival.h"
#include "intervals/compare.h"
#include "numeric/numeric.h"
#include "tests/support/console_capture.h"

namespace coxpct::intervals {
namespace {

using curves::GroupFitOf;
using curves::GroupMatrixOf;

constexpr int kCovariates = 2;
constexpr int kColumns = kCovariates + 3;

// One subject: a time, whether it failed, two covariates.
struct Subject {
  double time = 0.0;
  bool failed = false;
  double z[kCovariates] = {0.0, 0.0};
};

// 60 to 150 subjects whose hazard depends on both covariates, a third
// censored or so; the times in 1/64 units and the covariates in 1/16 below
// 2^10, so that float holds each value exactly.
std::vector<Subject> random_group(std::mt19937& random, double effect) {
  std::uniform_int_distribution<int> size(60, 150);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::exponential_distribution<double> unit(1.0);
  std::vector<Subject> group(static_cast<std::size_t>(size(random)));
  for (Subject& s : group) {
    for (double& z : s.z) z = std::round(16.0 * normal(random)) / 16.0;
    const double hazard = std::exp(effect * s.z[0] - 0.3 * s.z[1]);
    const double event = 4.0 * unit(random) / hazard;
    const double censor = 8.0 * unit(random);
    s.time = std::min(std::round(64.0 * std::min(event, censor)) / 64.0, 1000.0) + 1.0 / 64.0;
    s.failed = event <= censor;
  }
  return group;
}

// The group fitted, its curve and variance at zcov, its percentile time at
// `level` when the curve reaches it: a pass of either way in, quietly.
template <class Real>
struct Fitted {
  Fitted(const std::vector<Subject>& group, const std::vector<double>& at, Real level) {
    const int n = static_cast<int>(group.size());
    std::vector<Real> x(static_cast<std::size_t>(n) * kColumns, Real(0));
    const GroupMatrixOf<Real> m{x.data(), n, kCovariates};
    for (int i = 1; i <= n; ++i) {
      const Subject& s = group[static_cast<std::size_t>(i - 1)];
      m.time(i) = static_cast<Real>(s.time);
      m.censoring(i) = s.failed ? Real(0) : Real(1);
      for (int k = 1; k <= kCovariates; ++k) m.covariate(i, k) = static_cast<Real>(s.z[k - 1]);
    }
    const std::vector<Real> zcov(at.begin(), at.end());
    curves::fit_group_quietly(g, m);
    g.fit.XB = curves::centred_linear_predictor(g.fit, zcov.data());
    curves::estimate_risk_set_means(g);
    curves::compute_survival_curve(g);
    curves::compute_curve_variance(g, zcov.data());
    state = curves::reaches_level(g, level) ? CurveState::kFinished : CurveState::kOutOfRange;
    if (state == CurveState::kFinished) curves::find_percentile_time(g, level);
  }
  GroupFitOf<Real> g;
  CurveState state = CurveState::kNotReached;
};

template <class Real>
CompareOptionsOf<Real> exact_limits() {
  CompareOptionsOf<Real> o;
  o.shown = ShownLimits::kExact;
  o.search_grid = false;
  o.chi95 = CHIIN(Real(0.95), Real(1));
  o.chi90 = CHIIN(Real(0.90), Real(1));
  return o;
}

void expect_relative(double actual, double expected, double tolerance, const std::string& what) {
  EXPECT_LE(std::fabs(actual - expected), tolerance * std::fabs(expected))
      << what << ": " << actual << " against " << expected;
}

// Single precision's rounding of the figures, with room for the iteration
// that stops at its own tolerance (the float fit's, 1e-6 relative in the
// log-likelihood) and for the sums of a hundred terms it rounds.
constexpr double kFitAgreement = 2e-4;
constexpr double kCurveAgreement = 1e-5;
constexpr double kVarianceAgreement = 1e-3;

template <class Single, class Double>
void expect_same_fit(const Single& f, const Double& d, int group) {
  SCOPED_TRACE("group " + std::to_string(group));
  for (int k = 1; k <= kCovariates; ++k) {
    const double se = d.g.fit.coef()(k, 2);
    EXPECT_NEAR(f.g.fit.coef()(k, 1), d.g.fit.coef()(k, 1), kFitAgreement * se) << "coefficient " << k;
    expect_relative(f.g.fit.coef()(k, 2), se, kFitAgreement, "standard error");
  }
  expect_relative(f.g.fit.ALOGLK, d.g.fit.ALOGLK, kFitAgreement, "log-likelihood");
  ASSERT_EQ(f.g.risk.NE, d.g.risk.NE);
  for (int j = 1; j <= d.g.risk.NE; ++j) {
    EXPECT_EQ(static_cast<double>(f.g.risk.ue()(j)), d.g.risk.ue()(j)) << "event time " << j;
    EXPECT_NEAR(f.g.curve.surv()(j), d.g.curve.surv()(j), kCurveAgreement) << "curve at " << j;
    expect_relative(f.g.variance.SVAR[static_cast<std::size_t>(j - 1)],
                    d.g.variance.SVAR[static_cast<std::size_t>(j - 1)], kVarianceAgreement,
                    "variance at " + std::to_string(j));
  }
}

// Whether single precision decides the same as double: no curve value
// within its rounding of the level, no standardised distance within it of
// either quantile.
template <class Double>
bool decided_alike(const Double& d, double level) {
  const double chis[] = {CHIIN(0.95, 1.0), CHIIN(0.90, 1.0)};
  for (int j = 1; j <= d.g.risk.NE; ++j) {
    const double s = d.g.curve.surv()(j) - level;
    if (std::fabs(s) < 10 * kCurveAgreement) return false;
    const double distance = s * s / d.g.variance.SVAR[static_cast<std::size_t>(j - 1)];
    for (const double chi : chis) {
      if (std::fabs(distance - chi) < 2 * kVarianceAgreement * chi) return false;
    }
  }
  return true;
}

TEST(PrecisionAgreement, SingleAndDoubleGiveTheSameFiguresOnWellConditionedGroups) {
  std::mt19937 random(20261225);
  std::uniform_real_distribution<double> effect(-0.8, 0.8);
  int decided = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const std::vector<Subject> one = random_group(random, effect(random));
    const std::vector<Subject> two = random_group(random, effect(random));
    const std::vector<double> at = {0.25, -0.5};
    const double p = trial % 2 == 0 ? 0.5 : 0.25;
    SCOPED_TRACE("trial " + std::to_string(trial));
    coxpct::testing::ConsoleCapture quiet;
    const float single_level = curves::survival_level(static_cast<float>(p));
    const double level = curves::survival_level(p);
    const Fitted<float> f1(one, at, single_level);
    const Fitted<float> f2(two, at, single_level);
    const Fitted<double> d1(one, at, level);
    const Fitted<double> d2(two, at, level);
    EXPECT_EQ(quiet.text(), "") << "a well-conditioned fit warns of nothing";
    expect_same_fit(f1, d1, 1);
    expect_same_fit(f2, d2, 2);
    if (!decided_alike(d1, level) || !decided_alike(d2, level)) continue;
    ++decided;
    const PassFiguresOf<float> single = compare<float>(
        {f1.g, f1.state}, {f2.g, f2.state}, single_level, exact_limits<float>());
    const PassFiguresOf<double> twice =
        compare<double>({d1.g, d1.state}, {d2.g, d2.state}, level, exact_limits<double>());
    EXPECT_EQ(single.outcome, twice.outcome);
    // Each percentile time lies where the curve, known to its rounding,
    // crosses the level between two event times.
    for (int g = 1; g <= 2; ++g) {
      const Fitted<double>& d = g == 1 ? d1 : d2;
      const double span = d.g.risk.ue()(d.g.risk.NE);
      EXPECT_EQ(single.group(g).time.has_value(), twice.group(g).time.has_value());
      if (single.group(g).time && twice.group(g).time) {
        EXPECT_NEAR(*single.group(g).time, *twice.group(g).time, 10 * kCurveAgreement * span) << g;
      }
    }
    // The exact limits are differences of event times, chosen by the same
    // decisions: the same numbers.
    EXPECT_EQ(single.exact.ci95.has_value(), twice.exact.ci95.has_value());
    if (single.exact.ci95 && twice.exact.ci95) {
      EXPECT_EQ(single.exact.ci95->lower, twice.exact.ci95->lower);
      EXPECT_EQ(single.exact.ci95->upper, twice.exact.ci95->upper);
    }
    if (HasFailure()) return;
  }
  // Most trials lie nowhere near a decision's edge.
  EXPECT_GT(decided, 30);
}

// ---- the double instance against the model's invariances --------------

// A group with every time multiplied by `time_scale`, covariate 1
// multiplied by `scale` and covariate 2 moved by `shift`.
std::vector<Subject> transformed(std::vector<Subject> group, double time_scale, double scale,
                                 double shift) {
  for (Subject& s : group) {
    s.time *= time_scale;
    s.z[0] *= scale;
    s.z[1] += shift;
  }
  return group;
}

constexpr double kInvariance = 1e-12;

TEST(PrecisionAgreement, TheDoubleInstanceFollowsTheTimeUnitAndEachCovariatesScaleAndOrigin) {
  std::mt19937 random(29);
  std::uniform_int_distribution<int> time_power(-30, 30);
  std::uniform_int_distribution<int> covariate_power(-20, 20);
  std::uniform_real_distribution<double> shift(-1000.0, 1000.0);
  const std::vector<double> at = {0.25, -0.5};
  for (int trial = 0; trial < 20; ++trial) {
    const std::vector<Subject> group = random_group(random, 0.5);
    const double ts = std::pow(10.0, time_power(random));
    const double cs = std::pow(10.0, covariate_power(random));
    const double cm = shift(random);
    SCOPED_TRACE("times x " + std::to_string(ts) + ", covariate 1 x " + std::to_string(cs) +
                 ", covariate 2 + " + std::to_string(cm));
    coxpct::testing::ConsoleCapture quiet;
    const Fitted<double> base(group, at, 0.5);
    const Fitted<double> moved(transformed(group, ts, cs, cm), {at[0] * cs, at[1] + cm}, 0.5);
    const double coefficient_scale[] = {1.0 / cs, 1.0};
    for (int k = 1; k <= kCovariates; ++k) {
      const double c = coefficient_scale[k - 1];
      const double se = base.g.fit.coef()(k, 2);
      EXPECT_NEAR(moved.g.fit.coef()(k, 1) / c, base.g.fit.coef()(k, 1), kInvariance * se)
          << "coefficient " << k;
      expect_relative(moved.g.fit.coef()(k, 2) / c, se, kInvariance, "standard error");
    }
    expect_relative(moved.g.fit.ALOGLK, base.g.fit.ALOGLK, kInvariance, "log-likelihood");
    ASSERT_EQ(moved.g.risk.NE, base.g.risk.NE);
    for (int j = 1; j <= base.g.risk.NE; ++j) {
      expect_relative(moved.g.risk.ue()(j), base.g.risk.ue()(j) * ts, kInvariance, "event time");
      EXPECT_NEAR(moved.g.curve.surv()(j), base.g.curve.surv()(j), kInvariance) << j;
    }
    ASSERT_EQ(moved.state, base.state);
    if (base.state == CurveState::kFinished) {
      expect_relative(moved.g.curve.TP, base.g.curve.TP * ts, kInvariance, "percentile time");
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace coxpct::intervals
