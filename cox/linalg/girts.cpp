// Triangular solves in which a zero pivot gives a zero component; an
// equation that the zero pivot leaves unsatisfied is reported once.
#include <cmath>

#include "cox/linalg/checks.h"
#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "numeric/single.h"

namespace coxpct {
namespace {

// The residual of an equation with a zero pivot is noise when it is within
// this many relative spacings of the terms that produced it.
constexpr double kInconsistencyFactor = 200.0;

struct Solve {
  const ColMajor<const float>& r;
  const ColMajor<const float>& b;
  const ColMajor<float>& x;
  int n;
  int first_warning_code;
  bool warned = false;
};

bool is_inconsistent(double residual, double eliminated, double bi) {
  const double eps = AMACH(4);
  return std::fabs(residual) >
         kInconsistencyFactor * eps * (eliminated + std::fabs(bi));
}

// R X = B, from the last equation up.
void back_substitute(Solve& s, int col) {
  for (int i = s.n; i >= 1; --i) {
    const double bi = s.b(i, col);
    double residual = bi;
    double eliminated = 0.0;
    for (int k = i + 1; k <= s.n; ++k) {
      const double term = static_cast<double>(s.r(i, k)) * s.x(k, col);
      residual -= term;
      eliminated += std::fabs(term);
    }
    if (s.r(i, i) != 0.0f) {
      s.x(i, col) = f32(residual / s.r(i, i));
      continue;
    }
    s.x(i, col) = 0.0f;
    if (!s.warned && is_inconsistent(residual, eliminated, bi)) {
      s.warned = true;
      E1PRMI(1, i);
      E1PRMI(2, col);
      E1PRMR(1, f32(bi));
      E1MES(ErrorType::kWarning, s.first_warning_code,
            "The linear system of equations is inconsistent within the "
            "computed tolerance.  Elements of row %(I1) are zero, but "
            "B(%(I1),%(I2)) = %(R1).  X(%(I1),%(I2)) is set to zero.");
    }
  }
}

// R^T X = B, from the first equation down.
void forward_substitute(Solve& s, int col) {
  for (int i = 1; i <= s.n; ++i) {
    const double bi = s.b(i, col);
    double residual = bi;
    double eliminated = 0.0;
    for (int k = 1; k < i; ++k) {
      const double term = static_cast<double>(s.r(k, i)) * s.x(k, col);
      residual -= term;
      eliminated += std::fabs(term);
    }
    if (s.r(i, i) != 0.0f) {
      s.x(i, col) = f32(residual / s.r(i, i));
      continue;
    }
    s.x(i, col) = 0.0f;
    if (!s.warned && is_inconsistent(residual, eliminated, bi)) {
      s.warned = true;
      E1PRMI(1, i);
      E1PRMI(2, col);
      E1MES(ErrorType::kWarning, s.first_warning_code + 1,
            "The linear system of equations is inconsistent within the "
            "computed tolerance.  X(%(I1),%(I2)) is set to zero.");
    }
  }
}

int count_nonzero_pivots(const ColMajor<const float>& r, int n) {
  int rank = 0;
  for (int i = 1; i <= n; ++i) {
    if (r(i, i) != 0.0f) {
      ++rank;
    }
  }
  return rank;
}

// Out of line: inlined into GIRTS beside the unwinding path of its error
// scope, the solves compiled with their sums kept in memory and the fit ran
// 5% slower.
[[gnu::noinline]] void girts_body(int n, const float* r_ptr, int ldr, int nb,
                                  const float* b_ptr, int ldb, int ipath, int& irank,
                                  float* x_ptr, int ldx) {
  ArgumentChecks checks = linalg::kernel_checks();
  checks.at_least("N", n, 1).at_least("LDR", ldr, n).at_least("NB", nb, 1)
      .at_least("LDB", ldb, n).in_range("IPATH", ipath, 1, 2)
      .at_least("LDX", ldx, n);
  if (!checks.passed()) {
    return;
  }
  const ColMajor<const float> r{r_ptr, n, n, ldr};
  // x may be the storage of b: each b(i) is read before x(i) replaces it.
  const ColMajor<const float> b{b_ptr, n, nb, ldb};
  const ColMajor<float> x{x_ptr, n, nb, ldx};
  Solve solve{r, b, x, n, checks.code()};
  for (int col = 1; col <= nb; ++col) {
    if (ipath == 1) {
      back_substitute(solve, col);
    } else {
      forward_substitute(solve, col);
    }
  }
  irank = count_nonzero_pivots(r, n);
}

}  // namespace

void GIRTS(int n, const float* r, int ldr, int nb, const float* b, int ldb,
           int ipath, int& irank, float* x, int ldx) {
  const ErrorScope scope("GIRTS ");
  girts_body(n, r, ldr, nb, b, ldb, ipath, irank, x, ldx);
}

}  // namespace coxpct
