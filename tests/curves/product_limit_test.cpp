// Greenwood's variance of the product-limit curve, by hand.
#include "curves/product_limit.h"

#include <gtest/gtest.h>

#include <vector>

#include "curves/group_pipeline.h"
#include "curves/survival.h"

namespace coxpct::curves {
namespace {

// Five subjects without covariates: events at 1, 2, 2 and 4, one censored
// at 3.
std::vector<float> five_subjects() {
  const float time[] = {1, 2, 2, 3, 4};
  const float censored[] = {0, 0, 0, 1, 0};
  std::vector<float> data(5 * static_cast<std::size_t>(GroupMatrix::columns_for(0)), 0.0f);
  const GroupMatrix x{data.data(), 5, 0};
  for (int i = 1; i <= 5; ++i) {
    x.time(i) = time[i - 1];
    x.censoring(i) = censored[i - 1];
  }
  return data;
}

TEST(Greenwood, MatchesTheHandComputationAndIsZeroOnceAllHaveFailed) {
  std::vector<float> data = five_subjects();
  GROUPFIT g;
  fit_group_quietly(g, GroupMatrix{data.data(), 5, 0});
  compute_survival_curve(g);
  compute_greenwood_variance(g);
  ASSERT_EQ(g.risk.NE, 3);
  // At 1: 5 at risk, 1 fails; at 2: 4 at risk, 2 fail; at 4: 1 at risk, 1 fails.
  EXPECT_FLOAT_EQ(g.curve.SURV[1], 0.8f);
  EXPECT_FLOAT_EQ(g.curve.SURV[2], 0.4f);
  EXPECT_EQ(g.curve.SURV[3], 0.0f);
  EXPECT_FLOAT_EQ(g.variance.SVAR[0], 0.64f * (1.0f / 20.0f));
  EXPECT_FLOAT_EQ(g.variance.SVAR[1], 0.16f * (1.0f / 20.0f + 2.0f / 8.0f));
  EXPECT_EQ(g.variance.SVAR[2], 0.0f);
}

}  // namespace
}  // namespace coxpct::curves
