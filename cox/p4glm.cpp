// P4GLM: one evaluation of the log partial likelihood, its gradient, the
// information matrix (exact, or as a sum of outer products) and the Newton
// step. The risk sets are built by walking the observations from the
// latest time to the earliest, so each failure's risk set is everything
// walked so far in its stratum.
#include <algorithm>
#include <climits>
#include <cmath>

#include "cox/engine.h"
#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "numeric/single.h"

namespace coxpct {
namespace cox {
namespace {

// exp never overflows: the linear predictor is clamped to this range.
constexpr double kEtaClamp = 30.0;

// The sums are kept in double, so the rounding they leave in a diagonal
// element of the information that should be zero is a few units of 2^-52
// of the sums' size, growing like the square root of the number of terms.
// Information below 2^-30 of its sums is taken as none: far above that
// rounding for any data this engine can hold, and so small against the
// covariate's own spread that single precision could not carry an
// estimate from it anyway.
constexpr double kCancellation = 0x1p-30;

// Starting values of the running maximum and minimum of the risk scores.
constexpr double kNoMaximum = -1.0e30;
constexpr double kNoMinimum = 1.0e30;

// The sums of one stratum's risk set, kept in the workspace.
struct RiskSet {
  double s0 = 0.0;
  double* s1;  // NCOEF
  double* s2;  // NCOEF x NCOEF, upper triangle, column by column
};

// Gradient, information (upper triangle) and log-likelihood.
struct Score {
  double* g;
  double* info;
  double loglik = 0.0;
};

class Evaluator {
 public:
  Evaluator(const FitData& fit, Workspace& w, const float* beta,
            Method method)
      : fit_(fit), w_(w), beta_(beta), method_(method), p_(fit.ncoef()) {}

  // One walk over the processing order: log-likelihood, gradient and
  // information.
  double accumulate() {
    Score score{w_.gradient.data(), w_.information.data()};
    std::fill(w_.gradient.begin(), w_.gradient.end(), 0.0);
    std::fill(w_.information.begin(), w_.information.end(), 0.0);
    std::fill(w_.information_size.begin(), w_.information_size.end(), 0.0);
    RiskSet risk{0.0, w_.risk_sum.data(), w_.risk_square.data()};
    const Vec1<int> order = fit_.order();
    const Vec1<int> stratum = fit_.stratum();
    int current = INT_MIN;
    for (int pos = 1; pos <= fit_.nrow(); ++pos) {
      const int i = order(pos);
      if (stratum(i) < 0) {
        continue;
      }
      if (stratum(i) != current) {
        current = stratum(i);
        start_risk_set(risk);
      }
      const int ties = fit_.ties()(i);
      if (add_row(i, risk, score) && ties > 0) {
        add_failures(pos, i, ties, risk, score);
      }
    }
    return score.loglik;
  }

 private:
  void start_risk_set(RiskSet& risk) const {
    risk.s0 = 0.0;
    std::fill(risk.s1, risk.s1 + p_, 0.0);
    std::fill(risk.s2, risk.s2 + p_ * p_, 0.0);
  }

  double linear_predictor(int i) const {
    double eta = fit_.fixed_term(i);
    const double* z = fit_.z();
    for (int j = 0; j < p_; ++j) {
      eta += static_cast<double>(beta_[j]) * z[j];
    }
    return eta;
  }

