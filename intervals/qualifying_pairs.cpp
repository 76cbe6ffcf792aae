/*
 * Finds interval limits directly from the curves' steps instead of testing candidate differences.
 * For the difference, group 1's steps are sorted once by distance; each event time of group 2 then
 * needs one bisection to count its qualifying steps, and running extremes give their lowest and
 * highest step without a scan. The widest ends over group 2's times become the limits. A single
 * group's interval needs no ordering and comes from one pass over its steps. The two-level
 * overloads repeat the work independently for each quantile.
 */
#include "intervals/qualifying_pairs.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "numeric/real.h"

namespace coxpct::intervals {
namespace {

// a + b of one pair, stored in the real type, as the search forms it.
template <class Real>
Real pair_statistic(Real a, Real b) {
  // The comparison must use this rounded sum: testing a against quantile - b could decide a
  // borderline pair differently.
  return store<Real>(static_cast<double>(a) + b);
}

// The right end of step j's interval of shifted times: the next event time,
// or the last event time itself for the last step.
template <class Real>
Real step_end(const Vec1<const Real>& ue, int j) {
  return ue(j < ue.size() ? j + 1 : j);
}

}  // namespace

template <class Real>
StepsByDistance<Real>::StepsByDistance(const Vec1<const Real>& a) {
  steps_.reserve(static_cast<std::size_t>(a.size()));
  for (int j = 1; j <= a.size(); ++j) {
    // A NaN would break the ordering that the sort and the later bisection rely on.
    if (!std::isnan(a(j))) steps_.push_back(j);
  }
  std::stable_sort(steps_.begin(), steps_.end(), [&a](int p, int q) { return a(p) < a(q); });
  distances_.reserve(steps_.size());
  lowest_.reserve(steps_.size());
  highest_.reserve(steps_.size());
  for (int j : steps_) {
    distances_.push_back(a(j));
    // Distances (4.0, 0.5, 1.0) order the steps as 2, 3, 1, so lowest_ is 2, 2, 1 and highest_ is
    // 2, 3, 3; a count of 2 spans steps 2 to 3.
    lowest_.push_back(lowest_.empty() ? j : std::min(lowest_.back(), j));
    highest_.push_back(highest_.empty() ? j : std::max(highest_.back(), j));
  }
}

template <class Real>
int StepsByDistance<Real>::count_within(Real b, Real quantile) const {
  // A NaN b makes every comparison false, so the count is 0.
  const auto within = std::partition_point(distances_.begin(), distances_.end(), [&](Real a) {
    return pair_statistic(a, b) <= quantile;
  });
  return static_cast<int>(within - distances_.begin());
}

template <class Real>
std::optional<Limits<double>> exact_limits(const Vec1<const Real>& ue1, const Vec1<const Real>& ue2,
                                           const Vec1<const Real>& a, const Vec1<const Real>& b,
                                           Real quantile) {
  const StepsByDistance<Real> steps(a);
  const int ne1 = ue1.size();
  const int ne2 = ue2.size();
  std::optional<Limits<double>> limits;
  for (int i = 1; i <= ne2; ++i) {
    const int count = steps.count_within(b(i), quantile);
    // Ranks start at 1, so a count of 0 has no lowest or highest step to look up.
    if (count == 0) continue;
    const int highest = steps.highest_step(count);
    // With ue1 = (2, 5, 9), ue2(i) = 3 and steps 1 to 2 qualifying, lower is 2 - 3 = -1 and upper
    // is 9 - 3 = 6. Rejected steps in between leave no trace in the limits.
    const double lower = static_cast<double>(ue1(steps.lowest_step(count))) - ue2(i);
    const double upper = static_cast<double>(step_end(ue1, highest)) - ue2(i);
    // Starting from the first qualifying pair keeps the default zeros out of the minimum and
    // maximum.
    if (!limits) limits = Limits<double>{lower, upper, OpenEnds()};
    limits->lower = std::min(limits->lower, lower);
    limits->upper = std::max(limits->upper, upper);
    // Once set, an open side stays open, even if another i supplies the numeric limit.
    limits->open.upper = limits->open.upper || highest == ne1;
    limits->open.lower = limits->open.lower || i == ne2;
  }
  return limits;
}

template <class Real>
std::optional<Limits<Real>> percentile_time_limits(const Vec1<const Real>& ue,
                                                   const Vec1<const Real>& distance,
                                                   Real quantile) {
  std::optional<Limits<Real>> limits;
  for (int j = 1; j <= ue.size(); ++j) {
    // Negated so that a NaN distance is skipped too.
    if (!(distance(j) <= quantile)) continue;
    if (!limits) limits = Limits<Real>{ue(j), ue(j), OpenEnds()};
    // Steps ascend, so the latest qualifying one overwrites the upper limit and its flag. With ue
    // = (2, 5, 9), step 1 alone gives 2 to 5, closed; step 3 alone gives 9 to 9, open above.
    limits->upper = step_end(ue, j);
    limits->open.upper = j == ue.size();
  }
  return limits;
}

template <class Real>
LevelLimits<double> exact_limits(const Vec1<const Real>& ue1, const Vec1<const Real>& ue2,
                                 const Vec1<const Real>& a, const Vec1<const Real>& b, Real chi95,
                                 Real chi90) {
  return {exact_limits(ue1, ue2, a, b, chi95), exact_limits(ue1, ue2, a, b, chi90)};
}

template <class Real>
LevelLimits<Real> percentile_time_limits(const Vec1<const Real>& ue,
                                         const Vec1<const Real>& distance, Real chi95, Real chi90) {
  return {percentile_time_limits(ue, distance, chi95),
          percentile_time_limits(ue, distance, chi90)};
}

// The template bodies live in this source file, so other sources can link only to the real types
// instantiated here.
#define COXPCT_PAIRS_INSTANCE(Real)                                                           \
  template class StepsByDistance<Real>;                                                       \
  template std::optional<Limits<double>> exact_limits(                                        \
      const Vec1<const Real>&, const Vec1<const Real>&, const Vec1<const Real>&,              \
      const Vec1<const Real>&, Real);                                                         \
  template std::optional<Limits<Real>> percentile_time_limits(const Vec1<const Real>&,        \
                                                              const Vec1<const Real>&, Real); \
  template LevelLimits<double> exact_limits(const Vec1<const Real>&, const Vec1<const Real>&, \
                                            const Vec1<const Real>&, const Vec1<const Real>&, \
                                            Real, Real);                                      \
  template LevelLimits<Real> percentile_time_limits(const Vec1<const Real>&,                  \
                                                    const Vec1<const Real>&, Real, Real);
COXPCT_PAIRS_INSTANCE(float)
COXPCT_PAIRS_INSTANCE(double)
#undef COXPCT_PAIRS_INSTANCE

}  // namespace coxpct::intervals
