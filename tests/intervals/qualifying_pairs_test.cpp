// The pairs of curve points within a quantile, the exact limits they give
// and each group's interval for its percentile time: hand cases, and on
// random curves with ties the grid's limits against the exact ones.
#include "intervals/qualifying_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "intervals/interval_search.h"
#include "intervals/search_reference.h"
#include "numeric/single.h"
#include "tests/curves/groups.h"

namespace coxpct::intervals {
namespace {

constexpr float kChi95 = 3.8414588f;
constexpr float kChi90 = 2.7055435f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using Values = std::vector<float>;

TEST(StepsByDistance, OrdersTheStepsAndLeavesOutNaN) {
  const Values a{3.0f, kNaN, 0.5f, 2.0f, 0.5f};
  const StepsByDistance steps(vec1(a));
  // Ranks 1..4: steps 3 and 5 (0.5, in step order), 4 (2), 1 (3).
  EXPECT_EQ(steps.step(1), 3);
  EXPECT_EQ(steps.step(2), 5);
  EXPECT_EQ(steps.step(3), 4);
  EXPECT_EQ(steps.step(4), 1);
  EXPECT_EQ(steps.lowest_step(2), 3);
  EXPECT_EQ(steps.highest_step(2), 5);
  EXPECT_EQ(steps.lowest_step(4), 1);
  struct Case {
    float b;
    float quantile;
    int count;
  };
  const Case cases[] = {
      {0.0f, 0.4f, 0},  {0.0f, 0.5f, 2},  {1.0f, 3.0f, 3},
      {1.0f, 4.0f, 4},  {5.0f, 4.0f, 0},  {kNaN, 100.0f, 0},
      {0.0f, kNaN, 0},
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
TEST(ExactLimits, AreTheEndsOfTheQualifyingPairsIntervals) {
  const Values ue1{1.0f, 2.0f, 4.0f};
  const Values ue2{3.0f};
  const Values a{10.0f, 0.5f, 7.0f};
  const Values b{0.25f};
  struct Case {
    const char* pairs;
    float quantile;
    double lower;
    double upper;
    bool upper_open;
  };
  const Case cases[] = {
      {"step 2 only", kChi95, -1.0, 1.0, false},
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
  EXPECT_FALSE(exact_limits(vec1(ue1), vec1(ue2), vec1(a), vec1(b), 0.5f).has_value());
}

TEST(ExactLimits, TakeTheExtremesOverEveryGroup2Time) {
  const Values ue1{1.0f, 2.0f, 4.0f, 8.0f};
  const Values ue2{0.5f, 3.0f, 6.0f};
  const Values a{9.0f, 1.0f, 1.0f, 9.0f};  // steps 2 and 3 within 3.84
  const Values b{0.5f, 9.0f, 2.0f};       // time 3 pairs with nothing
  const auto limits = exact_limits(vec1(ue1), vec1(ue2), vec1(a), vec1(b), kChi95);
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
TEST(ExactLimits, AreFormedInDouble) {
  const Values ue1{1.0e8f, 1.0e8f + 8.0f};
  const Values ue2{0.1f};
  const Values a{0.0f, 9.0f};
  const Values b{0.0f};
  const auto limits = exact_limits(vec1(ue1), vec1(ue2), vec1(a), vec1(b), kChi95);
  ASSERT_TRUE(limits.has_value());
  EXPECT_EQ(limits->lower, 1.0e8 - static_cast<double>(0.1f));
  EXPECT_EQ(limits->upper, 1.0e8 + 8.0 - static_cast<double>(0.1f));
}

TEST(PercentileTimeLimits, SpanTheStepsWithinTheQuantile) {
  const Values ue{1.0f, 2.0f, 4.0f, 7.0f};
  struct Case {
    const char* name;
    Values distance;
    float lower;
    float upper;
    bool upper_open;
  };
  const Case cases[] = {
      {"the middle steps: to the start of the next", {9.0f, 1.0f, 2.0f, 9.0f}, 2.0f, 7.0f, false},
      {"the last step: open above", {9.0f, 9.0f, 9.0f, 1.0f}, 7.0f, 7.0f, true},
      {"steps with a gap: the outer ends", {1.0f, 9.0f, 3.0f, 9.0f}, 1.0f, 7.0f, false},
      {"a NaN takes no part", {kNaN, 1.0f, kNaN, kNaN}, 2.0f, 4.0f, false},
      {"every step: open above", {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 7.0f, true},
  };
  for (const Case& c : cases) {
    const auto limits = percentile_time_limits(vec1(ue), vec1(c.distance), kChi95);
    ASSERT_TRUE(limits.has_value()) << c.name;
    EXPECT_EQ(limits->lower, c.lower) << c.name;
    EXPECT_EQ(limits->upper, c.upper) << c.name;
    EXPECT_FALSE(limits->open.lower) << c.name;
    EXPECT_EQ(limits->open.upper, c.upper_open) << c.name;
  }
  const Values far{9.0f, 9.0f, 9.0f, 9.0f};
  EXPECT_FALSE(percentile_time_limits(vec1(ue), vec1(far), kChi95).has_value());
}

// Random curves with ties (flat stretches, points on the level) on event
// times a whole number of quarters apart, wider than a grid step; group 1's
// last point is far from the level, so no pair's interval is a single point.
// Every qualifying pair then spans at least one grid candidate, and the
// grid's limits lie within one grid step inside the exact limits, up to the
// rounding of the shifted times to single precision.
curves::GROUPFIT random_curve(std::mt19937& random, int max_events, bool last_far) {
  std::uniform_int_distribution<int> events(2, max_events);
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_real_distribution<double> drop(0.0, 0.15);
  const int ne = events(random);
  curves::GROUPFIT g = curves::testing::group_with_times(curves::testing::quarter_times(random, ne));
  const OffsetVec<float> surv = g.curve.surv();
  const Vec1<float> svar = g.variance.svar();
  for (int i = 1; i <= ne; ++i) {
    const int c = choice(random);
    surv(i) = c < 2 ? surv(i - 1) : f32(surv(i - 1) * (1.0 - drop(random)));
    if (c == 2) surv(i) = std::min(surv(i - 1), 0.5f);
    svar(i) = f32(0.002 + 0.02 * drop(random));
  }
  if (last_far) {
    surv(ne) = 0.0f;
    svar(ne) = 1.0e-4f;
  }
  return g;
}

TEST(ExactLimits, GridLimitsLieWithinOneGridStepInsideThem) {
  std::mt19937 random(15);
  int compared = 0;
  int rounded_below = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const curves::GROUPFIT g1 = random_curve(random, 40, true);
    const curves::GROUPFIT g2 = random_curve(random, 40, false);
    const Values a = standardised_distances(g1, 0.5f);
    const Values b = standardised_distances(g2, 0.5f);
    const GridPlan plan = plan_grid(g1, g2);
    const AcceptedDifferences grid = search_grid_at(g1, g2, plan, 0.5f, kChi95, kChi90);
    const struct {
      const Values& list;
      float quantile;
    } levels[] = {{grid.CI95, kChi95}, {grid.CI90, kChi90}};
    for (const auto& level : levels) {
      const auto exact =
          exact_limits(g1.risk.ue(), g2.risk.ue(), vec1(a), vec1(b), level.quantile);
      ASSERT_EQ(exact.has_value(), !level.list.empty()) << "trial " << trial;
      if (!exact) continue;
      ++compared;
      // A shifted time rounded to single precision may reach a step up to
      // half an ulp of the largest time early or late.
      const double slack = std::ldexp(60.0, -23);
      const double lower = level.list.front();
      const double upper = level.list.back();
      EXPECT_GE(lower, exact->lower - slack) << "trial " << trial;
      EXPECT_LT(lower, exact->lower + GRIDSTEP + slack) << "trial " << trial;
      EXPECT_LE(upper, exact->upper + slack) << "trial " << trial;
      EXPECT_GT(upper, exact->upper - GRIDSTEP - slack) << "trial " << trial;
      if (lower < exact->lower) ++rounded_below;
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(compared, 300);
  RecordProperty("grid_limits_below_exact_by_rounding", rounded_below);
}

}  // namespace
}  // namespace coxpct::intervals
