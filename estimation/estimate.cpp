// Risk-set sums of exp(W) and of exp(W) times each covariate at the event
// times, and their ratio, the weighted covariate means. The sums are
// accumulated in double in one sweep over the rows (risk_sets.h) and
// rounded once when stored; the means are formed from the stored sums.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "estimation/estimation.h"
#include "estimation/risk_sets.h"
#include "numeric/matrix_view.h"
#include "numeric/single.h"

namespace coxpct {
namespace {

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
  const Vec1<float> s0{s0_ptr, ne};
  const ColMajor<float> s1{s1_ptr, ne, std::max(nc, 0), n};
  const ColMajor<float> zb{zb_ptr, ne, std::max(nc, 0), n};
  const estimation::RiskSetPlan plan(ue, Vec1<const float>{a.column(1), n});
  // exp(W) once per row.
  const Vec1<const float> w{w_ptr, n};
  std::vector<double> risks(static_cast<std::size_t>(n));
  const Vec1<double> risk = vec1(risks);
  for (int row : plan.rows()) risk(row) = std::exp(static_cast<double>(w(row)));
  plan.sums([&](int row) { return risk(row); },
            [&](int i, double sum) { s0(i) = f32(sum); });
  for (int k = 1; k <= s1.cols(); ++k) {
    const Vec1<const float> covariate{a.column(k + 3), n};
    const Vec1<float> sums{s1.column(k), ne};
    plan.sums([&](int row) { return risk(row) * covariate(row); },
              [&](int i, double sum) { sums(i) = f32(sum); });
  }
  form_means(a, ue, s0, s1, zb);
}

}  // namespace coxpct
