// The interval search walks runs of candidates instead of every pair; it must
// accept exactly the candidates, bit for bit, that the plain loops over every
// candidate and every group-2 event time accept. The plain loops are written
// here as the search is defined: the shifted time, group 1's step found by a
// scan, both distances formed anew for every pair, the smallest statistic
// from an ascending sort, NaN statistics left out and STATFILL when none.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

float distance(float surv, float level, float svar) {
  const double gap = static_cast<double>(surv) - level;
  return f32(gap * gap / svar);
}

// The step j with UE1(j) <= t < UE1(j+1), NE1 at the last event time.
int plain_step(const curves::GROUPFIT& g1, float t) {
  const Vec1<const float> ue1 = g1.risk.ue();
  int j = 1;
  while (j < ue1.size() && ue1(j + 1) <= t) ++j;
  return j;
}

float plain_statmin(const curves::GROUPFIT& g1, const curves::GROUPFIT& g2, float level,
                    float delta) {
  const Vec1<const float> ue1 = g1.risk.ue();
  const Vec1<const float> ue2 = g2.risk.ue();
  std::vector<float> stat;
  for (int i = 1; i <= ue2.size(); ++i) {
    const float t = f32(static_cast<double>(ue2(i)) + delta);
    if (!(ue1(1) <= t && t <= ue1(ue1.size()))) continue;
    const int j = plain_step(g1, t);
    const float a = distance(g1.curve.surv()(j), level, g1.variance.svar()(j));
    const float b = distance(g2.curve.surv()(i), level, g2.variance.svar()(i));
    const float s = f32(static_cast<double>(a) + b);
    if (!std::isnan(s)) stat.push_back(s);
  }
  if (stat.empty()) return STATFILL;
  std::sort(stat.begin(), stat.end());
  return stat.front();
}

AcceptedDifferences plain_search(const curves::GROUPFIT& g1, const curves::GROUPFIT& g2,
                                 const GridPlan& plan, float level,
                                 float chi95, float chi90) {
  AcceptedDifferences accepted;
  for (std::int64_t l = 1; l <= plan.candidates; ++l) {
    const float delta = f32(static_cast<double>(l - 1) * GRIDSTEP + plan.DLO);
    const float statmin = plain_statmin(g1, g2, level, delta);
    if (statmin <= chi95) accepted.CI95.push_back(delta);
    if (statmin <= chi90) accepted.CI90.push_back(delta);
  }
  return accepted;
}

std::vector<std::uint32_t> bits(const std::vector<float>& values) {
  std::vector<std::uint32_t> out(values.size());
  if (!values.empty()) std::memcpy(out.data(), values.data(), values.size() * sizeof(float));
  return out;
}

// How a random group is drawn.
struct Shape {
  int max_events;
  double origin;     // added to every time: large origins make the single-
                     // precision times coarser than the grid step
  double time_unit;  // event times are whole multiples of it, so shifted
                     // times land on group 1's times exactly
  int max_gap;       // in time units, between consecutive event times
};

// Distinct ascending times, a curve that falls with ties and flat stretches
// (some points exactly on the level), and variances of which some are zero.
curves::GROUPFIT random_group(std::mt19937& random, const Shape& shape, float level) {
  std::uniform_int_distribution<int> events(1, shape.max_events);
  std::uniform_int_distribution<int> gap(1, shape.max_gap);
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_real_distribution<double> drop(0.0, 0.12);
  const int drawn = events(random);
  double units = static_cast<double>(gap(random) - 1);
  float previous = -std::numeric_limits<float>::infinity();
  std::vector<float> ue;
  for (int i = 0; i < drawn; ++i) {
    const float t = f32(shape.origin + units * shape.time_unit);
    units += gap(random);
    if (!(t > previous)) continue;  // the origin swallowed the gap
    ue.push_back(t);
    previous = t;
  }
  curves::GROUPFIT g = curves::testing::group_with_times(ue);
  const OffsetVec<float> surv = g.curve.surv();
  const Vec1<float> svar = g.variance.svar();
  for (int i = 1; i <= g.risk.NE; ++i) {
    const int c = choice(random);
    float s = c < 2 ? surv(i - 1) : f32(surv(i - 1) * (1.0 - drop(random)));
    if (c == 2) s = std::min(surv(i - 1), level);
    surv(i) = s;
    const int v = choice(random);
    svar(i) = v == 0 ? 0.0f : f32(std::pow(10.0, -1.0 - 3.0 * drop(random) / 0.12));
  }
  return g;
}

void expect_same_lists(const curves::GROUPFIT& g1, const curves::GROUPFIT& g2, float level,
                       float chi95, float chi90, const std::string& where) {
  const GridPlan plan = plan_grid(g1, g2);
  ASSERT_LE(plan.candidates, kMaxCandidates) << where;
  const AcceptedDifferences plain = plain_search(g1, g2, plan, level, chi95, chi90);
  const std::vector<float> a = standardised_distances(g1, level);
  const std::vector<float> b = standardised_distances(g2, level);
  const struct {
    GridWalk walk;
    const char* name;
  } walks[] = {{GridWalk::kCheaper, "the cheaper walk"},
               {GridWalk::kFromPairs, "from the pairs"},
               {GridWalk::kBlocks, "by blocks"}};
  for (const auto& w : walks) {
    const AcceptedDifferences fast = search_grid_walking(w.walk, g1, g2, plan, a, b, chi95, chi90);
    EXPECT_EQ(bits(fast.CI95), bits(plain.CI95)) << where << ", " << w.name;
    EXPECT_EQ(bits(fast.CI90), bits(plain.CI90)) << where << ", " << w.name;
  }
}

