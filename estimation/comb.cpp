// Keeps the distinct times at which at least one event happened.
#include "estimation/estimation.h"
#include "numeric/matrix_view.h"

namespace coxpct {
namespace {

// Packs the entries of u, r, d and s whose d is not zero into the front of ue, re, de and se, in
// their old order; whatever lies beyond ne is left as it was.
template <class Real>
void keep_event_times(int n, int nu, const Real* u_ptr, Real* ue_ptr, int& ne,
                      const Real* s_ptr, const Real* r_ptr, const Real* d_ptr,
                      Real* re_ptr, Real* de_ptr, Real* se_ptr) {
  const Vec1<const Real> u{u_ptr, n}, s{s_ptr, n}, r{r_ptr, n}, d{d_ptr, n};
  const Vec1<Real> ue{ue_ptr, n}, re{re_ptr, n}, de{de_ptr, n}, se{se_ptr, n};
  // Cleared first, so that nu < 1 reports an empty list.
  ne = 0;
  for (int i = 1; i <= nu; ++i) {
    // With d = 0, 2, 0, 1, entries 2 and 4 move to places 1 and 2 and ne ends at 2.
    if (d(i) != Real(0)) {
      // Raised before the stores because the views index from 1; ne never exceeds i.
      ++ne;
      ue(ne) = u(i);
      re(ne) = r(i);
      de(ne) = d(i);
      se(ne) = s(i);
    }
  }
}

}  // namespace

void COMB(int n, int nu, const float* u, float* ue, int& ne, const float* s,
          const float* r, const float* d, float* re, float* de, float* se) {
  keep_event_times(n, nu, u, ue, ne, s, r, d, re, de, se);
}

void COMB(int n, int nu, const double* u, double* ue, int& ne, const double* s,
          const double* r, const double* d, double* re, double* de, double* se) {
  keep_event_times(n, nu, u, ue, ne, s, r, d, re, de, se);
}

}  // namespace coxpct
