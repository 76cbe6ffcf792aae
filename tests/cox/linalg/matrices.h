// Small dense matrices for the kernel tests: column-major float storage,
// products formed in double, sizes in units of the relative spacing of
// single precision.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <random>
#include <vector>

#include "numeric/matrix_view.h"

namespace coxpct::testing {

constexpr double kEps = 1.1920928955078125e-07;  // 2^-23

struct Matrix {
  int rows;
  int cols;
  std::vector<float> data;

  Matrix(int r, int c) : rows(r), cols(c), data(std::size_t(r) * c, 0.0f) {}
  static Matrix diagonal(std::initializer_list<float> values) {
    Matrix m(int(values.size()), int(values.size()));
    int i = 1;
    for (float v : values) {
      m(i, i) = v;
      ++i;
    }
    return m;
  }
  float& operator()(int i, int j) { return view()(i, j); }
  float operator()(int i, int j) const {
    return ColMajor<const float>{data.data(), rows, cols, rows}(i, j);
  }
  ColMajor<float> view() { return {data.data(), rows, cols, rows}; }
  float* ptr() { return data.data(); }
  const float* ptr() const { return data.data(); }
};

// Entries drawn from the multiples of 1/4 in [-2, 2], so every product of
// two entries and every short sum of them is exact in float and double.
inline Matrix random_matrix(int rows, int cols, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> quarter(-8, 8);
  Matrix m(rows, cols);
  for (float& v : m.data) v = quarter(gen) / 4.0f;
  return m;
}

// B^T B, exact for the entries of random_matrix and small sizes.
inline Matrix gram(const Matrix& b) {
  Matrix a(b.cols, b.cols);
  for (int i = 1; i <= b.cols; ++i) {
    for (int j = 1; j <= b.cols; ++j) {
      double s = 0.0;
      for (int k = 1; k <= b.rows; ++k) s += double(b(k, i)) * b(k, j);
      a(i, j) = float(s);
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

inline Matrix product(const Matrix& x, const Matrix& y, bool transpose_x) {
  const int n = transpose_x ? x.cols : x.rows;
  const int inner = transpose_x ? x.rows : x.cols;
  Matrix p(n, y.cols);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= y.cols; ++j) {
      double s = 0.0;
      for (int k = 1; k <= inner; ++k) {
        s += double(transpose_x ? x(k, i) : x(i, k)) * y(k, j);
      }
      p(i, j) = float(s);
    }
  }
  return p;
}

inline double max_abs(const Matrix& m) {
  double v = 0.0;
  for (float x : m.data) v = std::max(v, double(std::fabs(x)));
  return v;
}

// Largest |x(i,j) - y(i,j)|, in double.
inline double max_difference(const Matrix& x, const Matrix& y) {
  double v = 0.0;
  for (std::size_t k = 0; k < x.data.size(); ++k) {
    v = std::max(v, std::fabs(double(x.data[k]) - double(y.data[k])));
  }
  return v;
}

// An upper-triangular matrix with diagonal in [1, 3] and off-diagonal
// entries in [-1, 1]: well conditioned for the orders used here.
inline Matrix random_upper(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> off(-4, 4);
  std::uniform_int_distribution<int> diag(4, 12);
  Matrix r(n, n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) r(i, j) = off(gen) / 4.0f;
    r(j, j) = diag(gen) / 4.0f;
  }
  return r;
}

// B^T B of rank k and order n: the independent columns of B are those of a
// well-conditioned k x k triangle, each dependent column is the sum of two
// earlier independent ones, placed among them at random (never first).
inline Matrix rank_deficient_gram(int k, int n, unsigned seed) {
  const Matrix base = random_upper(k, seed);
  std::mt19937 gen(seed + 1000);
  Matrix b(k, n);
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
