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
using testing::times_and_codes;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct RiskSets {
  std::vector<float> u, r, d, s;
  int nu = 0;
  std::vector<float> ue, re, de, se;
  int ne = -1;
};

// RANK, YDCOM and COMB as the driver calls them, with W given.
RiskSets risk_sets(const Group& g, const std::vector<float>& w) {
  RiskSets x;
  const int n = g.n;
  x.u.assign(n, -7.0f);
  x.r = x.d = x.s = std::vector<float>(n, -7.0f);
  x.ue = x.re = x.de = x.se = std::vector<float>(n, -7.0f);
  RANK(n, g.m, 1, g.a.data(), x.u.data(), x.nu);
  YDCOM(n, g.m, x.nu, x.u.data(), g.a.data(), x.r.data(), x.d.data(),
        x.s.data(), w.data());
  COMB(n, x.nu, x.u.data(), x.ue.data(), x.ne, x.s.data(), x.r.data(),
       x.d.data(), x.re.data(), x.de.data(), x.se.data());
  return x;
}

std::vector<float> first(const std::vector<float>& v, int count) {
  return {v.begin(), v.begin() + count};
}

TEST(Ydcom, CountsAndSumsAtEachDistinctTime) {
  const Group g = times_and_codes({1, 2, 2, 3}, {0, 0, 1, 0});
  const RiskSets x = risk_sets(g, std::vector<float>(4, 0.0f));
  ASSERT_EQ(x.nu, 3);
  EXPECT_EQ(first(x.u, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(first(x.r, 3), (std::vector<float>{4, 3, 1}));
  EXPECT_EQ(first(x.d, 3), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(first(x.s, 3), (std::vector<float>{4, 3, 1}));
  ASSERT_EQ(x.ne, 3);
  EXPECT_EQ(first(x.ue, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(first(x.se, 3), (std::vector<float>{4, 3, 1}));
}

TEST(Ydcom, OnlyTimesWithEventsAreKept) {
  const Group g = times_and_codes({1, 2, 2, 3}, {1, 1, 1, 0});
  const RiskSets x = risk_sets(g, std::vector<float>(4, 0.0f));
  EXPECT_EQ(first(x.d, 3), (std::vector<float>{0, 0, 1}));
  ASSERT_EQ(x.ne, 1);
  EXPECT_EQ(x.ue[0], 3.0f);
  EXPECT_EQ(x.re[0], 1.0f);
  EXPECT_EQ(x.de[0], 1.0f);
  EXPECT_EQ(x.se[0], 1.0f);
  EXPECT_EQ(x.ue[1], -7.0f);  // beyond NE left as it was
}

// Exactly 0.0 (of either sign) is an event; anything else is censored.
TEST(Ydcom, CensoringCodes) {
  struct Case {
    float code;
    float events;
  };
  for (const Case& c : {Case{0.0f, 1}, Case{-0.0f, 1}, Case{1.0f, 0},
                        Case{2.0f, 0}, Case{0.5f, 0}, Case{-1.0f, 0},
                        Case{kNaN, 0}}) {
    const Group g = times_and_codes({4}, {c.code});
    const RiskSets x = risk_sets(g, {0.0f});
    EXPECT_EQ(x.d[0], c.events) << c.code;
    EXPECT_EQ(x.r[0], 1.0f);
  }
}

TEST(Ydcom, TiedEventsAreCounted) {
  const Group g = times_and_codes({1, 2, 2, 5}, {1, 0, 0, 1});
  const RiskSets x = risk_sets(g, {0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(first(x.d, 3), (std::vector<float>{0, 2, 0}));
  ASSERT_EQ(x.ne, 1);
  EXPECT_EQ(x.re[0], 3.0f);
}

// The risk set at time i is rows i..4; its sum of exp(W) is formed in row
// order, each addition rounded to float.
TEST(Ydcom, SumsOfRelativeRisks) {
  const Group g = times_and_codes({1, 2, 3, 4}, {0, 0, 0, 0});
  const std::vector<float> w = {-1.0f, 0.3f, float(std::log(2.0)), 1.0f};
  const RiskSets x = risk_sets(g, w);
  for (int i = 0; i < 4; ++i) {
    float sum = 0.0f;
    for (int j = i; j < 4; ++j) sum = float(sum + std::exp(double(w[j])));
    EXPECT_EQ(x.s[i], sum) << i;
  }
  EXPECT_EQ(x.s[2], float(std::exp(double(w[2])) + std::exp(1.0)));
}

TEST(Ydcom, UnsortedRowsGiveTheSameCounts) {
  const Group sorted = times_and_codes({1, 2, 2, 3}, {0, 0, 1, 0});
  const Group shuffled = times_and_codes({2, 3, 1, 2}, {1, 0, 0, 0});
  std::vector<float> u = {1, 2, 3}, r(4), d(4), s(4), w(4, 0.0f);
  YDCOM(4, 3, 3, u.data(), shuffled.a.data(), r.data(), d.data(), s.data(),
        w.data());
  const RiskSets x = risk_sets(sorted, w);
  EXPECT_EQ(r, x.r);
  EXPECT_EQ(d, x.d);
  EXPECT_EQ(s, x.s);
}

// A distinct time list in any order (here descending, with a repeat).
TEST(Ydcom, TimesInAnyOrder) {
  std::vector<float> u = {3, 1, 2, 1}, r(4), d(4), s(4);
  const std::vector<float> w(4, 0.0f);
  Group wider(4, 3);
  wider.a = {1, 2, 3, 9, 0, 0, 0, 1, 0, 0, 0, 0};  // row 4 censored at 9
  YDCOM(4, 3, 4, u.data(), wider.a.data(), r.data(), d.data(), s.data(),
        w.data());
  EXPECT_EQ(r, (std::vector<float>{2, 4, 3, 4}));
  EXPECT_EQ(d, (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(s, (std::vector<float>{2, 4, 3, 4}));
}

TEST(Ydcom, NanTimesAreNeverAtRisk) {
  // U = NaN, NaN, 1, NaN, 2; a NaN time gets nothing and a row with a NaN
  // time is counted nowhere.
  const Group g = times_and_codes({kNaN, 1, 1, kNaN, 2, 2}, {0, 0, 0, 0, 0, 1});
  const RiskSets x = risk_sets(g, std::vector<float>(6, 0.0f));
  ASSERT_EQ(x.nu, 5);
  EXPECT_EQ(bits(first(x.u, 5)), bits(std::vector<float>{kNaN, kNaN, 1, kNaN, 2}));
  EXPECT_EQ(x.r, (std::vector<float>{0, 0, 4, 0, 2, 0}));
  EXPECT_EQ(x.d, (std::vector<float>{0, 0, 2, 0, 1, 0}));
  EXPECT_EQ(x.s, (std::vector<float>{0, 0, 4, 0, 2, 0}));
  ASSERT_EQ(x.ne, 2);
  EXPECT_EQ(first(x.ue, 2), (std::vector<float>{1, 2}));
  EXPECT_EQ(first(x.re, 2), (std::vector<float>{4, 2}));
}

TEST(Ydcom, NoDistinctTimesClearsEverything) {
  const Group g = times_and_codes({1, 2, 3}, {0, 0, 0});
  std::vector<float> u(3), r(3, 5.0f), d(3, 5.0f), s(3, 5.0f), w(3, 0.0f);
  YDCOM(3, 3, 0, u.data(), g.a.data(), r.data(), d.data(), s.data(),
        w.data());
  const std::vector<float> zeros(3, 0.0f);
  EXPECT_EQ(bits(r), bits(zeros));
  EXPECT_EQ(bits(d), bits(zeros));
  EXPECT_EQ(bits(s), bits(zeros));
  std::vector<float> ue(3, 5.0f), re(3, 5.0f), de(3, 5.0f), se(3, 5.0f);
  int ne = -1;
  COMB(3, 0, u.data(), ue.data(), ne, s.data(), r.data(), d.data(),
       re.data(), de.data(), se.data());
  EXPECT_EQ(ne, 0);
  EXPECT_EQ(ue, std::vector<float>(3, 5.0f));
}

// Entries beyond NU are cleared too, not only 1..NU.
TEST(Ydcom, ClearsAllEntries) {
  const Group g = times_and_codes({2, 2, 2}, {1, 1, 1});
  const RiskSets x = risk_sets(g, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(x.nu, 1);
  EXPECT_EQ(x.r, (std::vector<float>{3, 0, 0}));
  EXPECT_EQ(x.d, (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(x.s, (std::vector<float>{3, 0, 0}));
  // No event at all: COMB keeps nothing and leaves its outputs alone.
  EXPECT_EQ(x.ne, 0);
  EXPECT_EQ(x.ue, std::vector<float>(3, -7.0f));
  EXPECT_EQ(x.se, std::vector<float>(3, -7.0f));
}

// exp(W) beyond the float range makes the sum +inf, as IEEE arithmetic
// gives; a NaN W makes the sums it enters NaN.
TEST(Ydcom, ExtremeLinearPredictors) {
  const Group g = times_and_codes({1, 2}, {0, 0});
  RiskSets x = risk_sets(g, {0.0f, 100.0f});
  EXPECT_TRUE(std::isinf(x.s[0]));
  EXPECT_TRUE(std::isinf(x.s[1]));
  x = risk_sets(g, {kNaN, 0.0f});
  EXPECT_TRUE(std::isnan(x.s[0]));
  EXPECT_EQ(x.s[1], 1.0f);
}

TEST(Comb, CopiesStoredValuesUnchanged) {
  const std::vector<float> u = {1, 2, 3, 4};
  const std::vector<float> r = {4, 3, 2, 1};
  const std::vector<float> d = {0, -0.0f, kNaN, 2};
  const std::vector<float> s = {1.5f, 2.5f, kNaN, 1e-30f};
  std::vector<float> ue(4, 9.0f), re(4, 9.0f), de(4, 9.0f), se(4, 9.0f);
  int ne = -1;
  COMB(4, 4, u.data(), ue.data(), ne, s.data(), r.data(), d.data(),
       re.data(), de.data(), se.data());
  // -0.0 equals 0.0 and is dropped; a NaN count is not 0.0 and is kept.
  ASSERT_EQ(ne, 2);
  EXPECT_EQ(first(ue, 2), (std::vector<float>{3, 4}));
  EXPECT_EQ(first(re, 2), (std::vector<float>{2, 1}));
  EXPECT_TRUE(std::isnan(de[0]));
  EXPECT_EQ(de[1], 2.0f);
  EXPECT_TRUE(std::isnan(se[0]));
  EXPECT_EQ(se[1], 1e-30f);
  EXPECT_EQ(ue[2], 9.0f);
}

}  // namespace
}  // namespace coxpct
