// The one comparison of two curves on hand-made groups: how each state of
// the groups ends it and what each keeps, which limits decide an empty
// interval or a grid too wide, and the grid's lists as the console sorts
// them, in both real types.
#include "intervals/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "curves/survival.h"
#include "numeric/numeric.h"
#include "numeric/real.h"
#include "tests/curves/groups.h"
#include "tests/support/real_types.h"

namespace coxpct::intervals {
namespace {

using curves::GroupFitOf;

template <class Real>
constexpr Real kLevel = Real(0.5);

// A curve that falls through the level between its third and fourth event
// times, with a small variance: its percentile time is found.
template <class Real>
GroupFitOf<Real> falling_group(Real scale) {
  std::vector<Real> ue;
  for (Real t : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) ue.push_back(t * scale);
  GroupFitOf<Real> g = curves::testing::group_with_times(ue);
  curves::testing::set_curve<Real>(g, {0.9f, 0.8f, 0.6f, 0.45f, 0.3f, 0.2f},
                                   {0.004f, 0.006f, 0.008f, 0.008f, 0.006f, 0.004f});
  curves::find_percentile_time(g, kLevel<Real>);
  return g;
}

// The quantiles each way in gives the comparison: CHIIN of the real type's
// 0.95 and 0.90.
template <class Real>
CompareOptionsOf<Real> options(ShownLimits shown) {
  CompareOptionsOf<Real> o;
  o.shown = shown;
  o.chi95 = CHIIN(Real(0.95), Real(1));
  o.chi90 = CHIIN(Real(0.90), Real(1));
  return o;
}

// The same curve on times t0 + scale, t0 + 2 scale, ..., t0 + 6 scale.
template <class Real>
GroupFitOf<Real> falling_group_from(Real t0, Real scale) {
  GroupFitOf<Real> g = falling_group(scale);
  for (Real& t : g.risk.UE) t += t0;
  for (Real& t : g.risk.U) t += t0;
  curves::find_percentile_time(g, kLevel<Real>);
  return g;
}

template <class Real>
bool of_a_group(const IntervalWarningOf<Real>& w, int group) {
  return w.group == group && (w.kind == WarningKind::kSparseTail ||
                              w.interval == IntervalOf::kPercentileTime);
}

template <class Real>
class Compare : public ::testing::Test {};
TYPED_TEST_SUITE(Compare, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

TYPED_TEST(Compare, TwoFinishedCurvesGiveTheirTimesTheDifferenceAndBothKindsOfLimits) {
  using Real = TypeParam;
  const GroupFitOf<Real> g1 = falling_group(Real(1.0));
  const GroupFitOf<Real> g2 = falling_group(Real(1.5));
  AcceptedDifferencesOf<Real> accepted;
  const PassFiguresOf<Real> f = compare({g1, CurveState::kFinished}, {g2, CurveState::kFinished},
                                        kLevel<Real>, options<Real>(ShownLimits::kGrid), &accepted);
  EXPECT_EQ(f.outcome, Outcome::kReported);
  ASSERT_TRUE(f.both_finished());
  EXPECT_EQ(f.group(1).time, g1.curve.TP);
  EXPECT_EQ(f.group(2).time, g2.curve.TP);
  EXPECT_EQ(*f.difference, store<Real>(static_cast<double>(g1.curve.TP) - g2.curve.TP));
  for (int g = 1; g <= 2; ++g) {
    ASSERT_TRUE(f.group(g).interval.ci95 && f.group(g).interval.ci90) << g;
    EXPECT_LE(f.group(g).interval.ci95->lower, *f.group(g).time) << g;
    EXPECT_GE(f.group(g).interval.ci95->upper, *f.group(g).time) << g;
  }
  // The grid's limits are the ends of its lists, which come in increasing
  // order, and lie within the exact ones.
  ASSERT_TRUE(f.grid.ci95 && f.grid.ci90 && f.exact.ci95 && f.exact.ci90);
  EXPECT_TRUE(std::is_sorted(accepted.CI95.begin(), accepted.CI95.end()));
  EXPECT_EQ(f.grid.ci95->lower, accepted.CI95.front());
  EXPECT_EQ(f.grid.ci90->upper, accepted.CI90.back());
  EXPECT_GE(f.grid.ci95->lower, f.exact.ci95->lower);
  EXPECT_LE(f.grid.ci95->upper, f.exact.ci95->upper);
  EXPECT_EQ(f.shown_limits().ci95->lower, static_cast<double>(f.grid.ci95->lower));
  // The tails come first, then each group's interval, then the difference's.
  const auto first_of_difference = std::find_if(
      f.warnings.begin(), f.warnings.end(),
      [](const IntervalWarningOf<Real>& w) { return !of_a_group(w, 1) && !of_a_group(w, 2); });
  EXPECT_TRUE(std::all_of(
      first_of_difference, f.warnings.end(),
      [](const IntervalWarningOf<Real>& w) { return !of_a_group(w, 1) && !of_a_group(w, 2); }));
}

// The first failure names the outcome, group 1 before group 2; a finished
// group keeps its time, its interval and their warnings, and nothing of the
// difference is formed.
TYPED_TEST(Compare, AGroupThatFailsEndsTheComparisonAndTheOtherKeepsItsOwnFigures) {
  using Real = TypeParam;
  const GroupFitOf<Real> g1 = falling_group(Real(1.0));
  const GroupFitOf<Real> g2 = falling_group(Real(1.5));
  struct Case {
    CurveState state1;
    CurveState state2;
    Outcome outcome;
  };
  const Case cases[] = {
      {CurveState::kOutOfRange, CurveState::kFinished, Outcome::kGroup1OutOfRange},
      {CurveState::kNotComputable, CurveState::kOutOfRange, Outcome::kGroup1NotComputable},
      {CurveState::kOutOfRange, CurveState::kNotReached, Outcome::kGroup1OutOfRange},
      {CurveState::kFinished, CurveState::kOutOfRange, Outcome::kGroup2OutOfRange},
      {CurveState::kFinished, CurveState::kNotComputable, Outcome::kGroup2NotComputable},
  };
  for (const ShownLimits shown : {ShownLimits::kGrid, ShownLimits::kExact}) {
    for (const Case& c : cases) {
      const PassFiguresOf<Real> f =
          compare({g1, c.state1}, {g2, c.state2}, kLevel<Real>, options<Real>(shown));
      SCOPED_TRACE(outcome_name(c.outcome));
      EXPECT_EQ(f.outcome, c.outcome);
      EXPECT_FALSE(f.both_finished());
      EXPECT_FALSE(f.grid.ci95 || f.grid.ci90 || f.exact.ci95 || f.exact.ci90);
      EXPECT_FALSE(f.shown_limits().ci95);
      const CurveState states[] = {c.state1, c.state2};
      for (int g = 1; g <= 2; ++g) {
        const bool finished = states[g - 1] == CurveState::kFinished;
        EXPECT_EQ(f.group(g).state, states[g - 1]);
        EXPECT_EQ(f.group(g).time.has_value(), finished) << g;
        EXPECT_EQ(f.group(g).interval.ci95.has_value(), finished) << g;
      }
      for (const IntervalWarningOf<Real>& w : f.warnings) {
        EXPECT_NE(w.kind, WarningKind::kSparseTail);
        EXPECT_EQ(w.interval, IntervalOf::kPercentileTime);
        EXPECT_EQ(states[w.group - 1], CurveState::kFinished);
      }
    }
  }
}

// Times of both signs near the largest value of the type: a difference, or
// an exact limit of it, beyond the type's range ends the comparison with
// nothing of the difference kept and says which figure it was; both times
// and their own intervals stay, as they are finite. In single precision
// the exact limits, found in double, count as beyond when they are beyond
// single precision.
TYPED_TEST(Compare, AFigureBeyondTheRangeOfTheTypeEndsTheDifference) {
  using Real = TypeParam;
  const Real largest = std::numeric_limits<Real>::max();
  struct Case {
    const char* name;
    Real t0;     // group 1 from t0, group 2 from -t0 - 7 scale
    Real scale;  // the gap between event times
    bool limit;  // a limit, not the difference itself, is beyond
  };
  const Case cases[] = {
      // Times 0.6 to 0.9 of the largest: the difference is 1.3 of it.
      {"difference", Real(0.5) * largest, largest / Real(20), false},
      // Times 0.4 to 0.6: the difference, about 0.9, is finite; the upper
      // exact limit, up to 1.1, is not.
      {"exact limit", Real(0.35) * largest, largest / Real(25), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GroupFitOf<Real> g1 = falling_group_from(c.t0, c.scale);
    const GroupFitOf<Real> g2 = falling_group_from(-c.t0 - Real(7) * c.scale, c.scale);
    for (const ShownLimits shown : {ShownLimits::kGrid, ShownLimits::kExact}) {
      SCOPED_TRACE(shown_limits_name(shown));
      AcceptedDifferencesOf<Real> accepted;
      const PassFiguresOf<Real> f =
          compare({g1, CurveState::kFinished}, {g2, CurveState::kFinished}, kLevel<Real>,
                  options<Real>(shown), &accepted);
      const bool grid_first = shown == ShownLimits::kGrid && c.limit;
      if (grid_first) {
        // The grid of such a range is too wide before any limit is shown.
        EXPECT_EQ(f.outcome, Outcome::kGridTooWide);
        EXPECT_FALSE(f.beyond_range);
        continue;
      }
      EXPECT_EQ(f.outcome, Outcome::kDifferenceNotComputable);
      ASSERT_TRUE(f.beyond_range);
      EXPECT_EQ(f.beyond_range->group, 0);
      EXPECT_EQ(f.beyond_range->limit, c.limit);
      EXPECT_FALSE(f.both_finished());
      EXPECT_FALSE(f.grid.ci95 || f.grid.ci90 || f.exact.ci95 || f.exact.ci90);
      EXPECT_TRUE(accepted.CI95.empty() && accepted.CI90.empty());
      for (int g = 1; g <= 2; ++g) {
        ASSERT_TRUE(f.group(g).time) << g;
        EXPECT_TRUE(std::isfinite(*f.group(g).time)) << g;
        EXPECT_TRUE(f.group(g).interval.ci95) << g;
      }
      for (const IntervalWarningOf<Real>& w : f.warnings) {
        EXPECT_NE(w.interval, IntervalOf::kDifference);
      }
    }
  }
}

// Times of millions of units: the grid would need more candidates than it
// takes. Shown, it ends the comparison; with the exact limits shown it is
// left out and the limits are there all the same.
TYPED_TEST(Compare, AGridTooWideEndsOnlyAComparisonThatShowsIt) {
  using Real = TypeParam;
  const GroupFitOf<Real> g1 = falling_group(Real(1.0e6));
  const GroupFitOf<Real> g2 = falling_group(Real(1.5e6));
  const PassFiguresOf<Real> grid = compare({g1, CurveState::kFinished}, {g2, CurveState::kFinished},
                                           kLevel<Real>, options<Real>(ShownLimits::kGrid));
  EXPECT_EQ(grid.outcome, Outcome::kGridTooWide);
  EXPECT_GT(grid.plan.candidates, kMaxCandidates);
  EXPECT_FALSE(grid.grid.ci95);
  EXPECT_TRUE(grid.exact.ci95);
  EXPECT_TRUE(std::all_of(
      grid.warnings.begin(), grid.warnings.end(),
      [](const IntervalWarningOf<Real>& w) { return of_a_group(w, 1) || of_a_group(w, 2); }));

  const PassFiguresOf<Real> exact =
      compare({g1, CurveState::kFinished}, {g2, CurveState::kFinished}, kLevel<Real>,
              options<Real>(ShownLimits::kExact));
  EXPECT_EQ(exact.outcome, Outcome::kReported);
  EXPECT_FALSE(exact.grid.ci95);
  EXPECT_EQ(exact.shown_limits().ci95->lower, exact.exact.ci95->lower);
}

TYPED_TEST(Compare, TheGridIsSearchedBesideTheExactLimitsOnlyWhenAsked) {
  using Real = TypeParam;
  const GroupFitOf<Real> g1 = falling_group(Real(1.0));
  const GroupFitOf<Real> g2 = falling_group(Real(1.5));
  CompareOptionsOf<Real> o = options<Real>(ShownLimits::kExact);
  o.search_grid = false;
  AcceptedDifferencesOf<Real> accepted;
  const PassFiguresOf<Real> f =
      compare({g1, CurveState::kFinished}, {g2, CurveState::kFinished}, kLevel<Real>, o, &accepted);
  EXPECT_EQ(f.outcome, Outcome::kReported);
  EXPECT_FALSE(f.grid.ci95 || f.grid.ci90);
  EXPECT_TRUE(accepted.CI95.empty());
  o.search_grid = true;
  const PassFiguresOf<Real> searched =
      compare({g1, CurveState::kFinished}, {g2, CurveState::kFinished}, kLevel<Real>, o);
  EXPECT_TRUE(searched.grid.ci95);
}

// Curves that jump from 0.5 straight to 0 with little variance: no pair of
// curve points comes near a level of 0.25, so nothing is accepted whichever
// limits are shown, and nothing of the difference is warned of.
TYPED_TEST(Compare, NothingAcceptedIsAnEmptyIntervalWithEitherKindOfLimits) {
  using Real = TypeParam;
  GroupFitOf<Real> g1 = curves::testing::group_with_times<Real>({1.0f, 2.0f});
  curves::testing::set_curve<Real>(g1, {0.5f, 0.0f}, {0.001f, 0.0001f});
  curves::find_percentile_time(g1, Real(0.25));
  GroupFitOf<Real> g2 = g1;
  for (const ShownLimits shown : {ShownLimits::kGrid, ShownLimits::kExact}) {
    const PassFiguresOf<Real> f = compare({g1, CurveState::kFinished}, {g2, CurveState::kFinished},
                                          Real(0.25), options<Real>(shown));
    EXPECT_EQ(f.outcome, Outcome::kEmptyInterval) << shown_limits_name(shown);
    EXPECT_TRUE(f.both_finished());
    EXPECT_FALSE(f.shown_limits().ci95);
    EXPECT_FALSE(f.exact.ci95);
  }
}

}  // namespace
}  // namespace coxpct::intervals
