// The percentile-estimation routines: a group's rows in time order, its
// distinct times, the risk-set counts and sums at those times, and the
// risk-set weighted covariate means at the event times.
//
// Matrices are column-major with leading dimension n; column 1 is the
// time, column 2 the censoring code (exactly 0.0 or -0.0 = event, anything
// else censored), covariate k is column k+3. None of them reports errors.
//
// Each routine is written once over the real type and comes in two
// precisions under the same name: float, the console's, with the rounding
// described here, and double, the named-column mode's, which stores every
// sum in double and forms YDCOM's sums by the sweep at every size.
//
// YDCOM's sums of a console-sized group get their terms in row order, each
// addition evaluated in double and rounded to float; beyond the largest
// console run (more than 2000 x 2000 row-time pairs) and in ESTIMATE the
// sums are accumulated in double in one sweep over the rows in descending
// order of time and rounded once when stored (estimation/risk_sets.h), so
// that they cost O(n) each. exp(W(j)) is formed once per row.
//
//   SORT      rows in ascending order of time, rows with equal times in
//             their old order; a NaN time is never exchanged with its
//             neighbour (the fixed exchange passes are then made).
//   RANK      u(1..nu) = column jcol with runs of equal adjacent values
//             collapsed; a NaN in row 1 is listed twice, unless the list
//             would then outgrow the n entries of u. n < 1 gives nu = 0.
//   YDCOM     r, d, s at u(1..nu); all n entries of r, d, s are cleared.
//   COMB      the entries with d != 0 to the front of ue, re, de, se.
//   ESTIMATE  s0, s1, zb = s1/s0 at ue(1..ne); whole extents cleared; a
//             time with no row at risk keeps zeros.
//
// For a fit with Efron's ties the curve takes its steps from one more
// routine, over the rows of one stratum, with frequencies f (null: every
// frequency 1; a row whose frequency is not positive takes no part):
//
//   efron_increments  at ue(1..ne) (COMB's event times), haz: the hazard's
//             increment at the linear predictors' centre, hvar: the
//             increment of the running sum of its variance, zb: the
//             covariate means with which the curve's gradient term grows by
//             (z - zb) haz; Efron's terms for the d failures tied at a
//             time, as R's survfit takes them for an Efron fit (d = 1:
//             Breslow's f/S0, f/S0^2 and S1/S0). Whole extents cleared; a
//             time without a failure keeps zeros. O(n nc).
#pragma once

namespace coxpct {

void SORT(int n, int m, float* a);
void SORT(int n, int m, double* a);
void RANK(int n, int m, int jcol, const float* a, float* u, int& nu);
void RANK(int n, int m, int jcol, const double* a, double* u, int& nu);
void YDCOM(int n, int m, int nu, const float* u, const float* a, float* r,
           float* d, float* s, const float* w);
void YDCOM(int n, int m, int nu, const double* u, const double* a, double* r,
           double* d, double* s, const double* w);
void COMB(int n, int nu, const float* u, float* ue, int& ne, const float* s,
          const float* r, const float* d, float* re, float* de, float* se);
void COMB(int n, int nu, const double* u, double* ue, int& ne, const double* s,
          const double* r, const double* d, double* re, double* de, double* se);
void ESTIMATE(int ne, int n, int nc, int m, const float* a, const float* ue,
              float* s0, float* s1, float* zb, const float* w);
void ESTIMATE(int ne, int n, int nc, int m, const double* a, const double* ue,
              double* s0, double* s1, double* zb, const double* w);
void efron_increments(int ne, int n, int nc, int m, const float* a, const float* ue,
                      const float* w, const float* f, float* haz, float* hvar, float* zb);
void efron_increments(int ne, int n, int nc, int m, const double* a, const double* ue,
                      const double* w, const double* f, double* haz, double* hvar,
                      double* zb);

}  // namespace coxpct
