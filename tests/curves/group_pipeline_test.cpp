// The linear predictors centred at the covariate means, and the rows that
// enter the risk sets.
#include "curves/group_pipeline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "estimation/estimation.h"
#include "tests/curves/groups.h"

namespace coxpct::curves {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rows of (time, censoring code, unused, covariate 1, covariate 2) stored
// column-major with the number of rows as leading dimension.
std::vector<float> column_major(const std::vector<std::vector<float>>& rows) {
  const std::size_t n = rows.size();
  const std::size_t m = rows.front().size();
  std::vector<float> x(n * m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m; ++j) x[j * n + i] = rows[i][j];
  }
  return x;
}

using Values = std::vector<float>;

Values values(const Vec1<const float>& v) { return {v.begin(), v.end()}; }

// Column k of ZB at the event times.
Values means(const GROUPFIT& g, int k) {
  const ColMajor<const float> zb = g.risk.zb();
  return {zb.column(k), zb.column(k) + zb.rows()};
}

struct TwoCovariateGroup {
  explicit TwoCovariateGroup(const std::vector<std::vector<float>>& rows)
      : x(column_major(rows)), n(static_cast<int>(rows.size())) {
    g.fit.size_to(2);
    g.fit.COEF[0] = 0.5f;    // COEF(1,1)
    g.fit.COEF[1] = -0.25f;  // COEF(2,1)
    g.fit.CMEAN = {2.0f, 4.0f};
  }
  GroupMatrix matrix() { return {x.data(), n, 2}; }

  // The linear predictors, the risk-set rows, the event times and the
  // risk-set means at zcov.
  void tabulate(const float* zcov) {
    form_linear_predictors(g, matrix(), zcov);
    collect_risk_set_rows(g, matrix());
    tabulate_event_times(g);
    estimate_risk_set_means(g);
  }
  std::vector<float> x;
  int n;
  GROUPFIT g;
};

// The event times and every sum at them are the same in both groups.
void expect_same_event_times_and_sums(const GROUPFIT& a, const GROUPFIT& b) {
  EXPECT_EQ(values(a.risk.ue()), values(b.risk.ue()));
  EXPECT_EQ(values(a.risk.re()), values(b.risk.re()));
  EXPECT_EQ(values(a.risk.de()), values(b.risk.de()));
  EXPECT_EQ(values(a.risk.se()), values(b.risk.se()));
  EXPECT_EQ(values(a.risk.s0()), values(b.risk.s0()));
  EXPECT_EQ(means(a, 1), means(b, 1));
  EXPECT_EQ(means(a, 2), means(b, 2));
}

TEST(LinearPredictors, AreCentredAtTheCovariateMeans) {
  TwoCovariateGroup group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, 8}, {3, 1, 0, 0, 0}});
  const float zcov[2] = {4.0f, 2.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  // 0.5 (3 - 2) - 0.25 (4 - 4), 0.5 (2 - 2) - 0.25 (8 - 4),
  // 0.5 (0 - 2) - 0.25 (0 - 4)
  EXPECT_EQ(group.g.fit.W, (Values{0.5f, -1.0f, 0.0f}));
  EXPECT_EQ(group.g.fit.XB, 1.5f);  // 0.5 (4 - 2) - 0.25 (2 - 4)
}

TEST(LinearPredictors, DoNotDependOnTheOriginOfACovariate) {
  TwoCovariateGroup group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, 8}, {3, 1, 0, 0, 0}});
  TwoCovariateGroup shifted(
      {{1, 0, 0, 3, 104}, {2, 0, 0, 2, 108}, {3, 1, 0, 0, 100}});
  shifted.g.fit.CMEAN[1] += 100.0f;
  const float zcov[2] = {4.0f, 2.0f};
  const float zcov_shifted[2] = {4.0f, 102.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  form_linear_predictors(shifted.g, shifted.matrix(), zcov_shifted);
  EXPECT_EQ(shifted.g.fit.W, group.g.fit.W);
  EXPECT_EQ(shifted.g.fit.XB, group.g.fit.XB);
}

