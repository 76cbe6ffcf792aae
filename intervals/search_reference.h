// The grid search as it is defined, one candidate at a time, and the two
// ways the fast search walks the grid, for the tests that hold the search
// to its definition (tests/intervals/search_identity_test.cpp) and for the
// benchmarks. Nothing in the program calls them: a pass runs search_grid
// (interval_search.h). They are implemented beside it, in
// interval_search.cpp, so that each shifted time and each statistic is
// formed by the same code.
#pragma once

#include <vector>

#include "curves/groupfit.h"
#include "intervals/interval_search.h"

namespace coxpct::intervals {

// Group 1's step at the shifted time t, for UE1(1) <= t <= UE1(NE1): the j
// with UE1(j) <= t < UE1(j+1), and NE1 at the last event time.
int group1_step(const curves::GROUPFIT& g1, float t);

// STATMIN of one candidate difference: the smallest statistic a(j) + b(i)
// over the usable event times of group 2, STATFILL when there is none. A
// NaN statistic (zero variance at zero distance) takes no part. a and b are
// the standardised distances of group 1 and group 2.
float smallest_statistic(const curves::GROUPFIT& g1, const curves::GROUPFIT& g2,
                         const std::vector<float>& a, const std::vector<float>& b, float delta);

// How the grid is walked: the cheaper way for the curves at hand (what
// search_grid does), or one of the two ways always.
enum class GridWalk { kCheaper, kFromPairs, kBlocks };

// search_grid walking the grid one way. From the pairs is not possible when
// the fill value STATFILL is itself within a quantile; the blocks are
// walked then.
AcceptedDifferences search_grid_walking(GridWalk walk, const curves::GROUPFIT& g1,
                                        const curves::GROUPFIT& g2, const GridPlan& plan,
                                        const std::vector<float>& a, const std::vector<float>& b,
                                        float chi95, float chi90);

// search_grid on the curves at a level, their distances formed first.
AcceptedDifferences search_grid_at(const curves::GROUPFIT& g1, const curves::GROUPFIT& g2,
                                   const GridPlan& plan, float level, float chi95, float chi90);

}  // namespace coxpct::intervals
