// The unadjusted comparison: with no covariates each group's curve is its
// product-limit estimate (the curve of the pipeline with every linear
// predictor 0: SURV(i) = SURV(i-1) (1 - d_i / r_i)), and its variance is
// Greenwood's,
//
//   SVAR(i) = SURV(i)^2 * sum over k <= i of d_k / (r_k (r_k - d_k)),
//
// the variance statisticians expect with that estimate. The percentile
// times and every interval then come from the same standardised distances
// (SURV(j) - level)^2 / SVAR(j) as in the adjusted comparison.
#pragma once

#include "curves/groupfit.h"

namespace coxpct::curves {

// SVAR(1..NE) of g's product-limit curve, from the numbers at risk RE and
// the failures DE of g.risk and the curve g.curve.SURV; g.variance is
// sized to the NE event times. Where every subject at risk fails the curve
// falls to 0 and stays there, and its variance is 0 from that time on: a
// curve known to be 0 reaches no level above it.
template <class Real>
void compute_greenwood_variance(GroupFitOf<Real>& g);

}  // namespace coxpct::curves