  // The row enters the risk set (false when it cannot).
  bool add_row(int i, RiskSet& risk, Score& score) const {
    const double f = fit_.frequency(i);
    if (f <= 0.0) {
      return false;
    }
    const int c = fit_.censoring(i);
    fit_.centred_regressors(i);
    const double* z = fit_.z();
    const double eta = linear_predictor(i);
    const double clamped = std::max(-kEtaClamp, std::min(kEtaClamp, eta));
    const double e = std::exp(clamped);
    if (c == 0) {
      for (int j = 0; j < p_; ++j) {
        score.g[j] += f * z[j];
      }
      score.loglik += f * std::min(eta, kEtaClamp);
    }
    const ColMajor<float> cases = fit_.cases();
    cases(i, 1) = f32(e);
    cases(i, 4) = f32(c);
    cases(i, 5) = fit_.args().ifix > 0 ? f32(e / std::exp(fit_.fixed_term(i)))
                                       : f32(e);
    const double w = f * e;
    risk.s0 += w;
    for (int j = 0; j < p_; ++j) {
      risk.s1[j] += w * z[j];
    }
    if (method_ == Method::kNewtonRaphson) {
      const ColMajor<double> s2{risk.s2, p_, p_, p_};
      for (int k = 1; k <= p_; ++k) {
        const double wz = w * z[k - 1];
        for (int j = 1; j <= k; ++j) {
          s2(j, k) += wz * z[j - 1];
        }
      }
    }
    return true;
  }

  // The tied failures ending at the row share its risk set.
  void add_failures(int pos, int i, int ties, const RiskSet& risk,
                    Score& score) const {
    const double log_s0 = std::log(risk.s0);
    int row = i;
    for (int t = 1; t <= ties; ++t) {
      if (t > 1) {
        row = fit_.previous_used(pos);
        if (method_ == Method::kOuterProduct) {
          fit_.centred_regressors(row);
        }
      }
      const double f = fit_.frequency(row);
      score.loglik -= f * log_s0;
      const double share = f / risk.s0;
      for (int j = 0; j < p_; ++j) {
        score.g[j] -= share * risk.s1[j];
      }
      if (method_ == Method::kNewtonRaphson) {
        add_exact_information(share, f / (risk.s0 * risk.s0), risk, score);
      } else {
        add_outer_product(f, risk, score);
      }
    }
  }

  void add_exact_information(double share, double share2,
                             const RiskSet& risk, Score& score) const {
    const ColMajor<double> info{score.info, p_, p_, p_};
    const ColMajor<const double> s2{risk.s2, p_, p_, p_};
    for (int k = 1; k <= p_; ++k) {
      for (int j = 1; j <= k; ++j) {
        info(j, k) += share * s2(j, k) - share2 * risk.s1[j - 1] * risk.s1[k - 1];
      }
      w_.information_size[k - 1] +=
          share * s2(k, k) + share2 * risk.s1[k - 1] * risk.s1[k - 1];
    }
  }

  // The residual z - S1/S0 of the failure whose regressors are in z.
  void add_outer_product(double f, const RiskSet& risk, Score& score) const {
    const ColMajor<double> info{score.info, p_, p_, p_};
    const double* z = fit_.z();
    double* r = scratch();
    for (int j = 0; j < p_; ++j) {
      r[j] = z[j] - risk.s1[j] / risk.s0;
    }
    for (int k = 1; k <= p_; ++k) {
      for (int j = 1; j <= k; ++j) {
        info(j, k) += f * r[j - 1] * r[k - 1];
      }
      const double mean = risk.s1[k - 1] / risk.s0;
      w_.information_size[k - 1] += f * (z[k - 1] * z[k - 1] + mean * mean);
    }
  }

  // The outer-product method keeps no S2, so its space holds the residual.
  double* scratch() const { return w_.risk_square.data(); }

  const FitData& fit_;
  Workspace& w_;
  const float* beta_;
  Method method_;
  int p_;
};

// Separated failures: where every failure from some time back has a risk
// score more than RATIO times every score at and after that time, the
// likelihood grows without bound; those failures get a stratum of their
// own instead.
class GroupDetector {
 public:
  GroupDetector(const FitData& fit, Workspace& w) : fit_(fit), w_(w) {}

