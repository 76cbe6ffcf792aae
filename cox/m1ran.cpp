// M1RAN: transposes a column-major array in place by following the cycles
// of the permutation that takes each element to its new place. Values are
// moved, never computed, so transposing back gives the same bits.
#include <cstddef>
#include <utility>

#include "cox/engine.h"
#include "errors/errors.h"

namespace coxpct {
namespace cox {
namespace {

void m1ran_body(int nra, int nca, float* a, std::vector<bool>& marks) {
  const std::size_t rows = static_cast<std::size_t>(nra);
  const std::size_t cols = static_cast<std::size_t>(nca);
  const std::size_t n = rows * cols;
  if (n < 2) {
    return;
  }
  marks.assign(n, false);
  // Element k = i + j rows (row i, column j, from 0) goes to j + i cols.
  const auto destination = [&](std::size_t k) {
    return (k % rows) * cols + k / rows;
  };
  for (std::size_t start = 0; start < n; ++start) {
    if (marks[start]) {
      continue;
    }
    float carried = a[start];
    std::size_t k = start;
    do {
      marks[k] = true;
      k = destination(k);
      std::swap(carried, a[k]);
    } while (k != start);
  }
}

}  // namespace

void M1RAN(int nra, int nca, float* a, std::vector<bool>& marks) {
  const ErrorScope scope("M1RAN ");
  m1ran_body(nra, nca, a, marks);
}

}  // namespace cox
}  // namespace coxpct
