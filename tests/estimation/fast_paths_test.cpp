// The routines form exp(W) once per row, walk the times as a prefix when
// they ascend, and sort with a stable sort when no time is a NaN. This
// checks, on random groups, that every output has the bits of the plain
// loops (reference.h), NaN and -0.0 included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "estimation/estimation.h"
#include "numeric/single.h"
#include "tests/estimation/group.h"
#include "tests/estimation/reference.h"

namespace coxpct {
namespace {

using testing::bits;
using testing::Group;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Shape {
  const char* name;
  int n;
  int nc;
  bool nan_times;   // a few NaN times (and NaN W) among the rows
  bool sort_first;  // SORT before RANK, as the driver does
  int distinct;     // times drawn from 1..distinct, so ties are common
};

Group random_group(const Shape& s, unsigned seed, std::vector<float>& w) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> time(0, s.distinct);
  std::uniform_int_distribution<int> code(0, 5);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  std::uniform_int_distribution<int> percent(1, 100);
  Group g(s.n, s.nc + 3);
  const ColMajor<float> a = g.view();
  const float codes[] = {0.0f, -0.0f, 1.0f, 2.0f, 0.0f, 1.0f};
  for (int i = 1; i <= s.n; ++i) {
    const int t = time(gen);
    // Time 0 appears as both +0.0 and -0.0.
    a(i, 1) = t == 0 ? (percent(gen) <= 50 ? -0.0f : 0.0f) : t * 0.5f;
    if (s.nan_times && percent(gen) <= 5) a(i, 1) = kNaN;
    a(i, 2) = codes[code(gen)];
    a(i, 3) = value(gen);
    for (int k = 1; k <= s.nc; ++k) a(i, k + 3) = value(gen);
  }
  w.resize(s.n);
  for (float& x : w) {
    x = value(gen) * 0.7f;
    if (s.nan_times && percent(gen) <= 2) x = kNaN;
  }
  return g;
}

const Shape kShapes[] = {
    {"sorted, no NaN", 300, 12, false, true, 40},
    {"sorted, many distinct times", 400, 3, false, true, 100000},
    {"unsorted, no NaN", 250, 5, false, false, 30},
    {"sorted, NaN times", 300, 4, true, true, 50},
    {"unsorted, NaN times", 200, 2, true, false, 20},
    {"two rows", 2, 1, false, true, 1},
    {"one row", 1, 2, false, true, 3},
};

// ESTIMATE's sweep against the direct double sums of every event time:
// equal after rounding but at rounding ties; the means are the ratios of
// the stored sums, and nothing beyond NE is written. Counts the ties.
int ties_seen = 0;

void expect_sweep_matches_direct_sums(int ne, int n, int nc, int m,
                                      const std::vector<float>& a,
                                      const std::vector<float>& ue,
                                      const std::vector<float>& w,
                                      const std::vector<float>& s0,
                                      const std::vector<float>& s1,
                                      const std::vector<float>& zb) {
  const testing::reference::DirectSums direct =
      testing::reference::direct_sums(ne, n, nc, m, a.data(), ue.data(), w.data());
  ties_seen += testing::expect_same_after_rounding(s0.data(), direct.s0.data(),
                                                   direct.s0_size.data(), ne, n, "S0");
  const ColMajor<const float> sums{s1.data(), ne, nc, n};
  const ColMajor<const float> means{zb.data(), ne, nc, n};
  for (int k = 1; k <= nc; ++k) {
    ties_seen += testing::expect_same_after_rounding(
        sums.column(k), direct.s1.data() + std::size_t(k - 1) * ne,
        direct.s1_size.data() + std::size_t(k - 1) * ne, ne, n, "S1");
    for (int i = 1; i <= ne; ++i) {
      if (!(direct.s0_size[i - 1] > 0.0) && s0[i - 1] == 0.0f) {
        continue;  // nobody at risk, or every weight underflowed
      }
      const float ratio = f32(double(sums(i, k)) / s0[i - 1]);
      EXPECT_EQ(bits(&means(i, k), 1), bits(&ratio, 1)) << "ZB " << i << ", " << k;
    }
  }
  for (int i = ne; i < n; ++i) EXPECT_EQ(s0[i], 0.0f) << "S0 beyond NE, " << i;
}

TEST(FastPaths, SameBitsAsThePlainLoops) {
  for (const Shape& shape : kShapes) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
      SCOPED_TRACE(::testing::Message() << shape.name << ", seed " << seed);
      std::vector<float> w;
      Group fast = random_group(shape, seed, w);
      Group plain = fast;
      const int n = fast.n, m = fast.m, nc = shape.nc;
      if (shape.sort_first) {
        SORT(n, m, fast.a.data());
        testing::reference::sort(n, m, plain.a.data());
        ASSERT_EQ(bits(fast.a), bits(plain.a));
      }

      std::vector<float> u(n, 0.0f), u_ref(n + 1, 0.0f);
      int nu = -1, nu_ref = -1;
      RANK(n, m, 1, fast.a.data(), u.data(), nu);
      testing::reference::rank(n, m, 1, plain.a.data(), u_ref.data(), nu_ref);
      if (nu_ref > n) {
        continue;  // the list the plain loop makes would not fit
      }
      ASSERT_EQ(nu, nu_ref);
      ASSERT_EQ(bits(u.data(), nu), bits(u_ref.data(), nu));

      std::vector<float> r(n, 5), d(n, 5), s(n, 5);
      std::vector<float> r2(n, 5), d2(n, 5), s2(n, 5);
      YDCOM(n, m, nu, u.data(), fast.a.data(), r.data(), d.data(), s.data(),
            w.data());
      testing::reference::ydcom(n, m, nu, u.data(), plain.a.data(), r2.data(),
                                d2.data(), s2.data(), w.data());
      EXPECT_EQ(bits(r), bits(r2));
      EXPECT_EQ(bits(d), bits(d2));
      EXPECT_EQ(bits(s), bits(s2));

      std::vector<float> ue(n, 5), re(n, 5), de(n, 5), se(n, 5);
      std::vector<float> ue2(n, 5), re2(n, 5), de2(n, 5), se2(n, 5);
      int ne = -1, ne2 = -1;
      COMB(n, nu, u.data(), ue.data(), ne, s.data(), r.data(), d.data(),
           re.data(), de.data(), se.data());
      testing::reference::comb(nu, u.data(), ue2.data(), ne2, s2.data(),
                               r2.data(), d2.data(), re2.data(), de2.data(),
                               se2.data());
      ASSERT_EQ(ne, ne2);
      EXPECT_EQ(bits(ue), bits(ue2));
      EXPECT_EQ(bits(se), bits(se2));
      EXPECT_EQ(bits(re), bits(re2));
      EXPECT_EQ(bits(de), bits(de2));

      const std::size_t extent = std::size_t(n) * nc;
      std::vector<float> s0(n, 5), s1(extent, 5), zb(extent, 5);
      std::vector<float> s0r(n, 5), s1r(extent, 5), zbr(extent, 5);
      ESTIMATE(ne, n, nc, m, fast.a.data(), ue.data(), s0.data(), s1.data(),
               zb.data(), w.data());
      testing::reference::estimate(ne, n, nc, m, plain.a.data(), ue.data(),
                                   s0r.data(), s1r.data(), zbr.data(),
                                   w.data());
      expect_sweep_matches_direct_sums(ne, n, nc, m, fast.a, ue, w, s0, s1, zb);
    }
  }
}

