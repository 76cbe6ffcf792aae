// The scale on which a curve's distance from the level is standardised.
//
// A test of "the percentile time is t" asks whether the level 1 - p lies
// within the band of the curve at t. On the plain scale the band is
// S(t) +- z sqrt(V(t)); on a transformed scale g it is formed around g(S)
// with the delta method's variance V g'(S)^2 and mapped back:
//
//   plain    g(S) = S                 d = (S - L)^2 / V
//   log-log  g(S) = log(-log S)       d = (g(S) - g(L))^2 (S log S)^2 / V
//   logit    g(S) = log(S / (1 - S))  d = (g(S) - g(L))^2 (S (1 - S))^2 / V
//
// The log-log band never leaves (0, 1) and follows the skew of a curve near
// its ends, where the plain band is too narrow on one side: in the coverage
// study (docs/VALIDATION.md) each group's plain interval covered 0.86 to
// 0.92 at n = 50 where the log-log one covered about 0.95. The logit band
// covers as well and is wider.
//
// A transformed scale has no value at S = 0 or S = 1: a curve value there
// tells the test nothing, and its distance is infinite (never accepted).
#pragma once

#include <cmath>
#include <limits>

namespace coxpct::intervals {

enum class DistanceScale { kPlain, kLogLog, kLogit };

// "plain", "loglog", "logit", as the named-column mode's options name them.
inline const char* scale_name(DistanceScale scale) {
  switch (scale) {
    case DistanceScale::kPlain: return "plain";
    case DistanceScale::kLogLog: return "loglog";
    case DistanceScale::kLogit: return "logit";
  }
  return "plain";
}

// g(s) on the scale.
inline double on_scale(DistanceScale scale, double s) {
  switch (scale) {
    case DistanceScale::kPlain: return s;
    case DistanceScale::kLogLog: return std::log(-std::log(s));
    case DistanceScale::kLogit: return std::log(s / (1.0 - s));
  }
  return s;
}

// The factor k(s) with V g'(s)^2 = (V / s^2) k(s): the variance on the
// scale is the curve's relative variance V / s^2 times it. It rises with s
// on every scale, so over a piece of curve it is largest at the piece's
// higher end.
inline double relative_variance_factor(DistanceScale scale, double s) {
  switch (scale) {
    case DistanceScale::kPlain: return s * s;
    case DistanceScale::kLogLog: {
      const double log_s = std::log(s);
      return 1.0 / (log_s * log_s);
    }
    case DistanceScale::kLogit: return 1.0 / ((1.0 - s) * (1.0 - s));
  }
  return s * s;
}

// True when the scale has a value at s.
inline bool on_scale_domain(DistanceScale scale, double s) {
  return scale == DistanceScale::kPlain || (s > 0.0 && s < 1.0);
}

// The squared standardised distance of a curve value s from the level with
// the curve's relative variance w = V / s^2 at it: (g(s) - g(level))^2 /
// (w k(s)). Infinite off the scale's domain; NaN where both the gap and
// the variance are 0.
inline double scaled_distance(DistanceScale scale, double s, double w, double level) {
  if (!on_scale_domain(scale, s)) return std::numeric_limits<double>::infinity();
  const double gap = on_scale(scale, s) - on_scale(scale, level);
  return gap * gap / (w * relative_variance_factor(scale, s));
}

// The same from the curve's variance v itself, as a step of the curve holds
// it: (g(s) - g(level))^2 / (v g'(s)^2).
inline double distance_with_variance(DistanceScale scale, double s, double v, double level) {
  if (scale == DistanceScale::kPlain) {
    const double gap = s - level;
    return gap * gap / v;
  }
  if (!on_scale_domain(scale, s)) return std::numeric_limits<double>::infinity();
  const double gap = on_scale(scale, s) - on_scale(scale, level);
  return gap * gap * (s * s) / (v * relative_variance_factor(scale, s));
}

}  // namespace coxpct::intervals
