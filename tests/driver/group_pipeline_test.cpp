// The linear predictors centred at the covariate means, and the rows that
// enter the driver's risk sets.
#include "driver/group_pipeline.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace coxpct::driver
