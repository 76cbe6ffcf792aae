// Hand-worked curves: every value below is exact in single precision unless
// a tolerance is stated.
#include "driver/survival.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/console_capture.h"

namespace coxpct::driver {
namespace {

// A group with the given event times, failures and risk-set sums.
GROUPFIT group_with_events(const std::vector<float>& ue,
                           const std::vector<float>& de,
                           const std::vector<float>& se, float xb = 0.0f) {
  GROUPFIT g;
  g.NE = static_cast<int>(ue.size());
  for (int i = 0; i < g.NE; ++i) {
    g.UE[i] = ue[i];
    g.DE[i] = de[i];
    g.SE[i] = se[i];
  }
  g.XB = xb;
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
  EXPECT_EQ(g.HAZ[0], 0.25f);
  EXPECT_EQ(g.HAZ[1], 0.5f);
  EXPECT_EQ(g.HAZ[2], 0.5f);
  EXPECT_EQ(g.CUMHAZ[0], 0.25f);
  EXPECT_EQ(g.CUMHAZ[1], 0.75f);
  EXPECT_EQ(g.CUMHAZ[2], 1.25f);
}

TEST(Hazard, ClearsWhatAnEarlierPassLeftBeyondNE) {
  GROUPFIT g = three_step_group();
  g.NE = 1;
  compute_hazard(g);
  EXPECT_EQ(g.HAZ[0], 0.25f);
  EXPECT_EQ(g.HAZ[1], 0.0f);
  EXPECT_EQ(g.CUMHAZ[2], 0.0f);
}

TEST(SurvivalCurve, ProductOfStepFactorsAtXBZero) {
  const GROUPFIT g = three_step_group();
  EXPECT_EQ(g.SURV[0], 1.0f);
  EXPECT_EQ(g.SURV[1], 0.75f);
  EXPECT_EQ(g.SURV[2], 0.375f);
  EXPECT_EQ(g.SURV[3], 0.1875f);
  // Beyond NE the curve stays at its start value of 1.
  EXPECT_EQ(g.SURV[4], 1.0f);
  EXPECT_EQ(g.SURV[kMaxObs], 1.0f);
}

TEST(SurvivalCurve, FactorsAreRaisedToExpXB) {
  const float xb = 0.5f;
  const GROUPFIT g = three_step_group(xb);
  const double e = std::exp(0.5);
  double expected = 1.0;
  const double bases[] = {0.75, 0.5, 0.5};
  for (int i = 1; i <= 3; ++i) {
    expected = static_cast<float>(expected * std::pow(bases[i - 1], e));
    EXPECT_FLOAT_EQ(g.SURV[i], static_cast<float>(expected)) << "i = " << i;
  }
}

TEST(SurvivalCurve, IncrementAboveOneDropsTheCurveToZeroNotNaN) {
  // Two failures against a risk-set sum of 1.5: the base 1 - 4/3 is
  // negative, and the real power of it has no value.
  const GROUPFIT g = group_with_events({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 1.0f},
                                       {4.0f, 1.5f, 1.0f}, 0.3f);
  EXPECT_GT(g.HAZ[1], 1.0f);
  EXPECT_GT(g.SURV[1], 0.0f);
  EXPECT_EQ(g.SURV[2], 0.0f);
  EXPECT_EQ(g.SURV[3], 0.0f);
  EXPECT_FALSE(std::isnan(g.SURV[3]));
}

TEST(SurvivalCurve, IncrementOfExactlyOneLeavesNoSurvivor) {
  const GROUPFIT g =
      group_with_events({1.0f, 2.0f}, {1.0f, 2.0f}, {2.0f, 2.0f}, 0.7f);
  EXPECT_EQ(g.HAZ[1], 1.0f);
  EXPECT_EQ(g.SURV[2], 0.0f);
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
  EXPECT_EQ(g.SURV[2], 0.0f);
  EXPECT_TRUE(reaches_level(g, 0.01f));
}

TEST(PercentileTime, LevelEqualToFirstCurveValueGivesTheFirstTime) {
  coxpct::testing::ConsoleCapture console;
  GROUPFIT g = three_step_group();
  find_percentile_time(g, 0.75f);
  EXPECT_EQ(g.MSEL, 1);
  EXPECT_EQ(g.TP, 2.0f);
}

TEST(PercentileTime, LevelEqualToLastCurveValueGivesTheLastTime) {
  coxpct::testing::ConsoleCapture console;
  GROUPFIT g = three_step_group();
  find_percentile_time(g, survival_level(0.8125f));
  EXPECT_EQ(g.MSEL, 3);
  EXPECT_EQ(g.TP, 9.0f);
}

TEST(PercentileTime, LevelHalfwayBetweenTwoCurveValuesGivesTheMidpoint) {
  coxpct::testing::ConsoleCapture console;
  GROUPFIT g = three_step_group();
  // Halfway between 0.75 and 0.375, so halfway between times 2 and 5.
  find_percentile_time(g, 0.5625f);
  EXPECT_EQ(g.MSEL, 1);
  EXPECT_EQ(g.TP, 3.5f);
  // Halfway between 0.375 and 0.1875: between times 5 and 9.
  find_percentile_time(g, 0.28125f);
  EXPECT_EQ(g.MSEL, 2);
  EXPECT_EQ(g.TP, 7.0f);
}

TEST(PercentileTime, StraightLineBetweenTheNeighbouringPoints) {
  coxpct::testing::ConsoleCapture console;
  GROUPFIT g = three_step_group();
  // A quarter of the way down from 0.75 to 0.375.
  find_percentile_time(g, 0.65625f);
  EXPECT_EQ(g.TP, 2.75f);
}

TEST(PercentileTime, FlatStretchAtTheLevelTakesItsLastPoint) {
  coxpct::testing::ConsoleCapture console;
  // A curve that falls to 0 at its second time stays there: the largest i
  // at or above a level of 0 is the last one.
  GROUPFIT g = group_with_events({1.0f, 2.0f, 4.0f}, {1.0f, 2.0f, 1.0f},
                                 {2.0f, 1.0f, 1.0f});
  ASSERT_EQ(g.SURV[2], 0.0f);
  ASSERT_EQ(g.SURV[3], 0.0f);
  find_percentile_time(g, 0.0f);
  EXPECT_EQ(g.MSEL, 3);
  EXPECT_EQ(g.TP, 4.0f);
}

// Variance of the three-step curve with one covariate.
class CurveVariance : public ::testing::Test {
 protected:
  void SetUp() override {
    g = group_with_events({2.0f, 5.0f}, {1.0f, 1.0f}, {4.0f, 2.0f});
    g.NR = 4;  // ZB has the risk-set rows as leading dimension
    g.S0[0] = 4.0f;
    g.S0[1] = 2.0f;
    g.ZB[0] = 0.5f;
    g.ZB[1] = 1.0f;
    g.COV[0] = 0.25f;
  }
  GROUPFIT g;
  const float zcov[1] = {2.0f};
};

TEST_F(CurveVariance, HazardVarianceAddsIncrementsOverS0) {
  compute_curve_variance(g, 1, zcov);
  EXPECT_EQ(g.HVAR[0], 0.0625f);   // 0.25 / 4
  EXPECT_EQ(g.HVAR[1], 0.3125f);   // + 0.5 / 2
}

TEST_F(CurveVariance, GradientAddsCovariateGapsTimesIncrements) {
  compute_curve_variance(g, 1, zcov);
  EXPECT_EQ(g.HGRAD[0], 0.375f);   // (2 - 0.5) * 0.25
  EXPECT_EQ(g.HGRAD[1], 0.875f);   // + (2 - 1) * 0.5
}

TEST_F(CurveVariance, OneCovariateQuadraticFormIsGradientSquaredTimesCov) {
  compute_curve_variance(g, 1, zcov);
  EXPECT_EQ(g.QFORM[0], 0.375f * 0.375f * 0.25f);
  EXPECT_EQ(g.QFORM[1], 0.875f * 0.875f * 0.25f);
}

TEST_F(CurveVariance, SurvivalVarianceAtXBZero) {
  compute_curve_variance(g, 1, zcov);
  // 0.75^2 * (0.0625 + 0.03515625) and 0.375^2 * (0.3125 + 0.19140625).
  EXPECT_EQ(g.SVAR[0], 0.054931640625f);
  EXPECT_EQ(g.SVAR[1], 0.07086181640625f);
}

TEST_F(CurveVariance, SurvivalVarianceScalesWithExpTwoXB) {
  g.XB = 0.5f;
  compute_survival_curve(g);
  compute_curve_variance(g, 1, zcov);
  for (int i = 1; i <= 2; ++i) {
    const double surv = g.SURV[i];
    const double expected = std::exp(1.0) * static_cast<float>(surv * surv) *
                            static_cast<float>(g.HVAR[i - 1] + g.QFORM[i - 1]);
    EXPECT_FLOAT_EQ(g.SVAR[i - 1], static_cast<float>(expected)) << i;
  }
}

TEST_F(CurveVariance, ClearsTheTermsBeyondNE) {
  g.HVAR[5] = 7.0f;
  g.HGRAD[5] = 7.0f;
  g.QFORM[5] = 7.0f;
  g.SVAR[5] = 7.0f;
  compute_curve_variance(g, 1, zcov);
  EXPECT_EQ(g.HVAR[5], 0.0f);
  EXPECT_EQ(g.HGRAD[5], 0.0f);
  EXPECT_EQ(g.QFORM[5], 0.0f);
  EXPECT_EQ(g.SVAR[5], 0.0f);
}

TEST(QuadraticForm, TwoCovariatesUseBothOffDiagonalEntries) {
  GROUPFIT g;
  g.NE = 1;
  // Row 1 of HGRAD is (0.5, -0.25); HGRAD has kMaxObs rows.
  g.HGRAD[0] = 0.5f;
  g.HGRAD[kMaxObs] = -0.25f;
  // COV is 2 x 2 with leading dimension 2; deliberately not symmetric so
  // that each entry is seen to count once.
  g.COV[0] = 0.25f;   // (1,1)
  g.COV[1] = 0.125f;  // (2,1)
  g.COV[2] = 0.375f;  // (1,2)
  g.COV[3] = 1.0f;    // (2,2)
  compute_quadratic_forms(g, 2);
  // 0.5^2 0.25 + (-0.25)(0.125)(0.5) + (0.5)(0.375)(-0.25) + 0.25^2 * 1
  EXPECT_EQ(g.QFORM[0], 0.0625f);
}

// A covariate gap of a gigantic covariate value makes the gradient, and so
// the variance, overflow; with a representable exp(XB) the curve is fine.
TEST_F(CurveVariance, OverflowingGradientLeavesTheVarianceUnrepresentable) {
  EXPECT_TRUE(relative_risk_is_representable(g));
  compute_curve_variance(g, 1, zcov);
  EXPECT_TRUE(curve_variance_is_representable(g));
  const float huge[1] = {3.0e38f};
  compute_curve_variance(g, 1, huge);
  EXPECT_TRUE(std::isinf(g.QFORM[0])) << g.QFORM[0];
  EXPECT_FALSE(curve_variance_is_representable(g));
}

TEST_F(CurveVariance, ANaNOrInfiniteVarianceAnywhereIsUnrepresentable) {
  compute_curve_variance(g, 1, zcov);
  g.SVAR[2] = std::numeric_limits<float>::quiet_NaN();  // beyond NE: not read
  EXPECT_TRUE(curve_variance_is_representable(g));
  g.SVAR[1] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(curve_variance_is_representable(g));
  g.SVAR[1] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(curve_variance_is_representable(g));
  g.SVAR[1] = 0.0f;  // a zero variance is a number; the search rejects it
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
    g.XB = c.xb;
    EXPECT_EQ(relative_risk_is_representable(g), c.representable) << c.xb;
  }
}

TEST(HazardGradient, SecondCovariateUsesItsOwnRiskSetMeans) {
  GROUPFIT g = group_with_events({1.0f, 3.0f}, {1.0f, 1.0f}, {4.0f, 2.0f});
  g.NR = 3;  // ZB(i, k) at (k - 1) * 3 + i - 1
  g.ZB[0] = 1.0f;
  g.ZB[1] = 2.0f;
  g.ZB[3] = 10.0f;
  g.ZB[4] = 12.0f;
  const float zcov[2] = {1.5f, 11.0f};
  compute_hazard_gradient(g, 2, zcov);
  EXPECT_EQ(g.HGRAD[0], 0.125f);                  // (1.5 - 1) * 0.25
  EXPECT_EQ(g.HGRAD[1], 0.125f - 0.25f);          // + (1.5 - 2) * 0.5
  EXPECT_EQ(g.HGRAD[kMaxObs], 0.25f);             // (11 - 10) * 0.25
  EXPECT_EQ(g.HGRAD[kMaxObs + 1], 0.25f - 0.5f);  // + (11 - 12) * 0.5
}

}  // namespace
}  // namespace coxpct::driver
