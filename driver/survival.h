// One group's survival curve at the asked covariates, the time at which it
// reaches the level 1 - p, and the variance of the curve at every event
// time. Each step is a small function on the group's record, run in the
// order the pass needs them.
#pragma once

#include "driver/groupfit.h"

namespace coxpct::driver {

// The level the curves are asked to reach: 1 - p, formed from the
// single-precision p and stored in single precision.
float survival_level(float p);

// Hazard increments DE/SE and their running sum; both arrays are cleared
// over their whole capacity first.
void compute_hazard(GROUPFIT& g);

// True when e = exp(XB), stored in single precision, is a positive finite
// number. Covariate values far from the group's data make it 0 or
// infinite, and neither the curve nor its variance, which both scale with
// it, can then be formed.
bool relative_risk_is_representable(const GROUPFIT& g);

// SURV(0..NE) for a subject with linear predictor XB; SURV is set to 1 over
// its whole capacity first. An increment of 1 or more leaves nothing to
// survive, so the curve drops to 0 there.
void compute_survival_curve(GROUPFIT& g);

// The curve passes when SURV(NE) <= level <= SURV(1); a group without
// events never does.
bool reaches_level(const GROUPFIT& g, float level);

// MSEL and the interpolated TP; the group must reach the level.
void find_percentile_time(GROUPFIT& g, float level);

// The variance terms, each on its own so that it can be checked alone.
// They read S0 and ZB of the group's ESTIMATE call.
void compute_hazard_variance(GROUPFIT& g);
void compute_hazard_gradient(GROUPFIT& g, int nef, const float* zcov);
void compute_quadratic_forms(GROUPFIT& g, int nef);
void compute_survival_variance(GROUPFIT& g);

// True when every SVAR(1..NE) is finite: a variance that overflows single
// precision (or is NaN) would make the interval search accept nothing.
bool curve_variance_is_representable(const GROUPFIT& g);

// All four after clearing HVAR, HGRAD, QFORM and SVAR over their capacity.
void compute_curve_variance(GROUPFIT& g, int nef, const float* zcov);

}  // namespace coxpct::driver
