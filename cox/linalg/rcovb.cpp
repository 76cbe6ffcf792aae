// Covariance s2 R^-1 R^-T from an upper-triangular factor whose zero
// pivots mark inestimable coefficients: their rows and columns are zero.
#include <vector>

#include "cox/linalg/checks.h"
#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/single.h"

namespace coxpct {
namespace {

// T = R^-1 as if the rows of zero pivots (and so their columns of the
// inverse) were not there.
void invert_upper(const ColMajor<const float>& r, const ColMajor<float>& t,
                  int n) {
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      t(i, j) = 0.0f;
    }
    if (r(j, j) == 0.0f) {
      continue;
    }
    t(j, j) = f32(1.0 / r(j, j));
    for (int i = j - 1; i >= 1; --i) {
      if (r(i, i) == 0.0f) {
        continue;
      }
      double s = 0.0;
      for (int k = i + 1; k <= j; ++k) {
        s += static_cast<double>(r(i, k)) * t(k, j);
      }
      t(i, j) = f32(-s / r(i, i));
    }
  }
}

void rcovb_body(int n, const float* r_ptr, int ldr, float s2, float* cov_ptr,
                int ldcov) {
  ArgumentChecks checks = linalg::kernel_checks();
  checks.at_least("N", n, 1).at_least("LDR", ldr, n)
      .at_least("LDCOV", ldcov, n);
  if (!checks.passed()) {
    return;
  }
  const ColMajor<const float> r{r_ptr, n, n, ldr};
  // The inverse is kept apart so that cov may be the storage of r.
  std::vector<float> inverse(static_cast<std::size_t>(n) * n);
  const ColMajor<float> t{inverse.data(), n, n, n};
  invert_upper(r, t, n);

  const ColMajor<float> cov{cov_ptr, n, n, ldcov};
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= j; ++i) {
      double s = 0.0;
      for (int k = j; k <= n; ++k) {
        s += static_cast<double>(t(i, k)) * t(j, k);
      }
      cov(i, j) = f32(s2 == 1.0f ? s : s2 * s);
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

}  // namespace coxpct
