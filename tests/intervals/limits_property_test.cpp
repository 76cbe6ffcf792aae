// On random curves, every limit against the test it inverts, evaluated
// here from its definition: a finite limit is an end of the set the test
// accepts (the lower one accepted itself, the upper one where acceptance
// stops: the test accepts just below it and nowhere from it on), a limit is
// open exactly when the test still accepts beyond every event time, and
// every estimate outside its own interval is warned of.
//
// The test, as the search forms it. One group's time t: the standardised
// distance of the curve's step at t (the number of event times at or
// before it) within the quantile; before the first event time the curve is
// 1 with no variance and the test rejects. The difference D: some event
// time t2 of group 2 with a(j) + b(i), stored in the real type, within, j group 1's step at
// t2 + D. A curve ends at its last event time, and its last step stands for
// every later time: group 1's step at any t1 beyond it is the last, and
// group 2's time may be any t2 beyond its last.
//
// Event times are whole quarters, so every end of an accepted set is a
// quarter, and probes every eighth of a time unit, exact in float and
// double, land on every piece of it. Both real types: the console's limits
// and the named-column mode's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "curves/survival.h"
#include "intervals/interval_search.h"
#include "intervals/interval_warnings.h"
#include "intervals/qualifying_pairs.h"
#include "numeric/real.h"
#include "tests/curves/groups.h"
#include "tests/support/real_types.h"

