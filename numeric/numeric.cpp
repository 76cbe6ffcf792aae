// The standard numerical functions and machine constants the engine, the
// printer and the driver rely on.
#include "numeric/numeric.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include <boost/math/distributions/chi_squared.hpp>

#include "errors/errors.h"
#include "numeric/single.h"

namespace coxpct {

float AMACH(int i) {
  using limits = std::numeric_limits<float>;
  switch (i) {
    case 1: return limits::min();
    case 2: return limits::max();
    case 3: return std::ldexp(1.0f, -24);
    case 4: return limits::epsilon();
    case 5: return f32(std::log10(2.0));
    case 6: return limits::quiet_NaN();
    case 7: return limits::infinity();
    case 8: return -limits::infinity();
    default: return limits::quiet_NaN();  // no such constant
  }
}

// 1 bits of an integer, 2 its base, 3 its base digits, 4 its bytes,
// 5 the largest integer.
int IMACH(int i) {
  switch (i) {
    case 1: return 32;
    case 2: return 2;
    case 3: return 31;
    case 4: return 4;
    case 5: return INT_MAX;
    default: return 0;  // no such constant
  }
}

namespace {

template <class Real>
void sort_reals(int n, const Real* ra, Real* rb) {
  if (rb != ra) std::copy(ra, ra + n, rb);
  std::sort(rb, rb + n, [](Real a, Real b) {
    // NaNs go last so that the order stays a strict weak ordering.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  });
}

// The message SVRGN gives a length below one, under SVRGN's name.
void issue_unsortable_length(int n) {
  E1PRMI(1, n);
  E1MES(ErrorType::kTerminal, 1,
        "N = %(I1).  The length of RA and RB, N, must be greater than or "
        "equal to one.");
}

template <class Real>
void sort_or_report(int n, const Real* ra, Real* rb) {
  const ErrorScope scope("SVRGN ");
  if (n < 1) {
    issue_unsortable_length(n);
  } else {
    sort_reals(n, ra, rb);
  }
}

}  // namespace

void SVRGN(int n, const float* ra, float* rb) { sort_or_report(n, ra, rb); }

void SVRGN(int n, const double* ra, double* rb) { sort_or_report(n, ra, rb); }

void report_unsortable_length(int n) {
  const ErrorScope scope("SVRGN ");
  issue_unsortable_length(n);
}

void SVIGN(int n, const int* ia, int* ib) {
  const ErrorScope scope("SVIGN ");
  if (n < 1) {
    E1PRMI(1, n);
    E1MES(ErrorType::kTerminal, 1,
          "The length of vector IA must be greater than or equal to one.  On "
          "input the length, N, is given as %(I1).");
  } else {
    if (ib != ia) std::copy(ia, ia + n, ib);
    std::sort(ib, ib + n);
  }
}

float ANORDF(float x) {
  return f32(0.5 * std::erfc(-static_cast<double>(x) / std::sqrt(2.0)));
}

double normal_p_value(double z) { return std::erfc(std::fabs(z) / std::sqrt(2.0)); }

namespace {

// The quantile in double, stored in the real type of the arguments.
template <class Real>
Real chi_squared_quantile(Real p, Real df) {
  const double probability = p;
  const double freedom = df;
  if (!(freedom > 0.0) || !(probability >= 0.0) || !(probability <= 1.0)) {
    return std::numeric_limits<Real>::quiet_NaN();
  }
  if (probability == 1.0) return std::numeric_limits<Real>::infinity();
  boost::math::chi_squared_distribution<double> chi(freedom);
  return store<Real>(boost::math::quantile(chi, probability));
}

}  // namespace

float CHIIN(float p, float df) { return chi_squared_quantile(p, df); }

double CHIIN(double p, double df) { return chi_squared_quantile(p, df); }

}  // namespace coxpct
