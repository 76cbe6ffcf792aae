// A group data matrix built row by row for the estimation tests: column 1
// time, column 2 censoring code (0 = event), column 3 unused, then the
// covariates.
#pragma once

#include <initializer_list>
#include <vector>

#include "numeric/matrix_view.h"

namespace coxpct::testing {

struct Group {
  int n;
  int m;
  std::vector<float> a;

  Group(int rows, int cols) : n(rows), m(cols), a(std::size_t(rows) * cols) {}
  Group(int cols, std::initializer_list<std::initializer_list<float>> rows)
      : Group(int(rows.size()), cols) {
    int i = 1;
    for (const auto& row : rows) {
      int j = 1;
      for (float v : row) view()(i, j++) = v;
      ++i;
    }
  }
  ColMajor<float> view() { return {a.data(), n, m, n}; }
  float at(int i, int j) const { return a[std::size_t(j - 1) * n + i - 1]; }
  std::vector<float> column(int j) const {
    return {a.begin() + std::ptrdiff_t(j - 1) * n,
            a.begin() + std::ptrdiff_t(j) * n};
  }
};

// Times and censoring codes only (covariate columns absent).
inline Group times_and_codes(std::initializer_list<float> times,
                             std::initializer_list<float> codes) {
  Group g(int(times.size()), 3);
  int i = 1;
  for (float t : times) g.view()(i++, 1) = t;
  i = 1;
  for (float c : codes) g.view()(i++, 2) = c;
  return g;
}

}  // namespace coxpct::testing
