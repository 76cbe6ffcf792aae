// Adapters for the standard numerical functions and machine constants.
#pragma once

namespace coxpct {

// Single-precision machine constants: 1 smallest normalised, 2 largest
// finite, 3 2^-24, 4 2^-23, 5 log10(2), 6 NaN, 7 +inf, 8 -inf.
float AMACH(int i);
int IMACH(int i);

// Ascending sorts of n values of ra (ia) into rb (ib), NaNs last; n < 1 is
// a terminal error reported through the error layer. The double SVRGN is
// the same sort of doubles, for the engine's double-precision instance.
void SVRGN(int n, const float* ra, float* rb);
void SVRGN(int n, const double* ra, double* rb);
void SVIGN(int n, const int* ia, int* ib);

// SVRGN's terminal error for a length n < 1, reported from SVRGN exactly as
// a call with that length reports it, with no list to sort.
void report_unsortable_length(int n);

// Standard normal distribution function.
float ANORDF(float x);

// The two-sided p-value of a standard normal statistic z, 2 (1 - Phi(|z|)),
// in double throughout: it keeps its digits far into the tail, where the
// single-precision one is 0. NaN for a NaN z.
double normal_p_value(double z);

// Quantile of the chi-squared distribution with df degrees of freedom,
// evaluated in double and stored in the precision of the arguments.
float CHIIN(float p, float df);
double CHIIN(double p, double df);

}  // namespace coxpct
