// The outputs of a fit, from its final evaluation: per-observation case
// statistics, the covariance of the coefficients and the coefficient
// table with z statistics and p-values.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "cox/engine.h"
#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "numeric/real.h"

namespace coxpct {
namespace cox {
namespace {

template <class Real>
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// The cumulative hazard is built by walking each stratum from its earliest
// time to its latest, removing rows from the risk set as their times pass.
template <class Real>
class CaseStatistics {
 public:
  CaseStatistics(const FitData<Real>& fit, Workspace<Real>& w)
      : fit_(fit),
        w_(w),
        p_(fit.ncoef()),
        cases_(fit.cases()),
        mean_{w.evaluation_scratch.data(), p_},
        residuals_(static_cast<std::size_t>(p_) * kBatch),
        residual_rows_(kBatch) {}

  void compute() {
    for (int i = 1; i <= fit_.nrow(); ++i) {
      cases_(i, 5) = cases_(i, 1);
      for (int c = 1; c <= 4; ++c) {
        cases_(i, c) = kNaN<Real>;
      }
    }
    int current = INT_MIN;
    for (int pos = fit_.nrow(); pos >= 1; --pos) {
      const int i = fit_.order()(pos);
      const int s = fit_.stratum()(i);
      if (s < 0) {
        continue;
      }
      if (s != current) {
        current = s;
        start_stratum(pos);
      }
      if (fit_.censoring(i) == 1) {
        leave_censored(i);
      } else if (fit_.ties()(i) > 0) {
        leave_failures(pos, fit_.ties()(i));
      }
    }
    finish_influences();
  }

 private:
  Vec1<double> s1() const { return {w_.risk_sum.data(), p_}; }
  Vec1<double> leaving() const { return {w_.gradient.data(), p_}; }

  // Adds f exp(eta) z of row i to sums.
  void add_weighted(int i, double sign, Vec1<double> sums) const {
    const double weight = fit_.frequency(i) * cases_(i, 5);
    const Vec1<const double> z = fit_.z(i);
    for (int j = 1; j <= p_; ++j) {
      sums(j) += sign * weight * z(j);
    }
  }

  static void clear(Vec1<double> sums) {
    std::fill(sums.data(), sums.data() + sums.size(), 0.0);
  }

  // The risk set of the stratum's earliest time: all its rows.
  void start_stratum(int last_pos) {
    const int number = fit_.stratum()(fit_.order()(last_pos));
    hazard_ = 0.0;
    s0_ = 0.0;
    clear(s1());
    for (int pos = last_pos; pos >= 1; --pos) {
      const int k = fit_.order()(pos);
      const int s = fit_.stratum()(k);
      if (s < 0) {
        continue;
      }
      if (s != number) {
        break;
      }
      s0_ += fit_.frequency(k) * cases_(k, 5);
      add_weighted(k, 1.0, s1());
    }
  }

  void record_hazard(int i, double hazard) const {
    cases_(i, 1) = store<Real>(std::exp(-hazard));
    cases_(i, 3) = store<Real>(hazard * cases_(i, 5));
    cases_(i, 4) = store<Real>(hazard);
  }

  // A censored row leaves the risk set after the failures at its time,
  // which the hazard already contains.
  void leave_censored(int i) {
    s0_ -= fit_.frequency(i) * cases_(i, 5);
    add_weighted(i, -1.0, s1());
    record_hazard(i, hazard_);
    cases_(i, 2) = kNaN<Real>;
  }

  // The tied failures headed by the row at pos: it and the ties - 1 used
  // rows before it in processing order. They leave the risk set together,
  // their risk and sums with them.
  void leave_failures(int pos, int ties) {
    double frequency = 0.0;
    double weight = 0.0;
    clear(leaving());
    int q = pos;
    for (int t = 1; t <= ties; ++t) {
      const int k = t == 1 ? fit_.order()(q) : fit_.previous_used(q);
      frequency += fit_.frequency(k);
      weight += fit_.frequency(k) * cases_(k, 5);
      add_weighted(k, 1.0, leaving());
    }
    const bool efron = fit_.model().efron() && ties > 1;
    const TiedHazard h = efron ? efron_hazard(frequency, weight, ties) : breslow_hazard(frequency);
    q = pos;
    for (int t = 1; t <= ties; ++t) {
      const int k = t == 1 ? fit_.order()(q) : fit_.previous_used(q);
      record_hazard(k, hazard_ + h.own);
      if (efron) {
        keep_residual(k, [this](int j) { return mean_(j); });
      } else {
        keep_residual(k, [this](int j) { return s1()(j) / s0_; });
      }
    }
    hazard_ += h.whole;
    s0_ -= weight;
    for (int j = 1; j <= p_; ++j) {
      s1()(j) -= leaving()(j);
    }
  }

  // The hazard's increment at a time of tied failures: whole, for the rows
  // that stay at risk after it, and the failures' own share of it.
  struct TiedHazard {
    double whole;
    double own;
  };

  // Breslow: the failures' frequency over the risk set's sum, all of it
  // theirs. Their residuals are taken from the risk set's mean, S1/S0.
  TiedHazard breslow_hazard(double frequency) const {
    const double increment = frequency / s0_;
    return {increment, increment};
  }

