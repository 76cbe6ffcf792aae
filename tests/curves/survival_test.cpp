// Hand-worked curves, in both real types: every value below is exact in
// single precision (and so in double) unless a tolerance is stated.
#include "curves/survival.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "numeric/real.h"
#include "tests/curves/groups.h"
#include "tests/support/console_capture.h"
#include "tests/support/real_types.h"

namespace coxpct::curves {
namespace {

template <class Real>
using Values = std::vector<Real>;

// A group with the given event times, failures and risk-set sums, its
// hazard and its curve at XB.
template <class Real>
GroupFitOf<Real> group_with_events(const Values<Real>& ue, const Values<Real>& de,
                                   const Values<Real>& se, Real xb = 0, int nef = 0,
                                   int rows = -1) {
  GroupFitOf<Real> g = testing::group_with_sums(ue, de, se, nef, rows);
  g.fit.XB = xb;
  compute_hazard(g);
  compute_survival_curve(g);
  return g;
}

// Times 2, 5, 9 with one failure each and risk-set sums 4, 2, 2: the
// increments are 1/4, 1/2, 1/2 and the curve 0.75, 0.375, 0.1875.
template <class Real>
GroupFitOf<Real> three_step_group(Real xb = 0) {
  return group_with_events<Real>({2.0f, 5.0f, 9.0f}, {1.0f, 1.0f, 1.0f}, {4.0f, 2.0f, 2.0f}, xb);
}

// Equal to the last bits in single precision, and to within four units in
// the last place of a double, where the test's own formula may round once
// more or less than the routine's.
template <class Real>
void expect_close(Real actual, Real expected, int i) {
  if constexpr (kSingle<Real>) {
    EXPECT_FLOAT_EQ(actual, expected) << "i = " << i;
  } else {
    EXPECT_DOUBLE_EQ(actual, expected) << "i = " << i;
  }
}

template <class Real>
class Survival : public ::testing::Test {};
TYPED_TEST_SUITE(Survival, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

TYPED_TEST(Survival, LevelIsOneMinusPStoredInTheRealType) {
  using Real = TypeParam;
  EXPECT_EQ(survival_level(Real(0.25)), Real(0.75));
  EXPECT_EQ(survival_level(Real(0.5)), Real(0.5));
  EXPECT_EQ(survival_level(Real(0.1)), static_cast<Real>(1.0 - Real(0.1)));
}

TYPED_TEST(Survival, HazardIncrementsAndRunningSum) {
  using Real = TypeParam;
  const GroupFitOf<Real> g = three_step_group<Real>();
  EXPECT_EQ(g.curve.HAZ, (Values<Real>{0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(g.curve.CUMHAZ, (Values<Real>{0.25f, 0.75f, 1.25f}));
}

TYPED_TEST(Survival, HazardKeepsNothingAnEarlierPassLeftBeyondNE) {
  using Real = TypeParam;
  GroupFitOf<Real> g = three_step_group<Real>();
  g.risk.NE = 1;
  compute_hazard(g);
  EXPECT_EQ(g.curve.HAZ, (Values<Real>{0.25f}));
  EXPECT_EQ(g.curve.CUMHAZ, (Values<Real>{0.25f}));
}

TYPED_TEST(Survival, CurveIsTheProductOfStepFactorsAtXBZero) {
  using Real = TypeParam;
  const GroupFitOf<Real> g = three_step_group<Real>();
  // SURV(0) = 1, and the curve holds NE + 1 values.
  EXPECT_EQ(g.curve.SURV, (Values<Real>{1.0f, 0.75f, 0.375f, 0.1875f}));
}

TYPED_TEST(Survival, CurveFactorsAreRaisedToExpXB) {
  using Real = TypeParam;
  const GroupFitOf<Real> g = three_step_group<Real>(Real(0.5));
  const OffsetVec<const Real> surv = g.curve.surv();
  const double e = std::exp(0.5);
  double expected = 1.0;
  const double bases[] = {0.75, 0.5, 0.5};
  for (int i = 1; i <= 3; ++i) {
    expected = static_cast<Real>(expected * std::pow(bases[i - 1], e));
    expect_close(surv(i), static_cast<Real>(expected), i);
  }
}

TYPED_TEST(Survival, IncrementAboveOneDropsTheCurveToZeroNotNaN) {
  using Real = TypeParam;
  // Two failures against a risk-set sum of 1.5: the base 1 - 4/3 is
  // negative, and the real power of it has no value.
  const GroupFitOf<Real> g = group_with_events<Real>({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 1.0f},
                                                     {4.0f, 1.5f, 1.0f}, Real(0.3));
  const OffsetVec<const Real> surv = g.curve.surv();
  EXPECT_GT(g.curve.haz()(2), Real(1));
  EXPECT_GT(surv(1), Real(0));
  EXPECT_EQ(surv(2), Real(0));
  EXPECT_EQ(surv(3), Real(0));
  EXPECT_FALSE(std::isnan(surv(3)));
}

TYPED_TEST(Survival, IncrementOfExactlyOneLeavesNoSurvivor) {
  using Real = TypeParam;
  const GroupFitOf<Real> g =
      group_with_events<Real>({1.0f, 2.0f}, {1.0f, 2.0f}, {2.0f, 2.0f}, Real(0.7));
  EXPECT_EQ(g.curve.haz()(2), Real(1));
  EXPECT_EQ(g.curve.surv()(2), Real(0));
}

TYPED_TEST(Survival, RangeTestBothBoundsAreInclusive) {
  using Real = TypeParam;
  struct RangeCase {
    const char* name;
    Real level;
    bool passes;
  };
  const GroupFitOf<Real> g = three_step_group<Real>();
  const RangeCase cases[] = {
      {"level equal to SURV(1)", Real(0.75), true},
      {"level equal to SURV(NE)", Real(0.1875), true},
      {"level inside the curve", Real(0.5), true},
      {"level just above SURV(1)", std::nextafter(Real(0.75), Real(1)), false},
      {"level just below SURV(NE)", std::nextafter(Real(0.1875), Real(0)), false},
  };
  for (const RangeCase& c : cases) {
    EXPECT_EQ(reaches_level(g, c.level), c.passes) << c.name;
  }
}

TYPED_TEST(Survival, RangeTestGroupWithoutEventsNeverPasses) {
  using Real = TypeParam;
  GroupFitOf<Real> g = group_with_events<Real>({}, {}, {});
  EXPECT_FALSE(reaches_level(g, Real(0.999)));
  EXPECT_FALSE(reaches_level(g, Real(0.001)));
}

TYPED_TEST(Survival, CurveThatFellToZeroReachesAnyLevelBelowItsFirstValue) {
  using Real = TypeParam;
  const GroupFitOf<Real> g =
      group_with_events<Real>({1.0f, 2.0f}, {1.0f, 3.0f}, {4.0f, 2.0f}, Real(0.3));
  EXPECT_EQ(g.curve.surv()(2), Real(0));
  EXPECT_TRUE(reaches_level(g, Real(0.01)));
}

// The three-step curve 0.75, 0.375, 0.1875 at times 2, 5, 9: the percentile
// time at each level, where the straight line between the neighbouring
// points takes the level.
TYPED_TEST(Survival, PercentileTimeOnTheThreeStepCurveAtEachLevel) {
  using Real = TypeParam;
  struct Case {
    const char* name;
    Real level;
    int msel;
    Real tp;
  };
  const Case cases[] = {
      {"equal to the first curve value: the first time", Real(0.75), 1, Real(2)},
      {"equal to the last curve value: the last time", survival_level(Real(0.8125)), 3, Real(9)},
      {"halfway between 0.75 and 0.375: halfway between 2 and 5", Real(0.5625), 1, Real(3.5)},
      {"halfway between 0.375 and 0.1875: between 5 and 9", Real(0.28125), 2, Real(7)},
      {"a quarter of the way down from 0.75 to 0.375", Real(0.65625), 1, Real(2.75)},
  };
  coxpct::testing::ConsoleCapture console;
  GroupFitOf<Real> g = three_step_group<Real>();
  for (const Case& c : cases) {
    find_percentile_time(g, c.level);
    EXPECT_EQ(g.curve.MSEL, c.msel) << c.name;
    EXPECT_EQ(g.curve.TP, c.tp) << c.name;
  }
}

TYPED_TEST(Survival, PercentileTimeOnAFlatStretchAtTheLevelTakesItsLastPoint) {
  using Real = TypeParam;
  coxpct::testing::ConsoleCapture console;
  // A curve that falls to 0 at its second time stays there: the largest i
  // at or above a level of 0 is the last one.
  GroupFitOf<Real> g =
      group_with_events<Real>({1.0f, 2.0f, 4.0f}, {1.0f, 2.0f, 1.0f}, {2.0f, 1.0f, 1.0f});
  ASSERT_EQ(g.curve.surv()(2), Real(0));
  ASSERT_EQ(g.curve.surv()(3), Real(0));
  find_percentile_time(g, Real(0));
  EXPECT_EQ(g.curve.MSEL, 3);
  EXPECT_EQ(g.curve.TP, Real(4));
}

// Variance of the first two steps of the three-step curve with one
// covariate; the risk sets have 4 rows, more than the event times, so that
// ZB is read with its own leading dimension.
template <class Real>
class CurveVariance : public ::testing::Test {
 protected:
  void SetUp() override {
    g = group_with_events<Real>({2.0f, 5.0f}, {1.0f, 1.0f}, {4.0f, 2.0f}, Real(0), 1, 4);
    g.risk.S0 = {4.0f, 2.0f, 0.0f, 0.0f};
    g.risk.ZB = {0.5f, 1.0f, 0.0f, 0.0f};
    g.fit.COV = {0.25f};
  }
  GroupFitOf<Real> g;
  const Real zcov[1] = {2.0f};
};
TYPED_TEST_SUITE(CurveVariance, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

TYPED_TEST(CurveVariance, HazardVarianceAddsIncrementsOverS0) {
  using Real = TypeParam;
  compute_curve_variance(this->g, this->zcov);
  EXPECT_EQ(this->g.variance.HVAR, (Values<Real>{0.0625f, 0.3125f}));  // 0.25 / 4, + 0.5 / 2
}

TYPED_TEST(CurveVariance, GradientAddsCovariateGapsTimesIncrements) {
  using Real = TypeParam;
  compute_curve_variance(this->g, this->zcov);
  // (2 - 0.5) * 0.25, + (2 - 1) * 0.5
  EXPECT_EQ(this->g.variance.HGRAD, (Values<Real>{0.375f, 0.875f}));
}

TYPED_TEST(CurveVariance, OneCovariateQuadraticFormIsGradientSquaredTimesCov) {
  using Real = TypeParam;
  compute_curve_variance(this->g, this->zcov);
  EXPECT_EQ(this->g.variance.QFORM,
            (Values<Real>{0.375f * 0.375f * 0.25f, 0.875f * 0.875f * 0.25f}));
}

TYPED_TEST(CurveVariance, SurvivalVarianceAtXBZero) {
  using Real = TypeParam;
  compute_curve_variance(this->g, this->zcov);
  // 0.75^2 * (0.0625 + 0.03515625) and 0.375^2 * (0.3125 + 0.19140625).
  EXPECT_EQ(this->g.variance.SVAR, (Values<Real>{0.054931640625f, 0.07086181640625f}));
}

TYPED_TEST(CurveVariance, SurvivalVarianceScalesWithExpTwoXB) {
  using Real = TypeParam;
  GroupFitOf<Real>& g = this->g;
  g.fit.XB = Real(0.5);
  compute_survival_curve(g);
  compute_curve_variance(g, this->zcov);
  const OffsetVec<const Real> surv = g.curve.surv();
  const Vec1<const Real> hvar = g.variance.hvar();
  const Vec1<const Real> qform = g.variance.qform();
  for (int i = 1; i <= 2; ++i) {
    const double s = surv(i);
    const double expected = std::exp(1.0) * static_cast<Real>(s * s) *
                            static_cast<Real>(static_cast<double>(hvar(i)) + qform(i));
    expect_close(g.variance.svar()(i), static_cast<Real>(expected), i);
  }
}

TYPED_TEST(CurveVariance, KeepsNothingAnEarlierPassLeftBeyondNE) {
  using Real = TypeParam;
  GroupFitOf<Real>& g = this->g;
  g.variance.size_to(6, 1);
  for (std::vector<Real>* v :
       {&g.variance.HVAR, &g.variance.HGRAD, &g.variance.QFORM, &g.variance.SVAR}) {
    v->assign(v->size(), Real(7));
  }
  compute_curve_variance(g, this->zcov);
  EXPECT_EQ(g.variance.HVAR.size(), 2u);
  EXPECT_EQ(g.variance.HGRAD.size(), 2u);
  EXPECT_EQ(g.variance.QFORM.size(), 2u);
  EXPECT_EQ(g.variance.SVAR.size(), 2u);
  EXPECT_EQ(g.variance.HVAR, (Values<Real>{0.0625f, 0.3125f}));
}

TYPED_TEST(Survival, QuadraticFormOfTwoCovariatesUsesBothOffDiagonalEntries) {
  using Real = TypeParam;
  GroupFitOf<Real> g = testing::group_with_times<Real>({1.0f}, 2);
  // Row 1 of HGRAD is (0.5, -0.25).
  g.variance.HGRAD = {0.5f, -0.25f};
  // COV is 2 x 2 with leading dimension 2; deliberately not symmetric so
  // that each entry is seen to count once: (1,1), (2,1), (1,2), (2,2).
  g.fit.COV = {0.25f, 0.125f, 0.375f, 1.0f};
  compute_quadratic_forms(g);
  // 0.5^2 0.25 + (-0.25)(0.125)(0.5) + (0.5)(0.375)(-0.25) + 0.25^2 * 1
  EXPECT_EQ(g.variance.QFORM, (Values<Real>{0.0625f}));
}

// A covariate gap of a gigantic covariate value makes the gradient, and so
// the variance, overflow; with a representable exp(XB) the curve is fine.
TYPED_TEST(CurveVariance, OverflowingGradientLeavesTheVarianceUnrepresentable) {
  using Real = TypeParam;
  GroupFitOf<Real>& g = this->g;
  EXPECT_TRUE(relative_risk_is_representable(g));
  compute_curve_variance(g, this->zcov);
  EXPECT_TRUE(curve_variance_is_representable(g));
  const Real huge[1] = {kSingle<Real> ? Real(3.0e38f) : Real(1.0e308)};
  compute_curve_variance(g, huge);
  EXPECT_TRUE(std::isinf(g.variance.qform()(1))) << g.variance.qform()(1);
  EXPECT_FALSE(curve_variance_is_representable(g));
}

TYPED_TEST(CurveVariance, ANaNOrInfiniteVarianceAnywhereIsUnrepresentable) {
  using Real = TypeParam;
  GroupFitOf<Real>& g = this->g;
  compute_curve_variance(g, this->zcov);
  EXPECT_TRUE(curve_variance_is_representable(g));
  const Vec1<Real> svar = g.variance.svar();
  svar(2) = std::numeric_limits<Real>::infinity();
  EXPECT_FALSE(curve_variance_is_representable(g));
  svar(2) = std::numeric_limits<Real>::quiet_NaN();
  EXPECT_FALSE(curve_variance_is_representable(g));
  svar(2) = Real(0);  // a zero variance is a number; the search rejects it
  EXPECT_TRUE(curve_variance_is_representable(g));
}

// exp(XB) stored in single precision: up to about 88.7 it is finite, down to
// about -103.9 it is a (subnormal) positive number, below that 0. In double
// the same bounds are about 709.8 and -744.4.
TYPED_TEST(Survival, RelativeRiskIsRepresentableWhenExpXBIsPositiveAndFinite) {
  using Real = TypeParam;
  struct Case {
    Real xb;
    bool representable;
  };
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real inf = std::numeric_limits<Real>::infinity();
  std::vector<Case> cases = {
      {Real(0), true}, {Real(-2.3e28f), false}, {Real(1.0e30f), false}, {nan, false},
      {inf, false},    {-inf, false},
  };
  if constexpr (kSingle<Real>) {
    cases.insert(cases.end(), {{88.0f, true},
                               {89.0f, false},
                               {-87.0f, true},
                               {-100.0f, true},
                               {-105.0f, false},
                               {-137.0f, false}});
  } else {
    cases.insert(cases.end(), {{89.0, true},
                               {709.0, true},
                               {710.0, false},
                               {-105.0, true},
                               {-744.0, true},
                               {-746.0, false}});
  }
  for (const Case& c : cases) {
    GroupFitOf<Real> g;
    g.fit.XB = c.xb;
    EXPECT_EQ(relative_risk_is_representable(g), c.representable) << c.xb;
  }
}

TYPED_TEST(Survival, HazardGradientOfTheSecondCovariateUsesItsOwnRiskSetMeans) {
  using Real = TypeParam;
  // Three risk-set rows: ZB(i, k) is stored at (k - 1) * 3 + i - 1.
  GroupFitOf<Real> g =
      group_with_events<Real>({1.0f, 3.0f}, {1.0f, 1.0f}, {4.0f, 2.0f}, Real(0), 2, 3);
  g.risk.ZB = {1.0f, 2.0f, 0.0f, 10.0f, 12.0f, 0.0f};
  g.variance.size_to(2, 2);
  const Real zcov[2] = {1.5f, 11.0f};
  compute_hazard_gradient(g, zcov);
  const ColMajor<const Real> hgrad = std::as_const(g.variance).hgrad();
  EXPECT_EQ(hgrad(1, 1), Real(0.125));         // (1.5 - 1) * 0.25
  EXPECT_EQ(hgrad(2, 1), Real(0.125 - 0.25));  // + (1.5 - 2) * 0.5
  EXPECT_EQ(hgrad(1, 2), Real(0.25));          // (11 - 10) * 0.25
  EXPECT_EQ(hgrad(2, 2), Real(0.25 - 0.5));    // + (11 - 12) * 0.5
}

}  // namespace
}  // namespace coxpct::curves
