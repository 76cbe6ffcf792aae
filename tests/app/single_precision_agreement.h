// How closely the console's figures, in single precision, and the
// named-column mode's, in double, agree on the same data: each figure to
// what single precision allows, about ten times the largest difference
// seen against R's survival package when the named mode still computed in
// single precision (given after each; tests/analysis/reference_figures_test
// holds the double figures to R's within 1e-9). The console stores the
// data, the fit, the risk-set sums, the curve and its variance as 32-bit
// reals and stops its iteration at a relative change of 1e-6 in the
// log-likelihood.
#pragma once

#include <algorithm>
#include <cmath>

namespace coxpct::testing::single_precision {

// The coefficients, in units of the standard error: where the iteration
// stops short of the maximum, a coefficient is off by a share of its
// standard error that does not depend on its scale (5.2e-5 seen).
constexpr double kCoefficient = 2e-4;
// Relative: the standard errors, from the information matrix in single
// precision (1.3e-5).
constexpr double kStandardError = 1e-4;
// Relative: the maximised log-likelihood, a sum of as many terms as there
// are events (4.2e-8).
constexpr double kLogLikelihood = 1e-6;
// Absolute: the curve, a probability formed as a running product (1.0e-6).
constexpr double kCurve = 1e-5;
// Relative: the curve's variance, from running sums of single-precision
// terms and the covariance of the coefficients (2.0e-5).
constexpr double kVariance = 2e-4;
// Absolute, below it: a variance smaller than the least normal single
// precision number keeps few or no digits there.
constexpr double kVarianceFloor = 1.2e-38;
// Relative: a percentile time, interpolated between two event times from
// curve values that carry kCurve (7.3e-6).
constexpr double kTime = 5e-5;
// Relative to the largest event time: a time read into single precision is
// within half a unit in its last place (6e-8) of its decimal text.
constexpr double kEventTime = 1.2e-7;
// A limit is an event time, or a difference of two, chosen by standardised
// distances that carry the errors of the curve and its variance: it is
// compared only where no distance that could move it lies within this
// share of the chi-squared quantile.
constexpr double kLimitMargin = 1e-3;

inline double relative_error(double actual, double expected) {
  return std::fabs(actual - expected) / std::max(std::fabs(expected), 1e-300);
}

}  // namespace coxpct::testing::single_precision
