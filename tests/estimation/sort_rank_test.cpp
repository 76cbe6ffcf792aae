/*
 * Checks SORT, which puts whole rows in ascending order of column 1, and RANK, which lists a
 * column's values with adjacent repeats collapsed. The cases concentrate on ties, signed zeros,
 * NaN and empty input, where the outcome depends on how floats compare. Results are compared by
 * stored bits wherever == would reject equal NaNs or confuse -0.0 with 0.0.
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

TEST(Sort, EqualTimesKeepTheirOrder) {
  // Rows 1..4 with times 5, 3, 3, 1 and distinct covariates.
  Group g(4, {{5, 0, 0, 10}, {3, 1, 0, 20}, {3, 0, 0, 30}, {1, 1, 0, 40}});
  SORT(g.n, g.m, g.a.data());
  EXPECT_EQ(g.column(1), (std::vector<float>{1, 3, 3, 5}));
  EXPECT_EQ(g.column(2), (std::vector<float>{1, 1, 0, 0}));
  // The two rows at time 3 keep 20 ahead of 30, as they came in.
  EXPECT_EQ(g.column(4), (std::vector<float>{40, 20, 30, 10}));
}

TEST(Sort, OneOrNoRowIsLeftAlone) {
  Group one(4, {{kNaN, 2, 3, 4}});
  const auto before = bits(one.a);
  SORT(1, 4, one.a.data());
  EXPECT_EQ(bits(one.a), before);
  SORT(0, 4, static_cast<float*>(nullptr));  // nothing to touch
}

TEST(Sort, MinusZeroAndZeroAreEqualTimes) {
  // Row 1 (0.0) must stay ahead of row 2 (-0.0) once -1 moves to the front; signbit tells them
  // apart where == cannot.
  Group g(3, {{0.0f, 1, 1}, {-0.0f, 2, 2}, {-1, 3, 3}});
  SORT(g.n, g.m, g.a.data());
  EXPECT_EQ(g.column(2), (std::vector<float>{3, 1, 2}));
  EXPECT_FALSE(std::signbit(g.at(2, 1)));
  EXPECT_TRUE(std::signbit(g.at(3, 1)));
}

// A NaN time is never exchanged with its neighbour: it stops the values
// behind it from passing, and the rows before and after it are sorted
// among themselves.
TEST(Sort, NanTimeStaysWhereComparisonsLeaveIt) {
  // The NaN splits the times into 4, 2 and 3, 1. Each part is sorted alone, giving 2, 4, NaN, 1,
  // 3, so the row labels in column 2 read 2, 1, 3, 5, 4.
  Group g(3, {{4, 1, 1}, {2, 2, 2}, {kNaN, 3, 3}, {3, 4, 4}, {1, 5, 5}});
  SORT(g.n, g.m, g.a.data());
  EXPECT_EQ(g.column(2), (std::vector<float>{2, 1, 3, 5, 4}));
  Group same(3, {{4, 1, 1}, {2, 2, 2}, {kNaN, 3, 3}, {3, 4, 4}, {1, 5, 5}});
  testing::reference::sort(same.n, same.m, same.a.data());
  EXPECT_EQ(bits(g.a), bits(same.a));
}

TEST(Sort, RowsMoveWithTheirStoredBits) {
  Group g(4, {{2, -0.0f, kNaN, -0.0f}, {1, 0.0f, 1e-40f, kNaN}});
  const Group before = g;
  SORT(g.n, g.m, g.a.data());
  // Storage is by column with two rows, so column j starts at (j - 1) * 2 and the swap exchanges
  // its two entries.
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(bits(&g.a[(j - 1) * 2], 1), bits(&before.a[(j - 1) * 2 + 1], 1));
    EXPECT_EQ(bits(&g.a[(j - 1) * 2 + 1], 1), bits(&before.a[(j - 1) * 2], 1));
  }
}

struct RankCase {
  const char* name;
  std::vector<float> column;
  std::vector<float> expected;
};

TEST(Rank, CollapsesAdjacentRepeats) {
  // NaN differs even from itself, so it never collapses. In {NaN, 1, 1} row 1 seeds the list and
  // is then listed again when compared with its own copy.
  const RankCase cases[] = {
      {"single row", {7}, {7}},
      {"sorted with ties", {1, 2, 2, 2, 4}, {1, 2, 4}},
      {"only adjacent repeats", {2, 1, 2}, {2, 1, 2}},
      {"-0.0 then 0.0 keeps the first met", {-0.0f, 0.0f, 1}, {-0.0f, 1}},
      {"NaN in row 1 listed twice", {kNaN, 1, 1}, {kNaN, kNaN, 1}},
      {"each later NaN listed once", {1, kNaN, kNaN, 2}, {1, kNaN, kNaN, 2}},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.column.size());
    std::vector<float> u(n, -99.0f);
    int nu = -1;
    RANK(n, 1, 1, c.column.data(), u.data(), nu);
    ASSERT_EQ(nu, int(c.expected.size()));
    EXPECT_EQ(bits(u.data(), nu), bits(c.expected));
  }
}

TEST(Rank, ScansTheRequestedColumn) {
  Group g(3, {{1, 5, 0}, {2, 5, 0}, {3, 6, 0}});
  std::vector<float> u(3);
  int nu = 0;
  RANK(g.n, g.m, 2, g.a.data(), u.data(), nu);
  EXPECT_EQ(nu, 2);
  EXPECT_EQ(u[0], 5.0f);
  EXPECT_EQ(u[1], 6.0f);
}

// A NaN in row 1 followed by n - 1 entries of their own would list n + 1
// values into room for n: the second copy of the NaN is left out.
TEST(Rank, ListNeverOutgrowsItsRoom) {
  // The extra entry u[n] is a guard that must keep its -99. For {NaN, 1, 2} the list is NaN, 1, 2,
  // the column itself, rather than four values.
  for (const std::vector<float>& column :
       {std::vector<float>{kNaN}, std::vector<float>{kNaN, 1, 2},
        std::vector<float>{kNaN, kNaN, kNaN}}) {
    const int n = int(column.size());
    std::vector<float> u(n + 1, -99.0f);
    int nu = -1;
    RANK(n, 1, 1, column.data(), u.data(), nu);
    EXPECT_EQ(nu, n);
    EXPECT_EQ(u[n], -99.0f);
    EXPECT_TRUE(std::isnan(u[0]));
    EXPECT_EQ(bits(u.data() + 1, n - 1), bits(column.data() + 1, n - 1));
  }
}

TEST(Rank, NoRowsListsNothing) {
  float u = -99.0f;
  int nu = -1;
  // With no rows there is no first value to seed the list, so nu must become 0 and u stay
  // unwritten.
  RANK(0, 1, 1, static_cast<const float*>(nullptr), &u, nu);
  EXPECT_EQ(nu, 0);
  EXPECT_EQ(u, -99.0f);
}

}  // namespace
}  // namespace coxpct