  bool split_separated_failures() {
    record_running_maximum();
    record_running_minimum();
    bool formed = false;
    int pos = next_failure(0);
    while (pos != 0) {
      const int next = next_failure(pos);
      if (next == 0) {
        break;
      }
      const int i = fit_.order()(pos);
      const int j = fit_.order()(next);
      const double threshold =
          static_cast<double>(fit_.args().ratio) * cases()(i, 2);
      // A split falls only between tie groups: tied failures share one
      // risk set and cannot be separated from each other.
      if (stratum()(i) == stratum()(j) && fit_.ties()(i) > 0 &&
          cases()(j, 3) > threshold) {
        split_after(pos, threshold);
        formed = true;
      }
      pos = next_failure(pos);
    }
    return formed;
  }

 private:
  ColMajor<float> cases() const { return fit_.cases(); }
  Vec1<int> stratum() const { return fit_.stratum(); }
  bool used(int i) const { return stratum()(i) >= 0; }
  bool is_failure(int i) const { return cases()(i, 4) == 0.0f; }

  // Column 2: the largest risk score up to each row (later times).
  void record_running_maximum() {
    int current = INT_MIN;
    double largest = kNoMaximum;
    for (int pos = 1; pos <= fit_.nrow(); ++pos) {
      const int i = fit_.order()(pos);
      if (!used(i)) {
        continue;
      }
      if (stratum()(i) != current) {
        current = stratum()(i);
        largest = kNoMaximum;
      }
      largest = std::max(largest, static_cast<double>(cases()(i, 5)));
      cases()(i, 2) = f32(largest);
    }
  }

  // Column 3: the smallest risk score of the failures from each failure
  // back to the earliest time.
  void record_running_minimum() {
    int current = INT_MIN;
    double smallest = kNoMinimum;
    for (int pos = fit_.nrow(); pos >= 1; --pos) {
      const int i = fit_.order()(pos);
      if (!used(i) || !is_failure(i)) {
        continue;
      }
      if (stratum()(i) != current) {
        current = stratum()(i);
        smallest = kNoMinimum;
      }
      smallest = std::min(smallest, static_cast<double>(cases()(i, 5)));
      cases()(i, 3) = f32(smallest);
    }
  }

  // Position of the first used failure after pos; 0 if none.
  int next_failure(int pos) const {
    for (int q = pos + 1; q <= fit_.nrow(); ++q) {
      const int i = fit_.order()(q);
      if (used(i) && is_failure(i)) {
        return q;
      }
    }
    return 0;
  }

  // The rows after pos of the failure's stratum go to a new stratum,
  // except censored rows with small scores: they stay, placed right after
  // pos, where they are in no failure's risk set.
  void split_after(int pos, double threshold) {
    const Vec1<int> order = fit_.order();
    const int old_stratum = stratum()(order(pos));
    const int new_stratum =
        *std::max_element(fit_.args().istnum,
                          fit_.args().istnum + fit_.nrow()) + 1;
    int* staying = w_.ordering.data();
    int* others = staying + fit_.nrow();
    int nstaying = 0;
    int nothers = 0;
    for (int q = pos + 1; q <= fit_.nrow(); ++q) {
      const int i = order(q);
      if (stratum()(i) != old_stratum) {
        others[nothers++] = i;
      } else if (is_failure(i) || cases()(i, 5) >= threshold) {
        stratum()(i) = new_stratum;
        others[nothers++] = i;
      } else {
        staying[nstaying++] = i;
      }
    }
    int q = pos + 1;
    for (int k = 0; k < nstaying; ++k) {
      order(q++) = staying[k];
    }
    for (int k = 0; k < nothers; ++k) {
      order(q++) = others[k];
    }
  }

