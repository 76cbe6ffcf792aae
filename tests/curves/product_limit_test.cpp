// Greenwood's variance of the product-limit curve, by hand.
#include "curves/product_limit.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "curves/group_pipeline.h"
#include "curves/survival.h"
#include "tests/support/real_types.h"

namespace coxpct::curves {
namespace {

// Five subjects without covariates: events at 1, 2, 2 and 4, one censored
// at 3.
template <class Real>
std::vector<Real> five_subjects() {
  const Real time[] = {1, 2, 2, 3, 4};
  const Real censored[] = {0, 0, 0, 1, 0};
  std::vector<Real> data(5 * static_cast<std::size_t>(GroupMatrix::columns_for(0)), Real(0));
  const GroupMatrixOf<Real> x{data.data(), 5, 0};
  for (int i = 1; i <= 5; ++i) {
    x.time(i) = time[i - 1];
    x.censoring(i) = censored[i - 1];
  }
  return data;
}

template <class Real>
class Greenwood : public ::testing::Test {};
TYPED_TEST_SUITE(Greenwood, coxpct::testing::RealTypes, coxpct::testing::RealTypeNames);

// Within four units in the last place of the type.
template <class Real>
void expect_near(Real actual, double expected) {
  EXPECT_NEAR(actual, expected, 4 * std::numeric_limits<Real>::epsilon() * expected);
}

TYPED_TEST(Greenwood, MatchesTheHandComputationAndIsZeroOnceAllHaveFailed) {
  using Real = TypeParam;
  std::vector<Real> data = five_subjects<Real>();
  GroupFitOf<Real> g;
  fit_group_quietly(g, GroupMatrixOf<Real>{data.data(), 5, 0});
  compute_survival_curve(g);
  compute_greenwood_variance(g);
  ASSERT_EQ(g.risk.NE, 3);
  // At 1: 5 at risk, 1 fails; at 2: 4 at risk, 2 fail; at 4: 1 at risk, 1 fails.
  expect_near(g.curve.SURV[1], 0.8);
  expect_near(g.curve.SURV[2], 0.4);
  EXPECT_EQ(g.curve.SURV[3], Real(0));
  expect_near(g.variance.SVAR[0], 0.64 * (1.0 / 20.0));
  expect_near(g.variance.SVAR[1], 0.16 * (1.0 / 20.0 + 2.0 / 8.0));
  EXPECT_EQ(g.variance.SVAR[2], Real(0));
}

}  // namespace
}  // namespace coxpct::curves
