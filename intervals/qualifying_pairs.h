// The pairs of curve points whose statistic a(j) + b(i) is within a
// quantile, and what follows from them without a grid.
//
// For a candidate difference D, group 2's event time i and group 1's step
// j, the pair (i, j) gives the statistic a(j) + b(i), stored in the real
// type of the curves, for every D that
// puts UE2(i) + D on step j: D in [UE1(j) - UE2(i), UE1(j+1) - UE2(i)), and
// the single point UE1(NE1) - UE2(i) for the last step. The accepted set at
// a level is the union of these intervals over the pairs within the level's
// quantile; its exact limits are the smallest left end and the largest
// right end over those pairs, formed in double from the stored times (in
// either real type).
//
// For a fixed b the pairs within a quantile are the steps with the
// smallest a, since rounding the sum keeps its order: ordering group 1's
// steps by a once finds them for every i by bisection.
//
// A curve ends at its last event time, and the test cannot reject beyond
// it when the band there still holds the level: a group's last step then
// stands for every later time, and the accepted set is open on that side
// (limits.h). The exact limits are open above when a pair with group 1's
// last step is within the quantile (group 1's time may lie beyond its last
// event time), below when a pair with group 2's last step is (group 2's
// may). A group's own interval is open above when its last step is within
// the quantile, never below (the curve is 1, with no variance, before the
// first event time).
#pragma once

#include <optional>
#include <vector>

#include "intervals/limits.h"
#include "numeric/matrix_view.h"

namespace coxpct::intervals {

// Group 1's steps in ascending order of their distance a(j); a NaN distance
// pairs with nothing and is left out.
template <class Real>
class StepsByDistance {
 public:
  explicit StepsByDistance(const Vec1<const Real>& a);

  // How many of the ordered steps pair with b within the quantile: the
  // steps of ranks 1..count, and no others, have a(j) + b <= quantile, the
  // sum stored in the real type.
  int count_within(Real b, Real quantile) const;

  // The step of rank r (1..), and the lowest and highest step among the
  // ranks 1..count (count >= 1).
  int step(int rank) const { return vec1(steps_)(rank); }
  int lowest_step(int count) const { return vec1(lowest_)(count); }
  int highest_step(int count) const { return vec1(highest_)(count); }

 private:
  std::vector<Real> distances_;   // in ascending order
  std::vector<int> steps_;        // the step of each
  std::vector<int> lowest_;       // running minimum of steps_
  std::vector<int> highest_;      // running maximum of steps_
};

// The exact limits of the differences accepted at the quantile, with the
// sides that are open: none when no pair is within it. ue1, ue2 the
// groups' event times, a and b their standardised distances (NE1 and NE2
// values).
template <class Real>
std::optional<Limits<double>> exact_limits(const Vec1<const Real>& ue1, const Vec1<const Real>& ue2,
                                           const Vec1<const Real>& a, const Vec1<const Real>& b,
                                           Real quantile);

// One group's interval for its percentile time: the times t in the group's
// event-time range at which the distance of its step, (SURV(j) - level)^2 /
// SVAR(j), is within the quantile; the limits are the smallest and largest
// such t (the right end of the last step within it), the upper one open
// when that step is the last. None when no step is.
template <class Real>
std::optional<Limits<Real>> percentile_time_limits(const Vec1<const Real>& ue,
                                                   const Vec1<const Real>& distance, Real quantile);

// Both of the above at the two levels' quantiles.
template <class Real>
LevelLimits<double> exact_limits(const Vec1<const Real>& ue1, const Vec1<const Real>& ue2,
                                 const Vec1<const Real>& a, const Vec1<const Real>& b, Real chi95,
                                 Real chi90);
template <class Real>
LevelLimits<Real> percentile_time_limits(const Vec1<const Real>& ue,
                                         const Vec1<const Real>& distance, Real chi95, Real chi90);

}  // namespace coxpct::intervals
