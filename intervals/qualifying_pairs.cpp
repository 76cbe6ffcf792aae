#include "intervals/qualifying_pairs.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "numeric/single.h"

namespace coxpct::intervals {
namespace {

// a + b of one pair, stored in single precision, as the search forms it.
float pair_statistic(float a, float b) { return f32(static_cast<double>(a) + b); }

// The right end of step j's interval of shifted times: the next event time,
// or the last event time itself for the last step.
float step_end(const Vec1<const float>& ue, int j) {
  return ue(j < ue.size() ? j + 1 : j);
}

}  // namespace

StepsByDistance::StepsByDistance(const Vec1<const float>& a) {
  steps_.reserve(static_cast<std::size_t>(a.size()));
  for (int j = 1; j <= a.size(); ++j) {
    if (!std::isnan(a(j))) steps_.push_back(j);
  }
  std::stable_sort(steps_.begin(), steps_.end(), [&a](int p, int q) { return a(p) < a(q); });
  distances_.reserve(steps_.size());
  lowest_.reserve(steps_.size());
  highest_.reserve(steps_.size());
  for (int j : steps_) {
    distances_.push_back(a(j));
    lowest_.push_back(lowest_.empty() ? j : std::min(lowest_.back(), j));
    highest_.push_back(highest_.empty() ? j : std::max(highest_.back(), j));
  }
}

int StepsByDistance::count_within(float b, float quantile) const {
  const auto within = std::partition_point(
      distances_.begin(), distances_.end(),
      [&](float a) { return pair_statistic(a, b) <= quantile; });
  return static_cast<int>(within - distances_.begin());
}

std::optional<Limits<double>> exact_limits(const Vec1<const float>& ue1,
                                        const Vec1<const float>& ue2,
                                        const Vec1<const float>& a,
                                        const Vec1<const float>& b, float quantile) {
  const StepsByDistance steps(a);
  const int ne1 = ue1.size();
  const int ne2 = ue2.size();
  std::optional<Limits<double>> limits;
  for (int i = 1; i <= ne2; ++i) {
    const int count = steps.count_within(b(i), quantile);
    if (count == 0) continue;
    const int highest = steps.highest_step(count);
    const double lower = static_cast<double>(ue1(steps.lowest_step(count))) - ue2(i);
    const double upper = static_cast<double>(step_end(ue1, highest)) - ue2(i);
    if (!limits) limits = Limits<double>{lower, upper, OpenEnds()};
    limits->lower = std::min(limits->lower, lower);
    limits->upper = std::max(limits->upper, upper);
    limits->open.upper = limits->open.upper || highest == ne1;
    limits->open.lower = limits->open.lower || i == ne2;
  }
  return limits;
}

std::optional<Limits<float>> percentile_time_limits(const Vec1<const float>& ue,
                                                 const Vec1<const float>& distance,
                                                 float quantile) {
  std::optional<Limits<float>> limits;
  for (int j = 1; j <= ue.size(); ++j) {
    if (!(distance(j) <= quantile)) continue;
    if (!limits) limits = Limits<float>{ue(j), ue(j), OpenEnds()};
    limits->upper = step_end(ue, j);
    limits->open.upper = j == ue.size();
  }
  return limits;
}

LevelLimits<double> exact_limits(const Vec1<const float>& ue1,
                                      const Vec1<const float>& ue2,
                                      const Vec1<const float>& a,
                                      const Vec1<const float>& b, float chi95, float chi90) {
  return {exact_limits(ue1, ue2, a, b, chi95), exact_limits(ue1, ue2, a, b, chi90)};
}

LevelLimits<float> percentile_time_limits(const Vec1<const float>& ue,
                                               const Vec1<const float>& distance,
                                               float chi95, float chi90) {
  return {percentile_time_limits(ue, distance, chi95),
          percentile_time_limits(ue, distance, chi90)};
}

}  // namespace coxpct::intervals
