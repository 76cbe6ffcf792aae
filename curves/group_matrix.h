// One group's data as the fit and the curves read them: a column-major
// matrix of the group's rows, leading dimension the number of rows, whose
// columns have fixed roles: the time, the censoring code (0 for a failure;
// any other code, a missing one too, counts as censored), the case weights
// (read only by a fit told of them, GroupDesign; the console's is never
// read), then the covariates in their order. Both readers (the
// console's data file and the named-column mode's CSV file) build their
// groups through it, and whatever reads a column asks for it by its role.
#pragma once

#include <type_traits>

#include "numeric/matrix_view.h"

namespace coxpct::curves {

template <class T>
class GroupMatrixOf {
 public:
  // The columns the fit is told of: time, censoring code, and covariate k
  // at covariate_column(k).
  static constexpr int kTimeColumn = 1;
  static constexpr int kCensoringColumn = 2;
  static constexpr int kWeightColumn = 3;
  static constexpr int covariate_column(int k) { return k + 3; }
  static constexpr int columns_for(int covariates) { return covariate_column(covariates); }

  // A matrix of `rows` rows and `covariates` covariates at `data`.
  GroupMatrixOf(T* data, int rows, int covariates)
      : x_{data, rows, columns_for(covariates), rows} {}
  // A matrix already laid out so, its columns numbered as above.
  explicit GroupMatrixOf(const ColMajor<T>& x) : x_(x) {}
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
  GroupMatrixOf(const GroupMatrixOf<U>& m) : x_(m.matrix()) {}  // NOLINT: to const

  int rows() const { return x_.rows(); }
  int covariates() const { return x_.cols() - columns_for(0); }

  T& time(int i) const { return x_(i, kTimeColumn); }
  T& censoring(int i) const { return x_(i, kCensoringColumn); }
  T& weight(int i) const { return x_(i, kWeightColumn); }
  T& covariate(int i, int k) const { return x_(i, covariate_column(k)); }

  Vec1<T> times() const { return {x_.column(kTimeColumn), rows()}; }
  Vec1<T> censoring_codes() const { return {x_.column(kCensoringColumn), rows()}; }
  Vec1<T> weights() const { return {x_.column(kWeightColumn), rows()}; }
  Vec1<T> covariate_values(int k) const { return {x_.column(covariate_column(k)), rows()}; }

  // The whole matrix, for the routines that take it whole (the fit, the
  // sort) and for copying rows column by column.
  const ColMajor<T>& matrix() const { return x_; }

 private:
  ColMajor<T> x_;
};

using GroupMatrix = GroupMatrixOf<float>;
using ConstGroupMatrix = GroupMatrixOf<const float>;

}  // namespace coxpct::curves
