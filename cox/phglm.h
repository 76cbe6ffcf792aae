// The Cox proportional-hazards engine: fits a stratified proportional-
// hazards model with right censoring by maximum partial likelihood.
//
// X is borrowed: it is changed during the call and restored, bit for bit,
// before the call returns. Errors are reported on the error stack only.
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

}  // namespace coxpct
