/*
 * Tests the triangular solver GIRTS on both paths, and checks solve_triangular_in_place against it
 * bit for bit. Most cases go through solve(), which returns the solution and rank by value. A
 * warning is instead read from the error state (N1RTY, N1RCD) and from the text held by a
 * ConsoleCapture, so the capture has to exist before the call. The expected values are exact for
 * small diagonal systems and residual bounds for random or singular factors.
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

constexpr int kSolveR = 1;   // R X = B
constexpr int kSolveRT = 2;  // R^T X = B

// The rank starts at -1, a value no solve can report, so a call that leaves it unset fails the
// rank checks.
struct Solution {
  Matrix x;
  int rank = -1;
};

// Solves into fresh storage, so b stays usable afterwards. Each matrix is packed, so its row count
// doubles as its leading dimension.
Solution solve(const Matrix& r, const Matrix& b, int ipath) {
  Solution s{Matrix(b.rows, b.cols)};
  GIRTS(r.rows, r.ptr(), r.rows, b.cols, b.ptr(), b.rows, ipath, s.rank,
        s.x.ptr(), b.rows);
  return s;
}

Matrix column(std::initializer_list<float> values) {
  Matrix m(int(values.size()), 1);
  int i = 1;
  for (float v : values) m(i++, 1) = v;
  return m;
}

// Rows 1 and 3 give 2/2 = 1 and 3/3 = 1. Row 2 reads 0 x2 = 0, which any x2 satisfies; the
// expected choice is 0, without a warning. The rank 2 leaves out the zero pivot. R is diagonal, so
// both paths have the same answer.
TEST(Girts, ZeroPivotWithConsistentRightHandSide) {
  for (int ipath : {kSolveR, kSolveRT}) {
    ConsoleCapture console;
    const Solution s =
        solve(Matrix::diagonal({2, 0, 3}), column({2, 0, 3}), ipath);
    EXPECT_EQ(s.x.data, (std::vector<float>{1, 0, 1}));
    EXPECT_EQ(s.rank, 2);
    EXPECT_EQ(N1RTY(1), 0);
    EXPECT_EQ(console.text(), "");
  }
}

// Row 2 now asks for 0 x2 = 1. The warning does not end the solve: x2 becomes 0 and the other
// components are still computed.
TEST(Girts, InconsistentTransposedSystemWarns) {
  ConsoleCapture console;
  const Solution s =
      solve(Matrix::diagonal({2, 0, 3}), column({2, 1, 3}), kSolveRT);
  EXPECT_EQ(s.x.data, (std::vector<float>{1, 0, 1}));
  EXPECT_EQ(s.rank, 2);
  EXPECT_EQ(N1RTY(1), 3);
  EXPECT_EQ(N1RCD(1), 8);
  EXPECT_EQ(testing::message_of(console.text()),
            " *** WARNING  ERROR 8 from GIRTS.  The linear system of "
            "equations is inconsistent within the computed tolerance.  "
            "X(2,1) is set to zero.");
}

// The same system on path 1 has its own code, 7 instead of 8, and its message also quotes the
// offending element of B.
TEST(Girts, InconsistentZeroRowWarns) {
  ConsoleCapture console;
  const Solution s =
      solve(Matrix::diagonal({2, 0, 3}), column({2, 1, 3}), kSolveR);
  EXPECT_EQ(s.x.data, (std::vector<float>{1, 0, 1}));
  EXPECT_EQ(N1RTY(1), 3);
  EXPECT_EQ(N1RCD(1), 7);
  EXPECT_EQ(testing::message_of(console.text()),
            " *** WARNING  ERROR 7 from GIRTS.  The linear system of "
            "equations is inconsistent within the computed tolerance.  "
            "Elements of row 2 are zero, but B(2,1) = 1.000000E+00.  X(2,1) "
            "is set to zero.");
}

// Only the first inconsistent equation is reported, with its column.
TEST(Girts, FirstInconsistencyIsReported) {
  ConsoleCapture console;
  Matrix b(3, 2);
  const float values[] = {2, 0, 3, 4, -5, 6};
  // The data is column-major: column 1 is (2, 0, 3), which is consistent, and column 2 is (4, -5,
  // 6), which fails in row 2. Hence X(2,2) in the message.
  std::copy(values, values + 6, b.data.begin());
  const Solution s = solve(Matrix::diagonal({2, 0, 3}), b, kSolveRT);
  EXPECT_EQ(s.x.data, (std::vector<float>{1, 0, 1, 2, 0, 2}));
  EXPECT_EQ(testing::message_of(console.text()),
            " *** WARNING  ERROR 8 from GIRTS.  The linear system of "
            "equations is inconsistent within the computed tolerance.  "
            "X(2,2) is set to zero.");
}

// A residual within 200 relative spacings of the eliminated terms is
// rounding, not inconsistency.
TEST(Girts, ResidualWithinToleranceIsNotInconsistent) {
  ConsoleCapture console;
  Matrix r(2, 2);
  r(1, 1) = 1.0f;
  r(1, 2) = 1.0f;  // row 2 of R^T: x1 + 0 x2 = b2
  for (float b2 : {1.0f + 300 * float(kEps), 1.0f + 500 * float(kEps)}) {
    // One capture serves both passes, so text from one must not count in the next.
    console.clear();
    const Solution s = solve(r, column({1, b2}), kSolveRT);
    // x2 is 0 on both sides of the tolerance, which decides only whether a warning is printed.
    EXPECT_EQ(s.x(2, 1), 0.0f);
    // |b2 - 1| against 200 eps (|x1| + |b2|), about 400 eps.
    EXPECT_EQ(console.text().empty(), b2 < 1.0f + 400 * float(kEps)) << b2;
  }
}

// R X = B and R^T X = B to a few relative spacings, several right-hand
// sides at once.
TEST(Girts, SolutionsSatisfyTheirSystems) {
  ConsoleCapture console;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    for (int n : {1, 5, 12}) {
      const Matrix r = testing::random_upper(n, seed);
      const Matrix b = testing::random_matrix(n, 3, seed + 50);
      for (int ipath : {kSolveR, kSolveRT}) {
        SCOPED_TRACE(::testing::Message() << "n " << n << " seed " << seed
                                          << " path " << ipath);
        const Solution s = solve(r, b, ipath);
        EXPECT_EQ(s.rank, n);
        EXPECT_EQ(N1RTY(1), 0);
        const Matrix rx = testing::product(r, s.x, ipath == kSolveRT);
        // The residual is measured against the sizes of R and X, not of B, since the rounding in
        // each row comes from the products r(i,k) x(k,j). For n = 12 the bound is 48 spacings of
        // this scale.
        const double scale = testing::max_abs(r) * testing::max_abs(s.x);
        EXPECT_LE(testing::max_difference(rx, b), 4.0 * n * kEps * scale);
      }
    }
  }
}

// With the factor of a singular matrix, a right-hand side in the range of
// R^T is solved exactly in the kept components and the others are zero.
TEST(Girts, SingularFactorConsistentSystem) {
  ConsoleCapture console;
  const int n = 7;
  const Matrix a = testing::rank_deficient_gram(4, n, 21);
  Matrix r(n, n);
  int rank = 0;
  CHFAC(n, a.ptr(), n, float(100 * kEps), rank, r.ptr(), n);
  // The rest of the test needs zero pivots, so a wrong rank ends it here.
  ASSERT_EQ(rank, 4);
  // b = R^T z is consistent for path 2.
  Matrix z = testing::random_matrix(n, 1, 22);
  const Matrix b = testing::product(r, z, true);
  // The result is checked through its residual, not against z: z may be non-zero at a zero pivot,
  // where the solver returns 0.
  const Solution s = solve(r, b, kSolveRT);
  EXPECT_EQ(s.rank, 4);
  EXPECT_EQ(N1RTY(1), 0) << console.text();
  for (int i = 1; i <= n; ++i) {
    if (r(i, i) == 0.0f) {
      EXPECT_EQ(s.x(i, 1), 0.0f);
    }
  }
  const Matrix rx = testing::product(r, s.x, true);
  EXPECT_LE(testing::max_difference(rx, b),
            16.0 * n * kEps * testing::max_abs(r) * testing::max_abs(s.x));
}

// Passes the same storage as B and X. The result must equal the solve with separate storage
// exactly, not just to rounding.
TEST(Girts, SolutionMayOverwriteRightHandSide) {
  ConsoleCapture console;
  const Matrix r = testing::random_upper(6, 9);
  const Matrix b = testing::random_matrix(6, 2, 10);
  for (int ipath : {kSolveR, kSolveRT}) {
    const Solution apart = solve(r, b, ipath);
    Matrix x = b;
    int rank = 0;
    GIRTS(6, r.ptr(), 6, 2, x.ptr(), 6, ipath, rank, x.ptr(), 6);
    EXPECT_EQ(x.data, apart.x.data);
  }
}

// The engine's own solve gives GIRTS's bits, and says where GIRTS warns:
// full-rank factors, a singular factor with consistent and inconsistent
// right-hand sides, both paths.
TEST(Girts, InPlaceSolveMatchesGirts) {
  ConsoleCapture console;
  const Matrix a = testing::rank_deficient_gram(4, 7, 21);
  Matrix singular(7, 7);
  int rank = 0;
  CHFAC(7, a.ptr(), 7, float(100 * kEps), rank, singular.ptr(), 7);
  ASSERT_EQ(rank, 4);
  const Matrix zero_pivot = Matrix::diagonal({2, 0, 3});
  struct Case {
    Matrix r;
    Matrix b;
  };
  // No expected warning is listed, because it can depend on the path: a right-hand side R^T z is
  // consistent for path 2 but need not be for path 1. GIRTS itself supplies the answer for each
  // pair.
  const Case cases[] = {
      {testing::random_upper(1, 3), testing::random_matrix(1, 1, 4)},
      {testing::random_upper(12, 5), testing::random_matrix(12, 1, 6)},
      {singular, testing::product(singular, testing::random_matrix(7, 1, 22), true)},
      {singular, testing::random_matrix(7, 1, 23)},
      {zero_pivot, column({2, 0, 3})},
      {zero_pivot, column({2, 1, 3})},
  };
  for (const Case& c : cases) {
    for (int ipath : {kSolveR, kSolveRT}) {
      SCOPED_TRACE(::testing::Message() << "n " << c.r.rows << " path " << ipath);
      const Solution expected = solve(c.r, c.b, ipath);
      // Read before the second solver runs, so it can only describe GIRTS.
      const bool girts_warned = N1RTY(1) == 3;
      Matrix x = c.b;
      const bool warned = solve_triangular_in_place(c.r.rows, c.r.ptr(), c.r.rows,
                                                    ipath, 1, x.ptr(), c.b.rows);
      EXPECT_EQ(x.data, expected.x.data);
      EXPECT_EQ(warned, girts_warned);
    }
  }
}

// Several right-hand sides solved side by side give each column's bits of
// GIRTS; a warning in any column is reported.
TEST(Girts, InPlaceSolveOfSeveralColumns) {
  ConsoleCapture console;
  for (int n : {1, 5, 12}) {
    const Matrix r = testing::random_upper(n, 31);
    Matrix b = testing::random_matrix(n, 7, 32);
    for (int ipath : {kSolveR, kSolveRT}) {
      const Solution expected = solve(r, b, ipath);
      Matrix x = b;
      // random_upper has a diagonal of at least 1, so no pivot is zero and no column can warn.
      EXPECT_FALSE(solve_triangular_in_place(n, r.ptr(), n, ipath, 7, x.ptr(), n));
      EXPECT_EQ(x.data, expected.x.data) << "n " << n << " path " << ipath;
    }
  }
  Matrix b(3, 3);
  // Three columns, (2, 0, 3), (2, 1, 3) and (4, 0, 6). Only the middle one breaks row 2, yet the
  // single result must be true, and its neighbours keep their solutions (1, 0, 1) and (2, 0, 2).
  const float values[] = {2, 0, 3, 2, 1, 3, 4, 0, 6};
  std::copy(values, values + 9, b.data.begin());
  Matrix x = b;
  // The temporary diagonal matrix lives until the call has returned, so its pointer stays valid
  // throughout the solve.
  EXPECT_TRUE(solve_triangular_in_place(3, Matrix::diagonal({2, 0, 3}).ptr(), 3, kSolveRT,
                                        3, x.ptr(), 3));
  EXPECT_EQ(x.data, (std::vector<float>{1, 0, 1, 1, 0, 1, 2, 0, 2}));
}

TEST(Girts, ArgumentChecksInOrder) {
  struct Case {
    int n, ldr, nb, ldb, ipath, ldx, code;
  };
  // Each row spoils one argument, and the code is that argument's place among the six fields
  // before it. The path has two rows, one value below its range and one above.
  const Case cases[] = {{0, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 2, 1, 2, 2},
                        {2, 2, 0, 2, 1, 2, 3}, {2, 2, 1, 1, 1, 2, 4},
                        {2, 2, 1, 2, 3, 2, 5}, {2, 2, 1, 2, 0, 2, 5},
                        {2, 2, 1, 2, 2, 1, 6}};
  for (const Case& c : cases) {
    ConsoleCapture console;
    std::vector<float> r = {1, 0, 0, 1}, b(4, 1.0f), x(4, 0.0f);
    int rank = -1;
    EXPECT_PROGRAM_STOP(GIRTS(c.n, r.data(), c.ldr, c.nb, b.data(), c.ldb, c.ipath,
                       rank, x.data(), c.ldx));
    EXPECT_NE(console.text().find("TERMINAL ERROR " + std::to_string(c.code) +
                                  " from GIRTS."),
              std::string::npos)
        << console.text();
    // The rank keeps its initial value, so the arguments must be rejected before any rank is
    // stored.
    EXPECT_EQ(rank, -1);
  }
}

}  // namespace
}  // namespace coxpct
