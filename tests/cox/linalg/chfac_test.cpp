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

// The tolerance the engine factors its information matrix with.
const float kEngineTol = float(100 * kEps);

struct Factor {
  Matrix r;
  int rank = -1;
};

Factor factor(const Matrix& a, float tol = kEngineTol) {
  Factor f{Matrix(a.rows, a.cols)};
  CHFAC(a.rows, a.ptr(), a.rows, tol, f.rank, f.r.ptr(), a.rows);
  return f;
}

TEST(Chfac, ZeroMatrixHasRankZeroAndNoError) {
  ConsoleCapture console;
  const Factor f = factor(Matrix(3, 3));
  EXPECT_EQ(f.rank, 0);
  EXPECT_EQ(testing::max_abs(f.r), 0.0);
  EXPECT_EQ(N1RTY(1), 0);
  EXPECT_EQ(console.text(), "");
}

TEST(Chfac, ZeroPivotLeavesItsRowZero) {
  ConsoleCapture console;
  const Factor f = factor(Matrix::diagonal({4, 0, 9}));
  EXPECT_EQ(f.rank, 2);
  const Matrix expected = Matrix::diagonal({2, 0, 3});
  EXPECT_EQ(f.r.data, expected.data);
  EXPECT_EQ(N1RTY(1), 0);
}

TEST(Chfac, DependentColumnGivesZeroRowAndLaterColumnsGoOn) {
  ConsoleCapture console;
  // Column 2 = 2 x column 1 in B, so A has rank 2 with pivot 2 zero.
  Matrix b(3, 3);
  const float rows[3][3] = {{1, 2, 0}, {0, 0, 1}, {1, 2, 1}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) b(i, j) = rows[i - 1][j - 1];
  const Matrix a = testing::gram(b);
  const Factor f = factor(a);
  EXPECT_EQ(f.rank, 2);
  EXPECT_EQ(f.r(2, 2), 0.0f);
  EXPECT_EQ(f.r(2, 3), 0.0f);
  EXPECT_EQ(N1RTY(1), 0);
  const Matrix rtr = testing::product(f.r, f.r, true);
  EXPECT_LE(testing::max_difference(rtr, a), 8 * kEps * testing::max_abs(a));
}

TEST(Chfac, StrictlyLowerTriangleIsCleared) {
  ConsoleCapture console;
  Matrix a = testing::gram(testing::random_matrix(6, 4, 7));
  Matrix r(4, 4);
  for (float& v : r.data) v = 99.0f;
  int rank = 0;
  CHFAC(4, a.ptr(), 4, kEngineTol, rank, r.ptr(), 4);
  for (int j = 1; j <= 4; ++j)
    for (int i = j + 1; i <= 4; ++i) EXPECT_EQ(r(i, j), 0.0f);
}

// R^T R = A within a few relative spacings of the largest entry.
TEST(Chfac, FullRankFactorReproducesMatrix) {
  ConsoleCapture console;
  struct Case {
    int rows_of_b, order;
    unsigned seed;
  };
  for (const Case& c : {Case{8, 4, 1}, Case{20, 8, 2}, Case{30, 12, 3},
                        Case{12, 12, 8}, Case{1, 1, 9}}) {
    SCOPED_TRACE(::testing::Message() << "order " << c.order << " seed "
                                      << c.seed);
    const Matrix a =
        testing::gram(testing::random_matrix(c.rows_of_b, c.order, c.seed));
    const Factor f = factor(a);
    EXPECT_EQ(f.rank, c.order);
    EXPECT_EQ(N1RTY(1), 0);
    const Matrix rtr = testing::product(f.r, f.r, true);
    EXPECT_LE(testing::max_difference(rtr, a),
              4.0 * c.order * kEps * testing::max_abs(a));
  }
}