TEST(LinearPredictors, MissingCovariateGivesNaN) {
  TwoCovariateGroup group({{1, 0, 0, 3, kNaN}, {2, 0, 0, 2, 8}});
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  EXPECT_TRUE(std::isnan(group.g.fit.W[0]));
  EXPECT_FALSE(std::isnan(group.g.fit.W[1]));
}

TEST(RiskSetRows, LeaveOutRowsWhoseLinearPredictorIsNaN) {
  TwoCovariateGroup group(
      {{1, 0, 0, 3, 4}, {2, 0, 0, 2, kNaN}, {3, 1, 0, 0, 0}});
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  collect_risk_set_rows(group.g, group.matrix());
  ASSERT_EQ(group.g.risk.NR, 2);
  EXPECT_EQ(group.g.risk.XR,
            column_major({{1, 0, 0, 3, 4}, {3, 1, 0, 0, 0}}));
  EXPECT_EQ(group.g.risk.WR, (Values{group.g.fit.W[0], group.g.fit.W[2]}));
}

TEST(RiskSetRows, WithoutMissingValuesAreTheGroupItself) {
  TwoCovariateGroup group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, 8}});
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  collect_risk_set_rows(group.g, group.matrix());
  EXPECT_EQ(group.g.risk.NR, 2);
  EXPECT_EQ(group.g.risk.XR, group.x);
  EXPECT_EQ(group.g.risk.WR, group.g.fit.W);
}

// A row with a missing covariate adds nothing to the event times, the
// risk-set sums or the covariate means: they are those of the group
// without that row.
TEST(RiskSetRows, EventTimesAndSumsAreThoseOfTheGroupWithoutTheRow) {
  TwoCovariateGroup with_missing({{1, 0, 0, 3, 4},
                                  {2, 0, 0, 2, kNaN},
                                  {3, 0, 0, 1, 1},
                                  {4, 1, 0, 0, 2},
                                  {5, 0, 0, 1, 5}});
  TwoCovariateGroup without(
      {{1, 0, 0, 3, 4}, {3, 0, 0, 1, 1}, {4, 1, 0, 0, 2}, {5, 0, 0, 1, 5}});
  const float zcov[2] = {1.0f, 3.0f};
  with_missing.tabulate(zcov);
  without.tabulate(zcov);
  const GROUPFIT& a = with_missing.g;
  const GROUPFIT& b = without.g;
  ASSERT_EQ(a.risk.NE, 3);
  ASSERT_EQ(b.risk.NE, 3);
  expect_same_event_times_and_sums(a, b);
  for (float se : values(a.risk.se())) EXPECT_FALSE(std::isnan(se));
  EXPECT_EQ(a.risk.ue()(2), 3.0f);  // time 2 was only the dropped row's
}

// A missing time stops the exchanges of SORT, so the rows around it keep
// their places in X; the risk-set rows leave it out and come in time order,
// rows with equal times in their order in X, each with its own W.
TEST(RiskSetRows, LeaveOutRowsWithAMissingTimeAndComeInTimeOrder) {
  TwoCovariateGroup group({{3, 0, 0, 1, 1},
                           {kNaN, 0, 0, 5, 5},
                           {2, 1, 0, 2, 2},
                           {2, 0, 0, 3, 3},
                           {1, 0, 0, 4, 4}});
  SORT(group.n, 5, group.x.data());
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  collect_risk_set_rows(group.g, group.matrix());
  ASSERT_EQ(group.g.risk.NR, 4);
  EXPECT_EQ(group.g.risk.XR, column_major({{1, 0, 0, 4, 4},
                                           {2, 1, 0, 2, 2},
                                           {2, 0, 0, 3, 3},
                                           {3, 0, 0, 1, 1}}));
  // W = 0.5 (x1 - 2) - 0.25 (x2 - 4) of each row.
  EXPECT_EQ(group.g.risk.WR, (Values{1.0f, 0.5f, 0.75f, 0.25f}));
}

