// The pairs of curve points within a quantile, the exact limits they give
// and each group's interval for its percentile time: hand cases, and on
// random curves with ties the grid's limits against the exact ones, in both
// real types.
#include "intervals/qualifying_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "intervals/interval_search.h"
#include "intervals/search_reference.h"
#include "numeric/real.h"
#include "tests/curves/groups.h"
#include "tests/support/real_types.h"

namespace coxpct::intervals {
namespace {

// The quantiles as each instance holds them: qchisq(0.95, 1) and
// qchisq(0.90, 1) stored in the real type.
template <class Real>
constexpr Real kChi95 = Real(3.841458820694124);
template <class Real>
constexpr Real kChi90 = Real(2.7055434540954155);
template <class Real>
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

template <class Real>
using Values = std::vector<Real>;

template <class Real>
class StepsOrderedByDistance : public ::testing::Test {};
TYPED_TEST_SUITE(StepsOrderedByDistance, coxpct::testing::RealTypes,
                 coxpct::testing::RealTypeNames);

template <class Real>
class ExactLimits : public ::testing::Test {};
TYPED_TEST_SUITE(ExactLimits, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

template <class Real>
class PercentileTimeLimits : public ::testing::Test {};
TYPED_TEST_SUITE(PercentileTimeLimits, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

TYPED_TEST(StepsOrderedByDistance, OrdersTheStepsAndLeavesOutNaN) {
  using Real = TypeParam;
  const Values<Real> a{3.0f, kNaN<Real>, 0.5f, 2.0f, 0.5f};
  const StepsByDistance<Real> steps(vec1(a));
  // Ranks 1..4: steps 3 and 5 (0.5, in step order), 4 (2), 1 (3).
  EXPECT_EQ(steps.step(1), 3);
  EXPECT_EQ(steps.step(2), 5);
  EXPECT_EQ(steps.step(3), 4);
  EXPECT_EQ(steps.step(4), 1);
  EXPECT_EQ(steps.lowest_step(2), 3);
  EXPECT_EQ(steps.highest_step(2), 5);
  EXPECT_EQ(steps.lowest_step(4), 1);
  struct Case {
    Real b;
    Real quantile;
    int count;
  };
  const Case cases[] = {
      {0.0f, 0.4f, 0}, {0.0f, 0.5f, 2},         {1.0f, 3.0f, 3},       {1.0f, 4.0f, 4},
      {5.0f, 4.0f, 0}, {kNaN<Real>, 100.0f, 0}, {0.0f, kNaN<Real>, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(steps.count_within(c.b, c.quantile), c.count) << c.b << " " << c.quantile;
  }
}

// Group 1 with times 1, 2, 4 and distances a; group 2 with one time 3 and
// distance 0.25. The pair with step j accepts D in [UE1(j) - 3, UE1(j+1) -
// 3), the last step the point 4 - 3. Group 2's one time is its last, so
// every pair leaves the lower side open (group 2's time may lie beyond 3);
// a pair with group 1's last step leaves the upper side open.
TYPED_TEST(ExactLimits, AreTheEndsOfTheQualifyingPairsIntervals) {
  using Real = TypeParam;
  const Values<Real> ue1{1.0f, 2.0f, 4.0f};
  const Values<Real> ue2{3.0f};
  const Values<Real> a{10.0f, 0.5f, 7.0f};
  const Values<Real> b{0.25f};
  struct Case {
    const char* pairs;
    Real quantile;
    double lower;
    double upper;
    bool upper_open;
  };
  const Case cases[] = {
      {"step 2 only", kChi95<Real>, -1.0, 1.0, false},
      {"steps 2 and 3 (the last, a point)", 8.0f, -1.0, 1.0, true},
      {"every step", 11.0f, -2.0, 1.0, true},
  };
  for (const Case& c : cases) {
    const auto limits = exact_limits(vec1(ue1), vec1(ue2), vec1(a), vec1(b), c.quantile);
    ASSERT_TRUE(limits.has_value()) << c.pairs;
    EXPECT_EQ(limits->lower, c.lower) << c.pairs;
    EXPECT_EQ(limits->upper, c.upper) << c.pairs;
    EXPECT_TRUE(limits->open.lower) << c.pairs;
    EXPECT_EQ(limits->open.upper, c.upper_open) << c.pairs;
  }
  EXPECT_FALSE(exact_limits(vec1(ue1), vec1(ue2), vec1(a), vec1(b), Real(0.5)).has_value());
}

TYPED_TEST(ExactLimits, TakeTheExtremesOverEveryGroup2Time) {
  using Real = TypeParam;
  const Values<Real> ue1{1.0f, 2.0f, 4.0f, 8.0f};
  const Values<Real> ue2{0.5f, 3.0f, 6.0f};
  const Values<Real> a{9.0f, 1.0f, 1.0f, 9.0f};  // steps 2 and 3 within 3.84
  const Values<Real> b{0.5f, 9.0f, 2.0f};        // time 3 pairs with nothing
  const auto limits = exact_limits(vec1(ue1), vec1(ue2), vec1(a), vec1(b), kChi95<Real>);
  ASSERT_TRUE(limits.has_value());
  // Time 6: from 2 - 6 = -4; time 0.5: up to 8 - 0.5 = 7.5.
  EXPECT_EQ(limits->lower, -4.0);
  EXPECT_EQ(limits->upper, 7.5);
  // Time 6 is group 2's last, within with steps 2 and 3; group 1's last
  // step pairs with nothing.
  EXPECT_TRUE(limits->open.lower);
  EXPECT_FALSE(limits->open.upper);
}

// Formed in double from the stored times: no rounding to single precision.
TYPED_TEST(ExactLimits, AreFormedInDouble) {
  using Real = TypeParam;
  const Values<Real> ue1{Real(1.0e8f), Real(1.0e8f + 8.0f)};
  const Values<Real> ue2{Real(0.1)};
  const Values<Real> a{0.0f, 9.0f};
  const Values<Real> b{0.0f};
  const auto limits = exact_limits(vec1(ue1), vec1(ue2), vec1(a), vec1(b), kChi95<Real>);
  ASSERT_TRUE(limits.has_value());
  EXPECT_EQ(limits->lower, 1.0e8 - static_cast<double>(Real(0.1)));
  EXPECT_EQ(limits->upper, 1.0e8 + 8.0 - static_cast<double>(Real(0.1)));
}

TYPED_TEST(PercentileTimeLimits, SpanTheStepsWithinTheQuantile) {
  using Real = TypeParam;
  const Values<Real> ue{1.0f, 2.0f, 4.0f, 7.0f};
  struct Case {
    const char* name;
    Values<Real> distance;
    Real lower;
    Real upper;
    bool upper_open;
  };
  const Case cases[] = {
      {"the middle steps: to the start of the next", {9.0f, 1.0f, 2.0f, 9.0f}, 2.0f, 7.0f, false},
      {"the last step: open above", {9.0f, 9.0f, 9.0f, 1.0f}, 7.0f, 7.0f, true},
      {"steps with a gap: the outer ends", {1.0f, 9.0f, 3.0f, 9.0f}, 1.0f, 7.0f, false},
      {"a NaN takes no part", {kNaN<Real>, 1.0f, kNaN<Real>, kNaN<Real>}, 2.0f, 4.0f, false},
      {"every step: open above", {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 7.0f, true},
  };
  for (const Case& c : cases) {
    const auto limits = percentile_time_limits(vec1(ue), vec1(c.distance), kChi95<Real>);
    ASSERT_TRUE(limits.has_value()) << c.name;
    EXPECT_EQ(limits->lower, c.lower) << c.name;
    EXPECT_EQ(limits->upper, c.upper) << c.name;
    EXPECT_FALSE(limits->open.lower) << c.name;
    EXPECT_EQ(limits->open.upper, c.upper_open) << c.name;
  }
  const Values<Real> far{9.0f, 9.0f, 9.0f, 9.0f};
  EXPECT_FALSE(percentile_time_limits(vec1(ue), vec1(far), kChi95<Real>).has_value());
}

// Random curves with ties (flat stretches, points on the level) on event
// times a whole number of quarters apart, wider than a grid step; group 1's
// last point is far from the level, so no pair's interval is a single point.
// Every qualifying pair then spans at least one grid candidate, and the
// grid's limits lie within one grid step inside the exact limits, up to the
// rounding of the shifted times to the real type.
template <class Real>
curves::GroupFitOf<Real> random_curve(std::mt19937& random, int max_events, bool last_far) {
  std::uniform_int_distribution<int> events(2, max_events);
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_real_distribution<double> drop(0.0, 0.15);
  const int ne = events(random);
  curves::GroupFitOf<Real> g =
      curves::testing::group_with_times(curves::testing::quarter_times<Real>(random, ne));
  const OffsetVec<Real> surv = g.curve.surv();
  const Vec1<Real> svar = g.variance.svar();
  for (int i = 1; i <= ne; ++i) {
    const int c = choice(random);
    surv(i) = c < 2 ? surv(i - 1) : store<Real>(surv(i - 1) * (1.0 - drop(random)));
    if (c == 2) surv(i) = std::min(surv(i - 1), Real(0.5));
    svar(i) = store<Real>(0.002 + 0.02 * drop(random));
  }
  if (last_far) {
    surv(ne) = 0;
    svar(ne) = Real(1.0e-4f);
  }
  return g;
}

TYPED_TEST(ExactLimits, GridLimitsLieWithinOneGridStepInsideThem) {
  using Real = TypeParam;
  std::mt19937 random(15);
  int compared = 0;
  int rounded_below = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const curves::GroupFitOf<Real> g1 = random_curve<Real>(random, 40, true);
    const curves::GroupFitOf<Real> g2 = random_curve<Real>(random, 40, false);
    const Values<Real> a = standardised_distances(g1, Real(0.5));
    const Values<Real> b = standardised_distances(g2, Real(0.5));
    const GridPlanOf<Real> plan = plan_grid(g1, g2);
    const AcceptedDifferencesOf<Real> grid =
        search_grid_at(g1, g2, plan, Real(0.5), kChi95<Real>, kChi90<Real>);
    const struct {
      const Values<Real>& list;
      Real quantile;
    } levels[] = {{grid.CI95, kChi95<Real>}, {grid.CI90, kChi90<Real>}};
    for (const auto& level : levels) {
      const auto exact =
          exact_limits(g1.risk.ue(), g2.risk.ue(), vec1(a), vec1(b), level.quantile);
      ASSERT_EQ(exact.has_value(), !level.list.empty()) << "trial " << trial;
      if (!exact) continue;
      ++compared;
      // A shifted time rounded to the real type may reach a step up to
      // half an ulp of the largest time early or late.
      const double slack = 60.0 * std::numeric_limits<Real>::epsilon();
      const double lower = level.list.front();
      const double upper = level.list.back();
      EXPECT_GE(lower, exact->lower - slack) << "trial " << trial;
      EXPECT_LT(lower, exact->lower + kGridStep<Real> + slack) << "trial " << trial;
      EXPECT_LE(upper, exact->upper + slack) << "trial " << trial;
      EXPECT_GT(upper, exact->upper - kGridStep<Real> - slack) << "trial " << trial;
      if (lower < exact->lower) ++rounded_below;
    }
    if (this->HasFailure()) return;
  }
  EXPECT_GT(compared, 300);
  ::testing::Test::RecordProperty("grid_limits_below_exact_by_rounding", rounded_below);
}

}  // namespace
}  // namespace coxpct::intervals
