// The linear predictors centred at the covariate means, and the rows that
// enter the risk sets, in both real types.
#include "curves/group_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "estimation/estimation.h"
#include "tests/curves/groups.h"
#include "tests/support/console_capture.h"
#include "tests/support/real_types.h"

namespace coxpct::curves {
namespace {

template <class Real>
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// Rows of (time, censoring code, unused, covariate 1, covariate 2) stored
// column-major with the number of rows as leading dimension.
template <class Real>
std::vector<Real> column_major(const std::vector<std::vector<Real>>& rows) {
  const std::size_t n = rows.size();
  const std::size_t m = rows.front().size();
  std::vector<Real> x(n * m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m; ++j) x[j * n + i] = rows[i][j];
  }
  return x;
}

template <class Real>
using Values = std::vector<Real>;
template <class Real>
using Rows = std::vector<std::vector<Real>>;

template <class Real>
Values<Real> values(const Vec1<const Real>& v) {
  return {v.begin(), v.end()};
}

// Column k of ZB at the event times.
template <class Real>
Values<Real> means(const GroupFitOf<Real>& g, int k) {
  const ColMajor<const Real> zb = g.risk.zb();
  return {zb.column(k), zb.column(k) + zb.rows()};
}

template <class Real>
struct TwoCovariateGroup {
  explicit TwoCovariateGroup(const Rows<Real>& rows)
      : x(column_major(rows)), n(static_cast<int>(rows.size())) {
    g.fit.size_to(2);
    g.fit.COEF[0] = 0.5f;    // COEF(1,1)
    g.fit.COEF[1] = -0.25f;  // COEF(2,1)
    g.fit.CMEAN = {2.0f, 4.0f};
  }
  GroupMatrixOf<Real> matrix() { return {x.data(), n, 2}; }

  // The linear predictors, the risk-set rows, the event times and the
  // risk-set means at zcov.
  void tabulate(const Real* zcov) {
    form_linear_predictors(g, matrix(), zcov);
    collect_risk_set_rows(g, matrix());
    tabulate_event_times(g);
    estimate_risk_set_means(g);
  }
  std::vector<Real> x;
  int n;
  GroupFitOf<Real> g;
};

// The event times and every sum at them are the same in both groups.
template <class Real>
void expect_same_event_times_and_sums(const GroupFitOf<Real>& a, const GroupFitOf<Real>& b) {
  EXPECT_EQ(values(a.risk.ue()), values(b.risk.ue()));
  EXPECT_EQ(values(a.risk.re()), values(b.risk.re()));
  EXPECT_EQ(values(a.risk.de()), values(b.risk.de()));
  EXPECT_EQ(values(a.risk.se()), values(b.risk.se()));
  EXPECT_EQ(values(a.risk.s0()), values(b.risk.s0()));
  EXPECT_EQ(means(a, 1), means(b, 1));
  EXPECT_EQ(means(a, 2), means(b, 2));
}

template <class Real>
class LinearPredictors : public ::testing::Test {};
TYPED_TEST_SUITE(LinearPredictors, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

template <class Real>
class RiskSetRows : public ::testing::Test {};
TYPED_TEST_SUITE(RiskSetRows, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

template <class Real>
class RepresentableValues : public ::testing::Test {};
TYPED_TEST_SUITE(RepresentableValues, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

TYPED_TEST(LinearPredictors, AreCentredAtTheCovariateMeans) {
  using Real = TypeParam;
  TwoCovariateGroup<Real> group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, 8}, {3, 1, 0, 0, 0}});
  const Real zcov[2] = {4.0f, 2.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  // 0.5 (3 - 2) - 0.25 (4 - 4), 0.5 (2 - 2) - 0.25 (8 - 4),
  // 0.5 (0 - 2) - 0.25 (0 - 4)
  EXPECT_EQ(group.g.fit.W, (Values<Real>{0.5f, -1.0f, 0.0f}));
  EXPECT_EQ(group.g.fit.XB, 1.5f);  // 0.5 (4 - 2) - 0.25 (2 - 4)
}

TYPED_TEST(LinearPredictors, DoNotDependOnTheOriginOfACovariate) {
  using Real = TypeParam;
  TwoCovariateGroup<Real> group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, 8}, {3, 1, 0, 0, 0}});
  TwoCovariateGroup<Real> shifted({{1, 0, 0, 3, 104}, {2, 0, 0, 2, 108}, {3, 1, 0, 0, 100}});
  shifted.g.fit.CMEAN[1] += 100.0f;
  const Real zcov[2] = {4.0f, 2.0f};
  const Real zcov_shifted[2] = {4.0f, 102.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  form_linear_predictors(shifted.g, shifted.matrix(), zcov_shifted);
  EXPECT_EQ(shifted.g.fit.W, group.g.fit.W);
  EXPECT_EQ(shifted.g.fit.XB, group.g.fit.XB);
}

