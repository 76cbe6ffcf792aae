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
#include <type_traits>
#include <vector>

namespace coxpct {

template <class T>
class ColMajor {
 public:
  ColMajor(T* data, int rows, int cols, int ld)
      : data_(data), rows_(rows), cols_(cols), ld_(ld) {}
  // A view of writable storage is also a read-only view of it.
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
  ColMajor(const ColMajor<U>& other)
      : ColMajor(other.data(), other.rows(), other.cols(), other.ld()) {}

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
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
  Vec1(const Vec1<U>& other)
      : Vec1(other.data(), other.size()) {}
  T& operator()(int i) const {
    assert(i >= 1 && i <= n_);
    return data_[i - 1];
  }
  int size() const { return n_; }
  T* data() const { return data_; }
  // The n elements from element first on, numbered from 1 again.
  Vec1 segment(int first, int n) const {
    assert(first >= 1 && n >= 0 && first - 1 + n <= n_);
    return {data_ + (first - 1), n};
  }

 private:
  T* data_;
  int n_;
};

// A vector whose elements lie inc apart, indexed from 1: a row of a
// column-major matrix (inc = its leading dimension), or any strided
// vector of the level-1 operations.
template <class T>
class Strided {
 public:
  Strided(T* data, int n, int inc) : data_(data), n_(n), inc_(inc) {}
  T& operator()(int i) const {
    assert(i >= 1 && i <= n_);
    return data_[static_cast<std::ptrdiff_t>(i - 1) * inc_];
  }
  int size() const { return n_; }

 private:
  T* data_;
  int n_;
  int inc_;
};

// The whole of a vector's storage, indexed from 1.
template <class T>
Vec1<T> one_based(std::vector<T>& v) {
  return {v.data(), static_cast<int>(v.size())};
}
template <class T>
Vec1<const T> one_based(const std::vector<T>& v) {
  return {v.data(), static_cast<int>(v.size())};
}

}  // namespace coxpct
