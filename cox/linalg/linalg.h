// Dense kernels of the Cox engine, on small column-major matrices.
// Upper-triangular factors are stored in the upper triangle.
//
// The kernels compute; whatever they have to say goes through the error
// layer as a message with numbered parameters. Each pushes its name on the
// error stack while it runs.
//
// Each kernel is written once over the real type and comes in two
// precisions under the same name: float, each result evaluated in double
// and rounded once as it is stored (the console's), and double, stored and
// evaluated in double (the named-column mode's). The pivot and consistency
// tolerances the engine passes are those of the type.
#pragma once

#include <vector>

#include "cox/linalg/vector_ops.h"
#include "numeric/matrix_view.h"

namespace coxpct {

// Cholesky factor R (R^T R = A) of the symmetric matrix A (upper triangle
// used); r may be the storage of a (then lda = ldr). irank = number of
// positive pivots; a pivot within tol of zero makes its row of R zero.
// Terminal errors: N < 1 (code 1), LDA < N (2), LDR < N (3), TOL outside
// [0, 1] (4). A matrix that is not nonnegative definite within tol is a
// fatal error (type 4, code 5); the factor is still returned.
void CHFAC(int n, const float* a, int lda, float tol, int& irank, float* r,
           int ldr);
void CHFAC(int n, const double* a, int lda, double tol, int& irank, double* r,
           int ldr);
// The same, for a matrix of sums: sums(1..n) is the size of the sums each
// diagonal element was formed from (the sum of the magnitudes of its terms,
// before they cancelled). A diagonal element with |A(j,j)| <= cancellation
// x sums(j) is rounding, not information, and makes a zero pivot whatever
// its size relative to the other elements of A.
void CHFAC(int n, const float* a, int lda, float tol, const double* sums,
           double cancellation, int& irank, float* r, int ldr);
void CHFAC(int n, const double* a, int lda, double tol, const double* sums,
           double cancellation, int& irank, double* r, int ldr);

// ipath 1: solve R X = B; ipath 2: solve R^T X = B, for nb right-hand
// sides. x may share storage with b (then ldb = ldx). Zero pivots give zero
// components; irank = number of non-zero pivots. Terminal errors: N < 1
// (1), LDR < N (2), NB < 1 (3), LDB < N (4), IPATH not 1 or 2 (5),
// LDX < N (6). An equation left unsatisfied by a zero pivot is a warning
// (type 3; code 7 on path 1, code 8 on path 2), issued for the first one
// only.
void GIRTS(int n, const float* r, int ldr, int nb, const float* b, int ldb,
           int ipath, int& irank, float* x, int ldx);
void GIRTS(int n, const double* r, int ldr, int nb, const double* b, int ldb,
           int ipath, int& irank, double* x, int ldx);
// GIRTS for a caller that knows its arguments to be valid and decides for
// itself what an unsatisfied equation means: nb right-hand sides x (leading
// dimension ldx), solved in place with GIRTS's arithmetic column by column,
// without the checks, the level of the error stack and the warning. True
// when an equation was left unsatisfied (where GIRTS would have warned).
// The equation is unsatisfied when its residual exceeds 200 relative
// spacings of the type (Machine<Real>::epsilon) of what was eliminated.
bool solve_triangular_in_place(int n, const float* r, int ldr, int ipath,
                               int nb, float* x, int ldx);
bool solve_triangular_in_place(int n, const double* r, int ldr, int ipath,
                               int nb, double* x, int ldx);

// cov = s2 R^-1 R^-T, full symmetric; zero pivots give zero rows/columns.
// cov may be the storage of r. Terminal errors: N < 1 (1), LDR < N (2),
// LDCOV < N (3).
void RCOVB(int n, const float* r, int ldr, float s2, float* cov, int ldcov);
void RCOVB(int n, const double* r, int ldr, double s2, double* cov, int ldcov);

// Least squares without intercept, one observation at a time, by Givens
// rotations into an upper-triangular factor R (R^T R = X^T X).
//
//   R2IVN fit(nvar);                        // nvar >= 1 regressors
//                                           // (R2IVN<double> for doubles)
//   fit.add(x, y);                          // once per observation:
//                                           //   x(1..nvar), response y
//   fit.finish(tol, coef, r, ldr, irank, idep);
//
// finish examines the regressors in order and declares regressor j
// dependent on the preceding ones when all its values are equal and either
// zero or preceded by a non-zero constant regressor (one non-zero constant
// regressor acts as the intercept), or when its residual sum of squares
// after the preceding kept regressors is at most tol^2 times its uncentred
// sum of squares. A dependent regressor's row is rotated into the later
// rows and its row and column of the factor become zero, so that R^T R is
// X^T X with that regressor set to zero; its coefficient is 0. Outputs:
//   coef(1..nvar)       the coefficients,
//   r, ldr              the nvar x nvar factor, strictly lower triangle 0
//                       (ldr >= nvar; the engine passes COV, LDCOV),
//   irank               the number of regressors kept,
//   idep(1..nvar)       1 for a dependent regressor, 0 for a kept one.
// tol must lie in [0, 1] (the engine passes 1.0e-4 for floats). Argument errors are
// terminal: NVAR < 1 (code 1, in the constructor; the fit then ignores
// every call), TOL outside [0, 1] (code 2), LDR < NVAR (code 3).
//
// After finish the caller may change the factor (the engine zeroes row and
// column j of weak regressors) and ask for the coefficients of the changed
// factor against the same rotated responses:
//   fit.solve(r, ldr, coef);                // zero pivots give 0
//
// The factor is kept in double between observations and rounded once to
// the real type when written out. add may be called again after finish;
// finish then works on all observations added so far.
template <class Real = float>
class R2IVN {
 public:
  explicit R2IVN(int nvar);

  void add(const Real* x, Real y);
  void finish(Real tol, Real* coef, Real* r, int ldr, int& irank, int* idep);
  void solve(const Real* r, int ldr, Real* coef) const;

  int nvar() const { return nvar_; }
  int nobs() const { return nobs_; }

 private:
  void finish_body(Real tol, Real* coef, Real* r, int ldr, int& irank, int* idep);
  bool constant_is_dependent(int j, bool& seen_nonzero_constant) const;
  void remove_regressor(const ColMajor<double>& factor, int j);

  int nvar_;
  int nobs_ = 0;
  std::vector<double> factor_;       // nvar x nvar, column-major
  std::vector<double> rhs_;          // rotated responses Q^T y (nvar)
  std::vector<double> reduced_rhs_;  // the same after finish removed rows
  std::vector<double> xmin_;         // smallest value of each regressor
  std::vector<double> xmax_;         // largest value of each regressor
  std::vector<double> sumsq_;        // uncentred sum of squares of each
  std::vector<double> row_;          // work row for one observation
};

}  // namespace coxpct