TYPED_TEST(LinearPredictors, MissingCovariateGivesNaN) {
  using Real = TypeParam;
  TwoCovariateGroup<Real> group({{1, 0, 0, 3, kNaN<Real>}, {2, 0, 0, 2, 8}});
  const Real zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  EXPECT_TRUE(std::isnan(group.g.fit.W[0]));
  EXPECT_FALSE(std::isnan(group.g.fit.W[1]));
}

TYPED_TEST(RiskSetRows, LeaveOutRowsWhoseLinearPredictorIsNaN) {
  using Real = TypeParam;
  TwoCovariateGroup<Real> group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, kNaN<Real>}, {3, 1, 0, 0, 0}});
  const Real zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  collect_risk_set_rows(group.g, group.matrix());
  ASSERT_EQ(group.g.risk.NR, 2);
  EXPECT_EQ(group.g.risk.XR, column_major<Real>({{1, 0, 0, 3, 4}, {3, 1, 0, 0, 0}}));
  EXPECT_EQ(group.g.risk.WR, (Values<Real>{group.g.fit.W[0], group.g.fit.W[2]}));
}

TYPED_TEST(RiskSetRows, WithoutMissingValuesAreTheGroupItself) {
  using Real = TypeParam;
  TwoCovariateGroup<Real> group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, 8}});
  const Real zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  collect_risk_set_rows(group.g, group.matrix());
  EXPECT_EQ(group.g.risk.NR, 2);
  EXPECT_EQ(group.g.risk.XR, group.x);
  EXPECT_EQ(group.g.risk.WR, group.g.fit.W);
}

// A row with a missing covariate adds nothing to the event times, the
// risk-set sums or the covariate means: they are those of the group
// without that row.
TYPED_TEST(RiskSetRows, EventTimesAndSumsAreThoseOfTheGroupWithoutTheRow) {
  using Real = TypeParam;
  TwoCovariateGroup<Real> with_missing({{1, 0, 0, 3, 4},
                                        {2, 0, 0, 2, kNaN<Real>},
                                        {3, 0, 0, 1, 1},
                                        {4, 1, 0, 0, 2},
                                        {5, 0, 0, 1, 5}});
  TwoCovariateGroup<Real> without(
      {{1, 0, 0, 3, 4}, {3, 0, 0, 1, 1}, {4, 1, 0, 0, 2}, {5, 0, 0, 1, 5}});
  const Real zcov[2] = {1.0f, 3.0f};
  with_missing.tabulate(zcov);
  without.tabulate(zcov);
  const GroupFitOf<Real>& a = with_missing.g;
  const GroupFitOf<Real>& b = without.g;
  ASSERT_EQ(a.risk.NE, 3);
  ASSERT_EQ(b.risk.NE, 3);
  expect_same_event_times_and_sums(a, b);
  for (Real se : values(a.risk.se())) EXPECT_FALSE(std::isnan(se));
  EXPECT_EQ(a.risk.ue()(2), 3.0f);  // time 2 was only the dropped row's
}

