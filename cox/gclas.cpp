// GCLAS: the distinct values of one classification variable, ascending.
// A value's level in the model is its position in this list.
#include <cmath>
#include <vector>

#include "cox/engine.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"

namespace coxpct {
namespace cox {
namespace {

// Collects the non-missing values of one column, sorts them, drops repeats and copies the result
// to the caller's array. Both public overloads run the same body under their own error scope. The
// capacity is checked before anything is written, so on the fatal error the count and the array
// keep their former contents.
template <class Real>
std::vector<Real> present_values(int nrow, const Real* x_ptr, int ldx,
                                  int icol) {
  const ColMajor<const Real> x{x_ptr, nrow, icol, ldx};
  std::vector<Real> values;
  values.reserve(static_cast<std::size_t>(nrow));
  for (int i = 1; i <= nrow; ++i) {
    // NaN marks a missing value. It compares unequal even to itself, so each one let through would
    // count as another distinct value.
    if (!std::isnan(x(i, icol))) {
      values.push_back(x(i, icol));
    }
  }
  return values;
}

// Sorted values with each value once.
template <class Real>
std::vector<Real> distinct_ascending(const std::vector<Real>& values) {
  std::vector<Real> sorted(values.size());
  // A column with no present values skips the sort and ends as a count of zero, without an error.
  if (values.empty()) {
    return sorted;
  }
  SVRGN(static_cast<int>(values.size()), values.data(), sorted.data());
  std::vector<Real> distinct;
  for (const Real v : sorted) {
    // After sorting, equal values are neighbours, so comparing with the last one kept is enough:
    // 3, 1, 3, 2 gives 1, 2, 3. The comparison is exact, so values differing only by rounding stay
    // separate.
    if (distinct.empty() || v != distinct.back()) {
      distinct.push_back(v);
    }
  }
  return distinct;
}

template <class Real>
void gclas_body(int nrow, const Real* x, int ldx, int icol, int capacity,
                int& nvalues, Real* clval) {
  const std::vector<Real> distinct =
      distinct_ascending(present_values(nrow, x, ldx, icol));
  const int count = static_cast<int>(distinct.size());
  if (count > capacity) {
    E1PRMI(1, capacity);
    E1MES(ErrorType::kFatal, 1,
          "MAXCL = %(I1) is too small.  MAXCL and the dimension of CLVAL "
          "should be increased, or the number of values of the class "
          "variables must be decreased (e.g, rounding may be desirable).");
    return;
  }
  for (int k = 0; k < count; ++k) {
    clval[k] = distinct[static_cast<std::size_t>(k)];
  }
  nvalues = count;
}

}  // namespace

void GCLAS(int nrow, const float* x, int ldx, int icol, int capacity,
           int& nvalues, float* clval) {
  const ErrorScope scope("GCLAS ");
  gclas_body(nrow, x, ldx, icol, capacity, nvalues, clval);
}

void GCLAS(int nrow, const double* x, int ldx, int icol, int capacity,
           int& nvalues, double* clval) {
  const ErrorScope scope("GCLAS ");
  gclas_body(nrow, x, ldx, icol, capacity, nvalues, clval);
}

}  // namespace cox
}  // namespace coxpct
