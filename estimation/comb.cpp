// Keeps the distinct times at which at least one event happened.
#include "estimation/estimation.h"
#include "numeric/matrix_view.h"

namespace coxpct {

void COMB(int n, int nu, const float* u_ptr, float* ue_ptr, int& ne,
          const float* s_ptr, const float* r_ptr, const float* d_ptr,
          float* re_ptr, float* de_ptr, float* se_ptr) {
  const Vec1<const float> u{u_ptr, n}, s{s_ptr, n}, r{r_ptr, n}, d{d_ptr, n};
  const Vec1<float> ue{ue_ptr, n}, re{re_ptr, n}, de{de_ptr, n},
      se{se_ptr, n};
  ne = 0;
  for (int i = 1; i <= nu; ++i) {
    if (d(i) != 0.0f) {
      ++ne;
      ue(ne) = u(i);
      re(ne) = r(i);
      de(ne) = d(i);
      se(ne) = s(i);
    }
  }
}

}  // namespace coxpct
