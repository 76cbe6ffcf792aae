// The grid search for the confidence intervals of the difference of the two
// percentile times: every candidate difference on a grid of 0.1 time units
// is kept at a level when the best pair of curve points it lines up is
// within that level's chi-squared quantile.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "curves/groupfit.h"
#include "intervals/limits.h"

namespace coxpct::intervals {

// The single-precision 0.1, slightly above a tenth.
inline constexpr float GRIDSTEP = 0.1f;
// The statistic of a candidate that lines up no pair of curve points.
inline constexpr float STATFILL = 5000.0f;
// Above this many candidates the search would take seconds; such a pass is
// refused. Up to it the grid grows past kMaxGrid (run_data.h) as needed,
// the step staying 0.1.
inline constexpr std::int64_t kMaxCandidates = 1000000;

struct GridPlan {
  float DLO = 0.0f;
  float DHI = 0.0f;
  // NSTEP + 1, counted in double so that no range can wrap or saturate it:
  // exact for every grid that can be searched, and infinite when the range
  // DHI - DLO itself overflows single precision.
  double candidates = 0.0;
};

// True when the plan holds at most kMaxCandidates.
bool grid_is_searchable(const GridPlan& plan);

// DLO, DHI and the number of candidates from both groups' event times.
GridPlan plan_grid(const curves::GROUPFIT& g1, const curves::GROUPFIT& g2);

// DELTA(L) = (L - 1) * GRIDSTEP + DLO for L = 1 .. candidates.
float grid_candidate(const GridPlan& plan, std::int64_t l);

// The squared standardised distance of each curve point from the level,
// (SURV(i) - level)^2 / SVAR(i) for i = 1..NE, in single precision. They do
// not depend on the candidate, so a search forms them once.
std::vector<float> standardised_distances(const curves::GROUPFIT& g, float level);

struct AcceptedDifferences {
  std::vector<float> CI95;  // in increasing order
  std::vector<float> CI90;
};

// The first and last of an accepted list in increasing order, with the
// open sides of the level's exact limits (the grid only samples the set);
// unset when the list is empty.
std::optional<Limits<float>> first_and_last(const std::vector<float>& ascending,
                                            const std::optional<Limits<double>>& exact);

// Runs the whole grid; the plan must hold at most kMaxCandidates. Accepts
// exactly the candidates whose smallest statistic (smallest_statistic,
// search_reference.h) is within a quantile; a and b are the standardised
// distances of group 1 and group 2. Only the pairs of curve points within a
// quantile can accept a candidate, and they are few: the candidates are
// marked from them, a run of them per group-2 time and run of group-1
// steps, each run's ends found from the shifted times exactly as the plain
// loops form them. When the pairs are many, or when the fill value STATFILL
// is itself within a quantile (a candidate without any statistic would be
// accepted), each group-2 time's runs of candidates on one group-1 step are
// walked instead, block by block; either way a pass at the limits takes
// well under a millisecond.
AcceptedDifferences search_grid(const curves::GROUPFIT& g1, const curves::GROUPFIT& g2,
                                const GridPlan& plan, const std::vector<float>& a,
                                const std::vector<float>& b, float chi95, float chi90);

}  // namespace coxpct::intervals
