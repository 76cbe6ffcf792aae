// One group's survival curve at the asked covariates, the time at which it
// reaches the level 1 - p, and the variance of the curve at every event
// time. Each step is a small function on the group's record, run in the
// order the pass needs them, written once over the real type and
// instantiated for float (the console) and double (the named-column mode).
#pragma once

#include "curves/groupfit.h"
#include "curves/level.h"

namespace coxpct::curves {

// Hazard increments DE/SE (Efron's EHAZ for a fit with his ties) and their
// running sum, sized to the NE event times of g.risk (what an earlier pass
// left is gone).
template <class Real>
void compute_hazard(GroupFitOf<Real>& g);

// True when e = exp(XB), stored in the real type, is a positive finite
// number. Covariate values far from the group's data make it 0 or
// infinite, and neither the curve nor its variance, which both scale with
// it, can then be formed.
template <class Real>
bool relative_risk_is_representable(const GroupFitOf<Real>& g);

// SURV(0..NE) for a subject with linear predictor XB, NE + 1 values. An
// increment of 1 or more leaves nothing to survive, so the curve drops to 0
// there.
template <class Real>
void compute_survival_curve(GroupFitOf<Real>& g);

// The curve passes when SURV(NE) <= level <= SURV(1); a group without
// events never does.
template <class Real>
bool reaches_level(const GroupFitOf<Real>& g, Real level);

// MSEL and the interpolated TP; the group must reach the level.
template <class Real>
void find_percentile_time(GroupFitOf<Real>& g, Real level);

// The variance terms, each on its own so that it can be checked alone.
// They read S0 and ZB of the group's ESTIMATE call (Efron's EHVAR and EZB
// for a fit with his ties) and write into
// g.variance, which must be sized to the NE event times and NEF
// covariates; zcov holds NEF values.
template <class Real>
void compute_hazard_variance(GroupFitOf<Real>& g);
template <class Real>
void compute_hazard_gradient(GroupFitOf<Real>& g, const Real* zcov);
template <class Real>
void compute_quadratic_forms(GroupFitOf<Real>& g);
template <class Real>
void compute_survival_variance(GroupFitOf<Real>& g);

// True when every SVAR(1..NE) is finite: a variance that overflows the real
// type (or is NaN) would make the interval search accept nothing.
template <class Real>
bool curve_variance_is_representable(const GroupFitOf<Real>& g);

// All four after sizing g.variance to the NE event times and the NEF
// covariates of the fit, every value 0.
template <class Real>
void compute_curve_variance(GroupFitOf<Real>& g, const Real* zcov);

}  // namespace coxpct::curves
