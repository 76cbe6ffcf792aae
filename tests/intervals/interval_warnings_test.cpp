// The warnings of a weak interval on small constructed grids and curves:
// each check alone, the order a pass gives them, and their words.
#include "intervals/interval_warnings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/real_types.h"

namespace coxpct::intervals {
namespace {

// Candidates -1.0, -0.9, ..., 1.0 (as the single-precision grid has them).
GridPlan plan_from(float dlo, double candidates) {
  GridPlan plan;
  plan.DLO = dlo;
  plan.candidates = candidates;
  plan.DHI = grid_candidate(plan, static_cast<std::int64_t>(candidates));
  return plan;
}

const GridPlan kPlan = plan_from(-1.0f, 21);

// The candidates numbered `numbers` of kPlan, ascending as a sorted list is.
std::vector<float> candidates_numbered(const std::vector<int>& numbers) {
  std::vector<float> list;
  for (int l : numbers) list.push_back(grid_candidate(kPlan, l));
  return list;
}

float candidate(int l) { return grid_candidate(kPlan, l); }

// ---- the estimate outside its interval ---------------------------------------

TEST(EstimateOutsideInterval, OnlyBelowTheLowerOrAboveTheUpperLimit) {
  struct Case {
    float difference;
    bool outside;
  };
  const Case cases[] = {{0.5f, false}, {-1.0f, false}, {2.0f, false},
                        {-1.0625f, true}, {2.0625f, true}, {-71.125f, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(estimate_outside_interval(95, c.difference, -1.0f, 2.0f).has_value(), c.outside)
        << c.difference;
  }
  const auto warning = estimate_outside_interval(90, 3.0f, -1.0f, 2.0f);
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->kind, WarningKind::kEstimateOutsideInterval);
  EXPECT_EQ(warning->level, 90);
  EXPECT_EQ(warning->group, 0);
}

// A side with no limit has nothing to lie beyond.
TEST(EstimateOutsideInterval, NeverBeyondAnOpenSide) {
  EXPECT_FALSE(estimate_outside_interval(95, 9.0f, -1.0f, 2.0f, {false, true}));
  EXPECT_FALSE(estimate_outside_interval(95, -9.0f, -1.0f, 2.0f, {true, false}));
  EXPECT_TRUE(estimate_outside_interval(95, -9.0f, -1.0f, 2.0f, {false, true}));
  EXPECT_TRUE(estimate_outside_interval(95, 9.0f, -1.0f, 2.0f, {true, false}));
}

// ---- open limits and a group's own interval ------------------------------------

TEST(OpenDifferenceLimits, NameTheGroupWhoseCurveEndsFirst) {
  EXPECT_TRUE(open_difference_limits<float>(95, {}).empty());
  const auto both = open_difference_limits<float>(90, {true, true});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].kind, WarningKind::kLimitOpen);
  EXPECT_EQ(both[0].side, LimitSide::kLower);
  EXPECT_EQ(both[0].group, 2);  // group 2's time unbounded above
  EXPECT_EQ(both[1].side, LimitSide::kUpper);
  EXPECT_EQ(both[1].group, 1);
  for (const IntervalWarning& w : both) {
    EXPECT_EQ(w.level, 90);
    EXPECT_EQ(w.interval, IntervalOf::kDifference);
  }
}

// An open side is said by its own warning, not as the end of the grid or of
// the range, which it is only because the search stopped there.
TEST(OpenDifferenceLimits, TakeThePlaceOfTheEndOfTheGridOrRange) {
  const float first = candidate(1);
  const float last = candidate(21);
  EXPECT_EQ(limits_at_end_of_grid(95, kPlan, first, last, {true, false}).size(), 1u);
  EXPECT_TRUE(limits_at_end_of_grid(95, kPlan, first, last, {true, true}).empty());
  EXPECT_TRUE(limits_at_end_of_range<float>(95, -2.0, 4.0, -2.0, 4.0, {true, true}).empty());
  const auto warnings =
      interval_warnings(95, 5.0f, kPlan, candidates_numbered({1, 2, 3}), {false, true});
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].kind, WarningKind::kLimitAtEndOfGrid);
  EXPECT_EQ(warnings[0].side, LimitSide::kLower);
  EXPECT_EQ(warnings[1].kind, WarningKind::kLimitOpen);
  EXPECT_EQ(warnings[1].side, LimitSide::kUpper);
}

