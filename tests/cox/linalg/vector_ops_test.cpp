/*
 * Checks the strided vector helpers on small float and int arrays, with expected results that are
 * exact, so equality is tested without a tolerance. Each call takes an element count first and a
 * stride after each pointer; the count is of elements visited, not of the array's length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cox/linalg/vector_ops.h"

namespace coxpct::linalg {
namespace {

TEST(VectorOps, CopyWithStrides) {
  const std::vector<float> x = {1, 2, 3, 4, 5, 6};
  std::vector<float> y(6, 0.0f);
  copy(3, x.data(), 2, y.data(), 1);
  EXPECT_EQ(y, (std::vector<float>{1, 3, 5, 0, 0, 0}));
  std::vector<int> iy(4, 0);
  const std::vector<int> ix = {7, 8};
  // Stride 3 on the output writes iy[0] and iy[3] and must leave the gap between them alone.
  copy(2, ix.data(), 1, iy.data(), 3);
  EXPECT_EQ(iy, (std::vector<int>{7, 0, 0, 8}));
}

TEST(VectorOps, ScaleAndFill) {
  std::vector<float> x = {1, 2, 3, 4};
  scale(2, 0.5f, x.data(), 2);
  EXPECT_EQ(x, (std::vector<float>{0.5f, 2, 1.5f, 4}));
  fill(3, -1.0f, x.data(), 1);
  EXPECT_EQ(x, (std::vector<float>{-1, -1, -1, 4}));
  std::vector<int> ix(3, 5);
  fill(2, 0, ix.data(), 2);
  EXPECT_EQ(ix, (std::vector<int>{0, 5, 0}));
}

TEST(VectorOps, LengthBelowOneTouchesNothing) {
  std::vector<float> x = {1, 2};
  std::vector<int> ix = {3, 4};
  fill(0, 9.0f, x.data(), 1);
  scale(-1, 9.0f, x.data(), 1);
  add_scaled(0, 1.0f, x.data(), 1, x.data(), 1);
  fill(0, 9, ix.data(), 1);
  EXPECT_EQ(x, (std::vector<float>{1, 2}));
  EXPECT_EQ(ix, (std::vector<int>{3, 4}));
  EXPECT_EQ(dot(0, x.data(), 1, x.data(), 1), 0.0f);
  // Positions count from 1, so 0 can stand for no element.
  EXPECT_EQ(index_of_max(0, ix.data(), 1), 0);
}

TEST(VectorOps, AddScaledRoundsEachElementOnce) {
  // a x = 1 + 2^-11 + 2^-24 exactly; a float product would lose the 2^-24
  // before the addition, the double evaluation keeps it.
  const float a = 1.0f + 1.0f / 4096;
  std::vector<float> y = {-1.0f, 2.0f};
  const std::vector<float> x = {a, 1.0f};
  add_scaled(2, a, x.data(), 1, y.data(), 1);
  // The sum 2^-11 + 2^-24 spans 14 bits and so fits a float exactly.
  EXPECT_EQ(y[0], 1.0f / 2048 + 1.0f / 16777216);
  EXPECT_EQ(y[1], 2.0f + a);
  std::vector<float> nan_y = {std::nanf("")};
  add_scaled(1, 0.0f, x.data(), 1, nan_y.data(), 1);  // a = 0: untouched
  EXPECT_TRUE(std::isnan(nan_y[0]));
}

TEST(VectorOps, DotAccumulatesInDouble) {
  // 2^24 + 1 - 2^24 is 1 in double and would be 0 in float.
  const std::vector<float> x = {16777216.0f, 1.0f, -16777216.0f};
  const std::vector<float> ones = {1, 1, 1};
  EXPECT_EQ(dot(3, x.data(), 1, ones.data(), 1), 1.0f);
  // Stride 2 skips the 1 in the middle, so the two large values cancel to exactly zero.
  EXPECT_EQ(dot_double(2, x.data(), 2, ones.data(), 1), 0.0);
}

TEST(VectorOps, IndexOfMaxIsFirstLargest) {
  const std::vector<int> x = {3, 9, 2, 9, 1};
  EXPECT_EQ(index_of_max(5, x.data(), 1), 2);
  // The result counts visited elements, not array slots.
  EXPECT_EQ(index_of_max(3, x.data(), 2), 1);  // 3, 2, 1
  EXPECT_EQ(index_of_max(1, x.data(), 1), 1);
}

}  // namespace
}  // namespace coxpct::linalg
