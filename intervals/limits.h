// The limits of an interval: of the difference of the percentile times
// (the grid's first and last accepted candidates, or the exact limits of
// the accepted set) and of each group's percentile time. One type for all
// of them, over the real type the limits are formed in: single precision
// for the grid's candidates and a group's event times, double for the
// exact limits of the difference.
#pragma once

#include <optional>

namespace coxpct::intervals {

// The sides of an accepted set that have no limit. A curve ends at its
// last event time, and the test cannot reject beyond it when the band
// there still holds the level: the set then goes on, and the number kept
// for that side is only where the search stopped (the console prints it,
// as it always has).
struct OpenEnds {
  bool lower = false;
  bool upper = false;

  bool any() const { return lower || upper; }
};

template <class Real>
struct Limits {
  Real lower = 0;
  Real upper = 0;
  OpenEnds open;
};

// Limits at the two levels; unset where nothing was accepted or the pass
// did not get so far.
template <class Real>
struct LevelLimits {
  std::optional<Limits<Real>> ci95;
  std::optional<Limits<Real>> ci90;
};

// Which limits of the difference a report shows: the first and last
// accepted candidates of the grid of 0.1 time units, or the exact limits of
// the accepted set.
enum class ShownLimits { kGrid, kExact };

// How a test is inverted: at the event times, on the curve's steps (the
// console's method), or on the straight lines between them that the
// percentile time is read from (interpolated_limits.h).
enum class Inversion { kSteps, kInterpolated };

// "steps" or "interpolated", as the named-column mode's --inversion names
// them.
inline const char* inversion_name(Inversion inversion) {
  return inversion == Inversion::kInterpolated ? "interpolated" : "steps";
}

// "grid" or "exact", as the named-column mode's --limits names them.
inline const char* shown_limits_name(ShownLimits shown) {
  return shown == ShownLimits::kExact ? "exact" : "grid";
}

template <class Real>
OpenEnds open_ends(const std::optional<Limits<Real>>& limits) {
  return limits ? limits->open : OpenEnds();
}

// The same limits in double, as a report that shows either kind takes
// them.
template <class Real>
std::optional<Limits<double>> in_double(const std::optional<Limits<Real>>& limits) {
  if (!limits) return std::nullopt;
  return Limits<double>{static_cast<double>(limits->lower), static_cast<double>(limits->upper),
                        limits->open};
}

}  // namespace coxpct::intervals
