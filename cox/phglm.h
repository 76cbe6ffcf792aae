// The Cox proportional-hazards engine: fits a stratified proportional-
// hazards model with right censoring by maximum partial likelihood.
//
// X is borrowed: it is changed during the call and restored, bit for bit,
// before the call returns. Errors are reported on the error stack only.
//
// Two precisions under one name, chosen by the type of the arrays: float,
// the console's (every result evaluated in double and rounded once as it
// is stored), and double, the named-column mode's, with no rounding to
// single precision anywhere. The double fit prints nothing: IPRINT must be
// 0 (IPRINT's argument error otherwise). The tolerances that stand for rounding
// (pivots, cancellation, the within-strata spread) are those of the type;
// EPS and RATIO are the caller's.
#pragma once

namespace coxpct {

void PHGLM(int nrow, int ncol, float* x, int ldx, int irt, int ifrq,
           int ifix, int icen, int istrat, int maxit, float eps, float ratio,
           int nclvar, const int* indcl, int nef, const int* nvef,
           const int* indef, int init, int itie, int iprint, int maxcl,
           int* nclval, float* clval, int& ncoef, float* coef, int ldcoef,
           float& aloglk, float* cov, int ldcov, float* cmean,
           float* case_stats, int ldcase, float* step, int* istnum,
           int& nmiss);
void PHGLM(int nrow, int ncol, double* x, int ldx, int irt, int ifrq,
           int ifix, int icen, int istrat, int maxit, double eps, double ratio,
           int nclvar, const int* indcl, int nef, const int* nvef,
           const int* indef, int init, int itie, int iprint, int maxcl,
           int* nclval, double* clval, int& ncoef, double* coef, int ldcoef,
           double& aloglk, double* cov, int ldcov, double* cmean,
           double* case_stats, int ldcase, double* step, int* istnum,
           int& nmiss);

}  // namespace coxpct
