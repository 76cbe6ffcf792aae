/*
 * Runs ESTIMATE on three-row groups small enough to work out by hand and checks the three outputs
 * it fills. For each event time, s0 is the sum of exp(W) over the rows whose time is at least that
 * time, s1 is the same sum with each term multiplied by a covariate, and zb is s1 / s0. Tests go
 * through the estimate helper, which owns the output buffers and hands them back for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "estimation/estimation.h"
#include "tests/estimation/group.h"
#include "tests/estimation/reference.h"

namespace coxpct {
namespace {

using testing::bits;
using testing::Group;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Means {
  std::vector<float> s0, s1, zb;
};

Means estimate(const Group& g, int nc, const std::vector<float>& ue, int ne,
               const std::vector<float>& w) {
  // The -7 filler makes an entry that ESTIMATE fails to write show up as a mismatch. Buffers span
  // all N rows, not just NE, because the rows past NE are checked too.
  Means x{std::vector<float>(g.n, -7.0f),
          std::vector<float>(std::size_t(g.n) * nc, -7.0f),
          std::vector<float>(std::size_t(g.n) * nc, -7.0f)};
  ESTIMATE(ne, g.n, nc, g.m, g.a.data(), ue.data(), x.s0.data(), x.s1.data(),
           x.zb.data(), w.data());
  return x;
}

// Times 1, 2, 3 (all events), one covariate 1, 2, 3.
Group three_events() { return Group(4, {{1, 0, 0, 1}, {2, 0, 0, 2}, {3, 0, 0, 3}}); }

TEST(Estimate, UnitWeights) {
  // W of 0 gives each row weight 1. At time 2 rows 2 and 3 remain, so s0 = 2, s1 = 2 + 3 = 5 and
  // zb = 2.5.
  const Means x = estimate(three_events(), 1, {1, 2, 3}, 3, {0, 0, 0});
  EXPECT_EQ(x.s0, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(x.s1, (std::vector<float>{6, 5, 3}));
  EXPECT_EQ(x.zb, (std::vector<float>{2, 2.5f, 3}));
}

TEST(Estimate, WeightOfTwoOnTheLastRow) {
  const float ln2 = float(std::log(2.0));
  const Means x = estimate(three_events(), 1, {1, 2, 3}, 3, {0, 0, ln2});
  // exp of the float nearest ln 2 is within an ulp of 2.
  const double two = std::exp(double(ln2));
  // The partial sums 2 and 3 are exact in float, so only adding the last row's double term rounds.
  const float s0_1 = float(float(1.0 + 1.0) + two);
  const float s1_1 = float(float(1.0 + 2.0) + two * 3);
  EXPECT_EQ(x.s0[0], s0_1);
  EXPECT_EQ(x.s1[0], s1_1);
  EXPECT_EQ(x.zb[0], s1_1 / s0_1);
  EXPECT_FLOAT_EQ(x.s0[0], 4);
  EXPECT_FLOAT_EQ(x.s0[1], 3);
  EXPECT_FLOAT_EQ(x.s0[2], 2);
  EXPECT_FLOAT_EQ(x.s1[0], 9);
  EXPECT_FLOAT_EQ(x.s1[1], 8);
  EXPECT_FLOAT_EQ(x.s1[2], 6);
  EXPECT_FLOAT_EQ(x.zb[0], 2.25f);
  EXPECT_FLOAT_EQ(x.zb[1], 8.0f / 3.0f);
  EXPECT_FLOAT_EQ(x.zb[2], 3);
}

TEST(Estimate, NoEventTimesClearsWholeExtents) {
  const Means x = estimate(three_events(), 1, {1, 2, 3}, 0, {0, 0, 0});
  const std::vector<float> zeros(3, 0.0f);
  EXPECT_EQ(bits(x.s0), bits(zeros));
  EXPECT_EQ(bits(x.s1), bits(zeros));
  EXPECT_EQ(bits(x.zb), bits(zeros));
}

// Rows NE+1..N of every output are cleared, for every covariate.
TEST(Estimate, RowsBeyondEventTimesAreZero) {
  // Row 2 is censored but still counts at time 1: the second covariate sums to 4 + 5 + 6 = 15,
  // mean 5. The 99 lies past NE = 2.
  Group g(5, {{1, 0, 0, 1, 4}, {2, 1, 0, 2, 5}, {3, 0, 0, 3, 6}});
  const Means x = estimate(g, 2, {1, 3, 99}, 2, {0, 0, 0});
  EXPECT_EQ(x.s0, (std::vector<float>{3, 1, 0}));
  EXPECT_EQ(x.s1, (std::vector<float>{6, 3, 0, 15, 6, 0}));
  EXPECT_EQ(x.zb, (std::vector<float>{2, 3, 0, 5, 6, 0}));
}

TEST(Estimate, NanOrEmptyEventTimeStaysZero) {
  // No time is >= NaN or >= 5, so only the third entry, time 2, collects rows.
  const Means x = estimate(three_events(), 1, {kNaN, 5, 2}, 3, {0, 0, 0});
  EXPECT_EQ(bits(x.s0), bits(std::vector<float>{0, 0, 2}));
  EXPECT_EQ(bits(x.s1), bits(std::vector<float>{0, 0, 5}));
  EXPECT_EQ(bits(x.zb), bits(std::vector<float>{0, 0, 2.5f}));
}

TEST(Estimate, NanTimeRowIsSkipped) {
  Group g(4, {{1, 0, 0, 1}, {kNaN, 0, 0, 100}, {3, 0, 0, 3}});
  const Means x = estimate(g, 1, {1, 3}, 2, {0, 0, 0});
  EXPECT_EQ(x.s0, (std::vector<float>{2, 1, 0}));
  EXPECT_EQ(x.s1, (std::vector<float>{4, 3, 0}));
}

// Weights that all underflow leave a risk set whose sums are 0: its means
// are 0/0, as the running division gives, unlike a time with nobody at
// risk.
TEST(Estimate, UnderflowedWeightsGiveNanMeans) {
  // exp(-1000) is 0 even in double. Time 2 has rows at risk, time 4 has none.
  const Means x =
      estimate(three_events(), 1, {2, 4}, 2, {-1000.0f, -1000.0f, -1000.0f});
  EXPECT_EQ(x.s0[0], 0.0f);
  EXPECT_TRUE(std::isnan(x.zb[0]));
  EXPECT_EQ(bits(&x.zb[1], 2), bits(std::vector<float>{0, 0}));
}

TEST(Estimate, NoCovariates) {
  const Means x = estimate(three_events(), 0, {1, 2}, 2, {0, 0, 0});
  EXPECT_EQ(x.s0, (std::vector<float>{3, 2, 0}));
  EXPECT_TRUE(x.s1.empty());
}

}  // namespace
}  // namespace coxpct
