// The grid search as it is defined, one candidate at a time, and the two
// ways the fast search walks the grid, for the tests that hold the search
// to its definition (tests/intervals/search_identity_test.cpp) and for the
// benchmarks. Nothing in the program calls them: a pass runs search_grid
// (interval_search.h). They are implemented beside it, in
// interval_search.cpp, so that each shifted time and each statistic is
// formed by the same code, in either real type.
#pragma once

#include <vector>

#include "curves/groupfit.h"
#include "intervals/interval_search.h"

namespace coxpct::intervals {

// Group 1's step at the shifted time t, for UE1(1) <= t <= UE1(NE1): the j
// with UE1(j) <= t < UE1(j+1), and NE1 at the last event time.
template <class Real>
int group1_step(const curves::GroupFitOf<Real>& g1, Real t);

// STATMIN of one candidate difference: the smallest statistic a(j) + b(i)
// over the usable event times of group 2, kStatFill when there is none. A
// NaN statistic (zero variance at zero distance) takes no part. a and b are
// the standardised distances of group 1 and group 2.
template <class Real>
Real smallest_statistic(const curves::GroupFitOf<Real>& g1, const curves::GroupFitOf<Real>& g2,
                        const std::vector<Real>& a, const std::vector<Real>& b, Real delta);

// How the grid is walked: the cheaper way for the curves at hand (what
// search_grid does), or one of the two ways always.
enum class GridWalk { kCheaper, kFromPairs, kBlocks };

// search_grid walking the grid one way. From the pairs is not possible when
// the fill value kStatFill is itself within a quantile; the blocks are
// walked then.
template <class Real>
AcceptedDifferencesOf<Real> search_grid_walking(GridWalk walk, const curves::GroupFitOf<Real>& g1,
                                                const curves::GroupFitOf<Real>& g2,
                                                const GridPlanOf<Real>& plan,
                                                const std::vector<Real>& a,
                                                const std::vector<Real>& b, Real chi95, Real chi90);

// search_grid on the curves at a level, their distances formed first.
template <class Real>
AcceptedDifferencesOf<Real> search_grid_at(const curves::GroupFitOf<Real>& g1,
                                           const curves::GroupFitOf<Real>& g2,
                                           const GridPlanOf<Real>& plan, Real level, Real chi95,
                                           Real chi90);

}  // namespace coxpct::intervals
