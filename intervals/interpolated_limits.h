// The interpolated inversion: each test evaluated on the curve the
// percentile time is read from, the straight lines through the points
// (UE(j), SURV(j)) of the event times, and not on its steps.
//
// On the steps the tests can only change at event times, so a group's
// interval runs from one event time to another, and with tied times (whole
// days or months) it shrinks to the two event times around the estimate
// and misses the true time; the difference's set, made of shifted steps,
// can be empty, and swapping the groups changes it beyond its sign. Between
// event times the curve here is the straight line, and the curve's
// relative variance V / S^2 (the variance of its logarithm, a step
// function of the cumulative hazard's terms) is interpolated on the same
// line, so that V(t) = S(t)^2 W(t). Interpolating V itself would let the
// relative variance grow without bound on a last step down to 0, where a
// transformed band then holds the level far beyond the percentile time.
// At the event times both inversions test the same thing.
//
// One group's interval at a quantile q is {t in [UE(1), UE(NE)] : d(t) <=
// q}, its limits the earliest and the latest such t; it is open above when
// the last event time is within (the curve ends with its band holding the
// level). The estimate, where the line meets the level, has d = 0 and lies
// in every interval.
//
// The difference's accepted set at q is {t1 - t2 : d1(t1) + d2(t2) <= q}.
// Its lowest value splits q between the groups: with lo1(c) group 1's
// earliest time within c and hi2(c) group 2's latest,
//
//   lower = min over 0 <= c <= q of lo1(c) - hi2(q - c),
//
// and its highest is minus the lowest with the groups swapped, so that
// swapping the groups negates the interval exactly. The set holds the
// estimate TP1 - TP2 and is never empty. It is open above when group 1's
// last event time pairs within q with some time of group 2, below when
// group 2's does.
//
// Cost: O(NE) to form a curve; a limit at one quantile O(log NE) to find
// the first piece that may hold it and a bisection within it; the
// difference's limits a few hundred of those.
#pragma once

#include <optional>
#include <vector>

#include "intervals/distance_scale.h"
#include "intervals/limits.h"
#include "numeric/matrix_view.h"

namespace coxpct::intervals {

// One group's curve and relative variance between its event times, with
// the distance of every point of it from the level on one scale.
class InterpolatedCurve {
 public:
  // ue, surv and svar hold UE(1..NE), SURV(1..NE) and SVAR(1..NE), NE >= 1.
  template <class Real>
  InterpolatedCurve(const Vec1<const Real>& ue, const Vec1<const Real>& surv,
                    const Vec1<const Real>& svar, double level, DistanceScale scale);

  int events() const { return static_cast<int>(point_.size()); }

  // A point of the curve: u of the way from UE(j) to UE(j+1), 1 <= j < NE,
  // 0 <= u <= 1; (NE, 0) is the last event time.
  double time(int j, double u) const;
  double distance(int j, double u) const;
  double end_distance() const { return distance(events(), 0.0); }

  // A lower bound of the distance over the part [a, b] of segment j: the
  // smaller squared gap of its ends over the largest variance on the scale
  // (the gap is monotone along a segment, and the relative variance and
  // the scale's factor are largest at an end). Infinite where the distance
  // is NaN throughout.
  double piece_bound(int j, double a, double b) const;

  // The earliest and the latest time whose distance is within c; none when
  // no time is.
  std::optional<double> earliest_within(double c) const;
  std::optional<double> latest_within(double c) const;

 private:
  struct Point {
    double time;
    double surv;
    double relative_variance;  // SVAR / SURV^2, kept from the point before where SURV is 0
  };
  Point at(int j, double u) const;
  double distance_of(const Point& p) const;
  double crossing(int j, double a, double b, double c) const;
  std::optional<double> first_in(int j, double a, double b, double c, int depth) const;
  std::optional<double> last_in(int j, double a, double b, double c, int depth) const;

  std::vector<Point> point_;  // the event times, 1..NE through point(j)
  double level_;
  DistanceScale scale_;
  // The bound of each whole segment, and their running minima from the
  // first and from the last, to find the first segment that may hold a
  // quantile from either side by bisection.
  std::vector<double> segment_bound_;
  std::vector<double> bound_from_first_;
  std::vector<double> bound_from_last_;

  const Point& point(int j) const { return point_[static_cast<std::size_t>(j - 1)]; }
};

// One group's interval at the quantile: none when no time is within.
std::optional<Limits<double>> interpolated_time_limits(const InterpolatedCurve& curve,
                                                       double quantile);

// The limits of the difference TP1 - TP2 at the quantile; none when no pair
// is within (a curve whose variance is 0 at its estimate).
std::optional<Limits<double>> interpolated_difference_limits(const InterpolatedCurve& curve1,
                                                             const InterpolatedCurve& curve2,
                                                             double quantile);

}  // namespace coxpct::intervals
