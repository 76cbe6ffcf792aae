// One group's pipeline within a pass: order the rows, fit the model (the fit
// prints its report), form the linear predictors, and obtain the event times
// with their risk-set sums, the hazard and, later in the pass, the risk-set
// covariate means.
#pragma once

#include <vector>

#include "curves/group_matrix.h"
#include "curves/groupfit.h"
#include "numeric/matrix_view.h"

namespace coxpct::curves {

// SORT, PHGLM, the linear predictors, RANK, YDCOM, COMB and the hazard, on
// the group's matrix x, which the sort reorders; zcov holds a value for
// each of its covariates.
void fit_group(GROUPFIT& g, const GroupMatrix& x, const std::vector<float>& zcov);

// The same steps for an analysis that fits each group once and then asks
// for many covariate sets: no fit report is printed (the error layer still
// speaks), and XB is left at 0, the group's covariate means, for
// centred_linear_predictor to set for each set. Without covariates no model
// is fitted: every W is 0, the log-likelihood NaN, and the curve is then
// the product-limit estimate of the group.
void fit_group_quietly(GROUPFIT& g, const GroupMatrix& x);

// XB at zcov(1..NEF), centred at the group's covariate means CMEAN, each
// partial sum stored in single precision in the order of the covariates.
float centred_linear_predictor(const GroupModel& fit, const float* zcov);

// W(i) and XB centred at the group's covariate means CMEAN: the risk-set
// sums are then those of an average subject of the group, and a subject's
// curve does not depend on where each covariate has its origin. Reads the
// NEF coefficients of g.fit and zcov(1..NEF); W gets one value per row of x.
void form_linear_predictors(GROUPFIT& g, const ConstGroupMatrix& x, const float* zcov);

// Sizes g.risk to the rows of x whose time and W are numbers and copies
// them into XR and WR, in ascending order of time, rows with equal times in
// their order in x.
void collect_risk_set_rows(GROUPFIT& g, const ConstGroupMatrix& x);

// RANK, YDCOM and COMB on the risk-set rows.
void tabulate_event_times(GROUPFIT& g);

// True when the fit's coefficients COEF(1..NEF, 1) are numbers. When exp of
// the linear predictors overflows within the fit's own iterations it
// returns NaN, and then no row has a linear predictor.
bool coefficients_are_numbers(const GROUPFIT& g);

// True when every risk-set sum SE(1..NE) is a positive finite number. When
// exp(W) of a row overflows single precision its sums are infinite, and
// beside it the others may fall to 0: the hazard increments DE/SE then mean
// nothing, and as W depends on the data only, no answer can change that.
bool risk_set_sums_are_representable(const GROUPFIT& g);

// ESTIMATE on the risk-set rows: S0, S1 and ZB at the event times.
void estimate_risk_set_means(GROUPFIT& g);

// True when every risk-set mean ZB(1..NE, 1..NEF) is finite. A covariate
// value near the largest real makes its weighted sums S1 overflow, so the
// variance of the curve cannot be formed; like W, ZB depends on the data
// only.
bool risk_set_means_are_representable(const GROUPFIT& g);

}  // namespace coxpct::curves
