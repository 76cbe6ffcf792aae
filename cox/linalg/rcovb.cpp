// Covariance s2 R^-1 R^-T from an upper-triangular factor whose zero
// pivots mark inestimable coefficients: their rows and columns are zero.
#include <vector>

#include "cox/linalg/checks.h"
#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct {
namespace {

// T = R^-1 as if the rows of zero pivots (and so their columns of the
// inverse) were not there.
template <class Real>
void invert_upper(const ColMajor<const Real>& r, const ColMajor<Real>& t, int n) {
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      t(i, j) = Real(0);
    }
    if (r(j, j) == Real(0)) {
      continue;
    }
    t(j, j) = store<Real>(1.0 / r(j, j));
    for (int i = j - 1; i >= 1; --i) {
      if (r(i, i) == Real(0)) {
        continue;
      }
      double s = 0.0;
      for (int k = i + 1; k <= j; ++k) {
        s += static_cast<double>(r(i, k)) * t(k, j);
      }
      t(i, j) = store<Real>(-s / r(i, i));
    }
  }
}

template <class Real>
void rcovb_body(int n, const Real* r_ptr, int ldr, Real s2, Real* cov_ptr, int ldcov) {
  ArgumentChecks checks = linalg::kernel_checks();
  checks.at_least("N", n, 1).at_least("LDR", ldr, n)
      .at_least("LDCOV", ldcov, n);
  if (!checks.passed()) {
    return;
  }
  const ColMajor<const Real> r{r_ptr, n, n, ldr};
  // The inverse is kept apart so that cov may be the storage of r.
  std::vector<Real> inverse(static_cast<std::size_t>(n) * n);
  const ColMajor<Real> t{inverse.data(), n, n, n};
  invert_upper(r, t, n);

  const ColMajor<Real> cov{cov_ptr, n, n, ldcov};
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= j; ++i) {
      double s = 0.0;
      for (int k = j; k <= n; ++k) {
        s += static_cast<double>(t(i, k)) * t(j, k);
      }
      cov(i, j) = store<Real>(s2 == Real(1) ? s : s2 * s);
    }
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = j + 1; i <= n; ++i) {
      cov(i, j) = cov(j, i);
    }
  }
}

}  // namespace

void RCOVB(int n, const float* r, int ldr, float s2, float* cov, int ldcov) {
  const ErrorScope scope("RCOVB ");
  rcovb_body(n, r, ldr, s2, cov, ldcov);
}

void RCOVB(int n, const double* r, int ldr, double s2, double* cov, int ldcov) {
  const ErrorScope scope("RCOVB ");
  rcovb_body(n, r, ldr, s2, cov, ldcov);
}

}  // namespace coxpct
