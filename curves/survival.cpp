/*
 * Turns a group's risk-set sums and linear predictor into a survival curve, a percentile time and
 * a pointwise variance. Control runs from the hazard to the curve and then to the time; the
 * variance needs the hazard, the curve and the fit's covariance. Each step reads what earlier ones
 * left in the shared group record and checks little itself, so the caller keeps the order and
 * consults the three tests. Arithmetic runs in double and is rounded to the real type where a
 * result is stored.
 */
#include "curves/survival.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "numeric/real.h"
#include "numeric/wide_vectors.h"

namespace coxpct::curves {
namespace {

// The factor by which the curve falls at one event time. A hazard increment
// of 1 or more (a risk-set sum below the number of failures) leaves a base
// that is zero or negative; no one survives such a step, so the factor is 0
// rather than the NaN of a negative base raised to a real power.
template <class Real>
double survival_factor(Real haz, double e) {
  // With an increment of 0.2 and e = 2 the factor is 0.8^2 = 0.64. The test looks at the base as
  // rounded to the real type; a NaN increment passes it and goes on into pow.
  const Real base = store<Real>(1.0 - static_cast<double>(haz));
  if (base <= Real(0)) return 0.0;
  return std::pow(static_cast<double>(base), e);
}

}  // namespace

template <class Real>
void compute_hazard(GroupFitOf<Real>& g) {
  const int ne = g.risk.NE;
  g.curve.HAZ.assign(static_cast<std::size_t>(ne), Real(0));
  g.curve.CUMHAZ.assign(static_cast<std::size_t>(ne), Real(0));
  const Vec1<const Real> de = g.risk.de();
  const Vec1<const Real> se = g.risk.se();
  const Vec1<Real> haz = g.curve.haz();
  const Vec1<Real> cumhaz = g.curve.cumhaz();
  const bool efron = g.risk.efron_ties();
  for (int i = 1; i <= ne; ++i) {
    // Two failures over a risk-set sum of 8 give 0.25. Efron's increments were formed with the
    // risk sets and are taken as they stand.
    haz(i) = efron ? g.risk.ehaz()(i) : store<Real>(static_cast<double>(de(i)) / se(i));
    // The sum is rounded at every step, so the differences of CUMHAZ taken by the variance terms
    // may differ from HAZ in the last digits.
    cumhaz(i) = i == 1 ? haz(1) : store<Real>(static_cast<double>(cumhaz(i - 1)) + haz(i));
  }
}

template <class Real>
bool relative_risk_is_representable(const GroupFitOf<Real>& g) {
  // The rounding comes before the test: XB = 100 gives about 2.7e43, finite in double but infinite
  // in float.
  const Real e = store<Real>(std::exp(static_cast<double>(g.fit.XB)));
  return e > Real(0) && std::isfinite(e);
}

template <class Real>
void compute_survival_curve(GroupFitOf<Real>& g) {
  const int ne = g.risk.NE;
  g.curve.SURV.assign(static_cast<std::size_t>(ne) + 1, Real(1));
  const double e = std::exp(static_cast<double>(g.fit.XB));
  const Vec1<const Real> haz = g.curve.haz();
  const OffsetVec<Real> surv = g.curve.surv();
  for (int i = 1; i <= ne; ++i) {
    // Each value is built on the stored one before it, so a curve that has dropped to 0 stays
    // there.
    surv(i) = store<Real>(static_cast<double>(surv(i - 1)) * survival_factor(haz(i), e));
  }
}

template <class Real>
bool reaches_level(const GroupFitOf<Real>& g, Real level) {
  const int ne = g.risk.NE;
  // Without events SURV holds only its entry 0, and surv(1) below would lie outside it.
  if (ne < 1) return false;
  const OffsetVec<const Real> surv = g.curve.surv();
  // A level above SURV(1) is refused because the interpolation has no event time before the first
  // to start from. NaN at either end fails the comparison.
  return surv(ne) <= level && level <= surv(1);
}

template <class Real>
void find_percentile_time(GroupFitOf<Real>& g, Real level) {
  const int ne = g.risk.NE;
  const OffsetVec<const Real> surv = g.curve.surv();
  // The curve does not rise, but it may stay flat or hold NaN; the index
  // list keeps every i whose value is still at the level or above, and 1
  // elsewhere, so its largest entry is MSEL.
  std::vector<int> candidates(static_cast<std::size_t>(ne));
  const Vec1<int> candidate = vec1(candidates);
  // A curve of 0.9, 0.7, 0.4 and a level of 0.5 give the entries 1, 2, 1, hence MSEL = 2. NaN
  // compares false and counts as 1.
  for (int i = 1; i <= ne; ++i) candidate(i) = surv(i) >= level ? i : 1;
  std::vector<int> ascending(static_cast<std::size_t>(ne));
  SVIGN(ne, candidates.data(), ascending.data());
  // Taking the last entry needs at least one event time, which reaches_level guarantees.
  const int m = ascending.back();
  g.curve.MSEL = m;

  const Vec1<const Real> ue = g.risk.ue();
  // The last value is then exactly the level, since reaches_level has put it no higher, and there
  // is no later point to interpolate towards.
  if (m == ne) {
    g.curve.TP = ue(ne);
    return;
  }
  const double s_m = surv(m);
  const double s_next = surv(m + 1);
  // With times 10 and 16 at 0.7 and 0.4, a level of 0.5 gives 16 + (10 - 16) * 0.1 / 0.3 = 14. The
  // divisor is positive because s_m is at or above the level and s_next below it.
  g.curve.TP = store<Real>(ue(m + 1) + (static_cast<double>(ue(m)) - ue(m + 1)) *
                                           (static_cast<double>(level) - s_next) / (s_m - s_next));
}

template <class Real>
void compute_hazard_variance(GroupFitOf<Real>& g) {
  const Vec1<Real> hvar = g.variance.hvar();
  if (g.risk.efron_ties()) {
    const Vec1<const Real> increment = g.risk.ehvar();
    for (int i = 1; i <= hvar.size(); ++i) {
      hvar(i) = i == 1 ? increment(1) : store<Real>(static_cast<double>(hvar(i - 1)) + increment(i));
    }
    return;
  }
  const Vec1<const Real> cumhaz = g.curve.cumhaz();
  const Vec1<const Real> s0 = g.risk.s0();
  for (int i = 1; i <= hvar.size(); ++i) {
    // Dividing the hazard's increment by S0 gives the variance's increment: CUMHAZ rising from
    // 0.25 to 0.45 with S0 = 5 adds 0.2 / 5 = 0.04.
    hvar(i) =
        i == 1
            ? store<Real>(static_cast<double>(cumhaz(1)) / s0(1))
            : store<Real>(hvar(i - 1) + (static_cast<double>(cumhaz(i)) - cumhaz(i - 1)) / s0(i));
  }
}

template <class Real>
void compute_hazard_gradient(GroupFitOf<Real>& g, const Real* zcov) {
  const ColMajor<Real> hgrad = g.variance.hgrad();
  const int ne = hgrad.rows();
  const int nef = hgrad.cols();
  // Without events or covariates zcov is not read, and the quadratic forms keep the 0 they were
  // sized with.
  if (ne < 1 || nef < 1) return;
  const Vec1<const Real> cumhaz = g.curve.cumhaz();
  const ColMajor<const Real> zb = g.risk.gradient_means();
  const Vec1<const Real> z{zcov, nef};
  for (int k = 1; k <= nef; ++k) {
    hgrad(1, k) = store<Real>((static_cast<double>(z(k)) - zb(1, k)) * cumhaz(1));
  }
  for (int i = 2; i <= ne; ++i) {
    // One increment serves the whole row: a covariate of 2 against a mean of 1.5, with an
    // increment of 0.2, adds 0.1 to its gradient.
    const double increment = static_cast<double>(cumhaz(i)) - cumhaz(i - 1);
    for (int k = 1; k <= nef; ++k) {
      hgrad(i, k) =
          store<Real>(hgrad(i - 1, k) + (static_cast<double>(z(k)) - zb(i, k)) * increment);
    }
  }
}

namespace {

// sum(r) += (gl(r) c) gk(r) for the rows of a block.
template <class Real>
[[gnu::always_inline]] inline void add_form_terms_loop(int rows, const Real* gl, double c,
                                                       const Real* gk, double* sum) {
  for (int r = 0; r < rows; ++r) {
    // Widening the first factor keeps the whole product in double; every row has its own sum, so
    // no row waits for another.
    sum[r] += static_cast<double>(gl[r]) * c * gk[r];
  }
}

template <class Real>
COXPCT_WIDE_TARGET void add_form_terms_wide(int rows, const Real* gl, double c, const Real* gk,
                                            double* sum) {
  add_form_terms_loop(rows, gl, c, gk, sum);
}

// The same in the widest vectors available (wide_vectors.h).
template <class Real>
void add_form_terms(bool wide, const Vec1<const Real>& gl, double c, const Vec1<const Real>& gk,
                    const Vec1<double>& sum) {
  if (wide) {
    add_form_terms_wide(gl.size(), gl.data(), c, gk.data(), sum.data());
  } else {
    add_form_terms_loop(gl.size(), gl.data(), c, gk.data(), sum.data());
  }
}

}  // namespace

template <class Real>
void compute_quadratic_forms(GroupFitOf<Real>& g) {
  const ColMajor<const Real> hgrad = g.variance.hgrad();
  const int nef = hgrad.cols();
  if (hgrad.rows() < 1 || nef < 1) return;
  const ColMajor<const Real> cov = g.fit.cov();
  const Vec1<Real> qform = g.variance.qform();
  // Each row's terms are added in the order of k (outer) and l (inner);
  // the rows are taken a block at a time, each term for the whole block,
  // so that the gradient's columns are read in storage order.
  constexpr int kBlockRows = 512;
  std::vector<double> sums(kBlockRows);
  const Vec1<double> sum = vec1(sums);
  const bool wide = wide_vectors_available();
  for (int first = 1; first <= hgrad.rows(); first += kBlockRows) {
    // The last block may be short: 1100 rows are taken as 512, 512 and 76.
    const int rows = std::min(kBlockRows, hgrad.rows() - first + 1);
    const ColMajor<const Real> block = hgrad.rows_from(first, rows);
    std::fill(sums.begin(), sums.end(), 0.0);
    for (int k = 1; k <= nef; ++k) {
      const Vec1<const Real> gk{block.column(k), rows};
      for (int l = 1; l <= nef; ++l) {
        const Vec1<const Real> gl{block.column(l), rows};
        // Both triangles of COV are read, so it must hold the full matrix. A gradient of (1, 2)
        // with variances 4 and 3 and covariance 1 gives 4 + 2 + 2 + 12 = 20.
        add_form_terms(wide, gl, cov(l, k), gk, sum);
      }
    }
    const Vec1<Real> out{&qform(first), rows};
    for (int r = 1; r <= rows; ++r) out(r) = store<Real>(sum(r));
  }
}

template <class Real>
void compute_survival_variance(GroupFitOf<Real>& g) {
  // This can overflow where exp(XB) did not: in double XB = 400 passes the relative-risk test, yet
  // exp(800) is infinite. The test of the finished variance catches that.
  const double scale = std::exp(2.0 * static_cast<double>(g.fit.XB));
  const OffsetVec<const Real> surv = g.curve.surv();
  const Vec1<const Real> hvar = g.variance.hvar();
  const Vec1<const Real> qform = g.variance.qform();
  const Vec1<Real> svar = g.variance.svar();
  for (int i = 1; i <= svar.size(); ++i) {
    const double s = surv(i);
    const Real surv_squared = store<Real>(s * s);
    const Real terms = store<Real>(static_cast<double>(hvar(i)) + qform(i));
    svar(i) = store<Real>(scale * surv_squared * terms);
  }
}

template <class Real>
bool curve_variance_is_representable(const GroupFitOf<Real>& g) {
  const Vec1<const Real> svar = g.variance.svar();
  // An empty variance passes, so a group without events has to be turned away by reaches_level.
  return std::all_of(svar.begin(), svar.end(), [](Real v) { return std::isfinite(v); });
}

template <class Real>
void compute_curve_variance(GroupFitOf<Real>& g, const Real* zcov) {
  // Sizing comes first because the steps take their loop bounds from these arrays. The gradient
  // must precede the quadratic forms, and the survival variance comes last because it reads both
  // HVAR and QFORM.
  g.variance.size_to(g.risk.NE, g.fit.NEF);
  compute_hazard_variance(g);
  compute_hazard_gradient(g, zcov);
  compute_quadratic_forms(g);
  compute_survival_variance(g);
}

// The template bodies are visible only here, so a function added to the header for other files to
// call needs its line in this list too.
#define COXPCT_SURVIVAL_INSTANCE(Real)                                    \
  template void compute_hazard(GroupFitOf<Real>&);                        \
  template bool relative_risk_is_representable(const GroupFitOf<Real>&);  \
  template void compute_survival_curve(GroupFitOf<Real>&);                \
  template bool reaches_level(const GroupFitOf<Real>&, Real);             \
  template void find_percentile_time(GroupFitOf<Real>&, Real);            \
  template void compute_hazard_variance(GroupFitOf<Real>&);               \
  template void compute_hazard_gradient(GroupFitOf<Real>&, const Real*);  \
  template void compute_quadratic_forms(GroupFitOf<Real>&);               \
  template void compute_survival_variance(GroupFitOf<Real>&);             \
  template bool curve_variance_is_representable(const GroupFitOf<Real>&); \
  template void compute_curve_variance(GroupFitOf<Real>&, const Real*);
COXPCT_SURVIVAL_INSTANCE(float)
COXPCT_SURVIVAL_INSTANCE(double)
#undef COXPCT_SURVIVAL_INSTANCE

}  // namespace coxpct::curves