  // Efron: the k-th of the d terms (k = 0 .. d-1) has the risk set less
  // the share c = k/d of the tied failures' risk, and the mean frequency
  // D/d; a tied failure is at risk in it for the share 1 - c that has not
  // left yet. Their residuals are taken from the terms' means averaged
  // (mean_), the mean the evaluation's score takes their regressors from.
  TiedHazard efron_hazard(double frequency, double weight, int ties) const {
    const double term_frequency = frequency / ties;
    TiedHazard h{0.0, 0.0};
    clear(mean_);
    for (int k = 0; k < ties; ++k) {
      const double c = static_cast<double>(k) / ties;
      const double s0 = s0_ - c * weight;
      h.whole += term_frequency / s0;
      h.own += term_frequency * (1.0 - c) / s0;
      for (int j = 1; j <= p_; ++j) {
        mean_(j) += (s1()(j) - c * leaving()(j)) / s0;
      }
    }
    for (int j = 1; j <= p_; ++j) {
      mean_(j) /= ties;
    }
    return h;
  }

  // The influence of failure k is r^T I^-1 r for its residual
  // r = z - mean at its time, as y^T y with R^T y = r. The residuals are
  // kept as the sweep meets the failures, and solved kBatch at a time, side
  // by side: each with the arithmetic it would have on its own.
  static constexpr int kBatch = 64;

  ColMajor<Real> residuals() {
    return {residuals_.data(), p_, kBatch, p_};
  }

  template <class Mean>
  void keep_residual(int k, Mean mean_of) {
    const ColMajor<Real> r = fit_.cov();
    const Vec1<const double> z = fit_.z(k);
    ++kept_;
    const Vec1<Real> y{residuals().column(kept_), p_};
    for (int j = 1; j <= p_; ++j) {
      y(j) = r(j, j) == Real(0) ? Real(0) : store<Real>(z(j) - mean_of(j));
    }
    vec1(residual_rows_)(kept_) = k;
    if (kept_ == kBatch) {
      finish_influences();
    }
  }

  void finish_influences() {
    if (kept_ == 0) {
      return;
    }
    const ColMajor<Real> r = fit_.cov();
    const ColMajor<Real> y = residuals();
    clear_solve_warning(
        solve_triangular_in_place(p_, r.data(), r.ld(), 2, kept_, y.data(), y.ld()));
    for (int c = 1; c <= kept_; ++c) {
      double sum = 0.0;
      for (int j = 1; j <= p_; ++j) {
        sum += static_cast<double>(y(j, c)) * y(j, c);
      }
      cases_(vec1(residual_rows_)(c), 2) = store<Real>(sum);
    }
    kept_ = 0;
  }

  const FitData<Real>& fit_;
  Workspace<Real>& w_;
  int p_;
  ColMajor<Real> cases_;
  // Efron's mean of the risk set at a time of tied failures, from which
  // their residuals are taken (efron_hazard).
  Vec1<double> mean_;
  double hazard_ = 0.0;
  double s0_ = 0.0;
  std::vector<Real> residuals_;    // p x kBatch
  std::vector<int> residual_rows_;  // the failure of each
  int kept_ = 0;
};

// b / s, guarded so that neither overflow nor underflow can occur in the
// type's range.
template <class Real>
Real guarded_quotient(Real b, Real s) {
  if (std::isnan(b) || std::isnan(s)) {
    return kNaN<Real>;
  }
  const double ab = std::fabs(static_cast<double>(b));
  const double as = std::fabs(static_cast<double>(s));
  if (as <= 1.0 && ab >= as * Machine<Real>::largest) {
    if (b == Real(0)) {
      return kNaN<Real>;
    }
    const bool positive = (s >= Real(0)) == (b > Real(0));
    return positive ? std::numeric_limits<Real>::infinity()
                    : -std::numeric_limits<Real>::infinity();
  }
  if (as > 1.0 && ab < as * Machine<Real>::smallest) {
    return Real(0);
  }
  return store<Real>(static_cast<double>(b) / s);
}

// Two-sided p-value of a z statistic. The console's is formed from the
// single-precision normal distribution function; the double one as the
// upper tail itself, which keeps its digits however small it is.
template <class Real>
Real two_sided_p_value(Real z) {
  if (std::isnan(z)) {
    return kNaN<Real>;
  }
  if constexpr (kSingle<Real>) {
    return store<Real>(2.0 * (1.0 - static_cast<double>(ANORDF(std::fabs(z)))));
  } else {
    return std::erfc(std::fabs(z) / std::sqrt(2.0));
  }
}

template <class Real>
void compute_coefficient_statistics(const FitData<Real>& fit) {
  const ColMajor<Real> coef = fit.coef();
  const ColMajor<Real> cov = fit.cov();
  for (int j = 1; j <= fit.ncoef(); ++j) {
    coef(j, 2) = store<Real>(std::sqrt(static_cast<double>(cov(j, j))));
    // A standard error of 0 means the coefficient could not be estimated:
    // its quotient would read as overwhelming evidence, so it has none.
    coef(j, 3) = coef(j, 2) == Real(0) ? kNaN<Real>
                                    : guarded_quotient(coef(j, 1), coef(j, 2));
    coef(j, 4) = two_sided_p_value(coef(j, 3));
  }
}

}  // namespace

template <class Real>
void finish_fit_outputs(const FitData<Real>& fit, Workspace<Real>& w) {
  if (fit.case_statistics_wanted()) {
    CaseStatistics<Real>(fit, w).compute();
  }
  const ColMajor<Real> cov = fit.cov();
  RCOVB(fit.ncoef(), cov.data(), cov.ld(), Real(1), cov.data(), cov.ld());
  compute_coefficient_statistics(fit);
}

template void finish_fit_outputs(const FitData<float>&, Workspace<float>&);
template void finish_fit_outputs(const FitData<double>&, Workspace<double>&);

}  // namespace cox
}  // namespace coxpct