// The event times ascend, and the sums and means are those of the group
// without the row whose time is missing.
TEST(RiskSetRows, EventTimesAndSumsIgnoreARowWithAMissingTime) {
  TwoCovariateGroup with_missing({{4, 0, 0, 3, 4},
                                  {kNaN, 0, 0, 2, 7},
                                  {1, 0, 0, 1, 1},
                                  {3, 1, 0, 0, 2},
                                  {2, 0, 0, 1, 5}});
  TwoCovariateGroup without(
      {{4, 0, 0, 3, 4}, {1, 0, 0, 1, 1}, {3, 1, 0, 0, 2}, {2, 0, 0, 1, 5}});
  const float zcov[2] = {1.0f, 3.0f};
  for (TwoCovariateGroup* group : {&with_missing, &without}) {
    SORT(group->n, 5, group->x.data());
    group->tabulate(zcov);
  }
  const GROUPFIT& a = with_missing.g;
  const GROUPFIT& b = without.g;
  ASSERT_EQ(a.risk.NE, 3);
  ASSERT_EQ(b.risk.NE, 3);
  EXPECT_EQ(values(a.risk.ue()), (Values{1.0f, 2.0f, 4.0f}));
  expect_same_event_times_and_sums(a, b);
}

// A censoring code other than 0, a missing one included, is a censored
// time: the row stays in the risk sets and adds no failure.
TEST(RiskSetRows, KeepRowsWithAnyCensoringCodeAsCensored) {
  TwoCovariateGroup group({{1, 0, 0, 3, 4},
                           {2, kNaN, 0, 2, 8},
                           {3, 2, 0, 1, 1},
                           {4, 0, 0, 0, 0}});
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, group.matrix(), zcov);
  collect_risk_set_rows(group.g, group.matrix());
  tabulate_event_times(group.g);
  ASSERT_EQ(group.g.risk.NR, 4);
  ASSERT_EQ(group.g.risk.NE, 2);
  EXPECT_EQ(values(group.g.risk.ue()), (Values{1.0f, 4.0f}));
  EXPECT_EQ(values(group.g.risk.re()), (Values{4.0f, 1.0f}));
  EXPECT_EQ(group.g.risk.de()(1), 1.0f);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// Risk-set sums that overflowed, or fell to 0 beside one that did, or are
// NaN make the group's curve impossible to compute; a group without events
// has none to check.
TEST(RepresentableValues, RiskSetSumsArePositiveFiniteNumbers) {
  struct Case {
    std::vector<float> se;
    bool representable;
  };
  const Case cases[] = {
      {{4.0f, 2.5f, 1.0e-30f}, true},
      {{}, true},
      {{4.0f, kInf, 1.0f}, false},
      {{4.0f, 2.0f, 0.0f}, false},
      {{kNaN, 2.0f, 1.0f}, false},
      {{-1.0f}, false},
  };
  for (const Case& c : cases) {
    // One risk-set row more than there are event times.
    const int ne = static_cast<int>(c.se.size());
    GROUPFIT g = testing::group_with_sums(Values(ne, 1.0f), Values(ne, 1.0f), c.se, 0, ne + 1);
    g.risk.SE[ne] = kInf;  // beyond NE: not read
    EXPECT_EQ(risk_set_sums_are_representable(g), c.representable) << ::testing::PrintToString(c.se);
  }
}

TEST(RepresentableValues, CoefficientsAreNumbers) {
  GROUPFIT g;
  g.fit.size_to(2);
  g.fit.COEF[0] = 0.5f;
  g.fit.COEF[1] = -1.0e30f;
  g.fit.COEF[2] = kNaN;  // COEF(1, 2), a standard error: not read
  EXPECT_TRUE(coefficients_are_numbers(g));
  g.fit.COEF[1] = kNaN;
  EXPECT_FALSE(coefficients_are_numbers(g));
}

// ZB is NE x NEF with NR rows as leading dimension.
TEST(RepresentableValues, RiskSetMeansAreFinite) {
  GROUPFIT g = testing::group_with_times({1.0f, 2.0f}, 2, 3);
  g.risk.ZB = {1.0f, 2.0f, kInf, 3.0f, 4.0f, kNaN};  // row 3 unused
  EXPECT_TRUE(risk_set_means_are_representable(g));
  g.risk.ZB[4] = kInf;  // ZB(2, 2)
  EXPECT_FALSE(risk_set_means_are_representable(g));
  g.risk.ZB[4] = 4.0f;
  g.risk.ZB[0] = kNaN;  // ZB(1, 1)
  EXPECT_FALSE(risk_set_means_are_representable(g));
}

}  // namespace
}  // namespace coxpct::curves
