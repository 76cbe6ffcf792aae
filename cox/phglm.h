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
//
// CASE_STATS may be null when the caller has no use for the case
// statistics: they are then not formed, and every other output is what it
// would have been with them, bit for bit (LDCASE is checked all the same).
#pragma once

namespace coxpct {

// How tied failure times enter the partial likelihood, for the entry that
// names it in place of ITIE's number. kBreslow and kOneAtATime are ITIE 0
// and 1. kEfron orders the rows as kBreslow does, and the d failures tied
// at a time share their risk set as in Efron's approximation: its k-th
// term (k = 0 .. d-1) keeps (d - k)/d of the tied failures' risk and each
// term counts their mean frequency, as coxph's ties = "efron" does (with
// whole frequencies, therefore, not the fit of repeated rows). Without
// tied failures it is kBreslow, to the bit. Its case statistics are
// Efron's too: a tied failure's cumulative hazard holds its own share of
// the terms, and its influence is measured from Efron's mean of the risk
// set.
//
// Only the named-column mode names a tie method; the console's ITIE is a
// number, 0 or 1.
enum class TieMethod { kBreslow = 0, kOneAtATime = 1, kEfron = 2 };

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

// The same fits with the tie method named: ITIE's check and message are
// then those of the three values, 0 to 2.
void PHGLM(int nrow, int ncol, float* x, int ldx, int irt, int ifrq,
           int ifix, int icen, int istrat, int maxit, float eps, float ratio,
           int nclvar, const int* indcl, int nef, const int* nvef,
           const int* indef, int init, TieMethod ties, int iprint, int maxcl,
           int* nclval, float* clval, int& ncoef, float* coef, int ldcoef,
           float& aloglk, float* cov, int ldcov, float* cmean,
           float* case_stats, int ldcase, float* step, int* istnum,
           int& nmiss);
void PHGLM(int nrow, int ncol, double* x, int ldx, int irt, int ifrq,
           int ifix, int icen, int istrat, int maxit, double eps, double ratio,
           int nclvar, const int* indcl, int nef, const int* nvef,
           const int* indef, int init, TieMethod ties, int iprint, int maxcl,
           int* nclval, double* clval, int& ncoef, double* coef, int ldcoef,
           double& aloglk, double* cov, int ldcov, double* cmean,
           double* case_stats, int ldcase, double* step, int* istnum,
           int& nmiss);

}  // namespace coxpct