// A missing time stops the exchanges of SORT, so the rows around it keep
// their places in X; the risk-set rows leave it out and come in time order,
// rows with equal times in their order in X, each with its own W.
TYPED_TEST(RiskSetRows, LeaveOutRowsWithAMissingTimeAndComeInTimeOrder) {
  using Real = TypeParam;
  TwoCovariateGroup<Real> group({{3, 0, 0, 1, 1},
                                 {kNaN<Real>, 0, 0, 5, 5},
                                 {2, 1, 0, 2, 2},
                                 {2, 0, 0, 3, 3},
                                 {1, 0, 0, 4, 4}});
  SORT(group.n, 5, group.x.data());
  const Real zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  collect_risk_set_rows(group.g, group.matrix());
  ASSERT_EQ(group.g.risk.NR, 4);
  EXPECT_EQ(
      group.g.risk.XR,
      column_major<Real>({{1, 0, 0, 4, 4}, {2, 1, 0, 2, 2}, {2, 0, 0, 3, 3}, {3, 0, 0, 1, 1}}));
  // W = 0.5 (x1 - 2) - 0.25 (x2 - 4) of each row.
  EXPECT_EQ(group.g.risk.WR, (Values<Real>{1.0f, 0.5f, 0.75f, 0.25f}));
}

// The event times ascend, and the sums and means are those of the group
// without the row whose time is missing.
TYPED_TEST(RiskSetRows, EventTimesAndSumsIgnoreARowWithAMissingTime) {
  using Real = TypeParam;
  TwoCovariateGroup<Real> with_missing({{4, 0, 0, 3, 4},
                                        {kNaN<Real>, 0, 0, 2, 7},
                                        {1, 0, 0, 1, 1},
                                        {3, 1, 0, 0, 2},
                                        {2, 0, 0, 1, 5}});
  TwoCovariateGroup<Real> without(
      {{4, 0, 0, 3, 4}, {1, 0, 0, 1, 1}, {3, 1, 0, 0, 2}, {2, 0, 0, 1, 5}});
  const Real zcov[2] = {1.0f, 3.0f};
  for (TwoCovariateGroup<Real>* group : {&with_missing, &without}) {
    SORT(group->n, 5, group->x.data());
    group->tabulate(zcov);
  }
  const GroupFitOf<Real>& a = with_missing.g;
  const GroupFitOf<Real>& b = without.g;
  ASSERT_EQ(a.risk.NE, 3);
  ASSERT_EQ(b.risk.NE, 3);
  EXPECT_EQ(values(a.risk.ue()), (Values<Real>{1.0f, 2.0f, 4.0f}));
  expect_same_event_times_and_sums(a, b);
}

// A censoring code other than 0, a missing one included, is a censored
// time: the row stays in the risk sets and adds no failure.
TYPED_TEST(RiskSetRows, KeepRowsWithAnyCensoringCodeAsCensored) {
  using Real = TypeParam;
  TwoCovariateGroup<Real> group(
      {{1, 0, 0, 3, 4}, {2, kNaN<Real>, 0, 2, 8}, {3, 2, 0, 1, 1}, {4, 0, 0, 0, 0}});
  const Real zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  collect_risk_set_rows(group.g, group.matrix());
  tabulate_event_times(group.g);
  ASSERT_EQ(group.g.risk.NR, 4);
  ASSERT_EQ(group.g.risk.NE, 2);
  EXPECT_EQ(values(group.g.risk.ue()), (Values<Real>{1.0f, 4.0f}));
  EXPECT_EQ(values(group.g.risk.re()), (Values<Real>{4.0f, 1.0f}));
  EXPECT_EQ(group.g.risk.de()(1), 1.0f);
}

