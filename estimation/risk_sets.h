// Which distinct times a row is at risk at: those t(i) with time >= t(i).
// When the list of times ascends (no NaN) these form a prefix, so the
// routines can run over 1..count instead of testing every time; the
// additions into each sum still come in row order, so the sums are the
// same bits as those of the plain double loop over (time, row).
#pragma once

#include <algorithm>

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

// Number of times t(1..count) that are <= time, for ascending t.
inline int times_at_or_before(const float* t, int count, float time) {
  return static_cast<int>(std::upper_bound(t, t + count, time) - t);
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

}  // namespace coxpct::estimation
