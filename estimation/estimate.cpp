// Risk-set sums of exp(W) and of exp(W) times each covariate at the event
// times, and their ratio, the weighted covariate means. The loops run row
// by row so that exp(W(j)) and its products with the covariates are formed
// once per row; each sum still receives its terms in row order. The means
// are formed once from the final sums, which is the value the running
// division leaves after the last row at risk.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "estimation/estimation.h"
#include "estimation/risk_sets.h"
#include "numeric/matrix_view.h"
#include "numeric/single.h"

namespace coxpct {
namespace {

// Adds term to sum(0..count-1).
void add_to_prefix(float* sum, int count, double term) {
  for (int i = 0; i < count; ++i) {
    sum[i] = f32(sum[i] + term);
  }
}

// Adds term where the row is at risk; a NaN time gets nothing.
void add_where_at_risk(float* sum, const float* times, int count, float time,
                       double term) {
  for (int i = 0; i < count; ++i) {
    sum[i] = time >= times[i] ? f32(sum[i] + term) : sum[i];
  }
}

struct RiskSetSums {
  const ColMajor<const float>& a;
  const Vec1<const float>& ue;
  const Vec1<const float>& w;
  float* s0;
  const ColMajor<float>& s1;
  int nc;
  bool ascending;

  void add_row(int j) const {
    const float time = a(j, 1);
    const double risk = std::exp(static_cast<double>(w(j)));
    if (ascending) {
      const int count =
          estimation::times_at_or_before(ue.data(), ue.size(), time);
      add_to_prefix(s0, count, risk);
      for (int k = 1; k <= nc; ++k) {
        add_to_prefix(s1.column(k), count, risk * a(j, k + 3));
      }
      return;
    }
    add_where_at_risk(s0, ue.data(), ue.size(), time, risk);
    for (int k = 1; k <= nc; ++k) {
      add_where_at_risk(s1.column(k), ue.data(), ue.size(), time,
                        risk * a(j, k + 3));
    }
  }
};

// An event time with no row at risk keeps its means at zero; any other
// gets S1/S0, even when the weights underflowed to 0/0.
void form_means(const ColMajor<const float>& a, const Vec1<const float>& ue,
                const Vec1<const float>& s0, const ColMajor<float>& s1,
                const ColMajor<float>& zb) {
  float latest = 0.0f;
  if (!estimation::latest_time(Vec1<const float>{a.column(1), a.rows()},
                               latest)) {
    return;
  }
  for (int i = 1; i <= ue.size(); ++i) {
    if (!(latest >= ue(i))) {
      continue;
    }
    for (int k = 1; k <= s1.cols(); ++k) {
      zb(i, k) = f32(static_cast<double>(s1(i, k)) / s0(i));
    }
  }
}

}  // namespace

void ESTIMATE(int ne, int n, int nc, int m, const float* a_ptr,
              const float* ue_ptr, float* s0_ptr, float* s1_ptr,
              float* zb_ptr, const float* w_ptr) {
  if (n < 1) {
    return;
  }
  const std::size_t extent = static_cast<std::size_t>(n) * std::max(nc, 0);
  std::fill(s0_ptr, s0_ptr + n, 0.0f);
  std::fill(s1_ptr, s1_ptr + extent, 0.0f);
  std::fill(zb_ptr, zb_ptr + extent, 0.0f);
  if (ne < 1) {
    return;
  }
  const ColMajor<const float> a{a_ptr, n, m, n};
  const Vec1<const float> ue{ue_ptr, ne};
  const Vec1<const float> w{w_ptr, n};
  const ColMajor<float> s1{s1_ptr, n, std::max(nc, 0), n};
  const ColMajor<float> zb{zb_ptr, n, std::max(nc, 0), n};
  const RiskSetSums sums{a, ue, w, s0_ptr, s1, nc, estimation::ascends(ue, ne)};
  for (int j = 1; j <= n; ++j) {
    if (!std::isnan(a(j, 1))) {
      sums.add_row(j);
    }
  }
  form_means(a, ue, Vec1<const float>{s0_ptr, ne}, s1, zb);
}

}  // namespace coxpct
