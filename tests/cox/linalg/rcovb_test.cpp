/*
 * Checks RCOVB, which turns an upper triangular factor R into s2 times the inverse of R^T R, on
 * hand-worked matrices, random factors and a rank-deficient one. The tests with separate output go
 * through covariance(), which hands back a fresh matrix; the in-place and argument tests call
 * RCOVB directly. Expected values are exact where the arithmetic is, and otherwise bounded by a
 * multiple of kEps.
 */
#include <gtest/gtest.h>

#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "tests/cox/linalg/matrices.h"
#include "tests/support/console_capture.h"

namespace coxpct {
namespace {

using testing::ConsoleCapture;
using testing::kEps;
using testing::Matrix;

Matrix covariance(const Matrix& r, float s2) {
  Matrix cov(r.rows, r.cols);
  RCOVB(r.rows, r.ptr(), r.rows, s2, cov.ptr(), r.rows);
  return cov;
}

TEST(Rcovb, ZeroPivotGivesZeroRowAndColumn) {
  ConsoleCapture console;
  // The nonzero pivots give 1/2^2 = 0.25 and 1/4^2 = 0.0625; the zero pivot must give zeros, not a
  // division by zero, and leave no error recorded.
  const Matrix cov = covariance(Matrix::diagonal({2, 0, 4}), 1.0f);
  EXPECT_EQ(cov.data, Matrix::diagonal({0.25f, 0, 0.0625f}).data);
  EXPECT_EQ(N1RTY(1), 0);
}

TEST(Rcovb, ScaleMultipliesTheCovariance) {
  ConsoleCapture console;
  Matrix r(2, 2);
  r(1, 1) = 2;
  r(1, 2) = 2;
  r(2, 2) = 4;
  // R^-1 = [0.5 -0.25; 0 0.25]; R^-1 R^-T = [0.3125 -0.0625; -0.0625 0.0625]
  Matrix expected(2, 2);
  expected(1, 1) = 3 * 0.3125f;
  expected(1, 2) = expected(2, 1) = 3 * -0.0625f;
  expected(2, 2) = 3 * 0.0625f;
  EXPECT_EQ(covariance(r, 3.0f).data, expected.data);
}

// cov (R^T R) = I for a full-rank factor.
TEST(Rcovb, InverseOfCrossProduct) {
  ConsoleCapture console;
  for (int n : {1, 4, 12}) {
    for (unsigned seed : {3u, 4u}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << " seed " << seed);
      const Matrix r = testing::random_upper(n, seed);
      const Matrix cov = covariance(r, 1.0f);
      const Matrix a = testing::product(r, r, true);
      const Matrix identity = testing::product(cov, a, false);
      Matrix expected(n, n);
      for (int i = 1; i <= n; ++i) expected(i, i) = 1.0f;
      // Rounding error in the product grows with n and with the size of both factors, so the bound
      // scales with all three.
      const double bound = 8.0 * n * kEps * testing::max_abs(cov) *
                           testing::max_abs(a);
      EXPECT_LE(testing::max_difference(identity, expected), bound);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(cov(i, j), cov(j, i));
    }
  }
}

// With zero pivots, the kept rows and columns of cov invert the kept block
// of R^T R, and the others are zero.
TEST(Rcovb, SingularFactorInvertsKeptBlock) {
  ConsoleCapture console;
  const int n = 9;
  const Matrix a = testing::rank_deficient_gram(5, n, 31);
  Matrix r(n, n);
  int rank = 0;
  CHFAC(n, a.ptr(), n, float(100 * kEps), rank, r.ptr(), n);
  // Rank 5 of 9 leaves four zero pivots; without them the checks on zero rows and columns would
  // not run.
  ASSERT_EQ(rank, 5);
  const Matrix cov = covariance(r, 1.0f);
  const Matrix rtr = testing::product(r, r, true);
  std::vector<int> kept;
  for (int i = 1; i <= n; ++i) {
    if (r(i, i) != 0.0f) {
      kept.push_back(i);
      continue;
    }
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(cov(i, j), 0.0f);
      EXPECT_EQ(cov(j, i), 0.0f);
    }
  }
  for (int i : kept) {
    for (int j : kept) {
      double s = 0.0;
      // Skipping the other k loses nothing: cov(i, k) is zero there, as checked above.
      for (int k : kept) s += double(cov(i, k)) * rtr(k, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0,
                  64.0 * n * kEps * testing::max_abs(cov) *
                      testing::max_abs(rtr))
          << i << "," << j;
    }
  }
}

TEST(Rcovb, CovarianceMayOverwriteTheFactor) {
  ConsoleCapture console;
  const Matrix r = testing::random_upper(7, 5);
  const Matrix apart = covariance(r, 2.5f);
  Matrix in_place = r;
  // Input and output share one array and leading dimension, so no element of R may be overwritten
  // while it is still needed.
  RCOVB(7, in_place.ptr(), 7, 2.5f, in_place.ptr(), 7);
  EXPECT_EQ(in_place.data, apart.data);
}

TEST(Rcovb, ArgumentChecksInOrder) {
  struct Case {
    int n, ldr, ldcov, code;
  };
  // Each case breaks one rule: n below 1, then ldr below n, then ldcov below n.
  for (const Case& c : {Case{0, 1, 1, 1}, Case{2, 1, 2, 2},
                        Case{2, 2, 1, 3}}) {
    ConsoleCapture console;
    std::vector<float> r = {1, 0, 0, 1}, cov(4, 0.0f);
    EXPECT_PROGRAM_STOP(RCOVB(c.n, r.data(), c.ldr, 1.0f, cov.data(), c.ldcov));
    EXPECT_NE(console.text().find("TERMINAL ERROR " + std::to_string(c.code) +
                                  " from RCOVB."),
              std::string::npos)
        << console.text();
  }
}

}  // namespace
}  // namespace coxpct
