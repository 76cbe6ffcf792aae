// Triangular solves in which a zero pivot gives a zero component; an
// equation that the zero pivot leaves unsatisfied is reported once.
#include <cmath>
#include <vector>

#include "cox/linalg/checks.h"
#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"
#include "numeric/wide_vectors.h"

namespace coxpct {
namespace {

// The residual of an equation with a zero pivot is noise when it is within
// this many relative spacings of the terms that produced it.
constexpr double kInconsistencyFactor = 200.0;

// The first equation that a zero pivot left unsatisfied: its row, its
// right-hand side and b(i) as given.
template <class Real>
struct Inconsistency {
  int row = 0;
  int col = 0;
  Real bi = Real(0);
};

template <class Real>
struct Solve {
  const ColMajor<const Real>& r;
  const ColMajor<const Real>& b;
  const ColMajor<Real>& x;
  int n;
  bool warned = false;
  Inconsistency<Real> first;
};

// Within the residual's share of rounding: relative spacings of the type.
template <class Real>
bool is_inconsistent(double residual, double eliminated, double bi) {
  const double eps = Machine<Real>::epsilon;
  return std::fabs(residual) >
         kInconsistencyFactor * eps * (eliminated + std::fabs(bi));
}

// The size of what was taken from b(i): the magnitudes of the known terms,
// summed in the order they were subtracted. Only a zero pivot needs it, so
// it is formed then, from the same terms.
template <class Term>
double eliminated_size(int first, int last, Term term) {
  double eliminated = 0.0;
  for (int k = first; k <= last; ++k) {
    eliminated += std::fabs(term(k));
  }
  return eliminated;
}

// x(i) = residual / R(i,i); a zero pivot gives 0, and the first equation it
// leaves unsatisfied is recorded. size() gives the size of what was
// eliminated from b(i).
template <class Real, class Size>
void solve_for_component(Solve<Real>& s, int i, int col, double bi, double residual,
                         Size size) {
  if (s.r(i, i) != Real(0)) {
    s.x(i, col) = store<Real>(residual / s.r(i, i));
    return;
  }
  s.x(i, col) = Real(0);
  if (s.warned || !is_inconsistent<Real>(residual, size(), bi)) {
    return;
  }
  s.warned = true;
  s.first = {i, col, store<Real>(bi)};
}

// Equation i of column col of R X = B, the later components known.
template <class Real>
void back_substitute_row(Solve<Real>& s, int i, int col) {
  const double bi = s.b(i, col);
  const auto term = [&](int k) {
    return static_cast<double>(s.r(i, k)) * s.x(k, col);
  };
  double residual = bi;
  for (int k = i + 1; k <= s.n; ++k) {
    residual -= term(k);
  }
  solve_for_component(s, i, col, bi, residual,
                      [&] { return eliminated_size(i + 1, s.n, term); });
}

// Equation i of column col of R^T X = B, the earlier components known.
template <class Real>
void forward_substitute_row(Solve<Real>& s, int i, int col) {
  const double bi = s.b(i, col);
  const auto term = [&](int k) {
    return static_cast<double>(s.r(k, i)) * s.x(k, col);
  };
  double residual = bi;
  for (int k = 1; k < i; ++k) {
    residual -= term(k);
  }
  solve_for_component(s, i, col, bi, residual,
                      [&] { return eliminated_size(1, i - 1, term); });
}

// Column by column, R X = B from the last equation up, R^T X = B from the
// first down: the first unsatisfied equation recorded is the first in
// column order.
template <class Real>
void solve_columns(Solve<Real>& s, int nb, int ipath) {
  for (int col = 1; col <= nb; ++col) {
    for (int step = 1; step <= s.n; ++step) {
      if (ipath == 1) {
        back_substitute_row(s, s.n + 1 - step, col);
      } else {
        forward_substitute_row(s, step, col);
      }
    }
  }
}

// The same arithmetic equation by equation across the columns, so that the
// columns' chains of operations proceed side by side. Only whether some
// equation is unsatisfied is kept, not which is first.
template <class Real>
void solve_side_by_side(Solve<Real>& s, int nb, int ipath) {
  for (int step = 1; step <= s.n; ++step) {
    for (int col = 1; col <= nb; ++col) {
      if (ipath == 1) {
        back_substitute_row(s, s.n + 1 - step, col);
      } else {
        forward_substitute_row(s, step, col);
      }
    }
  }
}

// residual(1..nb) -= a x(1..nb), the terms formed as a x in double (for
// doubles, half as many to a vector register as for floats).
template <class Real>
[[gnu::always_inline]] inline void eliminate_across_loop(int nb, double a,
                                                         const Real* __restrict x,
                                                         double* __restrict residual) {
  for (int col = 0; col < nb; ++col) {
    residual[col] -= a * static_cast<double>(x[col]);
  }
}

template <class Real>
COXPCT_WIDE_TARGET void eliminate_across_wide(int nb, double a, const Real* __restrict x,
                                              double* __restrict residual) {
  eliminate_across_loop(nb, a, x, residual);
}

// R^T X = B for many columns at once, each equation eliminated across all
// the columns in vector registers (wide_vectors.h): the solved components
// are kept one row per column of X, so that component k of every column
// lies side by side. Every column gets the arithmetic of the column-by-
// column solve; true when some equation is left unsatisfied.
template <class Real>
bool forward_substitute_across(const ColMajor<const Real>& r, int n, int nb,
                               const ColMajor<Real>& x) {
  const bool wide = wide_vectors_available();
  std::vector<double> residuals(static_cast<std::size_t>(nb));
  std::vector<Real> solved_store(static_cast<std::size_t>(n) * nb);
  const Vec1<double> residual = vec1(residuals);
  const ColMajor<Real> solved{solved_store.data(), nb, n, nb};  // solved(col, k)
  bool warned = false;
  for (int i = 1; i <= n; ++i) {
    for (int col = 1; col <= nb; ++col) {
      residual(col) = x(i, col);  // b(i, col): X is written only at the end
    }
    for (int k = 1; k < i; ++k) {
      const double rki = r(k, i);
      if (wide) {
        eliminate_across_wide(nb, rki, solved.column(k), residual.data());
      } else {
        eliminate_across_loop(nb, rki, solved.column(k), residual.data());
      }
    }
    for (int col = 1; col <= nb; ++col) {
      if (r(i, i) != Real(0)) {
        solved(col, i) = store<Real>(residual(col) / r(i, i));
        continue;
      }
      solved(col, i) = Real(0);
      if (warned) {
        continue;
      }
      const double eliminated = eliminated_size(1, i - 1, [&](int k) {
        return static_cast<double>(r(k, i)) * solved(col, k);
      });
      warned = is_inconsistent<Real>(residual(col), eliminated, x(i, col));
    }
  }
  for (int col = 1; col <= nb; ++col) {
    for (int i = 1; i <= n; ++i) {
      x(i, col) = solved(col, i);
    }
  }
  return warned;
}

// The warning of the first unsatisfied equation (codes first_code on path
// 1, first_code + 1 on path 2).
template <class Real>
void report_inconsistency(const Inconsistency<Real>& e, int ipath, int first_code) {
  E1PRMI(1, e.row);
  E1PRMI(2, e.col);
  if (ipath == 1) {
    E1PRMR(1, e.bi);
    E1MES(ErrorType::kWarning, first_code,
          "The linear system of equations is inconsistent within the "
          "computed tolerance.  Elements of row %(I1) are zero, but "
          "B(%(I1),%(I2)) = %(R1).  X(%(I1),%(I2)) is set to zero.");
  } else {
    E1MES(ErrorType::kWarning, first_code + 1,
          "The linear system of equations is inconsistent within the "
          "computed tolerance.  X(%(I1),%(I2)) is set to zero.");
  }
}

template <class Real>
int count_nonzero_pivots(const ColMajor<const Real>& r, int n) {
  int rank = 0;
  for (int i = 1; i <= n; ++i) {
    if (r(i, i) != Real(0)) {
      ++rank;
    }
  }
  return rank;
}

// Out of line: inlined into GIRTS beside the unwinding path of its error
// scope, the solves compiled with their sums kept in memory and the fit ran
// 5% slower.
template <class Real>
[[gnu::noinline]] void girts_body(int n, const Real* r_ptr, int ldr, int nb,
                                  const Real* b_ptr, int ldb, int ipath, int& irank,
                                  Real* x_ptr, int ldx) {
  ArgumentChecks checks = linalg::kernel_checks();
  checks.at_least("N", n, 1).at_least("LDR", ldr, n).at_least("NB", nb, 1)
      .at_least("LDB", ldb, n).in_range("IPATH", ipath, 1, 2)
      .at_least("LDX", ldx, n);
  if (!checks.passed()) {
    return;
  }
  const ColMajor<const Real> r{r_ptr, n, n, ldr};
  // x may be the storage of b: each b(i) is read before x(i) replaces it.
  const ColMajor<const Real> b{b_ptr, n, nb, ldb};
  const ColMajor<Real> x{x_ptr, n, nb, ldx};
  Solve<Real> solve{r, b, x, n, false, {}};
  solve_columns(solve, nb, ipath);
  // A warning neither prints nor stops where it is issued, so issuing it
  // after the solve leaves the error state as issuing it on the way would.
  if (solve.warned) {
    report_inconsistency(solve.first, ipath, checks.code());
  }
  irank = count_nonzero_pivots(r, n);
}

template <class Real>
bool solve_in_place(int n, const Real* r_ptr, int ldr, int ipath, int nb, Real* x_ptr,
                    int ldx) {
  const ColMajor<const Real> r{r_ptr, n, n, ldr};
  const ColMajor<const Real> b{x_ptr, n, nb, ldx};
  const ColMajor<Real> x{x_ptr, n, nb, ldx};
  if (ipath == 2 && nb > 1) {
    return forward_substitute_across(r, n, nb, x);
  }
  Solve<Real> solve{r, b, x, n, false, {}};
  solve_side_by_side(solve, nb, ipath);
  return solve.warned;
}

}  // namespace

bool solve_triangular_in_place(int n, const float* r, int ldr, int ipath,
                               int nb, float* x, int ldx) {
  return solve_in_place(n, r, ldr, ipath, nb, x, ldx);
}

bool solve_triangular_in_place(int n, const double* r, int ldr, int ipath,
                               int nb, double* x, int ldx) {
  return solve_in_place(n, r, ldr, ipath, nb, x, ldx);
}

void GIRTS(int n, const float* r, int ldr, int nb, const float* b, int ldb,
           int ipath, int& irank, float* x, int ldx) {
  const ErrorScope scope("GIRTS ");
  girts_body(n, r, ldr, nb, b, ldb, ipath, irank, x, ldx);
}

void GIRTS(int n, const double* r, int ldr, int nb, const double* b, int ldb,
           int ipath, int& irank, double* x, int ldx) {
  const ErrorScope scope("GIRTS ");
  girts_body(n, r, ldr, nb, b, ldb, ipath, irank, x, ldx);
}

}  // namespace coxpct
