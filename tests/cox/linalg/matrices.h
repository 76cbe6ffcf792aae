// Small dense matrices for the kernel tests: column-major storage of the
// kernel's real type (float unless a test asks for double), products formed
// in double, sizes in units of the relative spacing of the type.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <random>
#include <vector>

#include "numeric/matrix_view.h"

namespace coxpct::testing {

constexpr double kEps = 1.1920928955078125e-07;  // 2^-23
// The relative spacing of either type: 2^-23 for float, 2^-52 for double.
template <class Real>
constexpr double kEpsOf = std::numeric_limits<Real>::epsilon();

template <class Real = float>
struct BasicMatrix {
  int rows;
  int cols;
  std::vector<Real> data;

  BasicMatrix(int r, int c) : rows(r), cols(c), data(std::size_t(r) * c, Real(0)) {}
  static BasicMatrix diagonal(std::initializer_list<float> values) {
    BasicMatrix m(int(values.size()), int(values.size()));
    int i = 1;
    for (float v : values) {
      m(i, i) = v;
      ++i;
    }
    return m;
  }
  Real& operator()(int i, int j) { return view()(i, j); }
  Real operator()(int i, int j) const {
    return ColMajor<const Real>{data.data(), rows, cols, rows}(i, j);
  }
  ColMajor<Real> view() { return {data.data(), rows, cols, rows}; }
  Real* ptr() { return data.data(); }
  const Real* ptr() const { return data.data(); }
};
using Matrix = BasicMatrix<float>;

// Entries drawn from the multiples of 1/4 in [-2, 2], so every product of
// two entries and every short sum of them is exact in float and double.
template <class Real = float>
BasicMatrix<Real> random_matrix(int rows, int cols, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> quarter(-8, 8);
  BasicMatrix<Real> m(rows, cols);
  for (Real& v : m.data) v = quarter(gen) / Real(4);
  return m;
}

// B^T B, exact for the entries of random_matrix and small sizes.
template <class Real>
BasicMatrix<Real> gram(const BasicMatrix<Real>& b) {
  BasicMatrix<Real> a(b.cols, b.cols);
  for (int i = 1; i <= b.cols; ++i) {
    for (int j = 1; j <= b.cols; ++j) {
      double s = 0.0;
      for (int k = 1; k <= b.rows; ++k) s += double(b(k, i)) * b(k, j);
      a(i, j) = Real(s);
    }
  }
  return a;
}

// The message of a console text without its line layout: the empty line
// before it, the continuation prefixes and the line ends are dropped, and
// lines are joined with one blank where the break took it away. A test so
// states the text once; the layout stays the error layer's business.
inline std::string message_of(const std::string& text) {
  const std::string continuation = " ***          ";
  std::string joined;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line == " ") continue;
    if (line.compare(0, continuation.size(), continuation) == 0) {
      line = line.substr(continuation.size());
      if (!joined.empty() && joined.back() != ' ') joined += ' ';
    } else if (!joined.empty()) {
      joined += '\n';  // a second message
    }
    joined += line;
  }
  while (!joined.empty() && joined.back() == ' ') joined.pop_back();
  return joined;
}

template <class Real>
BasicMatrix<Real> product(const BasicMatrix<Real>& x, const BasicMatrix<Real>& y,
                          bool transpose_x) {
  const int n = transpose_x ? x.cols : x.rows;
  const int inner = transpose_x ? x.rows : x.cols;
  BasicMatrix<Real> p(n, y.cols);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= y.cols; ++j) {
      double s = 0.0;
      for (int k = 1; k <= inner; ++k) {
        s += double(transpose_x ? x(k, i) : x(i, k)) * y(k, j);
      }
      p(i, j) = Real(s);
    }
  }
  return p;
}

template <class Real>
double max_abs(const BasicMatrix<Real>& m) {
  double v = 0.0;
  for (Real x : m.data) v = std::max(v, double(std::fabs(x)));
  return v;
}

// Largest |x(i,j) - y(i,j)|, in double.
template <class Real>
double max_difference(const BasicMatrix<Real>& x, const BasicMatrix<Real>& y) {
  double v = 0.0;
  for (std::size_t k = 0; k < x.data.size(); ++k) {
    v = std::max(v, std::fabs(double(x.data[k]) - double(y.data[k])));
  }
  return v;
}

// An upper-triangular matrix with diagonal in [1, 3] and off-diagonal
// entries in [-1, 1]: well conditioned for the orders used here.
template <class Real = float>
BasicMatrix<Real> random_upper(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> off(-4, 4);
  std::uniform_int_distribution<int> diag(4, 12);
  BasicMatrix<Real> r(n, n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) r(i, j) = off(gen) / Real(4);
    r(j, j) = diag(gen) / Real(4);
  }
  return r;
}

// B^T B of rank k and order n: the independent columns of B are those of a
// well-conditioned k x k triangle, each dependent column is the sum of two
// earlier independent ones, placed among them at random (never first).
template <class Real = float>
BasicMatrix<Real> rank_deficient_gram(int k, int n, unsigned seed) {
  const BasicMatrix<Real> base = random_upper<Real>(k, seed);
  std::mt19937 gen(seed + 1000);
  BasicMatrix<Real> b(k, n);
  std::vector<int> independent;
  int dependent_left = n - k;
  for (int j = 1; j <= n; ++j) {
    const int left = n - j + 1;
    const bool dependent =
        !independent.empty() && dependent_left > 0 &&
        (dependent_left == left ||
         std::uniform_int_distribution<int>(1, left)(gen) <= dependent_left);
    if (dependent) {
      std::uniform_int_distribution<int> pick(0, int(independent.size()) - 1);
      const int p = independent[pick(gen)];
      const int q = independent[pick(gen)];
      for (int i = 1; i <= k; ++i) b(i, j) = b(i, p) + b(i, q);
      --dependent_left;
    } else {
      const int c = int(independent.size()) + 1;
      for (int i = 1; i <= k; ++i) b(i, j) = base(i, c);
      independent.push_back(j);
    }
  }
  return gram(b);
}

}  // namespace coxpct::testing
