#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "tests/cox/linalg/matrices.h"
#include "tests/support/console_capture.h"

namespace coxpct {
namespace {

using testing::ConsoleCapture;
using testing::kEps;
using testing::Matrix;

constexpr float kTol = 1.0e-4f;  // the engine's tolerance

struct Fit {
  std::vector<float> coef;
  Matrix r;
  int rank = -1;
  std::vector<int> idep;
};

// x holds one observation per row.
Fit regress(const Matrix& x, const std::vector<float>& y,
            float tol = kTol) {
  R2IVN fit(x.cols);
  std::vector<float> row(x.cols);
  for (int i = 1; i <= x.rows; ++i) {
    for (int j = 1; j <= x.cols; ++j) row[j - 1] = x(i, j);
    fit.add(row.data(), y[i - 1]);
  }
  Fit f{std::vector<float>(x.cols, -9.0f), Matrix(x.cols, x.cols), -1,
        std::vector<int>(x.cols, -1)};
  fit.finish(tol, f.coef.data(), f.r.ptr(), x.cols, f.rank, f.idep.data());
  return f;
}

Matrix rows_of(int cols, std::initializer_list<float> values) {
  Matrix m(int(values.size()) / cols, cols);
  int k = 0;
  for (float v : values) {
    m(k / cols + 1, k % cols + 1) = v;
    ++k;
  }
  return m;
}

// y = (1, 3, 2, 5) on (1, t) with t = 0..3: slope 5.5/5 = 1.1 and
// intercept 2.75 - 1.5 x 1.1 = 1.1; X^T X = [4 6; 6 14], so R = [2 3; 0 √5].
TEST(R2ivn, HandSolvableRegression) {
  ConsoleCapture console;
  const Matrix x = rows_of(2, {1, 0, 1, 1, 1, 2, 1, 3});
  const Fit f = regress(x, {1, 3, 2, 5});
  EXPECT_EQ(f.rank, 2);
  EXPECT_EQ(f.idep, (std::vector<int>{0, 0}));
  EXPECT_NEAR(f.coef[0], 1.1, 4 * kEps);
  EXPECT_NEAR(f.coef[1], 1.1, 4 * kEps);
  EXPECT_NEAR(f.r(1, 1), 2.0, 4 * kEps);
  EXPECT_NEAR(f.r(1, 2), 3.0, 4 * kEps);
  EXPECT_NEAR(f.r(2, 2), std::sqrt(5.0), 4 * kEps);
  EXPECT_EQ(f.r(2, 1), 0.0f);
  EXPECT_EQ(console.text(), "");
}

// x3 = x1 + x2: declared dependent, its row and column of the factor are
// zero, its coefficient 0, and the others are those of the fit without it.
TEST(R2ivn, DependentColumn) {
  ConsoleCapture console;
  const Matrix x = rows_of(3, {1, 0, 1, 1, 1, 2, 1, 2, 3, 1, 3, 4});
  const Fit f = regress(x, {1, 3, 2, 5});
  EXPECT_EQ(f.rank, 2);
  EXPECT_EQ(f.idep, (std::vector<int>{0, 0, 1}));
  EXPECT_NEAR(f.coef[0], 1.1, 4 * kEps);
  EXPECT_NEAR(f.coef[1], 1.1, 4 * kEps);
  EXPECT_EQ(f.coef[2], 0.0f);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(f.r(3, k), 0.0f);
    EXPECT_EQ(f.r(k, 3), 0.0f);
  }
}

// A dependent regressor before a kept one: its row is rotated into the
// later rows, so the kept regressors' fit is still exact.
TEST(R2ivn, DependentColumnBeforeKeptOne) {
  ConsoleCapture console;
  // Columns 1, 2 = 2 x column 1, 3; y = 3 x1 - 2 x3 exactly.
  const Matrix x = rows_of(3, {1, 2, 5, 2, 4, -1, -3, -6, 2, 4, 8, 0, 0.5,
                               1, 3});
  std::vector<float> y;
  for (int i = 1; i <= x.rows; ++i) y.push_back(3 * x(i, 1) - 2 * x(i, 3));
  const Fit f = regress(x, y);
  EXPECT_EQ(f.rank, 2);
  EXPECT_EQ(f.idep, (std::vector<int>{0, 1, 0}));
  EXPECT_NEAR(f.coef[0], 3.0, 16 * kEps);
  EXPECT_EQ(f.coef[1], 0.0f);
  EXPECT_NEAR(f.coef[2], -2.0, 16 * kEps);
}

// Rule for constant regressors: a zero one is always dependent; a non-zero
// constant is kept the first time (it acts as the intercept) and dependent
// after that.
TEST(R2ivn, ConstantRegressors) {
  struct Case {
    const char* name;
    Matrix x;
    std::vector<int> idep;
  };
  const Case cases[] = {
      {"zero column", rows_of(2, {0, 1, 0, 2, 0, 4}), {1, 0}},
      {"two non-zero constants", rows_of(3, {2, 1, 5, 2, 2, 5, 2, 4, 5}),
       {0, 0, 1}},
      {"zero then non-zero constant", rows_of(2, {0, 3, 0, 3, 0, 3}), {1, 0}},
      {"no observations", Matrix(0, 2), {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    std::vector<float> y;
    for (int i = 1; i <= c.x.rows; ++i) y.push_back(float(i * i));
    const Fit f = regress(c.x, y);
    EXPECT_EQ(f.idep, c.idep);
    int kept = 0;
    for (int j = 0; j < c.x.cols; ++j) {
      kept += c.idep[j] == 0;
      if (c.idep[j] == 1) {
        EXPECT_EQ(f.coef[j], 0.0f);
      }
    }
    EXPECT_EQ(f.rank, kept);
  }
}

// Regressor 2 = regressor 1 plus a small change in the last observation;
// its residual sum of squares relative to its own is about
// 0.4667 d^2 / 30: kept for d = 2^-8, dependent for d = 2^-14.
TEST(R2ivn, NearDependenceAgainstTolerance) {
  for (int shift : {8, 14}) {
    ConsoleCapture console;
    const float d = std::ldexp(1.0f, -shift);
    const Matrix x = rows_of(2, {1, 1, 2, 2, 3, 3, 4, 4 + d});
    const Fit f = regress(x, {1, 2, 3, 4});
    EXPECT_EQ(f.idep[1], shift == 14 ? 1 : 0) << shift;
  }
}

// Random data with a dependent column in the middle: R^T R = X'^T X' where
// X' is X with the dependent column set to zero, and the residual is
// orthogonal to the kept columns.
TEST(R2ivn, RandomDataIdentities) {
  ConsoleCapture console;
  const int nobs = 40, nvar = 6;
  Matrix x = testing::random_matrix(nobs, nvar, 77);
  for (int i = 1; i <= nobs; ++i) x(i, 4) = x(i, 1) - 2 * x(i, 2);
  std::mt19937 gen(78);
  std::uniform_int_distribution<int> noise(-8, 8);
  std::vector<float> y;
  for (int i = 1; i <= nobs; ++i) {
    y.push_back(x(i, 1) + 0.5f * x(i, 3) - x(i, 6) + noise(gen) / 16.0f);
  }
  const Fit f = regress(x, y);
  EXPECT_EQ(f.idep, (std::vector<int>{0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(f.rank, 5);

  Matrix reduced = x;
  for (int i = 1; i <= nobs; ++i) reduced(i, 4) = 0.0f;
  const Matrix xtx = testing::product(reduced, reduced, true);
  const Matrix rtr = testing::product(f.r, f.r, true);
  EXPECT_LE(testing::max_difference(rtr, xtx),
            8.0 * nvar * kEps * testing::max_abs(xtx));

  std::vector<double> residual(nobs);
  double scale = 0.0;
  for (int i = 1; i <= nobs; ++i) {
    double fitted = 0.0;
    for (int j = 1; j <= nvar; ++j) fitted += double(f.coef[j - 1]) * x(i, j);
    residual[i - 1] = y[i - 1] - fitted;
    scale = std::max(scale, std::fabs(double(y[i - 1])));
  }
  for (int j = 1; j <= nvar; ++j) {
    double s = 0.0;
    for (int i = 1; i <= nobs; ++i) s += residual[i - 1] * x(i, j);
    EXPECT_LE(std::fabs(s), 64.0 * nobs * kEps * scale * testing::max_abs(x))
        << "column " << j;
  }
}

// The engine zeroes row and column j of a weak regressor and asks for the
// coefficients of that factor: j gets 0 and the rest ignore it.
TEST(R2ivn, SolveWithAChangedFactor) {
  ConsoleCapture console;
  const Matrix x = rows_of(2, {1, 0, 1, 1, 1, 2, 1, 3});
  R2IVN fit(2);
  std::vector<float> y = {1, 3, 2, 5};
  for (int i = 1; i <= 4; ++i) {
    const float row[2] = {x(i, 1), x(i, 2)};
    fit.add(row, y[i - 1]);
  }
  std::vector<float> coef(2), r(4);
  std::vector<int> idep(2);
  int rank = 0;
  fit.finish(kTol, coef.data(), r.data(), 2, rank, idep.data());
  std::vector<float> again(2, -1.0f);
  fit.solve(r.data(), 2, again.data());
  EXPECT_EQ(again, coef);
  // Without regressor 2, regressor 1 gets z1 / R11 = (Σy / 2) / 2.
  r[2] = r[3] = 0.0f;
  fit.solve(r.data(), 2, again.data());
  EXPECT_NEAR(again[0], 11.0 / 4.0, 4 * kEps);
  EXPECT_EQ(again[1], 0.0f);
}

TEST(R2ivn, FactorIntoLargerStorage) {
  ConsoleCapture console;
  const Matrix x = rows_of(2, {1, 0, 1, 1, 1, 2, 1, 3});
  R2IVN fit(2);
  for (int i = 1; i <= 4; ++i) {
    const float row[2] = {x(i, 1), x(i, 2)};
    fit.add(row, 1.0f);
  }
  std::vector<float> coef(2), cov(8, 7.0f);
  std::vector<int> idep(2);
  int rank = 0;
  fit.finish(kTol, coef.data(), cov.data(), 4, rank, idep.data());
  EXPECT_EQ(cov[1], 0.0f);
  EXPECT_EQ(cov[2], 7.0f);  // rows beyond the order are left alone
  EXPECT_EQ(cov[3], 7.0f);
  EXPECT_EQ(cov[6], 7.0f);
  EXPECT_NEAR(cov[0], 2.0, 4 * kEps);
  EXPECT_NEAR(cov[4], 3.0, 4 * kEps);
}

TEST(R2ivn, ArgumentErrors) {
  {
    ConsoleCapture console;
    EXPECT_PROGRAM_STOP(R2IVN fit(0));
    EXPECT_NE(console.text().find("TERMINAL ERROR 1 from R2IVN."),
              std::string::npos)
        << console.text();
  }
  {
    ConsoleCapture console;
    R2IVN fit(2);
    std::vector<float> coef(2), r(4);
    std::vector<int> idep(2);
    int rank = -1;
    EXPECT_PROGRAM_STOP(fit.finish(1.5f, coef.data(), r.data(), 2, rank,
                            idep.data()));
    EXPECT_EQ(testing::message_of(console.text()),
              " *** TERMINAL ERROR 2 from R2IVN.  TOL = 1.500000E+00.  TOL "
              "must be between 0.0 and 1.0, inclusive.");
    EXPECT_EQ(rank, -1);
  }
  {
    ConsoleCapture console;
    R2IVN fit(2);
    std::vector<float> coef(2), r(4);
    std::vector<int> idep(2);
    int rank = -1;
    EXPECT_PROGRAM_STOP(fit.finish(kTol, coef.data(), r.data(), 1, rank,
                            idep.data()));
    EXPECT_NE(console.text().find("TERMINAL ERROR 3 from R2IVN."),
              std::string::npos)
        << console.text();
  }
}

}  // namespace
}  // namespace coxpct
