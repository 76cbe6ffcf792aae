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

void m1ran_body(int nra, int nca, float* a, std::vector<float>& scratch) {
  const std::size_t n = static_cast<std::size_t>(nra) * nca;
  if (n < 2) {
    return;
  }
  scratch.assign(a, a + n);
  const ColMajor<const float> from{scratch.data(), nra, nca, nra};
  const ColMajor<float> to{a, nca, nra, nca};
  // Row by row of the original: the reads run down nca columns at once,
  // the writes fill one column of the transpose after the other.
  for (int i = 1; i <= nra; ++i) {
    for (int j = 1; j <= nca; ++j) {
      to(j, i) = from(i, j);
    }
  }
}

}  // namespace

void M1RAN(int nra, int nca, float* a, std::vector<float>& scratch) {
  const ErrorScope scope("M1RAN ");
  m1ran_body(nra, nca, a, scratch);
}

}  // namespace cox
}  // namespace coxpct
