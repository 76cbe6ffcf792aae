// The linear predictors centred at the covariate means, and the rows that
// enter the driver's risk sets.
#include "driver/group_pipeline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "estimation/estimation.h"

namespace coxpct::driver {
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

struct TwoCovariateGroup {
  explicit TwoCovariateGroup(const std::vector<std::vector<float>>& rows)
      : x(column_major(rows)) {
    g.n = static_cast<int>(rows.size());
    g.x = &x;
    g.COEF[0] = 0.5f;    // COEF(1,1)
    g.COEF[1] = -0.25f;  // COEF(2,1)
    g.CMEAN[0] = 2.0f;
    g.CMEAN[1] = 4.0f;
  }
  std::vector<float> x;
  GROUPFIT g;
};

TEST(LinearPredictors, AreCentredAtTheCovariateMeans) {
  TwoCovariateGroup group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, 8}, {3, 1, 0, 0, 0}});
  const float zcov[2] = {4.0f, 2.0f};
  form_linear_predictors(group.g, 2, 5, zcov);
  EXPECT_EQ(group.g.W[0], 0.5f);    // 0.5 (3 - 2) - 0.25 (4 - 4)
  EXPECT_EQ(group.g.W[1], -1.0f);   // 0.5 (2 - 2) - 0.25 (8 - 4)
  EXPECT_EQ(group.g.W[2], 0.0f);    // 0.5 (0 - 2) - 0.25 (0 - 4)
  EXPECT_EQ(group.g.XB, 1.5f);      // 0.5 (4 - 2) - 0.25 (2 - 4)
}

TEST(LinearPredictors, DoNotDependOnTheOriginOfACovariate) {
  TwoCovariateGroup group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, 8}, {3, 1, 0, 0, 0}});
  TwoCovariateGroup shifted(
      {{1, 0, 0, 3, 104}, {2, 0, 0, 2, 108}, {3, 1, 0, 0, 100}});
  shifted.g.CMEAN[1] += 100.0f;
  const float zcov[2] = {4.0f, 2.0f};
  const float zcov_shifted[2] = {4.0f, 102.0f};
  form_linear_predictors(group.g, 2, 5, zcov);
  form_linear_predictors(shifted.g, 2, 5, zcov_shifted);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(shifted.g.W[i], group.g.W[i]) << i;
  EXPECT_EQ(shifted.g.XB, group.g.XB);
}

TEST(LinearPredictors, MissingCovariateGivesNaN) {
  TwoCovariateGroup group({{1, 0, 0, 3, kNaN}, {2, 0, 0, 2, 8}});
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, 2, 5, zcov);
  EXPECT_TRUE(std::isnan(group.g.W[0]));
  EXPECT_FALSE(std::isnan(group.g.W[1]));
}

TEST(RiskSetRows, LeaveOutRowsWhoseLinearPredictorIsNaN) {
  TwoCovariateGroup group(
      {{1, 0, 0, 3, 4}, {2, 0, 0, 2, kNaN}, {3, 1, 0, 0, 0}});
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, 2, 5, zcov);
  collect_risk_set_rows(group.g, 5);
  ASSERT_EQ(group.g.NR, 2);
  EXPECT_EQ(group.g.XR,
            column_major({{1, 0, 0, 3, 4}, {3, 1, 0, 0, 0}}));
  EXPECT_EQ(group.g.WR, (std::vector<float>{group.g.W[0], group.g.W[2]}));
}

