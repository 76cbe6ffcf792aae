// The identities of the kernels, for both of their precisions: R^T R = A
// from CHFAC, R X = B and R^T X = B from GIRTS and the engine's in-place
// solve (its bits equal to GIRTS's, several columns side by side on the
// vector kernels), cov R^T R = I from RCOVB, and the least-squares factor
// of R2IVN. Bounds are in relative spacings of the type.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "tests/cox/linalg/matrices.h"
#include "tests/support/console_capture.h"

namespace coxpct {
namespace {

using testing::BasicMatrix;
using testing::ConsoleCapture;
using testing::kEpsOf;

template <class Real>
class KernelIdentity : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(KernelIdentity, RealTypes);

// The engine's pivot tolerance: 100 spacings of the type.
template <class Real>
Real engine_tol() {
  return Real(100) * std::numeric_limits<Real>::epsilon();
}

TYPED_TEST(KernelIdentity, CholeskyFactorReproducesFullAndDeficientMatrices) {
  using Real = TypeParam;
  ConsoleCapture console;
  struct Case {
    int rank, order;
    unsigned seed;
  };
  for (const Case& c : {Case{4, 4, 1}, Case{12, 12, 3}, Case{3, 5, 4}, Case{8, 12, 11}}) {
    SCOPED_TRACE(::testing::Message() << "rank " << c.rank << " order " << c.order);
    const BasicMatrix<Real> a =
        c.rank == c.order
            ? testing::gram(testing::random_matrix<Real>(c.order + 6, c.order, c.seed))
            : testing::rank_deficient_gram<Real>(c.rank, c.order, c.seed);
    BasicMatrix<Real> r(c.order, c.order);
    int rank = -1;
    CHFAC(c.order, a.ptr(), c.order, engine_tol<Real>(), rank, r.ptr(), c.order);
    EXPECT_EQ(rank, c.rank);
    EXPECT_EQ(N1RTY(1), 0);
    const BasicMatrix<Real> rtr = testing::product(r, r, true);
    EXPECT_LE(testing::max_difference(rtr, a),
              100.0 * kEpsOf<Real> * testing::max_abs(a));
  }
}

TYPED_TEST(KernelIdentity, TriangularSolvesSatisfyTheirSystems) {
  using Real = TypeParam;
  ConsoleCapture console;
  for (int n : {1, 5, 12}) {
    const BasicMatrix<Real> r = testing::random_upper<Real>(n, 7);
    const BasicMatrix<Real> b = testing::random_matrix<Real>(n, 7, 8);
    for (int ipath : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << " path " << ipath);
      BasicMatrix<Real> x(n, 7);
      int rank = -1;
      GIRTS(n, r.ptr(), n, 7, b.ptr(), n, ipath, rank, x.ptr(), n);
      EXPECT_EQ(rank, n);
      const BasicMatrix<Real> rx = testing::product(r, x, ipath == 2);
      EXPECT_LE(testing::max_difference(rx, b),
                4.0 * n * kEpsOf<Real> * testing::max_abs(r) * testing::max_abs(x));
      // The engine's solve, all columns side by side, gives GIRTS's bits.
      BasicMatrix<Real> in_place = b;
      EXPECT_FALSE(solve_triangular_in_place(n, r.ptr(), n, ipath, 7, in_place.ptr(), n));
      EXPECT_EQ(in_place.data, x.data);
    }
  }
}

TYPED_TEST(KernelIdentity, CovarianceInvertsTheCrossProduct) {
  using Real = TypeParam;
  ConsoleCapture console;
  for (int n : {1, 4, 12}) {
    const BasicMatrix<Real> r = testing::random_upper<Real>(n, 3);
    BasicMatrix<Real> cov(n, n);
    RCOVB(n, r.ptr(), n, Real(1), cov.ptr(), n);
    const BasicMatrix<Real> a = testing::product(r, r, true);
    const BasicMatrix<Real> identity = testing::product(cov, a, false);
    BasicMatrix<Real> expected(n, n);
    for (int i = 1; i <= n; ++i) expected(i, i) = Real(1);
    EXPECT_LE(testing::max_difference(identity, expected),
              8.0 * n * kEpsOf<Real> * testing::max_abs(cov) * testing::max_abs(a))
        << "n " << n;
  }
}

// R^T R = X'^T X' with the dependent column of X set to zero in X'.
TYPED_TEST(KernelIdentity, LeastSquaresFactorIsThatOfTheKeptColumns) {
  using Real = TypeParam;
  ConsoleCapture console;
  const int nobs = 40, nvar = 6;
  BasicMatrix<Real> x = testing::random_matrix<Real>(nobs, nvar, 77);
  for (int i = 1; i <= nobs; ++i) x(i, 4) = x(i, 1) - 2 * x(i, 2);
  R2IVN<Real> fit(nvar);
  std::vector<Real> row(nvar);
  for (int i = 1; i <= nobs; ++i) {
    for (int j = 1; j <= nvar; ++j) row[j - 1] = x(i, j);
    fit.add(row.data(), x(i, 1) + x(i, 3) / 2);
  }
  std::vector<Real> coef(nvar);
  std::vector<int> dependent(nvar);
  BasicMatrix<Real> r(nvar, nvar);
  int rank = -1;
  fit.finish(Real(1.0e-4), coef.data(), r.ptr(), nvar, rank, dependent.data());
  EXPECT_EQ(rank, 5);
  EXPECT_EQ(dependent, (std::vector<int>{0, 0, 0, 1, 0, 0}));
  for (int i = 1; i <= nobs; ++i) x(i, 4) = Real(0);
  const BasicMatrix<Real> xtx = testing::product(x, x, true);
  EXPECT_LE(testing::max_difference(testing::product(r, r, true), xtx),
            8.0 * nvar * kEpsOf<Real> * testing::max_abs(xtx));
  // y lies in the span of columns 1 and 3: the coefficients are exact to
  // rounding.
  const double expected[] = {1, 0, 0.5, 0, 0, 0};
  for (int j = 1; j <= nvar; ++j) {
    EXPECT_NEAR(coef[j - 1], expected[j - 1], 64.0 * nobs * kEpsOf<Real>) << j;
  }
}

}  // namespace
}  // namespace coxpct
