#include "intervals/interpolated_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/roots.hpp>

namespace coxpct::intervals {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A piece of a segment this short (of the segment's length) whose ends
// both lie outside the quantile is not searched further: an accepted
// island within it would be narrower than 2e-5 of the time between two
// event times.
constexpr int kIslandDepth = 16;

// The splits of the quantile between the groups tried first, an even grid
// and the splits at event times (candidate_splits); the best of them is
// then refined by Brent's method between its neighbours. The
// lowest difference of the classic shape, TP1 - TP2 - sqrt(q (s1^2 +
// s2^2)) at the split c = q s1^2 / (s1^2 + s2^2), has one minimum in c,
// and near it the difference moves with the square of the split's error,
// so that 30 bits of the split give the limit to the last bits.
constexpr int kSplits = 16;
constexpr std::size_t kMostBends = 256;
constexpr int kSplitBits = 30;
constexpr std::uintmax_t kSplitSteps = 60;
// The crossing of a distance with the quantile, to 50 bits of the segment.
constexpr int kCrossingBits = 50;
constexpr std::uintmax_t kCrossingSteps = 100;
constexpr double kFarOutside = 1.0e300;

double relative_variance(double surv, double svar, double before) {
  if (!(surv > 0.0)) return before;
  const double w = svar / (surv * surv);
  return std::isfinite(w) ? w : before;
}

bool within(double distance, double c) { return distance <= c; }

}  // namespace

template <class Real>
InterpolatedCurve::InterpolatedCurve(const Vec1<const Real>& ue, const Vec1<const Real>& surv,
                                     const Vec1<const Real>& svar, double level,
                                     DistanceScale scale)
    : level_(level), scale_(scale) {
  const int ne = ue.size();
  point_.reserve(static_cast<std::size_t>(ne));
  double w = 0.0;
  for (int j = 1; j <= ne; ++j) {
    w = relative_variance(surv(j), svar(j), w);
    point_.push_back({static_cast<double>(ue(j)), static_cast<double>(surv(j)), w});
  }
  const int segments = std::max(ne - 1, 0);
  segment_bound_.resize(static_cast<std::size_t>(segments));
  bound_from_first_.resize(segment_bound_.size());
  bound_from_last_.resize(segment_bound_.size());
  for (int j = 1; j <= segments; ++j) vec1(segment_bound_)(j) = piece_bound(j, 0.0, 1.0);
  double lowest = kInfinity;
  for (int j = 1; j <= segments; ++j) {
    lowest = std::min(lowest, vec1(segment_bound_)(j));
    vec1(bound_from_first_)(j) = lowest;
  }
  lowest = kInfinity;
  for (int j = segments; j >= 1; --j) {
    lowest = std::min(lowest, vec1(segment_bound_)(j));
    vec1(bound_from_last_)(j) = lowest;
  }
}

template InterpolatedCurve::InterpolatedCurve(const Vec1<const float>&, const Vec1<const float>&,
                                              const Vec1<const float>&, double, DistanceScale);
template InterpolatedCurve::InterpolatedCurve(const Vec1<const double>&,
                                              const Vec1<const double>&,
                                              const Vec1<const double>&, double, DistanceScale);

InterpolatedCurve::Point InterpolatedCurve::at(int j, double u) const {
  if (j >= events() || u <= 0.0) return point(j);
  if (u >= 1.0) return point(j + 1);
  const Point& p = point(j);
  const Point& q = point(j + 1);
  // Formed from the nearer end, so that each end is met exactly.
  const auto line = [u](double from, double to) {
    return u < 0.5 ? from + u * (to - from) : to - (1.0 - u) * (to - from);
  };
  return {line(p.time, q.time), line(p.surv, q.surv),
          line(p.relative_variance, q.relative_variance)};
}

double InterpolatedCurve::distance_of(const Point& p) const {
  return scaled_distance(scale_, p.surv, p.relative_variance, level_);
}

double InterpolatedCurve::time(int j, double u) const { return at(j, u).time; }

double InterpolatedCurve::distance(int j, double u) const { return distance_of(at(j, u)); }

double InterpolatedCurve::piece_bound(int j, double a, double b) const {
  const Point pa = at(j, a);
  const Point pb = at(j, b);
  if (std::isnan(pa.surv) || std::isnan(pb.surv) || std::isnan(pa.relative_variance) ||
      std::isnan(pb.relative_variance)) {
    return kInfinity;
  }
  const double target = on_scale(scale_, level_);
  const double gap_a = on_scale(scale_, pa.surv) - target;
  const double gap_b = on_scale(scale_, pb.surv) - target;
  if (!(gap_a * gap_b > 0.0)) return std::isnan(gap_a * gap_b) ? kInfinity : 0.0;
  const double gap = std::min(std::fabs(gap_a), std::fabs(gap_b));
  const double factor = std::max(relative_variance_factor(scale_, pa.surv),
                                 relative_variance_factor(scale_, pb.surv));
  const double variance =
      std::max(pa.relative_variance, pb.relative_variance) * factor;
  const double bound = gap * gap / variance;
  return std::isnan(bound) ? kInfinity : bound;
}

// Where the distance crosses c between a and b of segment j, one of the
// two within and the other outside: the end of the last bracket that is
// within, by the TOMS 748 method on the continuous d - c, to 50 bits of the
// segment. A distance that is not a number counts as far outside.
double InterpolatedCurve::crossing(int j, double a, double b, double c) const {
  const auto excess = [&](double u) {
    const double d = distance(j, u) - c;
    return std::isfinite(d) ? d : kFarOutside;
  };
  std::uintmax_t steps = kCrossingSteps;
  const std::pair<double, double> ends = boost::math::tools::toms748_solve(
      excess, a, b, boost::math::tools::eps_tolerance<double>(kCrossingBits), steps);
  const bool left_within = within(distance(j, a), c);
  const double found = left_within ? ends.first : ends.second;
  // With more than one crossing in the bracket the method may end on
  // another side; the end that was known to be within then stands.
  if (within(distance(j, found), c)) return found;
  return left_within ? a : b;
}

// The first u in (a, b] of segment j whose distance is within c, the
// distance at a known to be outside.
std::optional<double> InterpolatedCurve::first_in(int j, double a, double b, double c,
                                                  int depth) const {
  if (!within(piece_bound(j, a, b), c)) return std::nullopt;
  if (depth >= kIslandDepth) {
    if (!within(distance(j, b), c)) return std::nullopt;
    return crossing(j, a, b, c);
  }
  const double m = 0.5 * (a + b);
  if (std::optional<double> left = first_in(j, a, m, c, depth + 1)) return left;
  return first_in(j, m, b, c, depth + 1);
}

// The last u in [a, b) of segment j whose distance is within c, the
// distance at b known to be outside.
std::optional<double> InterpolatedCurve::last_in(int j, double a, double b, double c,
                                                 int depth) const {
  if (!within(piece_bound(j, a, b), c)) return std::nullopt;
  if (depth >= kIslandDepth) {
    if (!within(distance(j, a), c)) return std::nullopt;
    return crossing(j, a, b, c);
  }
  const double m = 0.5 * (a + b);
  if (std::optional<double> right = last_in(j, m, b, c, depth + 1)) return right;
  return last_in(j, a, m, c, depth + 1);
}

std::optional<double> InterpolatedCurve::earliest_within(double c) const {
  const int ne = events();
  if (ne < 1) return std::nullopt;
  // The first segment whose bound, or that of one before it, is within.
  const auto first = std::partition_point(bound_from_first_.begin(), bound_from_first_.end(),
                                          [c](double bound) { return !within(bound, c); });
  for (int j = static_cast<int>(first - bound_from_first_.begin()) + 1; j < ne; ++j) {
    if (!within(vec1(segment_bound_)(j), c)) continue;
    if (within(distance(j, 0.0), c)) return time(j, 0.0);
    if (std::optional<double> u = first_in(j, 0.0, 1.0, c, 0)) return time(j, *u);
  }
  if (within(end_distance(), c)) return time(ne, 0.0);
  return std::nullopt;
}

std::optional<double> InterpolatedCurve::latest_within(double c) const {
  const int ne = events();
  if (ne < 1) return std::nullopt;
  if (within(end_distance(), c)) return time(ne, 0.0);
  // The last segment whose bound, or that of one after it, is within:
  // the running minima from the last rise towards it.
  const auto after = std::partition_point(bound_from_last_.begin(), bound_from_last_.end(),
                                          [c](double bound) { return within(bound, c); });
  for (int j = static_cast<int>(after - bound_from_last_.begin()); j >= 1; --j) {
    if (!within(vec1(segment_bound_)(j), c)) continue;
    if (within(distance(j, 1.0), c)) return time(j, 1.0);
    if (std::optional<double> u = last_in(j, 0.0, 1.0, c, 0)) return time(j, *u);
  }
  return std::nullopt;
}

namespace {

// lo1(c) - hi2(q - c), or none where either group has no time within.
std::optional<double> split_difference(const InterpolatedCurve& first,
                                       const InterpolatedCurve& second, double quantile,
                                       double c) {
  const std::optional<double> lower = first.earliest_within(c);
  if (!lower) return std::nullopt;
  const std::optional<double> upper = second.latest_within(quantile - c);
  if (!upper) return std::nullopt;
  return *lower - *upper;
}

// The splits at which lo1(c) - hi2(q - c) may bend or jump: where group
// 1's earliest time within c passes an event time (c the distance there)
// and where group 2's latest time within q - c does, with an even grid
// between, in ascending order. Curves with many event times are smooth on
// the scale of one, and every k-th of their splits is kept.
std::vector<double> candidate_splits(const InterpolatedCurve& first,
                                     const InterpolatedCurve& second, double quantile) {
  std::vector<double> splits;
  for (int k = 0; k <= kSplits; ++k) splits.push_back(quantile * k / kSplits);
  std::vector<double> bends;
  for (int j = 1; j <= first.events(); ++j) {
    const double c = first.distance(j, 0.0);
    if (c >= 0.0 && c <= quantile) bends.push_back(c);
  }
  for (int i = 1; i <= second.events(); ++i) {
    const double c = quantile - second.distance(i, 0.0);
    if (c >= 0.0 && c <= quantile) bends.push_back(c);
  }
  std::sort(bends.begin(), bends.end());
  const std::size_t every = bends.size() / kMostBends + 1;
  for (std::size_t k = 0; k < bends.size(); k += every) splits.push_back(bends[k]);
  std::sort(splits.begin(), splits.end());
  splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
  return splits;
}

// The lowest t1 - t2 over the pairs within the quantile, t1 of `first`.
std::optional<double> lowest_difference(const InterpolatedCurve& first,
                                        const InterpolatedCurve& second, double quantile) {
  // A split where a group has no time within counts as infinitely bad.
  const auto value = [&](double c) {
    const std::optional<double> d = split_difference(first, second, quantile, c);
    return d ? *d : kInfinity;
  };
  const std::vector<double> splits = candidate_splits(first, second, quantile);
  const Vec1<const double> split = vec1(splits);
  double best = kInfinity;
  int best_at = 1;
  for (int k = 1; k <= split.size(); ++k) {
    const double d = value(split(k));
    if (d < best) {
      best = d;
      best_at = k;
    }
  }
  if (!(best < kInfinity)) return std::nullopt;
  // Brent's method between the neighbours of the best split.
  const double a = split(std::max(best_at - 1, 1));
  const double b = split(std::min(best_at + 1, split.size()));
  std::uintmax_t steps = kSplitSteps;
  const std::pair<double, double> refined =
      boost::math::tools::brent_find_minima(value, a, b, kSplitBits, steps);
  return std::min(best, refined.second);
}

// Whether some time of `other` pairs within the quantile with the last
// event time of `curve`.
bool end_pairs_within(const InterpolatedCurve& curve, const InterpolatedCurve& other,
                      double quantile) {
  const double rest = quantile - curve.end_distance();
  return rest >= 0.0 && other.earliest_within(rest).has_value();
}

}  // namespace

std::optional<Limits<double>> interpolated_time_limits(const InterpolatedCurve& curve,
                                                       double quantile) {
  const std::optional<double> lower = curve.earliest_within(quantile);
  if (!lower) return std::nullopt;
  Limits<double> limits{*lower, *curve.latest_within(quantile), OpenEnds()};
  limits.open.upper = within(curve.end_distance(), quantile);
  return limits;
}

std::optional<Limits<double>> interpolated_difference_limits(const InterpolatedCurve& curve1,
                                                             const InterpolatedCurve& curve2,
                                                             double quantile) {
  const std::optional<double> lower = lowest_difference(curve1, curve2, quantile);
  if (!lower) return std::nullopt;
  const std::optional<double> swapped_lower = lowest_difference(curve2, curve1, quantile);
  Limits<double> limits{*lower, -*swapped_lower, OpenEnds()};
  limits.open.upper = end_pairs_within(curve1, curve2, quantile);
  limits.open.lower = end_pairs_within(curve2, curve1, quantile);
  return limits;
}

}  // namespace coxpct::intervals
