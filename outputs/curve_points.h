// The points of a curve the named-column mode's result file keeps by
// default: a curve of a million event times is thinned to at most
// kThinnedCurvePoints, so that a line of the file stays small, while the
// event times around each percentile time are kept exactly. Over the real
// type of the curve: the console's single precision and the named-column
// mode's double.
#pragma once

#include <cstddef>
#include <vector>

namespace coxpct::outputs {

inline constexpr std::size_t kThinnedCurvePoints = 2000;

// The 0-based indices of the event times kept, ascending: every one when
// there are at most kThinnedCurvePoints; else the first and the last, each
// at which the curve has fallen by 1/998 or more since the last one kept,
// each at which the time has gone on by 1/998 of the curve's span or more,
// and those in `keep` (at most two). Between two points kept the curve
// therefore falls by less than 1/998 or spans less than 1/998 of the time,
// and at most 2000 points are kept. O(NE).
template <class Real>
std::vector<std::size_t> thinned_curve_indices(const std::vector<Real>& times,
                                               const std::vector<Real>& survival,
                                               const std::vector<std::size_t>& keep);

// The 0-based indices of the event times around the percentile time at
// `level`: the last whose curve value is still at the level or above
// (between it and the next the time is interpolated) and the next; fewer
// at either end of the curve.
template <class Real>
std::vector<std::size_t> percentile_neighbours(const std::vector<Real>& survival, double level);

}  // namespace coxpct::outputs