// A dependent pivot is dropped when it is within TOL x A(j,j) of zero, so
// R^T R = A holds to within that, and the rank is that of A.
TEST(Chfac, RankDeficientFactorReproducesMatrix) {
  ConsoleCapture console;
  struct Case {
    int rank, order;
    unsigned seed;
  };
  for (const Case& c : {Case{3, 5, 4}, Case{6, 9, 5}, Case{11, 12, 6},
                        Case{1, 4, 7}, Case{4, 12, 10}, Case{8, 12, 11}}) {
    SCOPED_TRACE(::testing::Message() << "order " << c.order << " seed "
                                      << c.seed);
    const Matrix a = testing::rank_deficient_gram(c.rank, c.order, c.seed);
    const Factor f = factor(a);
    EXPECT_EQ(f.rank, c.rank);
    EXPECT_EQ(N1RTY(1), 0);
    int zero_rows = 0;
    for (int j = 1; j <= c.order; ++j) {
      if (f.r(j, j) != 0.0f) continue;
      ++zero_rows;
      for (int k = j; k <= c.order; ++k) EXPECT_EQ(f.r(j, k), 0.0f);
    }
    EXPECT_EQ(zero_rows, c.order - c.rank);
    const Matrix rtr = testing::product(f.r, f.r, true);
    EXPECT_LE(testing::max_difference(rtr, a),
              100.0 * kEps * testing::max_abs(a));
  }
}

TEST(Chfac, FactorMayOverwriteTheMatrix) {
  ConsoleCapture console;
  const Matrix a = testing::gram(testing::random_matrix(9, 6, 11));
  const Factor apart = factor(a);
  Matrix in_place = a;
  int rank = 0;
  CHFAC(6, in_place.ptr(), 6, kEngineTol, rank, in_place.ptr(), 6);
  EXPECT_EQ(rank, apart.rank);
  EXPECT_EQ(in_place.data, apart.r.data);
}

TEST(Chfac, LeadingDimensionsLargerThanOrder) {
  ConsoleCapture console;
  // A 2 x 2 matrix inside 4-row storage, factor into 3-row storage.
  std::vector<float> a = {4, -1, -1, -1, 2, 5, -1, -1};
  std::vector<float> r(6, -7.0f);
  int rank = 0;
  CHFAC(2, a.data(), 4, kEngineTol, rank, r.data(), 3);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(r, (std::vector<float>{2, 0, -7, 1, 2, -7}));
}

TEST(Chfac, NotNonnegativeDefiniteIsFatalAndFactorIsReturned) {
  ConsoleCapture console;
  Matrix a = Matrix::diagonal({1, -4, 9});
  Factor f{Matrix(3, 3)};
  EXPECT_PROGRAM_STOP(CHFAC(3, a.ptr(), 3, kEngineTol, f.rank, f.r.ptr(), 3));
  EXPECT_EQ(testing::message_of(console.text()),
            " *** FATAL    ERROR 5 from CHFAC.  The leading 2 by 2 submatrix "
            "of the input matrix is not nonnegative definite within the "
            "tolerance defined by TOL = 1.192093E-05.");
  EXPECT_EQ(f.rank, 2);
  EXPECT_EQ(f.r.data, Matrix::diagonal({1, 0, 3}).data);
}

// The engine's way: fatal errors neither printed nor stopping, the outcome
// read back, the error cleared.
TEST(Chfac, EngineCanSilenceTheFatalError) {
  ConsoleCapture console;
  // An off-diagonal element that a zero pivot cannot absorb: A(1,1) = 0,
  // A(1,2) = 1 marks column 2.
  Matrix a(2, 2);
  a(1, 2) = 1.0f;
  a(2, 2) = 1.0f;
  Factor f{Matrix(2, 2)};
  {
    const ErrorAttributesScope quiet_fatal_errors(ErrorType::kFatal, 0, 0);
    CHFAC(2, a.ptr(), 2, kEngineTol, f.rank, f.r.ptr(), 2);
    EXPECT_EQ(N1RTY(1), type_number(ErrorType::kFatal));
    EXPECT_EQ(N1RCD(1), 5);
    E1MES(ErrorType::kNone, 0, " ");
  }
  int print = 0;
  int stop = 0;
  E1ATTR(-4, print, stop);
  EXPECT_EQ(print, 1);  // the scope put the defaults back
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(f.rank, 1);
  EXPECT_EQ(f.r.data, (std::vector<float>{0, 0, 0, 1}));
}

