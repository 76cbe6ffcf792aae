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
  // A const view of a mutable one.
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T> &&
                                              !std::is_same_v<U, T>>>
  ColMajor(const ColMajor<U>& m)
      : data_(m.data()), rows_(m.rows()), cols_(m.cols()), ld_(m.ld()) {}

  T& operator()(int i, int j) const {
    assert(i >= 1 && i <= rows_ && j >= 1 && j <= cols_);
    return data_[static_cast<std::ptrdiff_t>(j - 1) * ld_ + (i - 1)];
  }

  // Rows first .. first + count - 1 as a matrix of their own, its rows
  // numbered from 1.
  ColMajor rows_from(int first, int count) const {
    assert(first >= 1 && count >= 0 && first + count - 1 <= rows_);
    return ColMajor{data_ + (first - 1), count, cols_, ld_};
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
  // A const view of a mutable one.
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T> &&
                                              !std::is_same_v<U, T>>>
  Vec1(const Vec1<U>& v) : data_(v.data()), n_(v.size()) {}
  T& operator()(int i) const {
    assert(i >= 1 && i <= n_);
    return data_[i - 1];
  }
  int size() const { return n_; }
  T* data() const { return data_; }
  // For the standard algorithms: element 1 is at begin(), element i at
  // begin() + (i - 1), so a position found there is a count of elements.
  T* begin() const { return data_; }
  T* end() const { return data_ + n_; }
  // The n elements from element first on, numbered from 1 again.
  Vec1 segment(int first, int n) const {
    assert(first >= 1 && n >= 0 && first - 1 + n <= n_);
    return {data_ + (first - 1), n};
  }

 private:
  T* data_;
  int n_;
};

// A vector indexed from `first` to `last`, for an array whose formulas
// start elsewhere than at 1: the survival curve runs from SURV(0) = 1.
template <class T>
class OffsetVec {
 public:
  OffsetVec(T* data, int first, int last)
      : data_(data), first_(first), last_(last) {}
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T> &&
                                              !std::is_same_v<U, T>>>
  OffsetVec(const OffsetVec<U>& v)
      : data_(v.data()), first_(v.first()), last_(v.last()) {}
  T& operator()(int i) const {
    assert(i >= first_ && i <= last_);
    return data_[i - first_];
  }
  int first() const { return first_; }
  int last() const { return last_; }
  T* data() const { return data_; }

 private:
  T* data_;
  int first_;
  int last_;
};

// Row i of a column-major matrix, its columns indexed from 1.
template <class T>
class Row {
 public:
  Row(const ColMajor<T>& m, int i) : m_(m), i_(i) {}
  T& operator()(int j) const { return m_(i_, j); }
  int size() const { return m_.cols(); }

 private:
  ColMajor<T> m_;
  int i_;
};

template <class T>
Row<T> row_of(const ColMajor<T>& m, int i) {
  assert(i >= 1 && i <= m.rows());
  return Row<T>{m, i};
}

// Views over a whole std::vector-like container, indexed from 1.
template <class C>
auto vec1(C& values) {
  return Vec1<std::remove_pointer_t<decltype(values.data())>>{
      values.data(), static_cast<int>(values.size())};
}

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

}  // namespace coxpct
