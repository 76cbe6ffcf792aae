// What the run keeps from the opening dialogue to its end.
#pragma once

#include <vector>

namespace coxpct::driver {

inline constexpr int kMaxObs = 2000;   // both groups together
inline constexpr int kMaxCol = 15;     // data columns, so 12 covariates
// The grid of the interval search as first laid out: 10000 candidates, a
// range of 1000 time units at one every 0.1. Wider ranges grow it, the step
// kept, up to kMaxCandidates (interval_search.h); wider still are refused.
inline constexpr int kMaxGrid = 10000;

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
