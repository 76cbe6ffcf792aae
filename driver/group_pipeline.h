// One group's pipeline within a pass: order the rows, fit the model (the fit
// prints its report), form the linear predictors, and obtain the event times
// with their risk-set sums, the hazard and, later in the pass, the risk-set
// covariate means.
#pragma once

#include <vector>

#include "driver/groupfit.h"

namespace coxpct::driver {

// SORT, PHGLM, the linear predictors, RANK, YDCOM, COMB and the hazard.
// g.n and g.x name the group; zcov holds nef values.
void fit_group(GROUPFIT& g, int nef, int ncol, const std::vector<float>& zcov);

// W(i) and XB centred at the group's covariate means CMEAN: the risk-set
// sums are then those of an average subject of the group, and a subject's
// curve does not depend on where each covariate has its origin.
void form_linear_predictors(GROUPFIT& g, int nef, int ncol,
                            const float* zcov);

// Copies the rows whose W is a number into XR and WR (NR rows).
void collect_risk_set_rows(GROUPFIT& g, int ncol);

// RANK, YDCOM and COMB on the risk-set rows.
void tabulate_event_times(GROUPFIT& g, int ncol);

// ESTIMATE on the risk-set rows: S0, S1 and ZB at the event times.
void estimate_risk_set_means(GROUPFIT& g, int nef, int ncol);

}  // namespace coxpct::driver
