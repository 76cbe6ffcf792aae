// The data warnings of a group on hand-made groups: where each starts to
// warn, the covariate point against the ranges and the Mahalanobis
// distance of a small fixture worked by hand, their words, and that the
// comparison gives them only when asked, in the group's place.
#include "intervals/data_warnings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curves/survival.h"
#include "intervals/compare.h"
#include "numeric/numeric.h"
#include "tests/curves/groups.h"
#include "tests/support/real_types.h"

namespace coxpct::intervals {
namespace {

using curves::GroupFitOf;

template <class Real>
class DataWarnings : public ::testing::Test {};
TYPED_TEST_SUITE(DataWarnings, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

// A group whose rows are recorded at times 1..rows (its follow-up `rows`),
// with the given event times and percentile time.
template <class Real>
GroupFitOf<Real> followed_to(int rows, Real tp) {
  std::vector<Real> ue;
  for (int t = 1; t <= rows; ++t) ue.push_back(Real(t));
  GroupFitOf<Real> g = curves::testing::group_with_times(ue);
  for (int i = 1; i <= rows; ++i) g.risk.xr()(i, 1) = Real(i);
  g.curve.TP = tp;
  return g;
}

TYPED_TEST(DataWarnings, BeyondFollowUpInItsLastFivePercentOrWithTheBandOpen) {
  using Real = TypeParam;
  struct Case {
    double tp;
    bool open_above;
    bool warned;
  };
  // Follow-up 20: the last 5% start at 19.
  const Case cases[] = {{10.0, false, false}, {18.9, false, false}, {19.0, false, true},
                        {20.0, false, true},  {5.0, true, true}};
  for (const Case& c : cases) {
    const GroupFitOf<Real> g = followed_to<Real>(20, Real(c.tp));
    LevelLimits<Real> interval;
    interval.ci95 = Limits<Real>{Real(1), Real(c.tp + 1), OpenEnds{false, c.open_above}};
    const auto w = beyond_follow_up(2, g, interval);
    ASSERT_EQ(w.has_value(), c.warned) << c.tp << (c.open_above ? " open" : "");
    if (!w) continue;
    EXPECT_EQ(w->kind, WarningKind::kBeyondFollowUp);
    EXPECT_EQ(w->group, 2);
    EXPECT_NEAR(w->follow_up_share, c.tp / 20.0, 1e-6);
    EXPECT_EQ(w->band_open, c.open_above);
  }
}

TYPED_TEST(DataWarnings, HeavyTiesFromAQuarterOfTheEventTimes) {
  using Real = TypeParam;
  struct Case {
    std::vector<Real> de;
    int tied;
  };
  const Case cases[] = {{{1, 1, 1, 1, 1, 1, 1, 1}, 0},
                        {{1, 2, 1, 1, 1, 1, 1, 1}, 1},  // 1 of 8: not heavy
                        {{1, 2, 1, 1, 1, 3, 1, 1}, 2},  // 2 of 8: a quarter
                        {{4, 2, 5, 2}, 4}};
  for (const Case& c : cases) {
    std::vector<Real> ue;
    for (std::size_t i = 0; i < c.de.size(); ++i) ue.push_back(Real(i + 1));
    const GroupFitOf<Real> g = curves::testing::group_with_sums(ue, c.de, std::vector<Real>(ue.size(), 1));
    const auto w = heavy_ties(1, g.risk);
    const bool heavy = 4 * c.tied >= static_cast<int>(c.de.size());
    ASSERT_EQ(w.has_value(), heavy && c.tied > 0) << c.tied;
    if (!w) continue;
    EXPECT_EQ(w->tied_times, c.tied);
    EXPECT_EQ(w->event_times, static_cast<int>(c.de.size()));
  }
}

// Five rows of two covariates that rise together: z1 = 1..5, z2 = 1, 2, 3,
// 5, 4. Their means are 3 and 3, variances 2.5 and 2.5, covariance 2.25,
// so the point (4, 2), within both ranges, lies at the squared Mahalanobis
// distance (1, -1) S^-1 (1, -1)' = 2 / (2.5 - 2.25) = 8: sqrt 8 = 2.83 is
// within the 99% distance of two covariates (sqrt 9.21 = 3.03), while
// (5, 1) at sqrt 32 = 5.66 is beyond it.
template <class Real>
GroupFitOf<Real> correlated_rows(std::vector<Real> z2 = {1, 2, 3, 5, 4}) {
  GroupFitOf<Real> g = curves::testing::group_with_times<Real>({1, 2, 3, 4, 5}, 2);
  for (int i = 1; i <= 5; ++i) {
    g.risk.xr()(i, 1) = Real(i);
    g.risk.xr()(i, 4) = Real(i);
    g.risk.xr()(i, 5) = z2[static_cast<std::size_t>(i - 1)];
  }
  return g;
}

TYPED_TEST(DataWarnings, TheSpreadOfTheRowsIsTheirRangesMeanAndCovariance) {
  using Real = TypeParam;
  const CovariateSpread s = covariate_spread(correlated_rows<Real>().risk);
  ASSERT_EQ(s.nef, 2);
  EXPECT_EQ(s.low, (std::vector<double>{1, 1}));
  EXPECT_EQ(s.high, (std::vector<double>{5, 5}));
  EXPECT_EQ(s.mean, (std::vector<double>{3, 3}));
  ASSERT_EQ(s.factor.size(), 4u);
  // R'R = S: R(1,1) = sqrt 2.5, R(1,2) = 2.25 / sqrt 2.5.
  EXPECT_NEAR(s.factor[0], std::sqrt(2.5), 1e-12);
  EXPECT_NEAR(s.factor[2], 2.25 / std::sqrt(2.5), 1e-12);
  EXPECT_NEAR(s.factor[3], std::sqrt(2.5 - 2.25 * 2.25 / 2.5), 1e-12);
  EXPECT_NEAR(s.distance_limit, std::sqrt(CHIIN(0.99, 2.0)), 1e-12);
}

TYPED_TEST(DataWarnings, APointOutsideARangeOrFarFromTheRowsIsWarned) {
  using Real = TypeParam;
  const CovariateSpread s = covariate_spread(correlated_rows<Real>().risk);
  struct Case {
    std::vector<Real> at;
    int covariate;    // -1: no warning
    double distance;  // of a warning by distance
  };
  const Case cases[] = {{{3, 3}, -1, 0},
                        {{4, 2}, -1, 0},  // distance sqrt 8, within
                        {{5, 1}, 0, std::sqrt(32.0)},
                        {{5.5, 5}, 1, 0},
                        {{2, 0.5}, 2, 0}};
  for (const Case& c : cases) {
    const auto w = covariates_outside_data(2, s, c.at.data());
    ASSERT_EQ(w.has_value(), c.covariate >= 0) << c.at[0] << "," << c.at[1];
    if (!w) continue;
    EXPECT_EQ(w->kind, WarningKind::kCovariatesOutsideData);
    EXPECT_EQ(w->group, 2);
    EXPECT_EQ(w->covariate, c.covariate);
    if (c.covariate > 0) {
      EXPECT_EQ(w->value, c.at[static_cast<std::size_t>(c.covariate - 1)]);
      EXPECT_EQ(w->range_low, 1.0);
      EXPECT_EQ(w->range_high, 5.0);
    } else {
      EXPECT_NEAR(w->distance, c.distance, 1e-9);
    }
  }
}

// A covariate that is twice another leaves the covariance singular: the
// ranges are still checked, the distance is not formed.
TYPED_TEST(DataWarnings, ASingularSpreadChecksTheRangesAlone) {
  using Real = TypeParam;
  const CovariateSpread s = covariate_spread(correlated_rows<Real>({2, 4, 6, 8, 10}).risk);
  EXPECT_TRUE(s.factor.empty());
  const std::vector<Real> inside{5, 2};
  EXPECT_FALSE(covariates_outside_data(1, s, inside.data()));
  const std::vector<Real> outside{5, 11};
  const auto w = covariates_outside_data(1, s, outside.data());
  ASSERT_TRUE(w);
  EXPECT_EQ(w->covariate, 2);
}

TYPED_TEST(DataWarnings, TheirWordsNameTheGroupAndTheFigures) {
  using Real = TypeParam;
  IntervalWarningOf<Real> w;
  w.group = 1;
  w.kind = WarningKind::kBeyondFollowUp;
  w.follow_up_share = 0.97;
  w.band_open = true;
  EXPECT_EQ(warning_text(w),
            "group 1's percentile time may lie beyond what its follow-up can estimate: the level "
            "is reached at 97% of its follow-up, and its 95% band still holds the level at its "
            "last event time");
  w.kind = WarningKind::kHeavyTies;
  w.tied_times = 3;
  w.event_times = 8;
  EXPECT_EQ(warning_text(w),
            "group 1's times are heavily tied: 3 of its 8 event times (38%) hold more than one "
            "event, and its curve moves only at them");
  w.kind = WarningKind::kCovariatesOutsideData;
  w.covariate = 2;
  w.value = 0.5;
  w.range_low = 1;
  w.range_high = 5;
  EXPECT_EQ(warning_text(w),
            "the covariate values lie outside group 1's data: covariate 2 is 0.5, and ranges from "
            "1 to 5 there");
  w.covariate = 0;
  w.distance = 5.657;
  w.distance_limit = 3.035;
  EXPECT_EQ(warning_text(w),
            "the covariate values lie far from group 1's data: at a Mahalanobis distance of 5.66 "
            "from their mean, beyond the 3.04 within which 99% of a normal sample would lie");
  EXPECT_STREQ(warning_key(WarningKind::kBeyondFollowUp), "beyond_follow_up");
  EXPECT_STREQ(warning_key(WarningKind::kHeavyTies), "heavy_ties");
  EXPECT_STREQ(warning_key(WarningKind::kCovariatesOutsideData), "covariates_outside_data");
}

// The comparison gives a finished group's data warnings when asked, after
// the tails and before the group's own interval's warnings, and never for
// a group that did not finish.
TYPED_TEST(DataWarnings, TheComparisonGivesThemOnlyWhenAskedInTheGroupsPlace) {
  using Real = TypeParam;
  GroupFitOf<Real> g1 = followed_to<Real>(6, Real(0));
  curves::testing::set_curve<Real>(g1, {0.9f, 0.8f, 0.6f, 0.45f, 0.3f, 0.2f},
                                   {0.004f, 0.006f, 0.008f, 0.008f, 0.006f, 0.004f});
  std::fill(g1.risk.DE.begin(), g1.risk.DE.begin() + 6, Real(2));
  curves::find_percentile_time(g1, Real(0.5));
  const GroupFitOf<Real> g2 = g1;
  CompareOptionsOf<Real> o;
  o.shown = ShownLimits::kExact;
  o.chi95 = CHIIN(Real(0.95), Real(1));
  o.chi90 = CHIIN(Real(0.90), Real(1));
  const auto kinds = [&](CurveState second) {
    std::vector<std::string> k;
    const PassFiguresOf<Real> f = compare({g1, CurveState::kFinished}, {g2, second}, Real(0.5), o);
    for (const IntervalWarningOf<Real>& w : f.warnings) {
      k.push_back(std::string(warning_key(w.kind)) + " " + std::to_string(w.group));
    }
    return k;
  };
  EXPECT_EQ(kinds(CurveState::kFinished), (std::vector<std::string>{}));
  o.data_warnings = true;
  EXPECT_EQ(kinds(CurveState::kFinished), (std::vector<std::string>{"heavy_ties 1", "heavy_ties 2"}));
  EXPECT_EQ(kinds(CurveState::kOutOfRange), (std::vector<std::string>{"heavy_ties 1"}));
}

}  // namespace
}  // namespace coxpct::intervals
