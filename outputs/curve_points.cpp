/*
 * Picks indices of curve points in two independent passes over the curve's vectors. One thins a
 * long curve by comparing each point with the last one kept, not with its direct neighbour, so
 * small changes add up until they count. The other finds the points on either side of a level, in
 * a form the first accepts as `keep`.
 */
#include "outputs/curve_points.h"

#include <algorithm>
#include <cmath>

namespace coxpct::outputs {
namespace {

// For a curve falling from 1 to 0, at most 998 points are kept for a fall and 998 for time; the
// two ends and two in `keep` bring that to 2000.
constexpr double kSteps = 998.0;

}  // namespace

template <class Real>
std::vector<std::size_t> thinned_curve_indices(const std::vector<Real>& times,
                                               const std::vector<Real>& survival,
                                               const std::vector<std::size_t>& keep) {
  const std::size_t n = times.size();
  std::vector<std::size_t> kept;
  if (n <= kThinnedCurvePoints) {
    for (std::size_t i = 0; i < n; ++i) kept.push_back(i);
    return kept;
  }
  const double span = static_cast<double>(times.back()) - times.front();
  // A zero step switches the time test off when the span is infinite, NaN or zero.
  const double time_step = std::isfinite(span) && span > 0 ? span / kSteps : 0.0;
  double last_time = times.front();
  double last_value = survival.empty() ? 1.0 : survival.front();
  kept.push_back(0);
  for (std::size_t i = 1; i < n; ++i) {
    const double value = i < survival.size() ? survival[i] : last_value;
    const bool forced = std::find(keep.begin(), keep.end(), i) != keep.end();
    const bool fallen = std::fabs(last_value - value) >= 1.0 / kSteps;
    const bool moved = time_step > 0 && times[i] - last_time >= time_step;
    if (forced || fallen || moved || i + 1 == n) {
      kept.push_back(i);
      // A NaN taken as reference would make every later comparison with it false.
      if (std::isfinite(times[i])) last_time = times[i];
      if (std::isfinite(value)) last_value = value;
    }
  }
  return kept;
}

template <class Real>
std::vector<std::size_t> percentile_neighbours(const std::vector<Real>& survival, double level) {
  std::vector<std::size_t> around;
  if (!std::isfinite(level)) return around;
  // The size stands for "none at or above", and then `next` is 0. With 0.9, 0.6, 0.4 and level 0.5
  // the result is 1, 2.
  std::size_t last_above = survival.size();
  for (std::size_t i = 0; i < survival.size(); ++i) {
    if (survival[i] >= level) last_above = i;
  }
  if (last_above < survival.size()) around.push_back(last_above);
  const std::size_t next = last_above == survival.size() ? 0 : last_above + 1;
  if (next < survival.size()) around.push_back(next);
  return around;
}

#define COXPCT_CURVE_POINTS_INSTANCE(Real)                                                   \
  template std::vector<std::size_t> thinned_curve_indices(                                   \
      const std::vector<Real>&, const std::vector<Real>&, const std::vector<std::size_t>&); \
  template std::vector<std::size_t> percentile_neighbours(const std::vector<Real>&, double);
COXPCT_CURVE_POINTS_INSTANCE(float)
COXPCT_CURVE_POINTS_INSTANCE(double)
#undef COXPCT_CURVE_POINTS_INSTANCE

}  // namespace coxpct::outputs