void compare_on_random_curves(const Shape& shape, int trials, unsigned seed) {
  std::mt19937 random(seed);
  const float levels[] = {0.5f, 0.75f, 0.25f, 0.9f};
  // Wide thresholds as well, so that long and gapped accepted lists occur.
  // And one beyond STATFILL, where a candidate without a statistic is
  // accepted too.
  const float thresholds[][2] = {
      {kChi95, kChi90}, {40.0f, 12.0f}, {400.0f, 90.0f}, {6000.0f, 2.0f}};
  for (int trial = 0; trial < trials; ++trial) {
    const float level = levels[trial % 4];
    const curves::GROUPFIT g1 = random_group(random, shape, level);
    const curves::GROUPFIT g2 = random_group(random, shape, level);
    const auto& chi = thresholds[(trial / 4 + trial) % 4];
    expect_same_lists(g1, g2, level, chi[0], chi[1],
                      "seed " + std::to_string(seed) + ", trial " + std::to_string(trial));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(SearchIdentity, SmallCurvesOnACoarseTimeGrid) {
  // Times in whole tenths and halves: ties between the groups' times and
  // shifted times on group 1's times are the rule.
  compare_on_random_curves({12, 0.0, 0.1, 4}, 400, 1);
  compare_on_random_curves({12, 0.0, 0.5, 3}, 400, 2);
}

TEST(SearchIdentity, CurvesWithManyEventTimes) {
  compare_on_random_curves({300, 0.0, 0.01, 20}, 40, 3);
  compare_on_random_curves({200, 0.0, 0.37, 3}, 40, 4);
}

TEST(SearchIdentity, GridsOfSeveralBlocks) {
  // Ranges of several hundred time units: more than one block of candidates.
  compare_on_random_curves({150, 0.0, 1.0, 9}, 10, 5);
  compare_on_random_curves({400, 0.0, 0.25, 20}, 6, 6);
}

TEST(SearchIdentity, TimesFarFromTheOrigin) {
  // Near 2^17 a float holds steps of 1/64; near 3e6 steps of 1/4, coarser
  // than the grid: many candidates share their shifted times.
  compare_on_random_curves({40, 131072.0, 0.1, 6}, 60, 7);
  compare_on_random_curves({40, 3.0e6, 0.25, 8}, 60, 8);
  compare_on_random_curves({40, -2000.0, 0.3, 5}, 60, 9);
}

TEST(SearchIdentity, NaNAndInfiniteDistances) {
  // Zero variances at zero and nonzero distances everywhere: NaN and
  // infinite statistics mixed with numbers.
  std::mt19937 random(10);
  for (int trial = 0; trial < 200; ++trial) {
    curves::GROUPFIT g1 = random_group(random, {10, 0.0, 0.2, 3}, 0.5f);
    curves::GROUPFIT g2 = random_group(random, {10, 0.0, 0.2, 3}, 0.5f);
    for (curves::GROUPFIT* g : {&g1, &g2}) {
      for (int i = 1; i <= g->risk.NE; i += 2) g->variance.svar()(i) = 0.0f;
      for (int i = 1; i <= g->risk.NE; i += 3) g->curve.surv()(i) = 0.5f;
    }
    expect_same_lists(g1, g2, 0.5f, kChi95, kChi90, "trial " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

TEST(SearchIdentity, OneEventTimeInAGroup) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 100; ++trial) {
    curves::GROUPFIT g1 = random_group(random, {20, 0.0, 0.1, 5}, 0.5f);
    curves::GROUPFIT g2 = random_group(random, {1, 0.0, 0.1, 5}, 0.5f);
    expect_same_lists(g1, g2, 0.5f, 40.0f, 12.0f, "group 2, trial " + std::to_string(trial));
    expect_same_lists(g2, g1, 0.5f, 40.0f, 12.0f, "group 1, trial " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

TEST(SearchIdentity, EachCandidatesMinimumIsTheSingleCandidateStatistic) {
  std::mt19937 random(12);
  for (int trial = 0; trial < 50; ++trial) {
    const curves::GROUPFIT g1 = random_group(random, {30, 0.0, 0.1, 5}, 0.5f);
    const curves::GROUPFIT g2 = random_group(random, {30, 0.0, 0.1, 5}, 0.5f);
    const std::vector<float> a = standardised_distances(g1, 0.5f);
    const std::vector<float> b = standardised_distances(g2, 0.5f);
    const GridPlan plan = plan_grid(g1, g2);
    for (std::int64_t l = 1; l <= plan.candidates; ++l) {
      const float delta = grid_candidate(plan, l);
      const float fast = smallest_statistic(g1, g2, a, b, delta);
      const float plain = plain_statmin(g1, g2, 0.5f, delta);
      ASSERT_EQ(bits({fast}), bits({plain})) << "trial " << trial << ", candidate " << l;
    }
  }
}

}  // namespace
}  // namespace coxpct::intervals
