// The interval search walks runs of candidates instead of every pair; it must
// accept exactly the candidates, bit for bit, that the plain loops over every
// candidate and every group-2 event time accept. The plain loops are written
// here as the search is defined: the shifted time, group 1's step found by a
// scan, both distances formed anew for every pair, the smallest statistic
// from an ascending sort, NaN statistics left out and STATFILL when none.
// Both real types: the console's single-precision grid and the named-column
// mode's grid in double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "intervals/interval_search.h"
#include "intervals/search_reference.h"
#include "numeric/real.h"
#include "tests/curves/groups.h"
#include "tests/support/real_types.h"

namespace coxpct::intervals {
namespace {

template <class Real>
constexpr Real kChi95 = Real(3.841458820694124);
template <class Real>
constexpr Real kChi90 = Real(2.7055434540954155);

template <class Real>
Real distance(Real surv, Real level, Real svar) {
  const double gap = static_cast<double>(surv) - level;
  return store<Real>(gap * gap / svar);
}

// The step j with UE1(j) <= t < UE1(j+1), NE1 at the last event time.
template <class Real>
int plain_step(const curves::GroupFitOf<Real>& g1, Real t) {
  const Vec1<const Real> ue1 = g1.risk.ue();
  int j = 1;
  while (j < ue1.size() && ue1(j + 1) <= t) ++j;
  return j;
}

template <class Real>
Real plain_statmin(const curves::GroupFitOf<Real>& g1, const curves::GroupFitOf<Real>& g2,
                   Real level, Real delta) {
  const Vec1<const Real> ue1 = g1.risk.ue();
  const Vec1<const Real> ue2 = g2.risk.ue();
  std::vector<Real> stat;
  for (int i = 1; i <= ue2.size(); ++i) {
    const Real t = store<Real>(static_cast<double>(ue2(i)) + delta);
    if (!(ue1(1) <= t && t <= ue1(ue1.size()))) continue;
    const int j = plain_step(g1, t);
    const Real a = distance(g1.curve.surv()(j), level, g1.variance.svar()(j));
    const Real b = distance(g2.curve.surv()(i), level, g2.variance.svar()(i));
    const Real s = store<Real>(static_cast<double>(a) + b);
    if (!std::isnan(s)) stat.push_back(s);
  }
  if (stat.empty()) return kStatFill<Real>;
  std::sort(stat.begin(), stat.end());
  return stat.front();
}

template <class Real>
AcceptedDifferencesOf<Real> plain_search(const curves::GroupFitOf<Real>& g1,
                                         const curves::GroupFitOf<Real>& g2,
                                         const GridPlanOf<Real>& plan, Real level, Real chi95,
                                         Real chi90) {
  AcceptedDifferencesOf<Real> accepted;
  for (std::int64_t l = 1; l <= plan.candidates; ++l) {
    const Real delta = store<Real>(static_cast<double>(l - 1) * kGridStep<Real> + plan.DLO);
    const Real statmin = plain_statmin(g1, g2, level, delta);
    if (statmin <= chi95) accepted.CI95.push_back(delta);
    if (statmin <= chi90) accepted.CI90.push_back(delta);
  }
  return accepted;
}

// The bits of each value, so that -0 and 0 and the NaNs are told apart.
template <class Real>
using Bits = std::conditional_t<sizeof(Real) == 4, std::uint32_t, std::uint64_t>;

template <class Real>
std::vector<Bits<Real>> bits(const std::vector<Real>& values) {
  std::vector<Bits<Real>> out(values.size());
  if (!values.empty()) std::memcpy(out.data(), values.data(), values.size() * sizeof(Real));
  return out;
}

// How a random group is drawn.
struct Shape {
  int max_events;
  double origin;     // added to every time: large origins make the times
                     // coarser than the grid step
  double time_unit;  // event times are whole multiples of it, so shifted
                     // times land on group 1's times exactly
  int max_gap;       // in time units, between consecutive event times
};

// Distinct ascending times, a curve that falls with ties and flat stretches
// (some points exactly on the level), and variances of which some are zero.
template <class Real>
curves::GroupFitOf<Real> random_group(std::mt19937& random, const Shape& shape, Real level) {
  std::uniform_int_distribution<int> events(1, shape.max_events);
  std::uniform_int_distribution<int> gap(1, shape.max_gap);
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_real_distribution<double> drop(0.0, 0.12);
  const int drawn = events(random);
  double units = static_cast<double>(gap(random) - 1);
  Real previous = -std::numeric_limits<Real>::infinity();
  std::vector<Real> ue;
  for (int i = 0; i < drawn; ++i) {
    const Real t = store<Real>(shape.origin + units * shape.time_unit);
    units += gap(random);
    if (!(t > previous)) continue;  // the origin swallowed the gap
    ue.push_back(t);
    previous = t;
  }
  curves::GroupFitOf<Real> g = curves::testing::group_with_times(ue);
  const OffsetVec<Real> surv = g.curve.surv();
  const Vec1<Real> svar = g.variance.svar();
  for (int i = 1; i <= g.risk.NE; ++i) {
    const int c = choice(random);
    Real s = c < 2 ? surv(i - 1) : store<Real>(surv(i - 1) * (1.0 - drop(random)));
    if (c == 2) s = std::min(surv(i - 1), level);
    surv(i) = s;
    const int v = choice(random);
    svar(i) = v == 0 ? Real(0) : store<Real>(std::pow(10.0, -1.0 - 3.0 * drop(random) / 0.12));
  }
  return g;
}

template <class Real>
void expect_same_lists(const curves::GroupFitOf<Real>& g1, const curves::GroupFitOf<Real>& g2,
                       Real level, Real chi95, Real chi90, const std::string& where) {
  const GridPlanOf<Real> plan = plan_grid(g1, g2);
  ASSERT_LE(plan.candidates, kMaxCandidates) << where;
  const AcceptedDifferencesOf<Real> plain = plain_search(g1, g2, plan, level, chi95, chi90);
  const std::vector<Real> a = standardised_distances(g1, level);
  const std::vector<Real> b = standardised_distances(g2, level);
  const struct {
    GridWalk walk;
    const char* name;
  } walks[] = {{GridWalk::kCheaper, "the cheaper walk"},
               {GridWalk::kFromPairs, "from the pairs"},
               {GridWalk::kBlocks, "by blocks"}};
  for (const auto& w : walks) {
    const AcceptedDifferencesOf<Real> fast =
        search_grid_walking(w.walk, g1, g2, plan, a, b, chi95, chi90);
    EXPECT_EQ(bits(fast.CI95), bits(plain.CI95)) << where << ", " << w.name;
    EXPECT_EQ(bits(fast.CI90), bits(plain.CI90)) << where << ", " << w.name;
  }
}

template <class Real>
void compare_on_random_curves(const Shape& shape, int trials, unsigned seed) {
  std::mt19937 random(seed);
  const Real levels[] = {0.5f, 0.75f, 0.25f, 0.9f};
  // Wide thresholds as well, so that long and gapped accepted lists occur.
  // And one beyond STATFILL, where a candidate without a statistic is
  // accepted too.
  const Real thresholds[][2] = {
      {kChi95<Real>, kChi90<Real>}, {40.0f, 12.0f}, {400.0f, 90.0f}, {6000.0f, 2.0f}};
  for (int trial = 0; trial < trials; ++trial) {
    const Real level = levels[trial % 4];
    const curves::GroupFitOf<Real> g1 = random_group(random, shape, level);
    const curves::GroupFitOf<Real> g2 = random_group(random, shape, level);
    const auto& chi = thresholds[(trial / 4 + trial) % 4];
    expect_same_lists(g1, g2, level, chi[0], chi[1],
                      "seed " + std::to_string(seed) + ", trial " + std::to_string(trial));
    if (::testing::Test::HasFailure()) return;
  }
}

template <class Real>
class SearchIdentity : public ::testing::Test {};
TYPED_TEST_SUITE(SearchIdentity, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

TYPED_TEST(SearchIdentity, SmallCurvesOnACoarseTimeGrid) {
  using Real = TypeParam;
  // Times in whole tenths and halves: ties between the groups' times and
  // shifted times on group 1's times are the rule.
  compare_on_random_curves<Real>({12, 0.0, 0.1, 4}, 400, 1);
  compare_on_random_curves<Real>({12, 0.0, 0.5, 3}, 400, 2);
}

TYPED_TEST(SearchIdentity, CurvesWithManyEventTimes) {
  using Real = TypeParam;
  compare_on_random_curves<Real>({300, 0.0, 0.01, 20}, 40, 3);
  compare_on_random_curves<Real>({200, 0.0, 0.37, 3}, 40, 4);
}

TYPED_TEST(SearchIdentity, GridsOfSeveralBlocks) {
  using Real = TypeParam;
  // Ranges of several hundred time units: more than one block of candidates.
  compare_on_random_curves<Real>({150, 0.0, 1.0, 9}, 10, 5);
  compare_on_random_curves<Real>({400, 0.0, 0.25, 20}, 6, 6);
}

TYPED_TEST(SearchIdentity, TimesFarFromTheOrigin) {
  using Real = TypeParam;
  // Near 2^17 a float holds steps of 1/64; near 3e6 steps of 1/4, coarser
  // than the grid: many candidates share their shifted times. A double
  // holds the same steps near 2^46 and 1.2e15.
  const double fine = kSingle<Real> ? 131072.0 : 7.0368744177664e13;
  const double coarse = kSingle<Real> ? 3.0e6 : 1.2e15;
  compare_on_random_curves<Real>({40, fine, 0.1, 6}, 60, 7);
  compare_on_random_curves<Real>({40, coarse, 0.25, 8}, 60, 8);
  compare_on_random_curves<Real>({40, -2000.0, 0.3, 5}, 60, 9);
}

TYPED_TEST(SearchIdentity, NaNAndInfiniteDistances) {
  using Real = TypeParam;
  // Zero variances at zero and nonzero distances everywhere: NaN and
  // infinite statistics mixed with numbers.
  std::mt19937 random(10);
  for (int trial = 0; trial < 200; ++trial) {
    curves::GroupFitOf<Real> g1 = random_group<Real>(random, {10, 0.0, 0.2, 3}, Real(0.5));
    curves::GroupFitOf<Real> g2 = random_group<Real>(random, {10, 0.0, 0.2, 3}, Real(0.5));
    for (curves::GroupFitOf<Real>* g : {&g1, &g2}) {
      for (int i = 1; i <= g->risk.NE; i += 2) g->variance.svar()(i) = 0;
      for (int i = 1; i <= g->risk.NE; i += 3) g->curve.surv()(i) = Real(0.5);
    }
    expect_same_lists(g1, g2, Real(0.5), kChi95<Real>, kChi90<Real>,
                      "trial " + std::to_string(trial));
    if (this->HasFailure()) return;
  }
}

TYPED_TEST(SearchIdentity, OneEventTimeInAGroup) {
  using Real = TypeParam;
  std::mt19937 random(11);
  for (int trial = 0; trial < 100; ++trial) {
    curves::GroupFitOf<Real> g1 = random_group<Real>(random, {20, 0.0, 0.1, 5}, Real(0.5));
    curves::GroupFitOf<Real> g2 = random_group<Real>(random, {1, 0.0, 0.1, 5}, Real(0.5));
    expect_same_lists(g1, g2, Real(0.5), Real(40), Real(12),
                      "group 2, trial " + std::to_string(trial));
    expect_same_lists(g2, g1, Real(0.5), Real(40), Real(12),
                      "group 1, trial " + std::to_string(trial));
    if (this->HasFailure()) return;
  }
}

TYPED_TEST(SearchIdentity, EachCandidatesMinimumIsTheSingleCandidateStatistic) {
  using Real = TypeParam;
  std::mt19937 random(12);
  for (int trial = 0; trial < 50; ++trial) {
    const curves::GroupFitOf<Real> g1 = random_group<Real>(random, {30, 0.0, 0.1, 5}, Real(0.5));
    const curves::GroupFitOf<Real> g2 = random_group<Real>(random, {30, 0.0, 0.1, 5}, Real(0.5));
    const std::vector<Real> a = standardised_distances(g1, Real(0.5));
    const std::vector<Real> b = standardised_distances(g2, Real(0.5));
    const GridPlanOf<Real> plan = plan_grid(g1, g2);
    for (std::int64_t l = 1; l <= plan.candidates; ++l) {
      const Real delta = grid_candidate(plan, l);
      const Real fast = smallest_statistic(g1, g2, a, b, delta);
      const Real plain = plain_statmin(g1, g2, Real(0.5), delta);
      ASSERT_EQ(bits<Real>({fast}), bits<Real>({plain}))
          << "trial " << trial << ", candidate " << l;
    }
  }
}

}  // namespace
}  // namespace coxpct::intervals
