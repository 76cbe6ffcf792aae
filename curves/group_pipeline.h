// One group's pipeline within a pass: order the rows, fit the model (the fit
// prints its report), form the linear predictors, and obtain the event times
// with their risk-set sums, the hazard and, later in the pass, the risk-set
// covariate means.
//
// Each step is written once over the real type and instantiated for float
// (the console, every rounding where it has always been) and double (the
// named-column mode, no rounding to single precision); only the fit that
// prints its report is the console's alone.
#pragma once

#include <vector>

#include "cox/phglm.h"
#include "curves/group_matrix.h"
#include "curves/groupfit.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct::curves {

// What a group's model is told beyond its covariates.
struct GroupDesign {
  // The weight column holds positive case weights: the fit takes them as
  // frequencies, and a row of weight f counts f times in every risk-set
  // sum and count, so that a weight of 2 is two rows.
  bool weighted = false;
  // The matrix's last covariate column is no covariate but the stratum of
  // each row (a number per stratum): the fit has a baseline hazard per
  // stratum and shared coefficients. The risk sets are then those of the
  // whole group only until form_stratum_risk_sets forms one stratum's.
  bool stratified = false;
  // Breslow's or Efron's ties, in the fit and in the curve's increments.
  TieMethod ties = TieMethod::kBreslow;

  // The covariates of a matrix of `columns` covariate columns.
  int covariates(int columns) const { return stratified ? columns - 1 : columns; }
};

// SORT, PHGLM, the linear predictors, RANK, YDCOM, COMB and the hazard, on
// the group's matrix x, which the sort reorders; zcov holds a value for
// each of its covariates.
void fit_group(GROUPFIT& g, const GroupMatrix& x, const std::vector<float>& zcov);

// The same steps for an analysis that fits each group once and then asks
// for many covariate sets: no fit report is printed (the error layer still
// speaks), and XB is left at 0, the group's covariate means, for
// centred_linear_predictor to set for each set. Without covariates no model
// is fitted: every W is 0, the log-likelihood NaN, and the curve is then
// the product-limit estimate of the group. The fit stops at a relative
// change in the log-likelihood of 1e-6 in single precision and 1e-12 in
// double. With Efron's ties the model is fitted by Efron's partial
// likelihood and the curve and its variance take Efron's terms
// (tabulate_efron_terms), as R's survfit does for such a fit.
template <class Real>
void fit_group_quietly(GroupFitOf<Real>& g, const GroupMatrixOf<Real>& x,
                       const GroupDesign& design = GroupDesign());

// The same on a group matrix whose storage the caller gives up: `rows`
// holds x of nobs rows and `covariates` covariates, column-major, and is
// empty afterwards. When every row enters the risk sets in time order, as
// every row of a named-column data set does, the storage becomes the risk
// sets' rows XR instead of being copied there (and the linear predictors
// W become WR, g.fit.W empty afterwards): at 10^6 rows of twelve
// covariates in double that is 120 MB neither copied nor held twice.
template <class Real>
void fit_group_quietly(GroupFitOf<Real>& g, std::vector<Real>&& rows, int nobs, int covariates,
                       const GroupDesign& design = GroupDesign());

// XB at zcov(1..NEF), centred at the group's covariate means CMEAN, each
// partial sum stored in the real type in the order of the covariates.
template <class Real>
Real centred_linear_predictor(const GroupModelOf<Real>& fit, const Real* zcov);

// W(i) and XB centred at the group's covariate means CMEAN: the risk-set
// sums are then those of an average subject of the group, and a subject's
// curve does not depend on where each covariate has its origin. Reads the
// NEF coefficients of g.fit and zcov(1..NEF); W gets one value per row of x.
template <class Real>
void form_linear_predictors(GroupFitOf<Real>& g, const GroupMatrixOf<const NonDeduced<Real>>& x,
                            const Real* zcov);

// Sizes g.risk to the rows of x whose time and W are numbers and copies
// them into XR and WR, in ascending order of time, rows with equal times in
// their order in x.
template <class Real>
void collect_risk_set_rows(GroupFitOf<Real>& g, const GroupMatrixOf<const NonDeduced<Real>>& x);

// Efron's hazard increments, the increments of its variance term and the
// covariate means of its gradient term at the event times
// (efron_increments), for a fit with Efron's ties: compute_hazard and the
// curve's variance then take them in the place of Breslow's. `weighted`:
// the risk-set rows' weight column holds their case weights.
template <class Real>
void tabulate_efron_terms(GroupFitOf<Real>& g, bool weighted = false);

// RANK, YDCOM and COMB on the risk-set rows.
template <class Real>
void tabulate_event_times(GroupFitOf<Real>& g);

// One stratum's risk sets, event times and hazard for the model `model`
// fitted to the whole group: `rows` holds the stratum's nobs rows of
// `columns` columns in time order, column-major (weights and the stratum
// column as in the group's matrix), and becomes its risk sets' rows; W is
// formed for them at the group's centre, and g.fit becomes a copy of
// `model`. (A stratified group's own fit keeps only its rows in time
// order, for this.)
template <class Real>
void form_stratum_risk_sets(GroupFitOf<Real>& g, const GroupModelOf<Real>& model, std::vector<Real>&& rows,
                            int nobs, int columns, const GroupDesign& design);

// True when the fit's coefficients COEF(1..NEF, 1) are numbers. When exp of
// the linear predictors overflows within the fit's own iterations it
// returns NaN, and then no row has a linear predictor.
template <class Real>
bool coefficients_are_numbers(const GroupFitOf<Real>& g);

// True when every risk-set sum SE(1..NE) is a positive finite number. When
// exp(W) of a row overflows the real type its sums are infinite, and
// beside it the others may fall to 0: the hazard increments DE/SE then mean
// nothing, and as W depends on the data only, no answer can change that.
template <class Real>
bool risk_set_sums_are_representable(const GroupFitOf<Real>& g);

// ESTIMATE on the risk-set rows: S0, S1 and ZB at the event times.
template <class Real>
void estimate_risk_set_means(GroupFitOf<Real>& g);

// True when every risk-set mean ZB(1..NE, 1..NEF) is finite. A covariate
// value near the largest real of the type makes its weighted sums S1
// overflow, so the variance of the curve cannot be formed; like W, ZB
// depends on the data only.
template <class Real>
bool risk_set_means_are_representable(const GroupFitOf<Real>& g);

}  // namespace coxpct::curves
