// Hand-worked curves: every value below is exact in single precision unless
// a tolerance is stated.
#include "curves/survival.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/curves/groups.h"
#include "tests/support/console_capture.h"

namespace coxpct::curves {
namespace {

using Values = std::vector<float>;

// A group with the given event times, failures and risk-set sums, its
// hazard and its curve at XB.
GROUPFIT group_with_events(const Values& ue, const Values& de, const Values& se,
                           float xb = 0.0f, int nef = 0, int rows = -1) {
  GROUPFIT g = testing::group_with_sums(ue, de, se, nef, rows);
  g.fit.XB = xb;
  compute_hazard(g);
  compute_survival_curve(g);
  return g;
}

// Times 2, 5, 9 with one failure each and risk-set sums 4, 2, 2: the
// increments are 1/4, 1/2, 1/2 and the curve 0.75, 0.375, 0.1875.
GROUPFIT three_step_group(float xb = 0.0f) {
  return group_with_events({2.0f, 5.0f, 9.0f}, {1.0f, 1.0f, 1.0f},
                           {4.0f, 2.0f, 2.0f}, xb);
}

TEST(SurvivalLevel, IsOneMinusPInSinglePrecision) {
  EXPECT_EQ(survival_level(0.25f), 0.75f);
  EXPECT_EQ(survival_level(0.5f), 0.5f);
  EXPECT_EQ(survival_level(0.1f), static_cast<float>(1.0 - 0.1f));
}

TEST(Hazard, IncrementsAndRunningSum) {
  const GROUPFIT g = three_step_group();
  EXPECT_EQ(g.curve.HAZ, (Values{0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(g.curve.CUMHAZ, (Values{0.25f, 0.75f, 1.25f}));
}

TEST(Hazard, KeepsNothingAnEarlierPassLeftBeyondNE) {
  GROUPFIT g = three_step_group();
  g.risk.NE = 1;
  compute_hazard(g);
  EXPECT_EQ(g.curve.HAZ, (Values{0.25f}));
  EXPECT_EQ(g.curve.CUMHAZ, (Values{0.25f}));
}

TEST(SurvivalCurve, ProductOfStepFactorsAtXBZero) {
  const GROUPFIT g = three_step_group();
  // SURV(0) = 1, and the curve holds NE + 1 values.
  EXPECT_EQ(g.curve.SURV, (Values{1.0f, 0.75f, 0.375f, 0.1875f}));
}

TEST(SurvivalCurve, FactorsAreRaisedToExpXB) {
  const float xb = 0.5f;
  const GROUPFIT g = three_step_group(xb);
  const OffsetVec<const float> surv = g.curve.surv();
  const double e = std::exp(0.5);
  double expected = 1.0;
  const double bases[] = {0.75, 0.5, 0.5};
  for (int i = 1; i <= 3; ++i) {
    expected = static_cast<float>(expected * std::pow(bases[i - 1], e));
    EXPECT_FLOAT_EQ(surv(i), static_cast<float>(expected)) << "i = " << i;
  }
}

TEST(SurvivalCurve, IncrementAboveOneDropsTheCurveToZeroNotNaN) {
  // Two failures against a risk-set sum of 1.5: the base 1 - 4/3 is
  // negative, and the real power of it has no value.
  const GROUPFIT g = group_with_events({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 1.0f},
                                       {4.0f, 1.5f, 1.0f}, 0.3f);
  const OffsetVec<const float> surv = g.curve.surv();
  EXPECT_GT(g.curve.haz()(2), 1.0f);
  EXPECT_GT(surv(1), 0.0f);
  EXPECT_EQ(surv(2), 0.0f);
  EXPECT_EQ(surv(3), 0.0f);
  EXPECT_FALSE(std::isnan(surv(3)));
}

TEST(SurvivalCurve, IncrementOfExactlyOneLeavesNoSurvivor) {
  const GROUPFIT g =
      group_with_events({1.0f, 2.0f}, {1.0f, 2.0f}, {2.0f, 2.0f}, 0.7f);
  EXPECT_EQ(g.curve.haz()(2), 1.0f);
  EXPECT_EQ(g.curve.surv()(2), 0.0f);
}

struct RangeCase {
  const char* name;
  float level;
  bool passes;
};

TEST(RangeTest, BothBoundsAreInclusive) {
  const GROUPFIT g = three_step_group();
  const RangeCase cases[] = {
      {"level equal to SURV(1)", 0.75f, true},
      {"level equal to SURV(NE)", 0.1875f, true},
      {"level inside the curve", 0.5f, true},
      {"level just above SURV(1)", std::nextafter(0.75f, 1.0f), false},
      {"level just below SURV(NE)", std::nextafter(0.1875f, 0.0f), false},
  };
  for (const RangeCase& c : cases) {
    EXPECT_EQ(reaches_level(g, c.level), c.passes) << c.name;
  }
}

TEST(RangeTest, GroupWithoutEventsNeverPasses) {
  GROUPFIT g = group_with_events({}, {}, {});
  EXPECT_FALSE(reaches_level(g, 0.999f));
  EXPECT_FALSE(reaches_level(g, 0.001f));
}

TEST(RangeTest, CurveThatFellToZeroReachesAnyLevelBelowItsFirstValue) {
  const GROUPFIT g = group_with_events({1.0f, 2.0f}, {1.0f, 3.0f},
                                       {4.0f, 2.0f}, 0.3f);
  EXPECT_EQ(g.curve.surv()(2), 0.0f);
  EXPECT_TRUE(reaches_level(g, 0.01f));
}

// The three-step curve 0.75, 0.375, 0.1875 at times 2, 5, 9: the percentile
// time at each level, where the straight line between the neighbouring
// points takes the level.
TEST(PercentileTime, OnTheThreeStepCurveAtEachLevel) {
  struct Case {
    const char* name;
    float level;
    int msel;
    float tp;
  };
  const Case cases[] = {
      {"equal to the first curve value: the first time", 0.75f, 1, 2.0f},
      {"equal to the last curve value: the last time", survival_level(0.8125f), 3, 9.0f},
      {"halfway between 0.75 and 0.375: halfway between 2 and 5", 0.5625f, 1, 3.5f},
      {"halfway between 0.375 and 0.1875: between 5 and 9", 0.28125f, 2, 7.0f},
      {"a quarter of the way down from 0.75 to 0.375", 0.65625f, 1, 2.75f},
  };
  coxpct::testing::ConsoleCapture console;
  GROUPFIT g = three_step_group();
  for (const Case& c : cases) {
    find_percentile_time(g, c.level);
    EXPECT_EQ(g.curve.MSEL, c.msel) << c.name;
    EXPECT_EQ(g.curve.TP, c.tp) << c.name;
  }
}

TEST(PercentileTime, FlatStretchAtTheLevelTakesItsLastPoint) {
  coxpct::testing::ConsoleCapture console;
  // A curve that falls to 0 at its second time stays there: the largest i
  // at or above a level of 0 is the last one.
  GROUPFIT g = group_with_events({1.0f, 2.0f, 4.0f}, {1.0f, 2.0f, 1.0f},
                                 {2.0f, 1.0f, 1.0f});
  ASSERT_EQ(g.curve.surv()(2), 0.0f);
  ASSERT_EQ(g.curve.surv()(3), 0.0f);
  find_percentile_time(g, 0.0f);
  EXPECT_EQ(g.curve.MSEL, 3);
  EXPECT_EQ(g.curve.TP, 4.0f);
}

// Variance of the first two steps of the three-step curve with one
// covariate; the risk sets have 4 rows, more than the event times, so that
// ZB is read with its own leading dimension.
class CurveVariance : public ::testing::Test {
 protected:
  void SetUp() override {
    g = group_with_events({2.0f, 5.0f}, {1.0f, 1.0f}, {4.0f, 2.0f}, 0.0f, 1, 4);
    g.risk.S0 = {4.0f, 2.0f, 0.0f, 0.0f};
    g.risk.ZB = {0.5f, 1.0f, 0.0f, 0.0f};
    g.fit.COV = {0.25f};
  }
  GROUPFIT g;
  const float zcov[1] = {2.0f};
};

TEST_F(CurveVariance, HazardVarianceAddsIncrementsOverS0) {
  compute_curve_variance(g, zcov);
  EXPECT_EQ(g.variance.HVAR, (Values{0.0625f, 0.3125f}));  // 0.25 / 4, + 0.5 / 2
}

TEST_F(CurveVariance, GradientAddsCovariateGapsTimesIncrements) {
  compute_curve_variance(g, zcov);
  // (2 - 0.5) * 0.25, + (2 - 1) * 0.5
  EXPECT_EQ(g.variance.HGRAD, (Values{0.375f, 0.875f}));
}

TEST_F(CurveVariance, OneCovariateQuadraticFormIsGradientSquaredTimesCov) {
  compute_curve_variance(g, zcov);
  EXPECT_EQ(g.variance.QFORM,
            (Values{0.375f * 0.375f * 0.25f, 0.875f * 0.875f * 0.25f}));
}

TEST_F(CurveVariance, SurvivalVarianceAtXBZero) {
  compute_curve_variance(g, zcov);
  // 0.75^2 * (0.0625 + 0.03515625) and 0.375^2 * (0.3125 + 0.19140625).
  EXPECT_EQ(g.variance.SVAR, (Values{0.054931640625f, 0.07086181640625f}));
}

TEST_F(CurveVariance, SurvivalVarianceScalesWithExpTwoXB) {
  g.fit.XB = 0.5f;
  compute_survival_curve(g);
  compute_curve_variance(g, zcov);
  const OffsetVec<const float> surv = g.curve.surv();
  const Vec1<const float> hvar = g.variance.hvar();
  const Vec1<const float> qform = g.variance.qform();
  for (int i = 1; i <= 2; ++i) {
    const double s = surv(i);
    const double expected = std::exp(1.0) * static_cast<float>(s * s) *
                            static_cast<float>(hvar(i) + qform(i));
    EXPECT_FLOAT_EQ(g.variance.svar()(i), static_cast<float>(expected)) << i;
  }
}

TEST_F(CurveVariance, KeepsNothingAnEarlierPassLeftBeyondNE) {
  g.variance.size_to(6, 1);
  for (std::vector<float>* v : {&g.variance.HVAR, &g.variance.HGRAD,
                                &g.variance.QFORM, &g.variance.SVAR}) {
    v->assign(v->size(), 7.0f);
  }
  compute_curve_variance(g, zcov);
  EXPECT_EQ(g.variance.HVAR.size(), 2u);
  EXPECT_EQ(g.variance.HGRAD.size(), 2u);
  EXPECT_EQ(g.variance.QFORM.size(), 2u);
  EXPECT_EQ(g.variance.SVAR.size(), 2u);
  EXPECT_EQ(g.variance.HVAR, (Values{0.0625f, 0.3125f}));
}

TEST(QuadraticForm, TwoCovariatesUseBothOffDiagonalEntries) {
  GROUPFIT g = testing::group_with_times({1.0f}, 2);
  // Row 1 of HGRAD is (0.5, -0.25).
  g.variance.HGRAD = {0.5f, -0.25f};
  // COV is 2 x 2 with leading dimension 2; deliberately not symmetric so
  // that each entry is seen to count once: (1,1), (2,1), (1,2), (2,2).
  g.fit.COV = {0.25f, 0.125f, 0.375f, 1.0f};
  compute_quadratic_forms(g);
  // 0.5^2 0.25 + (-0.25)(0.125)(0.5) + (0.5)(0.375)(-0.25) + 0.25^2 * 1
  EXPECT_EQ(g.variance.QFORM, (Values{0.0625f}));
}

// A covariate gap of a gigantic covariate value makes the gradient, and so
// the variance, overflow; with a representable exp(XB) the curve is fine.
TEST_F(CurveVariance, OverflowingGradientLeavesTheVarianceUnrepresentable) {
  EXPECT_TRUE(relative_risk_is_representable(g));
  compute_curve_variance(g, zcov);
  EXPECT_TRUE(curve_variance_is_representable(g));
  const float huge[1] = {3.0e38f};
  compute_curve_variance(g, huge);
  EXPECT_TRUE(std::isinf(g.variance.qform()(1))) << g.variance.qform()(1);
  EXPECT_FALSE(curve_variance_is_representable(g));
}

TEST_F(CurveVariance, ANaNOrInfiniteVarianceAnywhereIsUnrepresentable) {
  compute_curve_variance(g, zcov);
  EXPECT_TRUE(curve_variance_is_representable(g));
  const Vec1<float> svar = g.variance.svar();
  svar(2) = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(curve_variance_is_representable(g));
  svar(2) = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(curve_variance_is_representable(g));
  svar(2) = 0.0f;  // a zero variance is a number; the search rejects it
  EXPECT_TRUE(curve_variance_is_representable(g));
}

// exp(XB) stored in single precision: up to about 88.7 it is finite, down to
// about -103.9 it is a (subnormal) positive number, below that 0.
TEST(RelativeRisk, IsRepresentableWhenExpXBIsPositiveAndFinite) {
  struct Case {
    float xb;
    bool representable;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, true},     {88.0f, true},   {89.0f, false},   {-87.0f, true},
      {-100.0f, true},  {-105.0f, false}, {-137.0f, false}, {-2.3e28f, false},
      {1.0e30f, false}, {nan, false},    {inf, false},     {-inf, false},
  };
  for (const Case& c : cases) {
    GROUPFIT g;
    g.fit.XB = c.xb;
    EXPECT_EQ(relative_risk_is_representable(g), c.representable) << c.xb;
  }
}

TEST(HazardGradient, SecondCovariateUsesItsOwnRiskSetMeans) {
  // Three risk-set rows: ZB(i, k) is stored at (k - 1) * 3 + i - 1.
  GROUPFIT g = group_with_events({1.0f, 3.0f}, {1.0f, 1.0f}, {4.0f, 2.0f}, 0.0f, 2, 3);
  g.risk.ZB = {1.0f, 2.0f, 0.0f, 10.0f, 12.0f, 0.0f};
  g.variance.size_to(2, 2);
  const float zcov[2] = {1.5f, 11.0f};
  compute_hazard_gradient(g, zcov);
  const ColMajor<const float> hgrad = std::as_const(g.variance).hgrad();
  EXPECT_EQ(hgrad(1, 1), 0.125f);          // (1.5 - 1) * 0.25
  EXPECT_EQ(hgrad(2, 1), 0.125f - 0.25f);  // + (1.5 - 2) * 0.5
  EXPECT_EQ(hgrad(1, 2), 0.25f);           // (11 - 10) * 0.25
  EXPECT_EQ(hgrad(2, 2), 0.25f - 0.5f);    // + (11 - 12) * 0.5
}

}  // namespace
}  // namespace coxpct::curves
