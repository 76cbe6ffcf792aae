// The risk set of a distinct time t(i) is every row whose time is at or
// after t(i). Swept, a risk-set sum is accumulated in double over the rows
// in descending order of time, and each time's sum is stored (for floats
// rounded once to single precision) as soon as every row at risk there has
// been added:
// one pass over the rows and one over the times, O(n) a sum. Each sum is
// swept on its own, so that a covariate's column is read in storage order.
// The times are of the routines' real type (float or double); the sums are
// double in both.
//
// The order of the additions is fixed: rows in descending order of time,
// rows with equal times in descending order of row. When the list of times
// does not ascend (or holds a NaN) the sweep cannot carry a sum from one
// time to the next; each time then gets a sum of its own over the same
// rows in the same order, so it stores the same bits as the sweep would.
#pragma once

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "numeric/matrix_view.h"

namespace coxpct::estimation {

template <class Real>
bool ascends(const Vec1<const Real>& t, int count) {
  for (int i = 1; i < count; ++i) {
    if (!(t(i) <= t(i + 1))) {
      return false;  // a descent or a NaN
    }
  }
  return true;
}

// How many of the ascending times t are at or before `time`, and how many
// are before it.
template <class Real>
int times_at_or_before(const Vec1<const Real>& t, Real time) {
  return static_cast<int>(std::upper_bound(t.begin(), t.end(), time) - t.begin());
}
template <class Real>
int times_before(const Vec1<const Real>& t, Real time) {
  return static_cast<int>(std::lower_bound(t.begin(), t.end(), time) - t.begin());
}

// The largest time that is not a NaN; false when every time is a NaN.
template <class Real>
bool latest_time(const Vec1<const Real>& time, Real& latest) {
  bool found = false;
  for (int j = 1; j <= time.size(); ++j) {
    const Real t = time(j);
    if (t == t && (!found || t > latest)) {
      latest = t;
      found = true;
    }
  }
  return found;
}

// The rows whose time is a number, in descending order of time and, among
// equal times, of row. A NaN time is never at risk.
template <class Real>
std::vector<int> rows_latest_first(const Vec1<const Real>& time) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(time.size()));
  for (int j = time.size(); j >= 1; --j) {
    if (!std::isnan(time(j))) rows.push_back(j);
  }
  // Rows already in ascending order of time (as the driver passes them)
  // are in the wanted order now; any other order is sorted into it.
  const auto later = [&time](int p, int q) {
    return time(p) > time(q) || (time(p) == time(q) && p > q);
  };
  if (!std::is_sorted(rows.begin(), rows.end(), later)) {
    std::sort(rows.begin(), rows.end(), later);
  }
  return rows;
}

// Which rows each time's risk set holds, for forming its sums one at a
// time: when the times ascend, the risk set of t(i) is the first
// at_risk(i) of the rows latest first, and a sum grows from one time to the
// next (the sweep); otherwise each time takes the rows at risk from the
// whole list.
template <class Real>
class RiskSetPlan {
 public:
  RiskSetPlan(const Vec1<const Real>& t, const Vec1<const Real>& time)
      : t_(t), time_(time), rows_(rows_latest_first(time)), ascending_(ascends(t, t.size())) {
    if (!ascending_) return;
    at_risk_.resize(static_cast<std::size_t>(t.size()));
    const Vec1<int> at_risk = vec1(at_risk_);
    std::size_t next = 0;
    for (int i = t.size(); i >= 1; --i) {
      while (next < rows_.size() && time(rows_[next]) >= t(i)) ++next;
      at_risk(i) = static_cast<int>(next);
    }
  }

  const std::vector<int>& rows() const { return rows_; }

  // For each time i, the sum of term(row) over its risk set, added in
  // double in the order of rows(), handed to store(i, sum).
  template <class Term, class Store>
  void sums(Term term, Store store) const {
    if (ascending_) {
      const Vec1<const int> at_risk = vec1(at_risk_);
      std::size_t next = 0;
      double sum = 0.0;
      for (int i = t_.size(); i >= 1; --i) {
        for (; next < static_cast<std::size_t>(at_risk(i)); ++next) sum += term(rows_[next]);
        store(i, sum);
      }
      return;
    }
    for (int i = 1; i <= t_.size(); ++i) {
      double sum = 0.0;
      // A comparison with a NaN time is false, so such a time gets nothing.
      for (int row : rows_) {
        if (time_(row) >= t_(i)) sum += term(row);
      }
      store(i, sum);
    }
  }

 private:
  Vec1<const Real> t_;
  Vec1<const Real> time_;
  std::vector<int> rows_;
  bool ascending_;
  std::vector<int> at_risk_;
};

}  // namespace coxpct::estimation
