// What the run keeps from the opening dialogue to its end.
#pragma once

#include <vector>

namespace coxpct::driver {

inline constexpr int kMaxObs = 2000;   // both groups together
inline constexpr int kMaxCol = 15;     // data columns, so 12 covariates
inline constexpr int kMaxGrid = 10000; // grid points of the interval search

struct RunData {
  int nobs1 = 0;
  int nobs2 = 0;
  int nef = 0;
  int ncol = 0;
  float chi95 = 0.0f;
  float chi90 = 0.0f;
  // Group matrices, column-major with the group size as leading dimension;
  // column 2 already holds the censoring code (0 = failure, 1 = censored).
  std::vector<float> x1;
  std::vector<float> x2;
};

}  // namespace coxpct::driver
