// M1RAN: transposes a column-major array in place, through a scratch copy
// of it. Values are moved, never computed, so transposing back gives the
// same bits.
#include <algorithm>

#include "cox/engine.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"

namespace coxpct {
namespace cox {
namespace {

template <class Real>
void m1ran_body(int nra, int nca, Real* a, std::vector<Real>& scratch) {
  const std::size_t n = static_cast<std::size_t>(nra) * nca;
  if (n < 2) {
    return;
  }
  scratch.assign(a, a + n);
  const ColMajor<const Real> from{scratch.data(), nra, nca, nra};
  const ColMajor<Real> to{a, nca, nra, nca};
  // Row by row of the original: the reads run down nca columns at once,
  // the writes fill one column of the transpose after the other.
  for (int i = 1; i <= nra; ++i) {
    for (int j = 1; j <= nca; ++j) {
      to(j, i) = from(i, j);
    }
  }
}

}  // namespace

template <class Real>
void M1RAN(int nra, int nca, Real* a, std::vector<Real>& scratch) {
  const ErrorScope scope("M1RAN ");
  m1ran_body(nra, nca, a, scratch);
}

template void M1RAN(int, int, float*, std::vector<float>&);
template void M1RAN(int, int, double*, std::vector<double>&);

}  // namespace cox
}  // namespace coxpct
