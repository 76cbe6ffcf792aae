#include "driver/interval_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/matrix_view.h"
#include "numeric/single.h"

namespace coxpct::driver {
namespace {

std::int64_t count_candidates(float range) {
  // Divided in double: with the step slightly above 0.1, a range of exactly
  // 10.0 holds 99 whole steps, so 100 candidates.
  const double steps = std::trunc(static_cast<double>(range) / GRIDSTEP);
  if (!(steps < 9.0e18)) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(steps < 0.0 ? 0.0 : steps) + 1;
}

bool is_accepted(float statmin, float quantile) { return statmin <= quantile; }

}  // namespace

GridPlan plan_grid(const GROUPFIT& g1, const GROUPFIT& g2) {
  const Vec1<const float> ue1{g1.UE.data(), g1.NE};
  const Vec1<const float> ue2{g2.UE.data(), g2.NE};
  GridPlan plan;
  plan.DLO = f32(static_cast<double>(ue1(1)) - ue2(g2.NE));
  plan.DHI = f32(static_cast<double>(ue1(g1.NE)) - ue2(1));
  const float range = f32(static_cast<double>(plan.DHI) - plan.DLO);
  plan.candidates = count_candidates(range);
  return plan;
}

float grid_candidate(const GridPlan& plan, std::int64_t l) {
  return f32(static_cast<double>(l - 1) * GRIDSTEP + plan.DLO);
}

int group1_step(const GROUPFIT& g1, float t) {
  // The number of event times at or before t: the step is closed on the
  // left, and at the last event time it is the last step.
  const float* first = g1.UE.data();
  return static_cast<int>(std::upper_bound(first, first + g1.NE, t) - first);
}

int group1_step_from(const GROUPFIT& g1, float t, int from) {
  const float* first = g1.UE.data();
  const int ne = g1.NE;
  // Widen [low, high) by doubling until UE1 at high lies beyond t; the step
  // is then the number of times at or before t within that bracket.
  int low = from;
  int width = 1;
  while (low + width < ne && !(t < first[low + width])) {
    low += width;
    width *= 2;
  }
  const int high = std::min(low + width, ne);
  return static_cast<int>(std::upper_bound(first + low, first + high, t) -
                          first);
}

std::vector<float> standardised_distances(const GROUPFIT& g, float level) {
  std::vector<float> distance(static_cast<std::size_t>(g.NE));
  const Vec1<const float> svar{g.SVAR.data(), g.NE};
  for (int i = 1; i <= g.NE; ++i) {
    const double gap = static_cast<double>(g.SURV[i]) - level;
    distance[i - 1] = f32(gap * gap / svar(i));
  }
  return distance;
}

float smallest_statistic(const GROUPFIT& g1, const GROUPFIT& g2,
                         const std::vector<float>& a,
                         const std::vector<float>& b, float delta) {
  const Vec1<const float> ue1{g1.UE.data(), g1.NE};
  const Vec1<const float> ue2{g2.UE.data(), g2.NE};
  const float first = ue1(1);
  const float last = ue1(g1.NE);
  bool any = false;
  float statmin = STATFILL;
  int j = 0;
  for (int i = 1; i <= g2.NE; ++i) {
    const float t = f32(static_cast<double>(ue2(i)) + delta);
    if (t < first) continue;
    // Group 2's times ascend, so no later shifted time lands either.
    if (t > last) break;
    j = group1_step_from(g1, t, j);
    const float stat = f32(static_cast<double>(a[j - 1]) + b[i - 1]);
    // A NaN (zero variance at zero distance) says nothing about the
    // candidate: it is neither accepted nor allowed to hide the others.
    if (std::isnan(stat)) continue;
    if (!any || stat < statmin) statmin = stat;
    any = true;
  }
  return statmin;
}

AcceptedDifferences search_grid(const GROUPFIT& g1, const GROUPFIT& g2,
                                const GridPlan& plan, float level,
                                float chi95, float chi90) {
  const std::vector<float> a = standardised_distances(g1, level);
  const std::vector<float> b = standardised_distances(g2, level);
  AcceptedDifferences accepted;
  for (std::int64_t l = 1; l <= plan.candidates; ++l) {
    const float delta = grid_candidate(plan, l);
    const float statmin = smallest_statistic(g1, g2, a, b, delta);
    if (is_accepted(statmin, chi95)) accepted.CI95.push_back(delta);
    if (is_accepted(statmin, chi90)) accepted.CI90.push_back(delta);
  }
  return accepted;
}

}  // namespace coxpct::driver
