// The risk-set sums formed in one sweep in double (ESTIMATE always, YDCOM
// beyond the largest console run) against the direct sums of every time,
// on random data with many ties: equal after rounding to single precision
// except at rounding ties, which are counted and reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <vector>

#include "estimation/estimation.h"
#include "tests/estimation/group.h"
#include "tests/estimation/reference.h"

namespace coxpct {
namespace {

using testing::bits;
using testing::Group;

// n rows with times drawn from `distinct` half units (ties are common),
// about one in three censored, nc covariates and W in [-2, 2]; sorted by
// time as the driver passes them.
Group tied_group(int n, int nc, int distinct, unsigned seed, std::vector<float>& w) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> time(1, distinct);
  std::uniform_int_distribution<int> code(0, 2);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  Group g(n, nc + 3);
  const ColMajor<float> a = g.view();
  for (int i = 1; i <= n; ++i) {
    a(i, 1) = time(gen) * 0.5f;
    a(i, 2) = code(gen) == 0 ? 1.0f : 0.0f;
    for (int k = 1; k <= nc; ++k) a(i, k + 3) = value(gen);
  }
  SORT(n, nc + 3, g.a.data());
  w.resize(n);
  for (float& x : w) x = value(gen) * (2.0f / 3.0f);
  return g;
}

struct SweepCase {
  const char* name;
  int n;
  int nc;
  int distinct;
};

// 3000 rows with about 2900 distinct times exceed the 4 million row-time
// pairs up to which YDCOM adds in row order; the smaller ones stay within.
const SweepCase kCases[] = {
    {"console size, many ties", 1000, 12, 200},
    {"console size, few ties", 2000, 4, 20000},
    {"beyond the console", 3000, 3, 20000},
};

TEST(Sweep, SumsEqualTheDirectSumsAfterRoundingButAtTies) {
  long long entries = 0;
  long long ties = 0;
  for (const SweepCase& c : kCases) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << c.name << ", seed " << seed);
      std::vector<float> w;
      const Group g = tied_group(c.n, c.nc, c.distinct, seed, w);
      const int n = g.n, m = g.m;
      std::vector<float> u(n), r(n), d(n), s(n);
      int nu = 0;
      RANK(n, m, 1, g.a.data(), u.data(), nu);
      YDCOM(n, m, nu, u.data(), g.a.data(), r.data(), d.data(), s.data(), w.data());
      std::vector<float> ue(n), re(n), de(n), se(n);
      int ne = 0;
      COMB(n, nu, u.data(), ue.data(), ne, s.data(), r.data(), d.data(), re.data(),
           de.data(), se.data());
      const std::size_t extent = std::size_t(n) * c.nc;
      std::vector<float> s0(n), s1(extent), zb(extent);
      ESTIMATE(ne, n, c.nc, m, g.a.data(), ue.data(), s0.data(), s1.data(), zb.data(),
               w.data());

      // Counts are exact either way.
      std::vector<float> r2(n), d2(n), s2(n);
      testing::reference::ydcom(n, m, nu, u.data(), g.a.data(), r2.data(), d2.data(),
                                s2.data(), w.data());
      EXPECT_EQ(bits(r), bits(r2));
      EXPECT_EQ(bits(d), bits(d2));

      const testing::reference::DirectSums direct =
          testing::reference::direct_sums(ne, n, c.nc, m, g.a.data(), ue.data(), w.data());
      ties += testing::expect_same_after_rounding(s0.data(), direct.s0.data(),
                                                  direct.s0_size.data(), ne, n, "S0");
      for (int k = 1; k <= c.nc; ++k) {
        const std::size_t column = std::size_t(k - 1) * ne;
        ties += testing::expect_same_after_rounding(
            s1.data() + std::size_t(k - 1) * n, direct.s1.data() + column,
            direct.s1_size.data() + column, ne, n, "S1");
      }
      entries += static_cast<long long>(ne) * (c.nc + 1);
      if (static_cast<long long>(n) * nu > 4000000) {
        // Swept alike, YDCOM's sums are ESTIMATE's, bit for bit.
        EXPECT_EQ(bits(se.data(), ne), bits(s0.data(), ne));
        ties += testing::expect_same_after_rounding(se.data(), direct.s0.data(),
                                                    direct.s0_size.data(), ne, n, "SE");
      } else {
        // In row order, with every addition rounded to float: the sums the
        // console's figures rest on.
        EXPECT_EQ(bits(s), bits(s2));
      }
    }
  }
  // Ties are rare: a sum must fall within a few units of 2^-53 of its size
  // from a midpoint between two floats.
  EXPECT_LE(ties * 1000, entries) << ties << " ties in " << entries << " sums";
  std::cout << "[ sweep    ] " << ties << " rounding ties in " << entries << " sums\n";
  RecordProperty("rounding_ties", static_cast<int>(ties));
  RecordProperty("sums_compared", static_cast<int>(entries));
}

}  // namespace
}  // namespace coxpct
