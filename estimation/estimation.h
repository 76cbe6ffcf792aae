// The percentile-estimation routines: a group's rows in time order, its
// distinct times, the risk-set counts and sums at those times, and the
// risk-set weighted covariate means at the event times.
//
// Matrices are column-major with leading dimension n; column 1 is the
// time, column 2 the censoring code (0 = event), covariate k is column k+3.
#pragma once

namespace coxpct {

void SORT(int n, int m, float* a);
void RANK(int n, int m, int jcol, const float* a, float* u, int& nu);
void YDCOM(int n, int m, int nu, const float* u, const float* a, float* r,
           float* d, float* s, const float* w);
void COMB(int n, int nu, const float* u, float* ue, int& ne, const float* s,
          const float* r, const float* d, float* re, float* de, float* se);
void ESTIMATE(int ne, int n, int nc, int m, const float* a, const float* ue,
              float* s0, float* s1, float* zb, const float* w);

}  // namespace coxpct