// Event times 1, 2, 4, 7; the curve is at or above the level up to step
// MSEL = 2 and the time is interpolated between 2 and 4.
TEST(PercentileTimeWarnings, TheTimeOutsideItsIntervalAndAnOpenUpperLimit) {
  auto g = std::make_unique<curves::GROUPFIT>();
  g->risk.UE = {1.0f, 2.0f, 4.0f, 7.0f};
  g->risk.NE = 4;
  g->curve.MSEL = 2;
  g->curve.TP = 3.5f;
  const auto inside = percentile_time_warnings(1, *g, 95, Limits<float>{2.0f, 7.0f, {}});
  EXPECT_TRUE(inside.empty());

  // The band first holds the level at 4, after the interpolated time: the
  // interval starts there, and it goes on past the last event time.
  const auto before = percentile_time_warnings(2, *g, 90, Limits<float>{4.0f, 7.0f, {false, true}});
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0].kind, WarningKind::kEstimateOutsideInterval);
  EXPECT_EQ(before[0].interval, IntervalOf::kPercentileTime);
  EXPECT_EQ(before[0].group, 2);
  EXPECT_EQ(before[0].level, 90);
  EXPECT_TRUE(before[0].interpolated_before_interval);
  EXPECT_EQ(before[1].kind, WarningKind::kLimitOpen);
  EXPECT_EQ(before[1].side, LimitSide::kUpper);
  EXPECT_EQ(before[1].interval, IntervalOf::kPercentileTime);
  EXPECT_EQ(before[1].group, 2);

  // Beyond the upper limit, or before a lower one that is not the next
  // event time: outside, with no reason given.
  const auto above = percentile_time_warnings(1, *g, 95, Limits<float>{1.0f, 2.0f, {}});
  ASSERT_EQ(above.size(), 1u);
  EXPECT_FALSE(above[0].interpolated_before_interval);
  const auto far_below = percentile_time_warnings(1, *g, 95, Limits<float>{7.0f, 7.0f, {}});
  ASSERT_EQ(far_below.size(), 1u);
  EXPECT_FALSE(far_below[0].interpolated_before_interval);

  LevelLimits<float> levels;
  levels.ci90 = Limits<float>{4.0f, 7.0f, {}};
  const auto at_90 = percentile_time_warnings(1, *g, levels);
  ASSERT_EQ(at_90.size(), 1u);
  EXPECT_EQ(at_90[0].level, 90);
}

// ---- gaps in the accepted set -------------------------------------------------