  const FitData& fit_;
  Workspace& w_;
};

// A regressor that varies within no stratum, or one held at zero
// after the regression of the coefficients, takes no part in the step.
void restrict_coefficients(const FitData& fit, const float* beta,
                           bool zero_restricted, Workspace& w) {
  const int p = fit.ncoef();
  const ColMajor<double> info{w.information.data(), p, p, p};
  for (int j = 1; j <= p; ++j) {
    if (fit.varies()(j) != 0 && !(zero_restricted && beta[j - 1] == 0.0f)) {
      continue;
    }
    w.gradient[j - 1] = 0.0;
    for (int k = 1; k <= p; ++k) {
      info(j, k) = 0.0;
      info(k, j) = 0.0;
    }
  }
}

// Which coefficients have information that is rounding only, and which
// have shown real information at some evaluation of the fit.
void record_vanished_information(const FitData& fit, const ColMajor<float>& r,
                                 Workspace& w) {
  for (int j = 1; j <= fit.ncoef(); ++j) {
    const bool vanished =
        fit.varies()(j) != 0 && std::fabs(static_cast<double>(r(j, j))) <=
                                    kCancellation * w.information_size[j - 1];
    w.information_vanished[j - 1] = vanished;
    if (fit.varies()(j) != 0 && !vanished) {
      w.information_seen[j - 1] = true;
    }
  }
}

// R^T R = I in COV; a zero pivot drops its coefficient.
void factor_information(const FitData& fit, Workspace& w) {
  const int p = fit.ncoef();
  const ColMajor<const double> info{w.information.data(), p, p, p};
  const ColMajor<float> r = fit.cov();
  for (int k = 1; k <= p; ++k) {
    for (int j = 1; j <= k; ++j) {
      r(j, k) = f32(info(j, k));
    }
  }
  record_vanished_information(fit, r, w);
  const float tol = 100.0f * AMACH(4);
  int rank = 0;
  CHFAC(p, r.data(), r.ld(), tol, w.information_size.data(), kCancellation,
        rank, r.data(), r.ld());
  clear_kernel_error();
  for (int j = 1; j <= p; ++j) {
    if (fit.varies()(j) == 0 || r(j, j) != 0.0f) {
      continue;
    }
    w.gradient[j - 1] = 0.0;
    for (int k = 1; k <= p; ++k) {
      r(j, k) = 0.0f;
      r(k, j) = 0.0f;
    }
  }
}

// R^T y = g, then R d = y, into STEP.
void solve_newton_step(const FitData& fit, const Workspace& w) {
  const int p = fit.ncoef();
  const Vec1<float> d = fit.step();
  for (int j = 1; j <= p; ++j) {
    d(j) = f32(w.gradient[j - 1]);
  }
  const ColMajor<float> r = fit.cov();
  int rank = 0;
  GIRTS(p, r.data(), r.ld(), 1, d.data(), p, 2, rank, d.data(), p);
  clear_kernel_error();
  GIRTS(p, r.data(), r.ld(), 1, d.data(), p, 1, rank, d.data(), p);
  clear_kernel_error();
}

Evaluation p4glm_body(const FitArguments& a, Workspace& w, const float* beta,
                      Method method, bool zero_restricted) {
  const FitData fit(a, w);
  Evaluation result;
  const bool detect_groups = a.ratio != -1.0f;
  double loglik = 0.0;
  for (;;) {
    loglik = Evaluator(fit, w, beta, method).accumulate();
    if (!detect_groups || !GroupDetector(fit, w).split_separated_failures()) {
      break;
    }
    result.strata_formed = true;
  }
  result.loglik = f32(loglik);
  restrict_coefficients(fit, beta, zero_restricted, w);
  factor_information(fit, w);
  solve_newton_step(fit, w);
  return result;
}

}  // namespace

Evaluation P4GLM(const FitArguments& a, Workspace& w, const float* beta,
                 Method method, bool zero_restricted) {
  const ErrorScope scope("P4GLM ");
  // A singular information matrix is an answer here, not an error: fatal
  // errors neither print nor stop while the evaluation runs.
  const ErrorAttributesScope quiet_fatal_errors(ErrorType::kFatal, 0, 0);
  return p4glm_body(a, w, beta, method, zero_restricted);
}

}  // namespace cox
}  // namespace coxpct
