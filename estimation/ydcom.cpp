// Risk-set size, number of events and sum of relative risks exp(W) at each
// distinct time. The loops run row by row, so exp(W(j)) is evaluated once
// per row; every sum still receives its terms in row order.
#include <algorithm>
#include <cmath>

#include "estimation/estimation.h"
#include "estimation/risk_sets.h"
#include "numeric/matrix_view.h"
#include "numeric/single.h"

namespace coxpct {
namespace {

struct RiskSums {
  float* r;
  float* d;
  float* s;
};

// One row at risk at the times 0..count-1 of the list.
void add_to_prefix(const RiskSums& sums, int count, double risk) {
  for (int i = 0; i < count; ++i) {
    sums.r[i] = f32(sums.r[i] + 1.0);
  }
  for (int i = 0; i < count; ++i) {
    sums.s[i] = f32(sums.s[i] + risk);
  }
}

void add_row_ascending(const Vec1<const float>& u, const RiskSums& sums,
                       float time, bool event, double risk) {
  const float* times = u.data();
  const int count = estimation::times_at_or_before(times, u.size(), time);
  add_to_prefix(sums, count, risk);
  if (!event) {
    return;
  }
  // The times equal to this row's time end the prefix.
  for (int i = static_cast<int>(std::lower_bound(times, times + count, time) -
                                times);
       i < count; ++i) {
    sums.d[i] = f32(sums.d[i] + 1.0);
  }
}

// A comparison with a NaN time is false, so such a time gets nothing.
void add_row_any_order(const Vec1<const float>& u, const RiskSums& sums,
                       float time, bool event, double risk) {
  const float* times = u.data();
  for (int i = 0; i < u.size(); ++i) {
    const bool at_risk = time >= times[i];
    sums.r[i] = at_risk ? f32(sums.r[i] + 1.0) : sums.r[i];
    sums.s[i] = at_risk ? f32(sums.s[i] + risk) : sums.s[i];
  }
  if (!event) {
    return;
  }
  for (int i = 0; i < u.size(); ++i) {
    if (time == times[i]) {
      sums.d[i] = f32(sums.d[i] + 1.0);
    }
  }
}

}  // namespace

void YDCOM(int n, int m, int nu, const float* u_ptr, const float* a_ptr,
           float* r_ptr, float* d_ptr, float* s_ptr, const float* w_ptr) {
  if (n < 1) {
    return;
  }
  std::fill(d_ptr, d_ptr + n, 0.0f);
  std::fill(r_ptr, r_ptr + n, 0.0f);
  std::fill(s_ptr, s_ptr + n, 0.0f);
  if (nu < 1) {
    return;
  }
  const ColMajor<const float> a{a_ptr, n, m, n};
  const Vec1<const float> u{u_ptr, nu};
  const Vec1<const float> w{w_ptr, n};
  const RiskSums sums{r_ptr, d_ptr, s_ptr};
  const bool ascending = estimation::ascends(u, nu);
  for (int j = 1; j <= n; ++j) {
    const float time = a(j, 1);
    if (std::isnan(time)) {
      continue;  // never at risk
    }
    const bool event = a(j, 2) == 0.0f;  // -0.0 is an event too
    const double risk = std::exp(static_cast<double>(w(j)));
    if (ascending) {
      add_row_ascending(u, sums, time, event, risk);
    } else {
      add_row_any_order(u, sums, time, event, risk);
    }
  }
}

}  // namespace coxpct
