#include "curves/product_limit.h"

#include "numeric/matrix_view.h"
#include "numeric/single.h"

namespace coxpct::curves {

void compute_greenwood_variance(curves::GROUPFIT& g) {
  g.variance.size_to(g.risk.NE, 0);
  const Vec1<const float> re = g.risk.re();
  const Vec1<const float> de = g.risk.de();
  const OffsetVec<const float> surv = g.curve.surv();
  const Vec1<float> svar = g.variance.svar();
  double sum = 0.0;
  bool all_failed = false;
  for (int i = 1; i <= svar.size(); ++i) {
    const double at_risk = re(i);
    const double failures = de(i);
    all_failed = all_failed || failures >= at_risk;
    if (all_failed) {
      svar(i) = 0.0f;
      continue;
    }
    sum += failures / (at_risk * (at_risk - failures));
    const double s = surv(i);
    svar(i) = f32(s * s * sum);
  }
}

}  // namespace coxpct::curves