namespace coxpct::intervals {
namespace {

template <class Real>
constexpr Real kChi95 = Real(3.841458820694124);
template <class Real>
constexpr Real kChi90 = Real(2.7055434540954155);
constexpr double kProbeStep = 0.125;
// Farther than any time of the curves: beyond every event time of both.
constexpr double kFar = 1.0e4;

template <class Real>
using Values = std::vector<Real>;

// The number of event times at or before t.
template <class Real>
int steps_at(const Vec1<const Real>& ue, double t) {
  int j = 0;
  while (j < ue.size() && static_cast<double>(ue(j + 1)) <= t) ++j;
  return j;
}

template <class Real>
bool within(Real a, Real b, Real quantile) {
  return store<Real>(static_cast<double>(a) + b) <= quantile;
}

template <class Real>
bool group_accepts(const Vec1<const Real>& ue, const Values<Real>& distance, double t,
                   Real quantile) {
  const int j = steps_at(ue, t);
  return j >= 1 && distance[static_cast<std::size_t>(j - 1)] <= quantile;
}

template <class Real>
bool difference_accepts(const Vec1<const Real>& ue1, const Vec1<const Real>& ue2,
                        const Values<Real>& a, const Values<Real>& b, double d, Real quantile) {
  const Vec1<const Real> da = vec1(a);
  const Vec1<const Real> db = vec1(b);
  const int ne2 = ue2.size();
  for (int i = 1; i < ne2; ++i) {
    const int j = steps_at(ue1, static_cast<double>(ue2(i)) + d);
    if (j >= 1 && within(da(j), db(i), quantile)) return true;
  }
  // Group 2's last step: t1 = t2 + D for every t2 from its last event time
  // on reaches group 1's steps from the one at UE2(NE2) + D to the last.
  const int from = std::max(1, steps_at(ue1, static_cast<double>(ue2(ne2)) + d));
  for (int j = from; j <= ue1.size(); ++j) {
    if (within(da(j), db(ne2), quantile)) return true;
  }
  return false;
}

// Distinct event times a whole number of quarters apart, and a curve that
// falls with ties and flat stretches, some points on the level, to about
// the level or below, with variances of a wide range: many curves end with
// their band still holding the level.
template <class Real>
curves::GroupFitOf<Real> random_group(std::mt19937& random, Real level) {
  std::uniform_int_distribution<int> events(1, 25);
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int ne = events(random);
  curves::GroupFitOf<Real> g =
      curves::testing::group_with_times(curves::testing::quarter_times<Real>(random, ne));
  const OffsetVec<Real> surv = g.curve.surv();
  const Vec1<Real> svar = g.variance.svar();
  // The fall per step that takes the curve from 1 to about 0.7 of the level.
  const double fall = 1.0 - std::pow(0.7 * level, 1.0 / ne);
  for (int i = 1; i <= ne; ++i) {
    const int c = choice(random);
    surv(i) = c < 2 ? surv(i - 1) : store<Real>(surv(i - 1) * (1.0 - 2.0 * fall * unit(random)));
    if (c == 2) surv(i) = std::min(surv(i - 1), level);
    svar(i) = c == 3 ? Real(0) : store<Real>(std::pow(10.0, -4.0 + 3.0 * unit(random)));
  }
  return g;
}

struct Counts {
  int finite_upper = 0;
  int open_upper = 0;
  int open_lower = 0;
  int outside = 0;
};

template <class Real>
bool has_warning(const std::vector<IntervalWarningOf<Real>>& warnings, WarningKind kind, int level,
                 LimitSide side = LimitSide::kLower) {
  return std::any_of(warnings.begin(), warnings.end(), [&](const IntervalWarningOf<Real>& w) {
    return w.kind == kind && w.level == level && (kind != WarningKind::kLimitOpen || w.side == side);
  });
}

// One group's interval at one level against its test, and its estimate.
template <class Real>
void check_group(const curves::GroupFitOf<Real>& g, int group, Real level, int percent,
                 Real quantile, Counts& counts, const std::string& where) {
  SCOPED_TRACE(where + ", group " + std::to_string(group) + ", " + std::to_string(percent) + "%");
  const Vec1<const Real> ue = g.risk.ue();
  const Values<Real> distance = standardised_distances(g, level);
  const std::optional<Limits<Real>> limits = percentile_time_limits(ue, vec1(distance), quantile);
  const double first = ue(1) - 2.0;
  const double last = ue(ue.size()) + 3.0;
  const auto accepts = [&](double t) { return group_accepts(ue, distance, t, quantile); };
  if (!limits) {
    for (double t = first; t <= last; t += kProbeStep) ASSERT_FALSE(accepts(t)) << t;
    ASSERT_FALSE(accepts(kFar));
    return;
  }
  ASSERT_FALSE(limits->open.lower);
  EXPECT_TRUE(accepts(limits->lower)) << limits->lower;
  for (double t = first; t < limits->lower; t += kProbeStep) ASSERT_FALSE(accepts(t)) << t;
  EXPECT_EQ(limits->open.upper, accepts(kFar));
  if (limits->open.upper) {
    ++counts.open_upper;
  } else {
    ++counts.finite_upper;
    EXPECT_TRUE(accepts(limits->upper - kProbeStep)) << limits->upper;
    for (double t = limits->upper; t <= last; t += kProbeStep) ASSERT_FALSE(accepts(t)) << t;
  }

  const Real tp = g.curve.TP;
  const bool outside = tp < limits->lower || (!limits->open.upper && tp > limits->upper);
  const std::vector<IntervalWarningOf<Real>> warnings =
      percentile_time_warnings(group, g, percent, *limits);
  EXPECT_EQ(has_warning(warnings, WarningKind::kEstimateOutsideInterval, percent), outside) << tp;
  EXPECT_EQ(has_warning(warnings, WarningKind::kLimitOpen, percent, LimitSide::kUpper),
            limits->open.upper);
  if (outside) ++counts.outside;
}

// The difference's exact limits at one level against its test, and the
// warnings of its estimate and its open sides.
template <class Real>
void check_difference(const curves::GroupFitOf<Real>& g1, const curves::GroupFitOf<Real>& g2,
                      Real level, int percent, Real quantile, Counts& counts,
                      const std::string& where) {
  SCOPED_TRACE(where + ", the difference, " + std::to_string(percent) + "%");
  const Vec1<const Real> ue1 = g1.risk.ue();
  const Vec1<const Real> ue2 = g2.risk.ue();
  const Values<Real> a = standardised_distances(g1, level);
  const Values<Real> b = standardised_distances(g2, level);
  const std::optional<Limits<double>> limits = exact_limits(ue1, ue2, vec1(a), vec1(b), quantile);
  const double lowest = static_cast<double>(ue1(1)) - ue2(ue2.size()) - 3.0;
  const double highest = static_cast<double>(ue1(ue1.size())) - ue2(1) + 3.0;
  const auto accepts = [&](double d) { return difference_accepts(ue1, ue2, a, b, d, quantile); };
  if (!limits) {
    for (double d = lowest; d <= highest; d += kProbeStep) ASSERT_FALSE(accepts(d)) << d;
    ASSERT_FALSE(accepts(-kFar));
    ASSERT_FALSE(accepts(kFar));
    return;
  }
  EXPECT_EQ(limits->open.lower, accepts(-kFar));
  EXPECT_EQ(limits->open.upper, accepts(kFar));
  if (limits->open.lower) {
    ++counts.open_lower;
  } else {
    EXPECT_TRUE(accepts(limits->lower)) << limits->lower;
    for (double d = lowest; d < limits->lower; d += kProbeStep) ASSERT_FALSE(accepts(d)) << d;
  }
  if (limits->open.upper) {
    ++counts.open_upper;
  } else {
    ++counts.finite_upper;
    EXPECT_TRUE(accepts(limits->upper - kProbeStep)) << limits->upper;
    for (double d = limits->upper; d <= highest; d += kProbeStep) ASSERT_FALSE(accepts(d)) << d;
  }

  const Real difference = store<Real>(static_cast<double>(g1.curve.TP) - g2.curve.TP);
  const bool outside = (!limits->open.lower && difference < store<Real>(limits->lower)) ||
                       (!limits->open.upper && difference > store<Real>(limits->upper));
  const std::vector<IntervalWarningOf<Real>> warnings =
      exact_interval_warnings(percent, difference, g1, g2, *limits);
  EXPECT_EQ(has_warning(warnings, WarningKind::kEstimateOutsideInterval, percent), outside);
  EXPECT_EQ(has_warning(warnings, WarningKind::kLimitOpen, percent, LimitSide::kLower),
            limits->open.lower);
  EXPECT_EQ(has_warning(warnings, WarningKind::kLimitOpen, percent, LimitSide::kUpper),
            limits->open.upper);
  if (outside) ++counts.outside;
}

template <class Real>
class LimitsOnRandomCurves : public ::testing::Test {};
TYPED_TEST_SUITE(LimitsOnRandomCurves, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

TYPED_TEST(LimitsOnRandomCurves, AreEndsOfTheAcceptedSetOrOpenAndEstimatesOutsideAreWarnedOf) {
  using Real = TypeParam;
  std::mt19937 random(22);
  const Real levels[] = {0.5f, 0.75f, 0.25f, 0.85f};
  Counts groups;
  Counts differences;
  int compared = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const Real level = levels[trial % 4];
    curves::GroupFitOf<Real> g1 = random_group(random, level);
    curves::GroupFitOf<Real> g2 = random_group(random, level);
    if (!curves::reaches_level(g1, level) || !curves::reaches_level(g2, level)) continue;
    curves::find_percentile_time(g1, level);
    curves::find_percentile_time(g2, level);
    ++compared;
    const std::string where = "trial " + std::to_string(trial);
    for (const auto& [percent, quantile] :
         {std::pair{95, kChi95<Real>}, std::pair{90, kChi90<Real>}}) {
      check_group(g1, 1, level, percent, quantile, groups, where);
      check_group(g2, 2, level, percent, quantile, groups, where);
      check_difference(g1, g2, level, percent, quantile, differences, where);
    }
    if (this->HasFailure()) return;
  }
  // Every kind of end occurs often enough to have been tried.
  EXPECT_GT(compared, 300);
  for (const Counts* c : {&groups, &differences}) {
    EXPECT_GT(c->finite_upper, 50);
    EXPECT_GT(c->open_upper, 50);
    EXPECT_GT(c->outside, 10);
  }
  EXPECT_GT(differences.open_lower, 50);
  ::testing::Test::RecordProperty("group_limits_open_above", groups.open_upper);
  ::testing::Test::RecordProperty("difference_limits_open_below", differences.open_lower);
}

}  // namespace
}  // namespace coxpct::intervals
