#include "driver/survival.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "numeric/single.h"

namespace coxpct::driver {
namespace {

ColMajor<float> gradient_view(GROUPFIT& g, int nef) {
  return ColMajor<float>{g.HGRAD.data(), kMaxObs, nef, kMaxObs};
}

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

float survival_level(float p) { return f32(1.0 - static_cast<double>(p)); }

void compute_hazard(GROUPFIT& g) {
  std::fill(g.HAZ.begin(), g.HAZ.end(), 0.0f);
  std::fill(g.CUMHAZ.begin(), g.CUMHAZ.end(), 0.0f);
  const Vec1<const float> de{g.DE.data(), g.NE};
  const Vec1<const float> se{g.SE.data(), g.NE};
  const Vec1<float> haz{g.HAZ.data(), g.NE};
  const Vec1<float> cumhaz{g.CUMHAZ.data(), g.NE};
  for (int i = 1; i <= g.NE; ++i) {
    haz(i) = f32(static_cast<double>(de(i)) / se(i));
    cumhaz(i) = i == 1 ? haz(1)
                       : f32(static_cast<double>(cumhaz(i - 1)) + haz(i));
  }
}

bool relative_risk_is_representable(const GROUPFIT& g) {
  const float e = f32(std::exp(static_cast<double>(g.XB)));
  return e > 0.0f && std::isfinite(e);
}

void compute_survival_curve(GROUPFIT& g) {
  std::fill(g.SURV.begin(), g.SURV.end(), 1.0f);
  const double e = std::exp(static_cast<double>(g.XB));
  const Vec1<const float> haz{g.HAZ.data(), g.NE};
  // SURV(0) is the first element, so SURV(i) is g.SURV[i].
  for (int i = 1; i <= g.NE; ++i) {
    g.SURV[i] = f32(static_cast<double>(g.SURV[i - 1]) *
                    survival_factor(haz(i), e));
  }
}

bool reaches_level(const GROUPFIT& g, float level) {
  if (g.NE < 1) return false;
  return g.SURV[g.NE] <= level && level <= g.SURV[1];
}

void find_percentile_time(GROUPFIT& g, float level) {
  // The curve does not rise, but it may stay flat or hold NaN; the index
  // list keeps every i whose value is still at the level or above, and 1
  // elsewhere, so its largest entry is MSEL.
  std::vector<int> candidates(g.NE);
  for (int i = 1; i <= g.NE; ++i) {
    candidates[i - 1] = g.SURV[i] >= level ? i : 1;
  }
  std::vector<int> ascending(g.NE);
  SVIGN(g.NE, candidates.data(), ascending.data());
  const int m = ascending.back();
  g.MSEL = m;

  const Vec1<const float> ue{g.UE.data(), g.NE};
  if (m == g.NE) {
    g.TP = ue(g.NE);
    return;
  }
  const double s_m = g.SURV[m];
  const double s_next = g.SURV[m + 1];
  g.TP = f32(ue(m + 1) + (static_cast<double>(ue(m)) - ue(m + 1)) *
                             (static_cast<double>(level) - s_next) /
                             (s_m - s_next));
}

void compute_hazard_variance(GROUPFIT& g) {
  const Vec1<const float> cumhaz{g.CUMHAZ.data(), g.NE};
  const Vec1<const float> s0{g.S0.data(), g.NE};
  const Vec1<float> hvar{g.HVAR.data(), g.NE};
  for (int i = 1; i <= g.NE; ++i) {
    hvar(i) = i == 1 ? f32(static_cast<double>(cumhaz(1)) / s0(1))
                     : f32(hvar(i - 1) +
                           (static_cast<double>(cumhaz(i)) - cumhaz(i - 1)) /
                               s0(i));
  }
}

void compute_hazard_gradient(GROUPFIT& g, int nef, const float* zcov) {
  if (g.NE < 1 || nef < 1) return;
  const Vec1<const float> cumhaz{g.CUMHAZ.data(), g.NE};
  const ColMajor<const float> zb{g.ZB.data(), g.NE, nef, g.NR};
  const Vec1<const float> z{zcov, nef};
  const ColMajor<float> hgrad = gradient_view(g, nef);
  for (int k = 1; k <= nef; ++k) {
    hgrad(1, k) = f32((static_cast<double>(z(k)) - zb(1, k)) * cumhaz(1));
  }
  for (int i = 2; i <= g.NE; ++i) {
    const double increment = static_cast<double>(cumhaz(i)) - cumhaz(i - 1);
    for (int k = 1; k <= nef; ++k) {
      hgrad(i, k) = f32(hgrad(i - 1, k) +
                        (static_cast<double>(z(k)) - zb(i, k)) * increment);
    }
  }
}

void compute_quadratic_forms(GROUPFIT& g, int nef) {
  if (g.NE < 1 || nef < 1) return;
  const ColMajor<const float> cov{g.COV.data(), nef, nef, nef};
  const ColMajor<float> hgrad = gradient_view(g, nef);
  const Vec1<float> qform{g.QFORM.data(), g.NE};
  for (int i = 1; i <= g.NE; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= nef; ++k) {
      for (int l = 1; l <= nef; ++l) {
        sum += static_cast<double>(hgrad(i, l)) * cov(l, k) * hgrad(i, k);
      }
    }
    qform(i) = f32(sum);
  }
}

void compute_survival_variance(GROUPFIT& g) {
  const double scale = std::exp(2.0 * static_cast<double>(g.XB));
  const Vec1<const float> hvar{g.HVAR.data(), g.NE};
  const Vec1<const float> qform{g.QFORM.data(), g.NE};
  const Vec1<float> svar{g.SVAR.data(), g.NE};
  for (int i = 1; i <= g.NE; ++i) {
    const double surv = g.SURV[i];
    const float surv_squared = f32(surv * surv);
    const float terms = f32(static_cast<double>(hvar(i)) + qform(i));
    svar(i) = f32(scale * surv_squared * terms);
  }
}

bool curve_variance_is_representable(const GROUPFIT& g) {
  const Vec1<const float> svar{g.SVAR.data(), g.NE};
  for (int i = 1; i <= g.NE; ++i) {
    if (!std::isfinite(svar(i))) return false;
  }
  return true;
}

void compute_curve_variance(GROUPFIT& g, int nef, const float* zcov) {
  std::fill(g.HVAR.begin(), g.HVAR.end(), 0.0f);
  std::fill(g.HGRAD.begin(), g.HGRAD.end(), 0.0f);
  std::fill(g.QFORM.begin(), g.QFORM.end(), 0.0f);
  std::fill(g.SVAR.begin(), g.SVAR.end(), 0.0f);
  compute_hazard_variance(g);
  compute_hazard_gradient(g, nef, zcov);
  compute_quadratic_forms(g, nef);
  compute_survival_variance(g);
}

}  // namespace coxpct::driver
