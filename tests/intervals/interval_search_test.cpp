// The grid of candidate differences, group 1's step at a shifted time, the
// statistic of one candidate and the accepted lists, on small curves.
#include "intervals/interval_search.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "intervals/search_reference.h"
#include "tests/curves/groups.h"

namespace coxpct::intervals {
namespace {

constexpr float kChi95 = 3.8414588f;
constexpr float kChi90 = 2.7055435f;

using curves::testing::group_with_times;
using curves::testing::set_curve;

TEST(GridStep, IsTheSinglePrecisionTenth) {
  EXPECT_EQ(static_cast<double>(GRIDSTEP), 0.100000001490116119384765625);
}

// The named-column mode's grid, asked for with --limits grid, steps by 0.1
// in double. 10 / 0.1 rounds to exactly 100 there, so a range of exactly
// ten holds 101 candidates, the last of them DHI; the candidates are
// formed as the console's are, each stored once.
TEST(GridStep, InDoubleIsTheDoubleTenth) {
  EXPECT_EQ(kGridStep<double>, 0.1);
  EXPECT_EQ(kStatFill<double>, 5000.0);
  const curves::GroupFitOf<double> g1 = group_with_times<double>({1.0, 3.0, 6.0});
  const curves::GroupFitOf<double> g2 = group_with_times<double>({2.0, 7.0});
  const GridPlanOf<double> plan = plan_grid(g1, g2);
  EXPECT_EQ(plan.DLO, -6.0);
  EXPECT_EQ(plan.DHI, 4.0);
  EXPECT_EQ(plan.candidates, 101);
  EXPECT_EQ(grid_candidate(plan, 2), 0.1 - 6.0);
  EXPECT_EQ(grid_candidate(plan, 101), 4.0);
}

TEST(GridPlan, RangeOfExactlyTenGivesOneHundredCandidates) {
  // DLO = 1 - 7 = -6, DHI = 6 - 2 = 4.
  const curves::GROUPFIT g1 = group_with_times({1.0f, 3.0f, 6.0f});
  const curves::GROUPFIT g2 = group_with_times({2.0f, 7.0f});
  const GridPlan plan = plan_grid(g1, g2);
  EXPECT_EQ(plan.DLO, -6.0f);
  EXPECT_EQ(plan.DHI, 4.0f);
  EXPECT_EQ(plan.candidates, 100);
  EXPECT_EQ(grid_candidate(plan, 1), -6.0f);
  EXPECT_EQ(grid_candidate(plan, 2),
            static_cast<float>(static_cast<double>(GRIDSTEP) - 6.0));
  // The last candidate is DLO + 9.9, short of DHI.
  EXPECT_EQ(grid_candidate(plan, 100),
            static_cast<float>(99.0 * static_cast<double>(GRIDSTEP) - 6.0));
  EXPECT_LT(grid_candidate(plan, 100), plan.DHI);
}

TEST(GridPlan, RangeBelowOneStepGivesTheSingleCandidateDLO) {
  const curves::GROUPFIT g1 = group_with_times({1.0f, 1.0625f});
  const curves::GROUPFIT g2 = group_with_times({3.0f});
  const GridPlan plan = plan_grid(g1, g2);
  EXPECT_EQ(plan.candidates, 1);
  EXPECT_EQ(grid_candidate(plan, 1), plan.DLO);
  EXPECT_EQ(plan.DLO, -2.0f);
}

// The count follows the range DHI - DLO at the step kept: one candidate
// for a range of 0, 10000 for exactly 1000 time units, and beyond that the
// grid grows; 1500 / 0.100000001 = 14999.9998 is 14999 whole steps.
TEST(GridPlan, CandidatesFollowTheRangeWithTheStepKept) {
  struct Case {
    std::vector<float> ue1;
    std::vector<float> ue2;
    float dlo;
    float dhi;
    double candidates;
  };
  const Case cases[] = {
      {{5.0f}, {2.0f}, 3.0f, 3.0f, 1},
      {{0.0f, 1000.0f}, {0.0f}, 0.0f, 1000.0f, 10000},
      {{0.0f, 1500.0f}, {0.0f}, 0.0f, 1500.0f, 15000},
  };
  for (const Case& c : cases) {
    const GridPlan plan = plan_grid(group_with_times(c.ue1), group_with_times(c.ue2));
    EXPECT_EQ(plan.DLO, c.dlo) << c.dhi;
    EXPECT_EQ(plan.DHI, c.dhi) << c.dhi;
    EXPECT_EQ(plan.candidates, c.candidates) << c.dhi;
    EXPECT_LE(plan.candidates, kMaxCandidates) << c.dhi;
  }
}

TEST(GridPlan, RangeBeyondTheSearchableIsCountedNotWrapped) {
  const GridPlan plan = plan_grid(group_with_times({0.0f, 3.0e9f}),
                                  group_with_times({0.0f}));
  EXPECT_GT(plan.candidates, kMaxCandidates);
  EXPECT_GT(plan.candidates, std::int64_t{29000000000});
}

struct StepCase {
  float t;
  int j;
};

TEST(Group1Step, TheStepIsClosedOnTheLeft) {
  const curves::GROUPFIT g1 = group_with_times({1.0f, 2.0f, 4.0f});
  const StepCase cases[] = {
      {1.0f, 1},                           // the first event time
      {1.5f, 1},
      {std::nextafter(2.0f, 0.0f), 1},
      {2.0f, 2},                           // an event time starts its step
      {3.999f, 2},
      {4.0f, 3},                           // the last event time
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(group1_step(g1, c.t), c.j) << "t = " << c.t;
  }
}

TEST(StandardisedDistances, SquaredGapOverVariance) {
  curves::GROUPFIT g = group_with_times({1.0f, 2.0f, 3.0f, 4.0f});
  set_curve(g, {0.75f, 0.5f, 0.5f, 0.25f}, {0.25f, 0.0f, 0.5f, 0.0f});
  const std::vector<float> d = standardised_distances(g, 0.5f);
  EXPECT_EQ(d[0], 0.25f);  // 0.0625 / 0.25
  EXPECT_TRUE(std::isnan(d[1]));  // zero gap over zero variance
  EXPECT_EQ(d[2], 0.0f);
  EXPECT_TRUE(std::isinf(d[3]));  // a gap with zero variance
}

// Group 1 with times 1, 2, 4 and distances a; group 2 with one time 3.
class OneCandidate : public ::testing::Test {
 protected:
  curves::GROUPFIT g1 = group_with_times({1.0f, 2.0f, 4.0f});
  curves::GROUPFIT g2 = group_with_times({3.0f});
  std::vector<float> a{10.0f, 0.5f, 7.0f};
  std::vector<float> b{0.25f};
};

// The step at the shifted time t = 3 + delta: closed on the left, the last
// step at the last event time, none outside group 1's range.
TEST_F(OneCandidate, ShiftedTimeTakesGroup1sStepThere) {
  struct Case {
    const char* where;
    float delta;
    float statistic;
  };
  const Case cases[] = {
      {"on an event time (t = 2): that step", -1.0f, 0.75f},
      {"between event times (t = 3.5): the earlier step", 0.5f, 0.75f},
      {"between event times (t = 1.5): the earlier step", -1.5f, 10.25f},
      {"on the last event time (t = 4): the last step", 1.0f, 7.25f},
      {"before group 1's range (t = 0.5): none", -2.5f, STATFILL},
      {"after group 1's range (t = 4.5): none", 1.5f, STATFILL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(smallest_statistic(g1, g2, a, b, c.delta), c.statistic) << c.where;
  }
}

TEST_F(OneCandidate, NaNStatisticIsNeitherTheMinimumNorAStatistic) {
  a[1] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(smallest_statistic(g1, g2, a, b, -1.0f), STATFILL);
}

TEST(SmallestStatistic, TakesTheBestPairOverGroup2sTimes) {
  const curves::GROUPFIT g1 = group_with_times({1.0f, 2.0f, 4.0f});
  const curves::GROUPFIT g2 = group_with_times({0.5f, 1.5f, 3.0f, 4.0f});
  const std::vector<float> a{1.0f, 2.0f, 3.0f};
  const std::vector<float> b{0.5f, 0.125f, 4.0f, 0.0f};
  // Delta 0.5: t = 1 (j 1), 2 (j 2), 3.5 (j 2), 4.5 (out):
  // 1.5, 2.125, 6.
  EXPECT_EQ(smallest_statistic(g1, g2, a, b, 0.5f), 1.5f);
  // Delta 0: t = 0.5 (out), 1.5 (j 1), 3 (j 2), 4 (j 3): 1.125, 6, 3.
  EXPECT_EQ(smallest_statistic(g1, g2, a, b, 0.0f), 1.125f);
}

TEST(SmallestStatistic, ANaNAmongNumbersLeavesTheSmallestNumber) {
  const curves::GROUPFIT g1 = group_with_times({1.0f, 2.0f});
  const curves::GROUPFIT g2 = group_with_times({1.0f, 2.0f});
  const std::vector<float> a{std::numeric_limits<float>::quiet_NaN(), 3.0f};
  const std::vector<float> b{0.0f, 0.5f};
  EXPECT_EQ(smallest_statistic(g1, g2, a, b, 0.0f), 3.5f);
}

TEST(SmallestStatistic, StatisticsAboveTheFillValueAreStillTheMinimum) {
  const curves::GROUPFIT g1 = group_with_times({1.0f});
  const curves::GROUPFIT g2 = group_with_times({1.0f});
  EXPECT_EQ(smallest_statistic(g1, g2, {6000.0f}, {1.0f}, 0.0f), 6001.0f);
}

// Group 2 has its one event time at 0, so a candidate's shifted time is the
// candidate itself; group 1's five steps of half a unit are accepted at
// both levels (step 1), at the 95% level only (step 3), or not at all.
class AcceptedSet : public ::testing::Test {
 protected:
  void SetUp() override {
    set_curve(g1, {0.5f, 0.9f, 0.75f, 0.9f, 0.9f},
              {1.0f, 0.01f, 0.0625f / 3.0f, 0.01f, 0.01f});
    set_curve(g2, {0.5f}, {1.0f});
  }
  curves::GROUPFIT g1 = group_with_times({0.0f, 0.5f, 1.0f, 1.5f, 2.0f});
  curves::GROUPFIT g2 = group_with_times({0.0f});
};

TEST_F(AcceptedSet, ListsWithGapsKeepEveryAcceptedCandidateInOrder) {
  const GridPlan plan = plan_grid(g1, g2);
  ASSERT_EQ(plan.candidates, 20);  // 0, 0.1, ..., 1.9
  const AcceptedDifferences accepted =
      search_grid_at(g1, g2, plan, 0.5f, kChi95, kChi90);
  std::vector<float> expected95;
  std::vector<float> expected90;
  for (int l = 1; l <= 5; ++l) expected95.push_back(grid_candidate(plan, l));
  expected90 = expected95;
  for (int l = 11; l <= 15; ++l) expected95.push_back(grid_candidate(plan, l));
  EXPECT_EQ(accepted.CI95, expected95);
  EXPECT_EQ(accepted.CI90, expected90);
  // The limits are the first and last members, gap or not.
  EXPECT_EQ(accepted.CI95.front(), 0.0f);
  EXPECT_EQ(accepted.CI95.back(), grid_candidate(plan, 15));
}

TEST_F(AcceptedSet, NothingAcceptedGivesEmptyLists) {
  set_curve(g2, {0.99f}, {0.0001f});
  const AcceptedDifferences accepted =
      search_grid_at(g1, g2, plan_grid(g1, g2), 0.5f, kChi95, kChi90);
  EXPECT_TRUE(accepted.CI95.empty());
  EXPECT_TRUE(accepted.CI90.empty());
}

TEST(SearchGrid, AGridBeyondTenThousandCandidatesHoldsThemAll) {
  curves::GROUPFIT g1 = group_with_times({0.0f, 1500.0f});
  curves::GROUPFIT g2 = group_with_times({0.0f});
  set_curve(g1, {0.5f, 0.5f}, {1.0f, 1.0f});
  set_curve(g2, {0.5f}, {1.0f});
  const GridPlan plan = plan_grid(g1, g2);
  const AcceptedDifferences accepted =
      search_grid_at(g1, g2, plan, 0.5f, kChi95, kChi90);
  ASSERT_EQ(accepted.CI95.size(), 15000u);
  EXPECT_EQ(accepted.CI95.front(), 0.0f);
  EXPECT_EQ(accepted.CI95.back(), grid_candidate(plan, 15000));
  EXPECT_NEAR(accepted.CI95.back(), 1499.9f, 1e-3f);
}

}  // namespace
}  // namespace coxpct::intervals