// A group fitted from storage it gives up is fitted as from a view of it:
// the same risk sets, event times and hazard, whether its rows are taken
// whole (every row enters in time order) or copied (a row without a time
// is left out). The storage is the risk sets' rows in the first case.
TYPED_TEST(RiskSetRows, AGivenUpMatrixGivesTheFitOfItsView) {
  using Real = TypeParam;
  const Rows<Real> whole = {{1, 0, 0, 3, 4}, {2, 0, 0, 1, 8}, {3, 1, 0, 0, 0}, {4, 0, 0, 2, 2},
                           {5, 0, 0, 0, 5}, {6, 1, 0, 3, 1}, {7, 0, 0, 1, 6}, {8, 0, 0, 2, 3},
                           {9, 0, 0, 1, 4}, {10, 1, 0, 2, 7}};
  Rows<Real> with_missing_time = whole;
  with_missing_time[4][0] = kNaN<Real>;
  coxpct::testing::ConsoleCapture console;
  for (const Rows<Real>* rows : {&whole, static_cast<const Rows<Real>*>(&with_missing_time)}) {
    std::vector<Real> viewed = column_major<Real>(*rows);
    std::vector<Real> given = viewed;
    const int n = static_cast<int>(rows->size());
    GroupFitOf<Real> a;
    GroupFitOf<Real> b;
    fit_group_quietly(a, GroupMatrixOf<Real>{viewed.data(), n, 2});
    const Real* storage = given.data();
    fit_group_quietly(b, std::move(given), n, 2);
    EXPECT_TRUE(given.empty());  // NOLINT: given up
    EXPECT_EQ(a.risk.XR, b.risk.XR);
    EXPECT_EQ(a.risk.WR, b.risk.WR);
    EXPECT_EQ(values(a.risk.ue()), values(b.risk.ue()));
    EXPECT_EQ(a.curve.HAZ, b.curve.HAZ);
    EXPECT_EQ(a.fit.COEF, b.fit.COEF);
    EXPECT_EQ(b.risk.XR.data() == storage, rows == &whole);
    EXPECT_EQ(console.text(), "");
  }
}

template <class Real>
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// Risk-set sums that overflowed, or fell to 0 beside one that did, or are
// NaN make the group's curve impossible to compute; a group without events
// has none to check.
TYPED_TEST(RepresentableValues, RiskSetSumsArePositiveFiniteNumbers) {
  using Real = TypeParam;
  struct Case {
    std::vector<Real> se;
    bool representable;
  };
  const Case cases[] = {
      {{4.0f, 2.5f, 1.0e-30f}, true},    {{}, true},
      {{4.0f, kInf<Real>, 1.0f}, false}, {{4.0f, 2.0f, 0.0f}, false},
      {{kNaN<Real>, 2.0f, 1.0f}, false}, {{-1.0f}, false},
  };
  for (const Case& c : cases) {
    // One risk-set row more than there are event times.
    const int ne = static_cast<int>(c.se.size());
    GroupFitOf<Real> g =
        testing::group_with_sums(Values<Real>(ne, 1), Values<Real>(ne, 1), c.se, 0, ne + 1);
    g.risk.SE[ne] = kInf<Real>;  // beyond NE: not read
    EXPECT_EQ(risk_set_sums_are_representable(g), c.representable) << ::testing::PrintToString(c.se);
  }
}

TYPED_TEST(RepresentableValues, CoefficientsAreNumbers) {
  using Real = TypeParam;
  GroupFitOf<Real> g;
  g.fit.size_to(2);
  g.fit.COEF[0] = 0.5f;
  g.fit.COEF[1] = -1.0e30f;
  g.fit.COEF[2] = kNaN<Real>;  // COEF(1, 2), a standard error: not read
  EXPECT_TRUE(coefficients_are_numbers(g));
  g.fit.COEF[1] = kNaN<Real>;
  EXPECT_FALSE(coefficients_are_numbers(g));
}

// ZB is NE x NEF with NR rows as leading dimension.
TYPED_TEST(RepresentableValues, RiskSetMeansAreFinite) {
  using Real = TypeParam;
  GroupFitOf<Real> g = testing::group_with_times<Real>({1.0f, 2.0f}, 2, 3);
  g.risk.ZB = {1.0f, 2.0f, kInf<Real>, 3.0f, 4.0f, kNaN<Real>};  // row 3 unused
  EXPECT_TRUE(risk_set_means_are_representable(g));
  g.risk.ZB[4] = kInf<Real>;  // ZB(2, 2)
  EXPECT_FALSE(risk_set_means_are_representable(g));
  g.risk.ZB[4] = 4.0f;
  g.risk.ZB[0] = kNaN<Real>;  // ZB(1, 1)
  EXPECT_FALSE(risk_set_means_are_representable(g));
}

}  // namespace
}  // namespace coxpct::curves
