// One view over a column-major array with a leading dimension, indexed from 1.
//
//   ColMajor<float> x{ptr, nrow, ncol, ldx};
//   x(i, j) = 0.0f;          // row i, column j, both 1-based
//
// After a routine has checked its arguments it wraps each array once; no
// other code does index arithmetic on column-major storage.
#pragma once

#include <cassert>
#include <cstddef>

namespace coxpct {

template <class T>
class ColMajor {
 public:
  ColMajor(T* data, int rows, int cols, int ld)
      : data_(data), rows_(rows), cols_(cols), ld_(ld) {}

  T& operator()(int i, int j) const {
    assert(i >= 1 && i <= rows_ && j >= 1 && j <= cols_);
    return data_[static_cast<std::ptrdiff_t>(j - 1) * ld_ + (i - 1)];
  }

  // Start of column j, for kernels that walk a column with unit stride.
  T* column(int j) const {
    assert(j >= 1 && j <= cols_);
    return data_ + static_cast<std::ptrdiff_t>(j - 1) * ld_;
  }

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int ld() const { return ld_; }
  T* data() const { return data_; }

 private:
  T* data_;
  int rows_;
  int cols_;
  int ld_;
};

// A vector indexed from 1, for arrays the formulas number from 1.
template <class T>
class Vec1 {
 public:
  Vec1(T* data, int n) : data_(data), n_(n) {}
  T& operator()(int i) const {
    assert(i >= 1 && i <= n_);
    return data_[i - 1];
  }
  int size() const { return n_; }
  T* data() const { return data_; }

 private:
  T* data_;
  int n_;
};

}  // namespace coxpct
