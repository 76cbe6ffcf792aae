// The distinct values of one column, with runs of equal adjacent values
// collapsed; on a sorted column that is the ascending list of its values.
#include "estimation/estimation.h"
#include "numeric/matrix_view.h"

namespace coxpct {
namespace {

// Row 1 is compared with itself too, so a NaN there is listed twice; the
// list can then hold one entry more than there are rows.
template <class Real>
int listed_count(const Vec1<const Real>& column) {
  int count = 1;
  Real last = column(1);
  for (int i = 1; i <= column.size(); ++i) {
    if (column(i) != last) {
      ++count;
      last = column(i);
    }
  }
  return count;
}

template <class Real>
void list_distinct(int n, int m, int jcol, const Real* a_ptr, Real* u_ptr, int& nu) {
  if (n < 1) {
    nu = 0;  // nothing to list; u is left alone
    return;
  }
  const ColMajor<const Real> a{a_ptr, n, m, n};
  const Vec1<const Real> column{a.column(jcol), n};
  const Vec1<Real> u{u_ptr, n};
  // u has room for n entries: when every row would give an entry of its
  // own after a NaN in row 1, the second copy of that NaN is left out
  // rather than written past the end.
  const int first = listed_count(column) <= n ? 1 : 2;
  nu = 1;
  u(1) = column(1);
  for (int i = first; i <= n; ++i) {
    if (column(i) != u(nu)) {
      ++nu;
      u(nu) = column(i);
    }
  }
}

}  // namespace

void RANK(int n, int m, int jcol, const float* a, float* u, int& nu) {
  list_distinct(n, m, jcol, a, u, nu);
}

void RANK(int n, int m, int jcol, const double* a, double* u, int& nu) {
  list_distinct(n, m, jcol, a, u, nu);
}

}  // namespace coxpct
