// The risk set of a distinct time t(i) is every row whose time is at or
// after t(i). Swept, its sums are accumulated in double in one sweep: the rows in
// descending order of time are added to running sums, and each time's sums
// are stored, rounded once to single precision, as soon as every row at
// risk there has been added. The sweep costs one pass over the rows and one
// over the times, O(n p) for p sums.
//
// The order of the additions is fixed: rows in descending order of time,
// rows with equal times in descending order of row. When the list of times
// does not ascend (or holds a NaN) the sweep cannot share its running sums
// between times; each time then gets sums of its own over the same rows in
// the same order, so it stores the same bits as the sweep would.
#pragma once

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "numeric/matrix_view.h"

namespace coxpct::estimation {

inline bool ascends(const Vec1<const float>& t, int count) {
  for (int i = 1; i < count; ++i) {
    if (!(t(i) <= t(i + 1))) {
      return false;  // a descent or a NaN
    }
  }
  return true;
}

// How many of the ascending times t are at or before `time`, and how many
// are before it.
inline int times_at_or_before(const Vec1<const float>& t, float time) {
  return static_cast<int>(std::upper_bound(t.begin(), t.end(), time) - t.begin());
}
inline int times_before(const Vec1<const float>& t, float time) {
  return static_cast<int>(std::lower_bound(t.begin(), t.end(), time) - t.begin());
}

// The largest time that is not a NaN; false when every time is a NaN.
inline bool latest_time(const Vec1<const float>& time, float& latest) {
  bool found = false;
  for (int j = 1; j <= time.size(); ++j) {
    const float t = time(j);
    if (t == t && (!found || t > latest)) {
      latest = t;
      found = true;
    }
  }
  return found;
}

// The rows whose time is a number, in descending order of time and, among
// equal times, of row. A NaN time is never at risk.
inline std::vector<int> rows_latest_first(const Vec1<const float>& time) {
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

// Running sums over the risk sets of the times t(1..count). `sums` has
// clear() (to start over), add(row) and store(i) (the sums so far belong
// to time i).
template <class Sums>
void sweep_risk_sets(const Vec1<const float>& t, const Vec1<const float>& time,
                     const std::vector<int>& rows, Sums& sums) {
  if (ascends(t, t.size())) {
    // The risk sets grow as the times decrease: each adds the rows that
    // reach back to its time.
    std::size_t next = 0;
    sums.clear();
    for (int i = t.size(); i >= 1; --i) {
      while (next < rows.size() && time(rows[next]) >= t(i)) {
        sums.add(rows[next]);
        ++next;
      }
      sums.store(i);
    }
    return;
  }
  for (int i = 1; i <= t.size(); ++i) {
    sums.clear();
    // A comparison with a NaN time is false, so such a time gets nothing.
    for (int row : rows) {
      if (time(row) >= t(i)) sums.add(row);
    }
    sums.store(i);
  }
}

}  // namespace coxpct::estimation