TEST(Chfac, FirstMarkedColumnIsReported) {
  ConsoleCapture console;
  Matrix a = Matrix::diagonal({1, 1, -1, -1});
  Factor f{Matrix(4, 4)};
  EXPECT_PROGRAM_STOP(CHFAC(4, a.ptr(), 4, 0.0f, f.rank, f.r.ptr(), 4));
  EXPECT_NE(console.text().find("The leading 3 by 3 submatrix"),
            std::string::npos);
  EXPECT_EQ(f.rank, 2);
}

TEST(Chfac, ToleranceOutsideZeroOneIsTerminal) {
  for (float tol : {-0.5f, 1.5f}) {
    ConsoleCapture console;
    Matrix a = Matrix::diagonal({1, 1});
    Factor f{Matrix(2, 2)};
    EXPECT_PROGRAM_STOP(CHFAC(2, a.ptr(), 2, tol, f.rank, f.r.ptr(), 2));
    const std::string value = tol < 0 ? "-5.000000E-01" : "1.500000E+00";
    EXPECT_EQ(testing::message_of(console.text()),
              " *** TERMINAL ERROR 4 from CHFAC.  TOL = " + value +
                  ".  TOL must be between 0.0 and 1.0, inclusive.");
    EXPECT_EQ(f.rank, -1);  // nothing computed
  }
}

TEST(Chfac, ToleranceBoundsAreAccepted) {
  for (float tol : {0.0f, 1.0f}) {
    ConsoleCapture console;
    const Factor f = factor(Matrix::diagonal({4, 9}), tol);
    EXPECT_EQ(N1RTY(1), 0);
    // With TOL = 1 every pivot is within the tolerance of zero.
    EXPECT_EQ(f.rank, tol == 0.0f ? 2 : 0);
  }
}

// A diagonal element at the rounding level of the sums it came from is a
// zero pivot, in whatever unit its column is measured; one well above that
// level is kept, however small it is next to the other columns.
TEST(Chfac, DiagonalAtTheRoundingOfItsSumsIsAZeroPivotInAnyUnit) {
  struct Case {
    const char* name;
    float a22;      // diagonal element of column 2 before scaling
    double sum22;   // size of the sums it was formed from
    int rank;
  };
  const double cancellation = 0x1p-30;
  for (const Case& c : {Case{"rounding of its sums", 3.0e-18f, 0.08, 1},
                        Case{"real information", 3.0e-4f, 0.08, 2},
                        Case{"exact zero", 0.0f, 0.08, 1}}) {
    for (const float unit : {1.0e-3f, 1.0f, 1.0e3f}) {
      SCOPED_TRACE(std::string(c.name) + ", unit " + std::to_string(unit));
      ConsoleCapture console;
      Matrix a = Matrix::diagonal({4, c.a22 * unit * unit});
      const double sums[2] = {4.0, c.sum22 * unit * unit};
      Factor f{Matrix(2, 2)};
      CHFAC(2, a.ptr(), 2, kEngineTol, sums, cancellation, f.rank, f.r.ptr(), 2);
      EXPECT_EQ(f.rank, c.rank);
      EXPECT_EQ(f.r(1, 1), 2.0f);
      EXPECT_EQ(f.r(2, 2) == 0.0f, c.rank == 1);
      // Without the sums the pivot test is relative to the element alone,
      // and rounding passes as a pivot of its own size.
      const Factor plain = factor(a);
      EXPECT_EQ(plain.rank, c.a22 == 0.0f ? 1 : 2);
    }
  }
}

TEST(Chfac, DimensionChecksComeFirstInArgumentOrder) {
  struct Case {
    int n, lda, ldr, code;
  };
  for (const Case& c : {Case{0, 1, 1, 1}, Case{2, 1, 2, 2},
                        Case{2, 2, 1, 3}}) {
    ConsoleCapture console;
    std::vector<float> a(4, 1.0f), r(4);
    int rank = 0;
    EXPECT_PROGRAM_STOP(CHFAC(c.n, a.data(), c.lda, 2.0f, rank, r.data(), c.ldr));
    EXPECT_NE(console.text().find("TERMINAL ERROR " + std::to_string(c.code) +
                                  " from CHFAC."),
              std::string::npos)
        << console.text();
  }
}

}  // namespace
}  // namespace coxpct