// Distinct-time lists the driver never passes (unsorted data, repeated
// and descending times): the loops over all times give the plain bits.
TEST(FastPaths, TimesInAnyOrder) {
  const Shape shape{"", 150, 3, true, false, 10};
  for (unsigned seed = 11; seed <= 15; ++seed) {
    std::vector<float> w;
    const Group g = random_group(shape, seed, w);
    const int n = g.n;
    std::vector<float> times(g.a.begin(), g.a.begin() + n);
    std::shuffle(times.begin(), times.end(), std::mt19937(seed));
    std::vector<float> r(n), d(n), s(n), r2(n), d2(n), s2(n);
    YDCOM(n, g.m, n, times.data(), g.a.data(), r.data(), d.data(), s.data(),
          w.data());
    testing::reference::ydcom(n, g.m, n, times.data(), g.a.data(), r2.data(),
                              d2.data(), s2.data(), w.data());
    EXPECT_EQ(bits(r), bits(r2));
    EXPECT_EQ(bits(d), bits(d2));
    EXPECT_EQ(bits(s), bits(s2));
    const std::size_t extent = std::size_t(n) * 3;
    std::vector<float> s0(n), s1(extent), zb(extent);
    ESTIMATE(n, n, 3, g.m, g.a.data(), times.data(), s0.data(), s1.data(),
             zb.data(), w.data());
    expect_sweep_matches_direct_sums(n, n, 3, g.m, g.a, times, w, s0, s1, zb);
  }
}

// Sorting: without NaN the stable sort, with NaN the exchange passes; both
// must leave every column exactly where the plain exchange sort does.
TEST(FastPaths, SortMatchesTheExchangeSort) {
  for (bool nan_times : {false, true}) {
    for (unsigned seed = 21; seed <= 30; ++seed) {
      const Shape shape{"", 500, 12, nan_times, true, 60};
      std::vector<float> w;
      Group fast = random_group(shape, seed, w);
      Group plain = fast;
      SORT(fast.n, fast.m, fast.a.data());
      testing::reference::sort(plain.n, plain.m, plain.a.data());
      EXPECT_EQ(bits(fast.a), bits(plain.a)) << nan_times << " " << seed;
    }
  }
}

}  // namespace
}  // namespace coxpct