TEST(RiskSetRows, WithoutMissingValuesAreTheGroupItself) {
  TwoCovariateGroup group({{1, 0, 0, 3, 4}, {2, 0, 0, 2, 8}});
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, 2, 5, zcov);
  collect_risk_set_rows(group.g, 5);
  EXPECT_EQ(group.g.NR, 2);
  EXPECT_EQ(group.g.XR, group.x);
  EXPECT_EQ(group.g.WR, (std::vector<float>{group.g.W[0], group.g.W[1]}));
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
  for (TwoCovariateGroup* group : {&with_missing, &without}) {
    form_linear_predictors(group->g, 2, 5, zcov);
    collect_risk_set_rows(group->g, 5);
    tabulate_event_times(group->g, 5);
    estimate_risk_set_means(group->g, 2, 5);
  }
  const GROUPFIT& a = with_missing.g;
  const GROUPFIT& b = without.g;
  ASSERT_EQ(a.NE, 3);
  ASSERT_EQ(b.NE, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.UE[i], b.UE[i]);
    EXPECT_EQ(a.RE[i], b.RE[i]);
    EXPECT_EQ(a.DE[i], b.DE[i]);
    EXPECT_EQ(a.SE[i], b.SE[i]);
    EXPECT_FALSE(std::isnan(a.SE[i]));
    EXPECT_EQ(a.S0[i], b.S0[i]);
    EXPECT_EQ(a.ZB[i], b.ZB[i]);          // covariate 1
    EXPECT_EQ(a.ZB[a.NR + i], b.ZB[b.NR + i]);  // covariate 2
  }
  EXPECT_EQ(a.UE[1], 3.0f);  // time 2 was only the dropped row's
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
  SORT(group.g.n, 5, group.x.data());
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, 2, 5, zcov);
  collect_risk_set_rows(group.g, 5);
  ASSERT_EQ(group.g.NR, 4);
  EXPECT_EQ(group.g.XR, column_major({{1, 0, 0, 4, 4},
                                      {2, 1, 0, 2, 2},
                                      {2, 0, 0, 3, 3},
                                      {3, 0, 0, 1, 1}}));
  // W = 0.5 (x1 - 2) - 0.25 (x2 - 4) of each row.
  EXPECT_EQ(group.g.WR, (std::vector<float>{1.0f, 0.5f, 0.75f, 0.25f}));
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
    SORT(group->g.n, 5, group->x.data());
    form_linear_predictors(group->g, 2, 5, zcov);
    collect_risk_set_rows(group->g, 5);
    tabulate_event_times(group->g, 5);
    estimate_risk_set_means(group->g, 2, 5);
  }
  const GROUPFIT& a = with_missing.g;
  const GROUPFIT& b = without.g;
  ASSERT_EQ(a.NE, 3);
  ASSERT_EQ(b.NE, 3);
  EXPECT_EQ(a.UE[0], 1.0f);
  EXPECT_EQ(a.UE[1], 2.0f);
  EXPECT_EQ(a.UE[2], 4.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.UE[i], b.UE[i]);
    EXPECT_EQ(a.RE[i], b.RE[i]);
    EXPECT_EQ(a.DE[i], b.DE[i]);
    EXPECT_EQ(a.SE[i], b.SE[i]);
    EXPECT_EQ(a.S0[i], b.S0[i]);
    EXPECT_EQ(a.ZB[i], b.ZB[i]);
    EXPECT_EQ(a.ZB[a.NR + i], b.ZB[b.NR + i]);
  }
}

// A censoring code other than 0, a missing one included, is a censored
// time: the row stays in the risk sets and adds no failure.
TEST(RiskSetRows, KeepRowsWithAnyCensoringCodeAsCensored) {
  TwoCovariateGroup group({{1, 0, 0, 3, 4},
                           {2, kNaN, 0, 2, 8},
                           {3, 2, 0, 1, 1},
                           {4, 0, 0, 0, 0}});
  const float zcov[2] = {0.0f, 0.0f};
  form_linear_predictors(group.g, 2, 5, zcov);
  collect_risk_set_rows(group.g, 5);
  tabulate_event_times(group.g, 5);
  ASSERT_EQ(group.g.NR, 4);
  ASSERT_EQ(group.g.NE, 2);
  EXPECT_EQ(group.g.UE[0], 1.0f);
  EXPECT_EQ(group.g.RE[0], 4.0f);
  EXPECT_EQ(group.g.DE[0], 1.0f);
  EXPECT_EQ(group.g.UE[1], 4.0f);
  EXPECT_EQ(group.g.RE[1], 1.0f);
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
    GROUPFIT g;
    g.NE = static_cast<int>(c.se.size());
    for (int i = 0; i < g.NE; ++i) g.SE[i] = c.se[i];
    g.SE[g.NE] = kInf;  // beyond NE: not read
    EXPECT_EQ(risk_set_sums_are_representable(g), c.representable) << ::testing::PrintToString(c.se);
  }
}

TEST(RepresentableValues, CoefficientsAreNumbers) {
  GROUPFIT g;
  g.COEF[0] = 0.5f;
  g.COEF[1] = -1.0e30f;
  g.COEF[2] = kNaN;  // beyond NEF = 2: not read
  EXPECT_TRUE(coefficients_are_numbers(g, 2));
  g.COEF[1] = kNaN;
  EXPECT_FALSE(coefficients_are_numbers(g, 2));
}

// ZB is NE x NEF with NR rows as leading dimension.
TEST(RepresentableValues, RiskSetMeansAreFinite) {
  GROUPFIT g;
  g.NE = 2;
  g.NR = 3;
  const float zb[] = {1.0f, 2.0f, kInf, 3.0f, 4.0f, kNaN};  // row 3 unused
  std::copy(std::begin(zb), std::end(zb), g.ZB.begin());
  EXPECT_TRUE(risk_set_means_are_representable(g, 2));
  g.ZB[4] = kInf;  // ZB(2, 2)
  EXPECT_FALSE(risk_set_means_are_representable(g, 2));
  g.ZB[4] = 4.0f;
  g.ZB[0] = kNaN;  // ZB(1, 1)
  EXPECT_FALSE(risk_set_means_are_representable(g, 2));
}

}  // namespace
}  // namespace coxpct::driver
