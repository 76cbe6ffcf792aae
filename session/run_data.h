// What the run keeps from the opening dialogue to its end.
#pragma once

#include <vector>

#include "curves/group_matrix.h"

namespace coxpct::session {

// The dialogue's limits on the answers to its size questions; nothing is
// sized by them: every array is sized to the data the run reads.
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
  // Group matrices in the layout of curves::GroupMatrix, the censoring
  // codes already in place of the file's event indicators.
  std::vector<float> x1;
  std::vector<float> x2;

  // The group's matrix as the pass works on it: the fit and the sort
  // reorder its rows in place, and the order is kept for the next pass.
  curves::GroupMatrix group_matrix(int group) {
    std::vector<float>& x = group == 1 ? x1 : x2;
    return {x.data(), group == 1 ? nobs1 : nobs2, nef};
  }
};

}  // namespace coxpct::session
