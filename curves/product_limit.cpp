/*
 * Accumulates Greenwood's sum in double over the event times and scales it by the squared curve,
 * so the risk sets and g.curve.SURV must be filled first.
 */
#include "curves/product_limit.h"

#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct::curves {

template <class Real>
void compute_greenwood_variance(GroupFitOf<Real>& g) {
  g.variance.size_to(g.risk.NE, 0);
  const Vec1<const Real> re = g.risk.re();
  const Vec1<const Real> de = g.risk.de();
  const OffsetVec<const Real> surv = g.curve.surv();
  const Vec1<Real> svar = g.variance.svar();
  double sum = 0.0;
  bool all_failed = false;
  for (int i = 1; i <= svar.size(); ++i) {
    const double at_risk = re(i);
    const double failures = de(i);
    // Once set, the flag stays set, so the term below is not formed with its divisor r - d at 0.
    all_failed = all_failed || failures >= at_risk;
    if (all_failed) {
      svar(i) = Real(0);
      continue;
    }
    sum += failures / (at_risk * (at_risk - failures));
    const double s = surv(i);
    svar(i) = store<Real>(s * s * sum);
  }
}

template void compute_greenwood_variance(GroupFitOf<float>&);
template void compute_greenwood_variance(GroupFitOf<double>&);

}  // namespace coxpct::curves