TEST(CandidatesBetween, CountsTheGridPointsFromOneLimitToTheOther) {
  struct Case {
    float lower;
    float upper;
    std::int64_t expected;
  };
  const Case cases[] = {
      {candidate(6), candidate(16), 11},
      {candidate(6), candidate(6), 1},
      {candidate(1), candidate(21), 21},
      // Limits between the grid points count the points inside them.
      {-0.55f, 0.55f, 11},
      // Limits beyond the grid count the whole grid.
      {-5.0f, 5.0f, 21},
      {candidate(16), candidate(6), 0},
      {3.0f, 4.0f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(candidates_between(kPlan, c.lower, c.upper), c.expected)
        << c.lower << " " << c.upper;
  }
}

TEST(GapsInAcceptedSet, GiveTheShareOfTheCandidatesBetweenTheLimitsRejected) {
  struct Case {
    std::vector<int> accepted;
    std::int64_t between;   // 0: no warning
    std::int64_t rejected;
  };
  const Case cases[] = {
      {{3, 4, 5, 6}, 0, 0},
      {{7}, 0, 0},
      {{3, 4, 5, 9, 10}, 8, 3},
      // Three isolated candidates between wide limits.
      {{1, 11, 21}, 21, 18},
  };
  for (const Case& c : cases) {
    const auto warning = gaps_in_accepted_set(95, kPlan, candidates_numbered(c.accepted));
    ASSERT_EQ(warning.has_value(), c.between > 0) << c.accepted.size();
    if (!warning) continue;
    EXPECT_EQ(warning->kind, WarningKind::kGapsInAcceptedSet);
    EXPECT_EQ(warning->candidates_between, c.between);
    EXPECT_EQ(warning->rejected_between, c.rejected);
    EXPECT_DOUBLE_EQ(warning->rejected_share(),
                     static_cast<double>(c.rejected) / static_cast<double>(c.between));
  }
  EXPECT_FALSE(gaps_in_accepted_set(95, kPlan, {}));
}

// A grid so far from zero that neighbouring candidates round to the same
// single-precision value: the counts stay consistent and find no gap.
TEST(GapsInAcceptedSet, AGridOfRepeatedValuesHasNoGap) {
  const GridPlan plan = plan_from(1.0e7f, 40);
  std::vector<float> all;
  for (int l = 1; l <= 40; ++l) all.push_back(grid_candidate(plan, l));
  EXPECT_EQ(candidates_between(plan, all.front(), all.back()), 40);
  EXPECT_FALSE(gaps_in_accepted_set(90, plan, all));
}

// ---- limits at the end of the grid --------------------------------------------

TEST(LimitsAtEndOfGrid, NameEachLimitThatIsAnEndOfTheGrid) {
  struct Case {
    float lower;
    float upper;
    std::vector<LimitSide> sides;
  };
  const Case cases[] = {
      {candidate(2), candidate(20), {}},
      {candidate(1), candidate(20), {LimitSide::kLower}},
      {candidate(2), candidate(21), {LimitSide::kUpper}},
      {candidate(1), candidate(21), {LimitSide::kLower, LimitSide::kUpper}},
  };
  for (const Case& c : cases) {
    const auto warnings = limits_at_end_of_grid(95, kPlan, c.lower, c.upper);
    ASSERT_EQ(warnings.size(), c.sides.size()) << c.lower << " " << c.upper;
    for (std::size_t k = 0; k < warnings.size(); ++k) {
      EXPECT_EQ(warnings[k].kind, WarningKind::kLimitAtEndOfGrid);
      EXPECT_EQ(warnings[k].side, c.sides[k]);
      EXPECT_EQ(warnings[k].level, 95);
    }
  }
  // A grid of one candidate: both limits are both ends.
  EXPECT_EQ(limits_at_end_of_grid(90, plan_from(2.0f, 1), 2.0f, 2.0f).size(), 2u);
}

// The exact limits' range runs from UE1(1) - UE2(NE2) to UE1(NE1) - UE2(1).
TEST(LimitsAtEndOfRange, NameEachExactLimitThatIsAnEndOfTheRange) {
  struct Case {
    double lower;
    double upper;
    std::vector<LimitSide> sides;
  };
  const Case cases[] = {
      {-2.5, 3.0, {}},
      {-3.0, 3.0, {LimitSide::kLower}},
      {-2.5, 4.0, {LimitSide::kUpper}},
      {-3.0, 4.0, {LimitSide::kLower, LimitSide::kUpper}},
  };
  for (const Case& c : cases) {
    const auto warnings = limits_at_end_of_range<float>(90, -3.0, 4.0, c.lower, c.upper);
    ASSERT_EQ(warnings.size(), c.sides.size()) << c.lower << " " << c.upper;
    for (std::size_t k = 0; k < warnings.size(); ++k) {
      EXPECT_EQ(warnings[k].kind, WarningKind::kLimitAtEndOfRange);
      EXPECT_EQ(warnings[k].side, c.sides[k]);
      EXPECT_EQ(warnings[k].level, 90);
    }
  }
}

// Group 1's event times 1, 2, 5 and group 2's 1, 3: differences from -2 to 4.
TEST(ExactIntervalWarnings, ReadTheRangeFromBothGroupsEventTimes) {
  auto g1 = std::make_unique<curves::GROUPFIT>();
  auto g2 = std::make_unique<curves::GROUPFIT>();
  g1->risk.UE = {1.0f, 2.0f, 5.0f};
  g1->risk.NE = 3;
  g2->risk.UE = {1.0f, 3.0f};
  g2->risk.NE = 2;
  EXPECT_TRUE(exact_interval_warnings(95, 0.5f, *g1, *g2, Limits<double>{-1.0, 3.0, OpenEnds()}).empty());
  const auto cut = exact_interval_warnings(95, 0.5f, *g1, *g2, Limits<double>{-2.0, 3.0, OpenEnds()});
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].kind, WarningKind::kLimitAtEndOfRange);
  EXPECT_EQ(cut[0].side, LimitSide::kLower);
  const auto outside = exact_interval_warnings(90, 4.5f, *g1, *g2, Limits<double>{-1.0, 4.0, OpenEnds()});
  ASSERT_EQ(outside.size(), 2u);
  EXPECT_EQ(outside[0].kind, WarningKind::kEstimateOutsideInterval);
  EXPECT_EQ(outside[1].side, LimitSide::kUpper);
  EXPECT_EQ(warning_text(outside[1]),
            "the upper 90% limit is the largest difference that can be searched: the interval "
            "may be cut there");
}

