#include "curves/survival.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "numeric/single.h"
#include "numeric/wide_vectors.h"

namespace coxpct::curves {
namespace {

// The factor by which the curve falls at one event time. A hazard increment
// of 1 or more (a risk-set sum below the number of failures) leaves a base
// that is zero or negative; no one survives such a step, so the factor is 0
// rather than the NaN of a negative base raised to a real power.
double survival_factor(float haz, double e) {
  const float base = f32(1.0 - static_cast<double>(haz));
  if (base <= 0.0f) return 0.0;
  return std::pow(static_cast<double>(base), e);
}

}  // namespace

void compute_hazard(GROUPFIT& g) {
  const int ne = g.risk.NE;
  g.curve.HAZ.assign(static_cast<std::size_t>(ne), 0.0f);
  g.curve.CUMHAZ.assign(static_cast<std::size_t>(ne), 0.0f);
  const Vec1<const float> de = g.risk.de();
  const Vec1<const float> se = g.risk.se();
  const Vec1<float> haz = g.curve.haz();
  const Vec1<float> cumhaz = g.curve.cumhaz();
  for (int i = 1; i <= ne; ++i) {
    haz(i) = f32(static_cast<double>(de(i)) / se(i));
    cumhaz(i) = i == 1 ? haz(1)
                       : f32(static_cast<double>(cumhaz(i - 1)) + haz(i));
  }
}

bool relative_risk_is_representable(const GROUPFIT& g) {
  const float e = f32(std::exp(static_cast<double>(g.fit.XB)));
  return e > 0.0f && std::isfinite(e);
}

void compute_survival_curve(GROUPFIT& g) {
  const int ne = g.risk.NE;
  g.curve.SURV.assign(static_cast<std::size_t>(ne) + 1, 1.0f);
  const double e = std::exp(static_cast<double>(g.fit.XB));
  const Vec1<const float> haz = g.curve.haz();
  const OffsetVec<float> surv = g.curve.surv();
  for (int i = 1; i <= ne; ++i) {
    surv(i) = f32(static_cast<double>(surv(i - 1)) * survival_factor(haz(i), e));
  }
}

bool reaches_level(const GROUPFIT& g, float level) {
  const int ne = g.risk.NE;
  if (ne < 1) return false;
  const OffsetVec<const float> surv = g.curve.surv();
  return surv(ne) <= level && level <= surv(1);
}

void find_percentile_time(GROUPFIT& g, float level) {
  const int ne = g.risk.NE;
  const OffsetVec<const float> surv = g.curve.surv();
  // The curve does not rise, but it may stay flat or hold NaN; the index
  // list keeps every i whose value is still at the level or above, and 1
  // elsewhere, so its largest entry is MSEL.
  std::vector<int> candidates(static_cast<std::size_t>(ne));
  const Vec1<int> candidate = vec1(candidates);
  for (int i = 1; i <= ne; ++i) candidate(i) = surv(i) >= level ? i : 1;
  std::vector<int> ascending(static_cast<std::size_t>(ne));
  SVIGN(ne, candidates.data(), ascending.data());
  const int m = ascending.back();
  g.curve.MSEL = m;

  const Vec1<const float> ue = g.risk.ue();
  if (m == ne) {
    g.curve.TP = ue(ne);
    return;
  }
  const double s_m = surv(m);
  const double s_next = surv(m + 1);
  g.curve.TP = f32(ue(m + 1) + (static_cast<double>(ue(m)) - ue(m + 1)) *
                                   (static_cast<double>(level) - s_next) /
                                   (s_m - s_next));
}

void compute_hazard_variance(GROUPFIT& g) {
  const Vec1<const float> cumhaz = g.curve.cumhaz();
  const Vec1<const float> s0 = g.risk.s0();
  const Vec1<float> hvar = g.variance.hvar();
  for (int i = 1; i <= hvar.size(); ++i) {
    hvar(i) = i == 1 ? f32(static_cast<double>(cumhaz(1)) / s0(1))
                     : f32(hvar(i - 1) +
                           (static_cast<double>(cumhaz(i)) - cumhaz(i - 1)) /
                               s0(i));
  }
}

void compute_hazard_gradient(GROUPFIT& g, const float* zcov) {
  const ColMajor<float> hgrad = g.variance.hgrad();
  const int ne = hgrad.rows();
  const int nef = hgrad.cols();
  if (ne < 1 || nef < 1) return;
  const Vec1<const float> cumhaz = g.curve.cumhaz();
  const ColMajor<const float> zb = g.risk.zb();
  const Vec1<const float> z{zcov, nef};
  for (int k = 1; k <= nef; ++k) {
    hgrad(1, k) = f32((static_cast<double>(z(k)) - zb(1, k)) * cumhaz(1));
  }
  for (int i = 2; i <= ne; ++i) {
    const double increment = static_cast<double>(cumhaz(i)) - cumhaz(i - 1);
    for (int k = 1; k <= nef; ++k) {
      hgrad(i, k) = f32(hgrad(i - 1, k) +
                        (static_cast<double>(z(k)) - zb(i, k)) * increment);
    }
  }
}

namespace {

// sum(r) += (gl(r) c) gk(r) for the rows of a block.
[[gnu::always_inline]] inline void add_form_terms_loop(int rows, const float* gl, double c,
                                                       const float* gk, double* sum) {
  for (int r = 0; r < rows; ++r) {
    sum[r] += static_cast<double>(gl[r]) * c * gk[r];
  }
}

COXPCT_WIDE_TARGET void add_form_terms_wide(int rows, const float* gl, double c,
                                            const float* gk, double* sum) {
  add_form_terms_loop(rows, gl, c, gk, sum);
}

// The same in the widest vectors available (wide_vectors.h).
void add_form_terms(bool wide, const Vec1<const float>& gl, double c,
                    const Vec1<const float>& gk, const Vec1<double>& sum) {
  if (wide) {
    add_form_terms_wide(gl.size(), gl.data(), c, gk.data(), sum.data());
  } else {
    add_form_terms_loop(gl.size(), gl.data(), c, gk.data(), sum.data());
  }
}

}  // namespace

void compute_quadratic_forms(GROUPFIT& g) {
  const ColMajor<const float> hgrad = g.variance.hgrad();
  const int nef = hgrad.cols();
  if (hgrad.rows() < 1 || nef < 1) return;
  const ColMajor<const float> cov = g.fit.cov();
  const Vec1<float> qform = g.variance.qform();
  // Each row's terms are added in the order of k (outer) and l (inner);
  // the rows are taken a block at a time, each term for the whole block,
  // so that the gradient's columns are read in storage order.
  constexpr int kBlockRows = 512;
  std::vector<double> sums(kBlockRows);
  const Vec1<double> sum = vec1(sums);
  const bool wide = wide_vectors_available();
  for (int first = 1; first <= hgrad.rows(); first += kBlockRows) {
    const int rows = std::min(kBlockRows, hgrad.rows() - first + 1);
    const ColMajor<const float> block = hgrad.rows_from(first, rows);
    std::fill(sums.begin(), sums.end(), 0.0);
    for (int k = 1; k <= nef; ++k) {
      const Vec1<const float> gk{block.column(k), rows};
      for (int l = 1; l <= nef; ++l) {
        const Vec1<const float> gl{block.column(l), rows};
        add_form_terms(wide, gl, cov(l, k), gk, sum);
      }
    }
    const Vec1<float> out{&qform(first), rows};
    for (int r = 1; r <= rows; ++r) out(r) = f32(sum(r));
  }
}

void compute_survival_variance(GROUPFIT& g) {
  const double scale = std::exp(2.0 * static_cast<double>(g.fit.XB));
  const OffsetVec<const float> surv = g.curve.surv();
  const Vec1<const float> hvar = g.variance.hvar();
  const Vec1<const float> qform = g.variance.qform();
  const Vec1<float> svar = g.variance.svar();
  for (int i = 1; i <= svar.size(); ++i) {
    const double s = surv(i);
    const float surv_squared = f32(s * s);
    const float terms = f32(static_cast<double>(hvar(i)) + qform(i));
    svar(i) = f32(scale * surv_squared * terms);
  }
}

bool curve_variance_is_representable(const GROUPFIT& g) {
  const Vec1<const float> svar = g.variance.svar();
  return std::all_of(svar.begin(), svar.end(), [](float v) { return std::isfinite(v); });
}

void compute_curve_variance(GROUPFIT& g, const float* zcov) {
  g.variance.size_to(g.risk.NE, g.fit.NEF);
  compute_hazard_variance(g);
  compute_hazard_gradient(g, zcov);
  compute_quadratic_forms(g);
  compute_survival_variance(g);
}

}  // namespace coxpct::curves
