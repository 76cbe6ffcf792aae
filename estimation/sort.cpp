// Rows of a group in ascending order of time; rows with equal times keep
// their order.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "estimation/estimation.h"
#include "numeric/matrix_view.h"

namespace coxpct {
namespace {

template <class Real>
bool has_nan_time(const ColMajor<Real>& a) {
  for (int i = 1; i <= a.rows(); ++i) {
    if (std::isnan(a(i, 1))) {
      return true;
    }
  }
  return false;
}

// order(k) = the row that goes to position k. Without NaN times the strict
// comparison is a total order, and any stable sort puts the rows where the
// exchange sort would.
template <class Real>
std::vector<int> stable_order(const ColMajor<Real>& a) {
  // The times travel with their rows, so that the sort reads them in
  // storage order rather than through the rows.
  std::vector<std::pair<Real, int>> keys(a.rows());
  const Vec1<std::pair<Real, int>> key = vec1(keys);
  for (int i = 1; i <= a.rows(); ++i) key(i) = {a(i, 1), i};
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& p, const auto& q) { return p.first < q.first; });
  std::vector<int> order(a.rows());
  const Vec1<int> row_at = vec1(order);
  for (int k = 1; k <= a.rows(); ++k) row_at(k) = key(k).second;
  return order;
}

// A NaN time is never exchanged with its neighbour, which no ordinary sort
// reproduces, so the fixed passes of exchanges are made on (time, row)
// pairs. Once a pass exchanges nothing, no later (shorter) pass can.
template <class Real>
std::vector<int> exchange_order(const ColMajor<Real>& a) {
  const int n = a.rows();
  std::vector<std::pair<Real, int>> key_list(n);
  const Vec1<std::pair<Real, int>> keys = vec1(key_list);
  for (int i = 1; i <= n; ++i) {
    keys(i) = {a(i, 1), i};
  }
  // Pass p compares the neighbours (j, j + 1) for j = 1..n - p.
  for (int last = n - 1; last >= 1; --last) {
    bool exchanged = false;
    for (int j = 1; j <= last; ++j) {
      if (keys(j).first > keys(j + 1).first) {
        std::swap(keys(j), keys(j + 1));
        exchanged = true;
      }
    }
    if (!exchanged) {
      break;
    }
  }
  std::vector<int> order(n);
  const Vec1<int> row_at = vec1(order);
  for (int k = 1; k <= n; ++k) {
    row_at(k) = keys(k).second;
  }
  return order;
}

// Moves the stored bits of every column into the new row order.
template <class Real>
void apply_order(const ColMajor<Real>& a, const std::vector<int>& order) {
  const Vec1<const int> row_at = vec1(order);
  std::vector<Real> reordered(a.rows());
  const Vec1<Real> column = vec1(reordered);
  for (int j = 1; j <= a.cols(); ++j) {
    for (int k = 1; k <= a.rows(); ++k) {
      column(k) = a(row_at(k), j);
    }
    std::copy(reordered.begin(), reordered.end(), a.column(j));
  }
}

// Rows already in ascending order of time, none of them NaN, are where any
// of the sorts would leave them; a second pass over the same group finds
// them so, and checking costs one look at each time.
template <class Real>
bool in_time_order(const ColMajor<Real>& a) {
  const Vec1<const Real> time{a.column(1), a.rows()};
  if (std::isnan(time(1))) return false;
  for (int i = 2; i <= time.size(); ++i) {
    if (!(time(i - 1) <= time(i))) return false;  // a descent or a NaN
  }
  return true;
}

template <class Real>
void sort_rows(int n, int m, Real* a_ptr) {
  if (n <= 1 || m < 1) {
    return;
  }
  const ColMajor<Real> a{a_ptr, n, m, n};
  if (in_time_order(a)) {
    return;
  }
  const std::vector<int> order =
      has_nan_time(a) ? exchange_order(a) : stable_order(a);
  apply_order(a, order);
}

}  // namespace

void SORT(int n, int m, float* a) { sort_rows(n, m, a); }

void SORT(int n, int m, double* a) { sort_rows(n, m, a); }

}  // namespace coxpct