// ---- the sparse tail ------------------------------------------------------------

template <class Real>
class SparseTail : public ::testing::Test {};
TYPED_TEST_SUITE(SparseTail, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

TYPED_TEST(SparseTail, FlagsALateCrossingOrOneSteepStep) {
  using Real = TypeParam;
  // SURV(0..NE), SURV(0) = 1; the values are exact in single precision.
  const std::vector<Real> even = {1, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0625f};
  const std::vector<Real> steep = {1, 0.9375f, 0.875f, 0.5f, 0.4375f, 0.375f, 0.3125f};
  // Falls from 0.4375 to 0.03125 at its last event time.
  const std::vector<Real> cliff = {1, 0.875f, 0.75f, 0.625f, 0.4375f, 0.03125f};
  struct Case {
    const char* name;
    const std::vector<Real>& surv;
    int msel;
    bool flagged;
    int events_after;
    Real step_drop;
  };
  const Case cases[] = {
      {"crossed in the middle, small steps", even, 4, false, 0, 0.0f},
      {"crossed with two event times after it", even, 5, false, 0, 0.0f},
      {"crossed at the last event time but one", even, 6, true, 1, 0.125f},
      {"crossed at the last event time", even, 7, true, 0, 0.0625f},
      {"reached only at the last event time", even, 8, true, 0, 0.0f},
      {"one step of 0.375 early in the curve", steep, 2, true, 3, 0.375f},
      {"a small step after the steep one", steep, 3, false, 0, 0.0f},
      {"a cliff at the last event time", cliff, 4, true, 0, 0.40625f},
  };
  for (const Case& c : cases) {
    const int ne = static_cast<int>(c.surv.size()) - 1;
    const auto warning = sparse_tail(2, OffsetVec<const Real>{c.surv.data(), 0, ne}, c.msel);
    ASSERT_EQ(warning.has_value(), c.flagged) << c.name;
    if (!warning) continue;
    EXPECT_EQ(warning->kind, WarningKind::kSparseTail) << c.name;
    EXPECT_EQ(warning->group, 2) << c.name;
    EXPECT_EQ(warning->level, 0) << c.name;
    EXPECT_EQ(warning->events_after, c.events_after) << c.name;
    EXPECT_EQ(warning->step_drop, c.step_drop) << c.name;
  }
}

TYPED_TEST(SparseTail, ACurveWithoutEventsGivesNoWarning) {
  using Real = TypeParam;
  const Real surv[] = {1};
  EXPECT_FALSE(sparse_tail(1, OffsetVec<const Real>{surv, 0, 0}, 0));
}

TEST(TailWarnings, ReadBothGroupsCurvesGroupOneFirst) {
  auto g1 = std::make_unique<curves::GROUPFIT>();
  auto g2 = std::make_unique<curves::GROUPFIT>();
  const float surv[] = {1, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f};
  for (curves::GROUPFIT* g : {g1.get(), g2.get()}) g->curve.SURV.assign(surv, surv + 6);
  g1->curve.MSEL = 4;  // the last event time
  g2->curve.MSEL = 1;  // three event times after the crossing
  EXPECT_EQ(tail_warnings(*g1, *g2).size(), 1u);
  g2->curve.MSEL = 5;
  const auto both = tail_warnings(*g1, *g2);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].group, 1);
  EXPECT_EQ(both[1].group, 2);
}

// ---- a pass's interval ----------------------------------------------------------

TEST(IntervalWarnings, ComeInTheOrderOutsideGapsEnds) {
  // The accepted set {1, 3}: a gap, the lower limit the first candidate,
  // and the estimate above the upper limit.
  const auto warnings = interval_warnings(95, 0.5f, kPlan, candidates_numbered({1, 3}));
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].kind, WarningKind::kEstimateOutsideInterval);
  EXPECT_EQ(warnings[1].kind, WarningKind::kGapsInAcceptedSet);
  EXPECT_EQ(warnings[2].kind, WarningKind::kLimitAtEndOfGrid);
  for (const IntervalWarning& w : warnings) EXPECT_EQ(w.level, 95);
  EXPECT_TRUE(interval_warnings(90, 0.0f, kPlan, candidates_numbered({8, 9, 10, 11})).empty());
  EXPECT_TRUE(interval_warnings(90, 0.0f, kPlan, {}).empty());
}

