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
#include "numeric/real.h"

namespace coxpct {
namespace {

// An event time with no row at risk keeps its means at zero; any other
// gets S1/S0, even when the weights underflowed to 0/0.
template <class Real>
void form_means(const ColMajor<const Real>& a, const Vec1<const Real>& ue,
                const Vec1<const Real>& s0, const ColMajor<Real>& s1,
                const ColMajor<Real>& zb) {
  Real latest = Real(0);
  if (!estimation::latest_time(Vec1<const Real>{a.column(1), a.rows()}, latest)) {
    return;
  }
  for (int i = 1; i <= ue.size(); ++i) {
    if (!(latest >= ue(i))) {
      continue;
    }
    for (int k = 1; k <= s1.cols(); ++k) {
      zb(i, k) = store<Real>(static_cast<double>(s1(i, k)) / s0(i));
    }
  }
}

template <class Real>
void estimate_means(int ne, int n, int nc, int m, const Real* a_ptr, const Real* ue_ptr,
                    Real* s0_ptr, Real* s1_ptr, Real* zb_ptr, const Real* w_ptr) {
  if (n < 1) {
    return;
  }
  const std::size_t extent = static_cast<std::size_t>(n) * std::max(nc, 0);
  std::fill(s0_ptr, s0_ptr + n, Real(0));
  std::fill(s1_ptr, s1_ptr + extent, Real(0));
  std::fill(zb_ptr, zb_ptr + extent, Real(0));
  if (ne < 1) {
    return;
  }
  const ColMajor<const Real> a{a_ptr, n, m, n};
  const Vec1<const Real> ue{ue_ptr, ne};
  const Vec1<Real> s0{s0_ptr, ne};
  const ColMajor<Real> s1{s1_ptr, ne, std::max(nc, 0), n};
  const ColMajor<Real> zb{zb_ptr, ne, std::max(nc, 0), n};
  const estimation::RiskSetPlan<Real> plan(ue, Vec1<const Real>{a.column(1), n});
  // exp(W) once per row.
  const Vec1<const Real> w{w_ptr, n};
  std::vector<double> risks(static_cast<std::size_t>(n));
  const Vec1<double> risk = vec1(risks);
  for (int row : plan.rows()) risk(row) = std::exp(static_cast<double>(w(row)));
  plan.sums([&](int row) { return risk(row); },
            [&](int i, double sum) { s0(i) = store<Real>(sum); });
  for (int k = 1; k <= s1.cols(); ++k) {
    const Vec1<const Real> covariate{a.column(k + 3), n};
    const Vec1<Real> sums{s1.column(k), ne};
    plan.sums([&](int row) { return risk(row) * covariate(row); },
              [&](int i, double sum) { sums(i) = store<Real>(sum); });
  }
  form_means(a, ue, Vec1<const Real>(s0), s1, zb);
}

}  // namespace

void ESTIMATE(int ne, int n, int nc, int m, const float* a, const float* ue, float* s0,
              float* s1, float* zb, const float* w) {
  estimate_means(ne, n, nc, m, a, ue, s0, s1, zb, w);
}

void ESTIMATE(int ne, int n, int nc, int m, const double* a, const double* ue, double* s0,
              double* s1, double* zb, const double* w) {
  estimate_means(ne, n, nc, m, a, ue, s0, s1, zb, w);
}

}  // namespace coxpct
