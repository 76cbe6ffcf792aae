// Least squares without intercept, updated one observation at a time by
// Givens rotations, so no cross-product matrix is ever formed.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "cox/linalg/checks.h"
#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct {
namespace {

constexpr std::string_view kName = "R2IVN ";

// Rotates the row (x(first..n), y) into rows first..n of the factor and
// the rotated responses; on return x(first..n) and y hold what is left
// over (zeros and the residual of y).
void rotate_into(const ColMajor<double>& factor, Vec1<double> rhs,
                 Vec1<double> x, double& y, int first, int n) {
  for (int j = first; j <= n; ++j) {
    const double xj = x(j);
    if (xj == 0.0) {
      continue;
    }
    const double rjj = factor(j, j);
    const double h = std::hypot(rjj, xj);
    const double c = rjj / h;
    const double s = xj / h;
    factor(j, j) = h;
    x(j) = 0.0;
    for (int k = j + 1; k <= n; ++k) {
      const double rjk = factor(j, k);
      factor(j, k) = c * rjk + s * x(k);
      x(k) = c * x(k) - s * rjk;
    }
    const double zj = rhs(j);
    rhs(j) = c * zj + s * y;
    y = c * y - s * zj;
  }
}

}  // namespace

template <class Real>
R2IVN<Real>::R2IVN(int nvar) : nvar_(nvar) {
  const ErrorScope scope(kName);
  ArgumentChecks checks = linalg::kernel_checks();
  checks.at_least("NVAR", nvar, 1);
  if (checks.passed()) {
    const auto n = static_cast<std::size_t>(nvar);
    factor_.assign(n * n, 0.0);
    rhs_.assign(n, 0.0);
    reduced_rhs_.assign(n, 0.0);
    xmin_.assign(n, 0.0);
    xmax_.assign(n, 0.0);
    sumsq_.assign(n, 0.0);
    row_.assign(n, 0.0);
  } else {
    nvar_ = 0;
  }
}

template <class Real>
void R2IVN<Real>::add(const Real* x_ptr, Real y) {
  if (nvar_ == 0) {
    return;
  }
  const Vec1<const Real> x{x_ptr, nvar_};
  const Vec1<double> row = vec1(row_);
  const Vec1<double> sumsq = vec1(sumsq_);
  const Vec1<double> xmin = vec1(xmin_);
  const Vec1<double> xmax = vec1(xmax_);
  for (int j = 1; j <= nvar_; ++j) {
    const double v = x(j);
    row(j) = v;
    sumsq(j) += v * v;
    if (nobs_ == 0) {
      xmin(j) = v;
      xmax(j) = v;
    } else {
      xmin(j) = std::min(xmin(j), v);
      xmax(j) = std::max(xmax(j), v);
    }
  }
  ++nobs_;
  double response = y;
  const ColMajor<double> factor{factor_.data(), nvar_, nvar_, nvar_};
  rotate_into(factor, vec1(rhs_), row, response, 1, nvar_);
}

// Rule 1: a constant regressor is dependent when it is zero or when an
// earlier regressor already was a non-zero constant (that one plays the
// part of the intercept).
template <class Real>
bool R2IVN<Real>::constant_is_dependent(int j, bool& seen_nonzero_constant) const {
  const double smallest = vec1(xmin_)(j);
  const bool constant = nobs_ == 0 || smallest == vec1(xmax_)(j);
  if (!constant) {
    return false;
  }
  if (nobs_ == 0 || smallest == 0.0) {
    return true;
  }
  const bool dependent = seen_nonzero_constant;
  seen_nonzero_constant = true;
  return dependent;
}

template <class Real>
void R2IVN<Real>::finish(Real tol, Real* coef, Real* r_ptr, int ldr, int& irank,
                         int* idep) {
  const ErrorScope scope(kName);
  ArgumentChecks checks = linalg::kernel_checks(2);
  linalg::check_tolerance(checks, tol).at_least("LDR", ldr, std::max(nvar_, 1));
  if (checks.passed() && nvar_ > 0) {
    finish_body(tol, coef, r_ptr, ldr, irank, idep);
  }
}

template <class Real>
void R2IVN<Real>::finish_body(Real tol, Real* coef, Real* r_ptr, int ldr, int& irank,
                              int* idep) {
  const int n = nvar_;
  std::vector<double> work(factor_);
  reduced_rhs_ = rhs_;
  const ColMajor<double> factor{work.data(), n, n, n};
  const Vec1<int> dependent{idep, n};
  const double tol2 = static_cast<double>(tol) * tol;
  bool seen_nonzero_constant = false;
  irank = 0;
  for (int j = 1; j <= n; ++j) {
    // factor(j, j)^2 is the residual sum of squares of regressor j after
    // the kept regressors before it; the column norm is invariant under
    // the rotations, so sumsq_ is its uncentred sum of squares.
    const double residual = factor(j, j) * factor(j, j);
    const bool by_constant = constant_is_dependent(j, seen_nonzero_constant);
    if (!by_constant && residual > tol2 * vec1(sumsq_)(j)) {
      dependent(j) = 0;
      ++irank;
      continue;
    }
    dependent(j) = 1;
    remove_regressor(factor, j);
  }

  const ColMajor<Real> r{r_ptr, n, n, ldr};
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      r(i, j) = i <= j ? store<Real>(factor(i, j)) : Real(0);
    }
  }
  solve(r_ptr, ldr, coef);
}

// The regressor's column is cleared and its row, now a row of the other
// regressors only, is rotated into the later rows, so that the factor
// stays the one of the data with that regressor set to zero.
template <class Real>
void R2IVN<Real>::remove_regressor(const ColMajor<double>& factor, int j) {
  const int n = nvar_;
  for (int i = 1; i <= j; ++i) {
    factor(i, j) = 0.0;
  }
  const Vec1<double> row = vec1(row_);
  const Vec1<double> reduced = vec1(reduced_rhs_);
  for (int k = 1; k <= n; ++k) {
    row(k) = k > j ? factor(j, k) : 0.0;
  }
  for (int k = j + 1; k <= n; ++k) {
    factor(j, k) = 0.0;
  }
  double response = reduced(j);
  reduced(j) = 0.0;
  rotate_into(factor, reduced, row, response, j + 1, n);
}

template <class Real>
void R2IVN<Real>::solve(const Real* r_ptr, int ldr, Real* coef_ptr) const {
  const int n = nvar_;
  if (n == 0) {
    return;
  }
  const ColMajor<const Real> r{r_ptr, n, n, ldr};
  const Vec1<Real> coef{coef_ptr, n};
  for (int i = n; i >= 1; --i) {
    if (r(i, i) == Real(0)) {
      coef(i) = Real(0);
      continue;
    }
    double s = vec1(reduced_rhs_)(i);
    for (int k = i + 1; k <= n; ++k) {
      s -= static_cast<double>(r(i, k)) * coef(k);
    }
    coef(i) = store<Real>(s / r(i, i));
  }
}

template class R2IVN<float>;
template class R2IVN<double>;

}  // namespace coxpct