// ---- words ----------------------------------------------------------------------

// Kind, level, group, candidates between, rejected between, side, event
// times after the crossing, step drop.
IntervalWarning gaps(std::int64_t between, std::int64_t rejected) {
  return {WarningKind::kGapsInAcceptedSet, 95, 0, between, rejected};
}

IntervalWarning limit(LimitSide side) {
  return {WarningKind::kLimitAtEndOfGrid, 90, 0, 0, 0, side};
}

IntervalWarning tail(int events_after, float drop) {
  return {WarningKind::kSparseTail, 0, 1, 0, 0, LimitSide::kLower, events_after, drop};
}

TEST(WarningText, SaysWhatWasSeenAndWhere) {
  const IntervalWarning outside{WarningKind::kEstimateOutsideInterval, 95};
  struct Case {
    IntervalWarning warning;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {outside, "estimate_outside_interval",
       "the difference lies outside its own 95% interval"},
      {gaps(252, 249), "gaps_in_accepted_set",
       "95% interval: 249 of the 252 candidates between its limits (99%) were rejected"},
      {limit(LimitSide::kLower), "limit_at_end_of_grid",
       "the lower 90% limit is the first candidate of the grid: the interval may be cut there"},
      {limit(LimitSide::kUpper), "limit_at_end_of_grid",
       "the upper 90% limit is the last candidate of the grid: the interval may be cut there"},
      {tail(0, 0.0625f), "sparse_tail",
       "group 1's percentile time lies in the sparse tail of its curve (the level is "
       "crossed at the last event time)"},
      {tail(1, 0.125f), "sparse_tail",
       "group 1's percentile time lies in the sparse tail of its curve (the level is "
       "crossed at the last event time but one)"},
      {tail(7, 0.40625f), "sparse_tail",
       "group 1's percentile time lies in the sparse tail of its curve (the level is "
       "crossed with 7 event times after it, in one step dropping the curve by 0.41)"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(warning_key(c.warning.kind), c.key);
    EXPECT_EQ(warning_text(c.warning), c.text);
  }
}

IntervalWarning open_limit(IntervalOf interval, int group, LimitSide side) {
  IntervalWarning w{WarningKind::kLimitOpen, 95, group, 0, 0, side};
  w.interval = interval;
  return w;
}

TEST(WarningText, SaysWhichLimitIsNotThereAndWhichTimeIsOutside) {
  IntervalWarning outside{WarningKind::kEstimateOutsideInterval, 90, 2};
  outside.interval = IntervalOf::kPercentileTime;
  IntervalWarning interpolated = outside;
  interpolated.interpolated_before_interval = true;
  struct Case {
    IntervalWarning warning;
    const char* text;
  };
  const Case cases[] = {
      {open_limit(IntervalOf::kPercentileTime, 1, LimitSide::kUpper),
       "group 1's 95% interval has no upper limit: its band still holds the level at its last "
       "event time, where the curve ends"},
      {open_limit(IntervalOf::kDifference, 1, LimitSide::kUpper),
       "the 95% interval of the difference has no upper limit: the test still accepts at group "
       "1's last event time, where its curve ends"},
      {open_limit(IntervalOf::kDifference, 2, LimitSide::kLower),
       "the 95% interval of the difference has no lower limit: the test still accepts at group "
       "2's last event time, where its curve ends"},
      {outside, "group 2's percentile time lies outside its own 90% interval"},
      {interpolated,
       "group 2's percentile time lies outside its own 90% interval: the time is interpolated "
       "between two event times, and the interval starts at the later one, the first at which "
       "the band holds the level"},
  };
  for (const Case& c : cases) EXPECT_EQ(warning_text(c.warning), c.text);
  EXPECT_STREQ(warning_key(WarningKind::kLimitOpen), "limit_open");
  EXPECT_STREQ(interval_key(IntervalOf::kPercentileTime), "percentile_time");
  EXPECT_STREQ(interval_key(IntervalOf::kDifference), "difference");
}

}  // namespace
}  // namespace coxpct::intervals
