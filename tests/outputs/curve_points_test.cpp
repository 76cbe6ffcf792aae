#include "outputs/curve_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace coxpct::outputs {
namespace {

// A curve of n event times falling from near 1 to `lowest`.
void random_curve(std::mt19937& rng, std::size_t n, double lowest, std::vector<float>& times,
                  std::vector<float>& survival) {
  std::exponential_distribution<double> gap(1.0);
  double t = 0.0;
  times.clear();
  survival.clear();
  for (std::size_t i = 0; i < n; ++i) {
    t += gap(rng);
    times.push_back(static_cast<float>(t));
    survival.push_back(static_cast<float>(1.0 - (1.0 - lowest) * (i + 1.0) / n));
  }
}

// At most 2000 points, the first, the last and the percentile's neighbours
// among them, and between two kept points the curve falls by less than
// 1/998 or the time goes on by less than 1/998 of the span; a curve of 2000
// points or fewer is kept whole.
TEST(ThinnedCurve, KeepsAtMost2000PointsAndTheNeighboursOfThePercentileTime) {
  std::mt19937 rng(7);
  for (std::size_t n : {10u, 2000u, 2001u, 50000u, 1000000u}) {
    SCOPED_TRACE(n);
    std::vector<float> times, survival;
    random_curve(rng, n, 0.05, times, survival);
    const std::vector<std::size_t> around = percentile_neighbours(survival, 0.5);
    ASSERT_EQ(around.size(), 2u);
    EXPECT_GE(survival[around[0]], 0.5f);
    EXPECT_LT(survival[around[1]], 0.5f);
    const std::vector<std::size_t> kept = thinned_curve_indices(times, survival, around);
    EXPECT_LE(kept.size(), kThinnedCurvePoints);
    if (n <= kThinnedCurvePoints) {
      EXPECT_EQ(kept.size(), n);
      continue;
    }
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), n - 1);
    for (std::size_t i : around) EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), i));
    const double span = times.back() - times.front();
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
      // Every point left out between two kept ones is close to the first.
      for (std::size_t i = kept[k] + 1; i < kept[k + 1]; ++i) {
        const bool near = std::fabs(survival[i] - survival[kept[k]]) < 1.0 / 998 &&
                          times[i] - times[kept[k]] < span / 998;
        ASSERT_TRUE(near) << i;
      }
    }
  }
}

TEST(ThinnedCurve, FindsTheNeighboursAtTheEndsOfTheCurve) {
  const std::vector<float> s = {0.9f, 0.7f, 0.5f, 0.3f};
  EXPECT_EQ(percentile_neighbours(s, 0.6), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(percentile_neighbours(s, 0.5), (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(percentile_neighbours(s, 0.3), (std::vector<std::size_t>{3}));
  EXPECT_EQ(percentile_neighbours(s, 0.95), (std::vector<std::size_t>{0}));
  EXPECT_TRUE(percentile_neighbours<float>({}, 0.5).empty());
}

}  // namespace
}  // namespace coxpct::outputs
