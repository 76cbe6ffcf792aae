// Cholesky factorisation that tolerates singular (nonnegative definite)
// matrices: a pivot within the tolerance of zero makes its row of the
// factor zero instead of stopping. A diagonal element that is only the
// rounding left over from the sums it was formed from is a zero pivot too.
#include <cmath>

#include "cox/linalg/checks.h"
#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct {
namespace {

// Column of the first sign that A is not nonnegative definite; 0 = none.
struct Factorisation {
  int rank = 0;
  int bad_column = 0;
};

template <class Real>
double norm_above_diagonal(const ColMajor<Real>& r, int i) {
  double sum = 0.0;
  for (int k = 1; k < i; ++k) {
    sum += static_cast<double>(r(k, i)) * r(k, i);
  }
  return std::sqrt(sum);
}

// Off-diagonal elements of column j; a zero pivot above gives a zero
// element, and a residual that a zero pivot cannot absorb marks the matrix.
template <class Real>
void factor_above_diagonal(const ColMajor<const Real>& a, const ColMajor<Real>& r,
                           int j, Real tol, Factorisation& f) {
  const double ajj = a(j, j);
  for (int i = 1; i < j; ++i) {
    double s = a(i, j);
    for (int k = 1; k < i; ++k) {
      s -= static_cast<double>(r(k, i)) * r(k, j);
    }
    if (r(i, i) != Real(0)) {
      r(i, j) = store<Real>(s / r(i, i));
      continue;
    }
    r(i, j) = Real(0);
    if (f.bad_column == 0 &&
        std::fabs(s) > tol * std::sqrt(std::fabs(ajj)) *
                           norm_above_diagonal(r, i)) {
      f.bad_column = j;
    }
  }
}

// The pivot test relative to A(j,j) alone cannot see cancellation: when
// A(j,j) is the difference of two nearly equal sums, what is left is
// rounding, and it passes as a pivot of any size relative to itself. The
// size of the sums scales with the column, so this test does too.
// No sums given (a null view): the test is not made.
bool is_cancelled(double ajj, const Vec1<const double>& sums, int j,
                  double cancellation) {
  return sums.data() != nullptr && std::fabs(ajj) <= cancellation * sums(j);
}

template <class Real>
void factor_diagonal(double ajj, const ColMajor<Real>& r, int j, Real tol,
                     bool cancelled, Factorisation& f) {
  double d = ajj;
  for (int i = 1; i < j; ++i) {
    d -= static_cast<double>(r(i, j)) * r(i, j);
  }
  if (cancelled || std::fabs(d) <= tol * std::fabs(ajj)) {
    d = 0.0;  // a column dependent on the earlier ones
  } else if (d < 0.0) {
    if (f.bad_column == 0) {
      f.bad_column = j;
    }
    d = 0.0;
  } else {
    ++f.rank;
  }
  r(j, j) = store<Real>(std::sqrt(d));
}

template <class Real>
void chfac_body(int n, const Real* a_ptr, int lda, Real tol, int& irank,
                Real* r_ptr, int ldr, const double* sums_ptr,
                double cancellation) {
  ArgumentChecks checks = linalg::kernel_checks();
  checks.at_least("N", n, 1).at_least("LDA", lda, n).at_least("LDR", ldr, n);
  linalg::check_tolerance(checks, tol);
  if (!checks.passed()) {
    return;
  }
  const ColMajor<const Real> a{a_ptr, n, n, lda};
  const ColMajor<Real> r{r_ptr, n, n, ldr};
  const Vec1<const double> sums{sums_ptr, n};
  Factorisation f;
  for (int j = 1; j <= n; ++j) {
    // r may be the storage of a: A(j,j) is read before R(j,j) replaces it,
    // and the elements above it are each read once before being replaced.
    const double ajj = a(j, j);
    factor_above_diagonal(a, r, j, tol, f);
    factor_diagonal(ajj, r, j, tol, is_cancelled(ajj, sums, j, cancellation),
                    f);
    for (int i = j + 1; i <= n; ++i) {
      r(i, j) = Real(0);
    }
  }
  irank = f.rank;
  if (f.bad_column != 0) {
    E1PRMI(1, f.bad_column);
    E1PRMR(1, tol);
    E1MES(ErrorType::kFatal, checks.code(),
          "The leading %(I1) by %(I1) submatrix of the input matrix is not "
          "nonnegative definite within the tolerance defined by TOL = "
          "%(R1).");
  }
}

template <class Real>
void chfac(int n, const Real* a, int lda, Real tol, const double* sums,
           double cancellation, int& irank, Real* r, int ldr) {
  const ErrorScope scope("CHFAC ");
  chfac_body(n, a, lda, tol, irank, r, ldr, sums, cancellation);
}

}  // namespace

void CHFAC(int n, const float* a, int lda, float tol, int& irank, float* r,
           int ldr) {
  chfac(n, a, lda, tol, nullptr, 0.0, irank, r, ldr);
}

void CHFAC(int n, const double* a, int lda, double tol, int& irank, double* r,
           int ldr) {
  chfac(n, a, lda, tol, nullptr, 0.0, irank, r, ldr);
}

void CHFAC(int n, const float* a, int lda, float tol, const double* sums,
           double cancellation, int& irank, float* r, int ldr) {
  chfac(n, a, lda, tol, sums, cancellation, irank, r, ldr);
}

void CHFAC(int n, const double* a, int lda, double tol, const double* sums,
           double cancellation, int& irank, double* r, int ldr) {
  chfac(n, a, lda, tol, sums, cancellation, irank, r, ldr);
}

}  // namespace coxpct
