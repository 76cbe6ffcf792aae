// P4GLM: one evaluation of the log partial likelihood, its gradient, the
// information matrix (exact, or as a sum of outer products) and the Newton
// step. The risk sets are built by walking the observations from the
// latest time to the earliest, so each failure's risk set is everything
// walked so far in its stratum. Failures tied at a time share that risk
// set whole (Breslow), or with Efron's ties lose it a share at a time:
// O(n p^2) either way, the tied failures' own sums costing what their
// rows' share of the risk set's sums cost.
#include <algorithm>
#include <climits>
#include <cmath>

#include "cox/engine.h"
#include "cox/linalg/linalg.h"
#include "cox/separated_failures.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"
#include "numeric/wide_vectors.h"

namespace coxpct {
namespace cox {
namespace {

// exp never overflows: the linear predictor is clamped to this range,
// about a third of the log of the type's largest value, so that a risk
// score, a risk set's sum of n of them and its square stay finite: 30 in
// single precision (where the third is 29.6), 236 in double (236.6).
template <class Real>
constexpr double kEtaClamp = 236.0;
template <>
constexpr double kEtaClamp<float> = 30.0;
static_assert(kEtaClamp<double> < 709.782712893384 / 3.0);

// The sums are kept in double, so the rounding they leave in a diagonal
// element of the information that should be zero is a few units of 2^-52
// of the sums' size, growing like the square root of the number of terms.
// Information below 2^-30 of its sums is taken as none: far above that
// rounding for any data this engine can hold, and so small against the
// covariate's own spread that single precision could not carry an
// estimate from it anyway. The sums are double in both instances, so the
// rounding this stands above is the same in both: the test is 2^22
// relative spacings of double, in the double instance too.
constexpr double kCancellation = 0x1p22 * Machine<double>::epsilon;
static_assert(kCancellation == 0x1p-30);

// Starting values of the running maximum and minimum of the risk scores,
// beyond any score: single precision keeps its numbers (its scores lie
// within e^+-30), double takes the ends of its range.
template <class Real>
constexpr double kNoMaximum = -static_cast<double>(Machine<Real>::largest);
template <>
constexpr double kNoMaximum<float> = -1.0e30;
template <class Real>
constexpr double kNoMinimum = static_cast<double>(Machine<Real>::largest);
template <>
constexpr double kNoMinimum<float> = 1.0e30;

// The triangle kernels of the sums, on the upper triangles of p x p arrays
// of leading dimension ld (column k holds elements 1..k). Each element
// receives its terms in the order and grouping the formulas give; the
// columns are read through pointers that share no storage, so that the
// loops run on whole vector registers, of either width (wide_vectors.h).

// y(1..n) += a x(1..n)
[[gnu::always_inline]] inline void add_scaled(int n, double a, const double* __restrict x,
                                              double* __restrict y) {
  for (int j = 0; j < n; ++j) {
    y[j] += a * x[j];
  }
}

// y(1..n) += a x(1..n) - t(1..n) b
[[gnu::always_inline]] inline void add_scaled_less(int n, double a, const double* __restrict x,
                                                   const double* __restrict t, double b,
                                                   double* __restrict y) {
  for (int j = 0; j < n; ++j) {
    y[j] += a * x[j] - t[j] * b;
  }
}

// s(j, k) += a(k) x(j)
[[gnu::always_inline]] inline void add_products_loop(int p, const double* a, const double* x,
                                                     double* s, int ld) {
  const Vec1<const double> factor{a, p};
  const ColMajor<double> sums{s, p, p, ld};
  for (int k = 1; k <= p; ++k) {
    add_scaled(k, factor(k), x, sums.column(k));
  }
}

// info(j, k) += share s2(j, k) - t(j) s1(k)
[[gnu::always_inline]] inline void add_information_loop(int p, double share, const double* s2,
                                                        const double* t, const double* s1,
                                                        double* info, int ld) {
  const Vec1<const double> sum{s1, p};
  const ColMajor<const double> square{s2, p, p, ld};
  const ColMajor<double> information{info, p, p, ld};
  for (int k = 1; k <= p; ++k) {
    add_scaled_less(k, share, square.column(k), t, sum(k), information.column(k));
  }
}

COXPCT_WIDE_TARGET void add_products_wide(int p, const double* a, const double* x, double* s,
                                          int ld) {
  add_products_loop(p, a, x, s, ld);
}

COXPCT_WIDE_TARGET void add_information_wide(int p, double share, const double* s2,
                                             const double* t, const double* s1, double* info,
                                             int ld) {
  add_information_loop(p, share, s2, t, s1, info, ld);
}

// The upper triangle of s += a x^T, in the widest vectors available.
void add_products(bool wide, Vec1<const double> a, Vec1<const double> x,
                  const ColMajor<double>& s) {
  if (wide) {
    add_products_wide(a.size(), a.data(), x.data(), s.data(), s.ld());
  } else {
    add_products_loop(a.size(), a.data(), x.data(), s.data(), s.ld());
  }
}

// The upper triangle of info += share s2 - t s1^T, likewise.
void add_information(bool wide, double share, const ColMajor<const double>& s2,
                     Vec1<const double> t, Vec1<const double> s1, const ColMajor<double>& info) {
  if (wide) {
    add_information_wide(t.size(), share, s2.data(), t.data(), s1.data(), info.data(), info.ld());
  } else {
    add_information_loop(t.size(), share, s2.data(), t.data(), s1.data(), info.data(),
                         info.ld());
  }
}

// The sums of one stratum's risk set, kept in the workspace.
template <class Real>
struct RiskSet {
  RiskSet(Workspace<Real>& w, int p)
      : s1{w.risk_sum.data(), p}, s2{w.risk_square.data(), p, p, p} {}
  double s0 = 0.0;
  Vec1<double> s1;
  ColMajor<double> s2;  // upper triangle, column by column
};

// Gradient, information (upper triangle), the size of the sums behind
// each diagonal element of the information, and the log-likelihood.
template <class Real>
struct Score {
  Score(Workspace<Real>& w, int p)
      : g{w.gradient.data(), p},
        info{w.information.data(), p, p, p},
        info_size{w.information_size.data(), p} {}
  Vec1<double> g;
  ColMajor<double> info;
  Vec1<double> info_size;
  double loglik = 0.0;
};

// The sums of the failures tied at one time, for Efron's terms: their
// frequency D, their risk Sd = sum w, Sd1 = sum w z and, for the exact
// information, Sd2 = sum w z z^T (upper triangle); and the vectors of the
// terms.
template <class Real>
struct TiedFailures {
  TiedFailures(Workspace<Real>& w, int p)
      : s1{w.tied_vectors.data(), p},
        term{w.tied_vectors.data() + p, p},
        mean{w.tied_vectors.data() + 2 * p, p},
        multiple{w.tied_vectors.data() + 3 * p, p},
        s2{w.tied_square.data(), p, p, p} {}
  double frequency = 0.0;
  double s0 = 0.0;
  Vec1<double> s1;
  Vec1<double> term;      // S1 - c Sd1 of the term with share c
  Vec1<double> mean;      // Efron's mean: the terms' S1 - c Sd1 over S0 - c Sd, averaged
  Vec1<double> multiple;  // the term's multiples of S1 - c Sd1 in the information
  ColMajor<double> s2;
};

// kEfron: whether tied failures are Efron's; a failure alone at its time is
// Breslow's either way, by the same code.
template <class Real, bool kEfron>
class Evaluator {
 public:
  Evaluator(const FitData<Real>& fit, Workspace<Real>& w, Vec1<const Real> beta,
            Method method)
      : fit_(fit),
        w_(w),
        beta_(beta),
        method_(method),
        p_(fit.ncoef()),
        wide_(wide_vectors_available()) {}

  // One walk over the processing order: log-likelihood, gradient and
  // information.
  double accumulate() {
    Score<Real> score(w_, p_);
    std::fill(w_.gradient.begin(), w_.gradient.end(), 0.0);
    std::fill(w_.information.begin(), w_.information.end(), 0.0);
    std::fill(w_.information_size.begin(), w_.information_size.end(), 0.0);
    RiskSet<Real> risk(w_, p_);
    form_linear_predictors();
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
        if (kEfron && ties > 1) {
          add_efron_failures(pos, i, ties, risk, score);
        } else {
          add_failures(pos, i, ties, risk, score);
        }
      }
    }
    return score.loglik;
  }

 private:
  // exp of the clamped linear predictor.
  static double relative_risk(double eta) {
    return std::exp(std::max(-kEtaClamp<Real>, std::min(kEtaClamp<Real>, eta)));
  }

  void start_risk_set(RiskSet<Real>& risk) const {
    risk.s0 = 0.0;
    std::fill(risk.s1.data(), risk.s1.data() + p_, 0.0);
    std::fill(risk.s2.data(), risk.s2.data() + p_ * p_, 0.0);
  }

  double linear_predictor(int i) const {
    const Vec1<const double> z = fit_.z(i);
    double eta = fit_.fixed_term(i);
    for (int j = 1; j <= p_; ++j) {
      eta += static_cast<double>(beta_(j)) * z(j);
    }
    return eta;
  }

  // The linear predictor of every row, each summed over its coefficients
  // in order. Four rows at a time, so that their sums proceed side by side
  // instead of each addition waiting on the one before it. (Rows not used
  // get a value too; it is never read.)
  void form_linear_predictors() const {
    const Vec1<double> eta = vec1(w_.linear_predictors);
    const int n = fit_.nrow();
    int i = 1;
    for (; i + 3 <= n; i += 4) {
      const Vec1<const double> z0 = fit_.z(i);
      const Vec1<const double> z1 = fit_.z(i + 1);
      const Vec1<const double> z2 = fit_.z(i + 2);
      const Vec1<const double> z3 = fit_.z(i + 3);
      double e0 = fit_.fixed_term(i);
      double e1 = fit_.fixed_term(i + 1);
      double e2 = fit_.fixed_term(i + 2);
      double e3 = fit_.fixed_term(i + 3);
      for (int j = 1; j <= p_; ++j) {
        const double b = beta_(j);
        e0 += b * z0(j);
        e1 += b * z1(j);
        e2 += b * z2(j);
        e3 += b * z3(j);
      }
      eta(i) = e0;
      eta(i + 1) = e1;
      eta(i + 2) = e2;
      eta(i + 3) = e3;
    }
    for (; i <= n; ++i) {
      eta(i) = linear_predictor(i);
    }
  }

  // The row enters the risk set (false when it cannot).
  bool add_row(int i, RiskSet<Real>& risk, Score<Real>& score) const {
    const double f = fit_.frequency(i);
    if (f <= 0.0) {
      return false;
    }
    const int c = fit_.censoring(i);
    const Vec1<const double> z = fit_.z(i);
    const double eta = vec1(w_.linear_predictors)(i);
    const double e = relative_risk(eta);
    if (c == 0) {
      for (int j = 1; j <= p_; ++j) {
        score.g(j) += f * z(j);
      }
      score.loglik += f * std::min(eta, kEtaClamp<Real>);
    }
    const ColMajor<Real> cases = fit_.cases();
    cases(i, 1) = store<Real>(e);
    cases(i, 4) = store<Real>(c);
    cases(i, 5) = fit_.model().ifix > 0 ? store<Real>(e / std::exp(fit_.fixed_term(i)))
                                        : store<Real>(e);
    const double w = f * e;
    risk.s0 += w;
    for (int j = 1; j <= p_; ++j) {
      risk.s1(j) += w * z(j);
    }
    if (method_ == Method::kNewtonRaphson) {
      // s2(j, k) += (w z(k)) z(j)
      const Vec1<double> wz = scratch();
      for (int k = 1; k <= p_; ++k) {
        wz(k) = w * z(k);
      }
      add_products(wide_, wz, z, risk.s2);
    }
    return true;
  }

  // The tied failures ending at the row share its risk set.
  void add_failures(int pos, int i, int ties, const RiskSet<Real>& risk,
                    Score<Real>& score) const {
    const double log_s0 = std::log(risk.s0);
    int row = i;
    for (int t = 1; t <= ties; ++t) {
      if (t > 1) {
        row = fit_.previous_used(pos);
      }
      const double f = fit_.frequency(row);
      score.loglik -= f * log_s0;
      const double share = f / risk.s0;
      for (int j = 1; j <= p_; ++j) {
        score.g(j) -= share * risk.s1(j);
      }
      if (method_ == Method::kNewtonRaphson) {
        add_exact_information(share, f / (risk.s0 * risk.s0), risk, score);
      } else {
        add_outer_product(f, fit_.z(row), risk, score);
      }
    }
  }

  // info(j, k) += share s2(j, k) - share2 s1(j) s1(k), the last product
  // formed as (share2 s1(j)) s1(k).
  void add_exact_information(double share, double share2,
                             const RiskSet<Real>& risk, Score<Real>& score) const {
    const Vec1<double> t = scratch();
    for (int j = 1; j <= p_; ++j) {
      t(j) = share2 * risk.s1(j);
    }
    add_information(wide_, share, risk.s2, t, risk.s1, score.info);
    for (int k = 1; k <= p_; ++k) {
      score.info_size(k) += share * risk.s2(k, k) + t(k) * risk.s1(k);
    }
  }

  // The residual r = z - S1/S0 of a failure with centred regressors z:
  // info(j, k) += (f r(j)) r(k).
  void add_outer_product(double f, Vec1<const double> z, const RiskSet<Real>& risk,
                         Score<Real>& score) const {
    add_residual_product(f, z, [&risk](int j) { return risk.s1(j) / risk.s0; }, score);
  }

  // The same for the residual r = z - mean, mean(j) formed as it is used.
  template <class Mean>
  void add_residual_product(double f, Vec1<const double> z, Mean mean_of,
                            Score<Real>& score) const {
    const Vec1<double> r = scratch();
    const Vec1<double> fr = second_scratch();
    const Vec1<double> mean = third_scratch();
    for (int j = 1; j <= p_; ++j) {
      mean(j) = mean_of(j);
      r(j) = z(j) - mean(j);
      fr(j) = f * r(j);
    }
    add_products(wide_, r, fr, score.info);
    for (int k = 1; k <= p_; ++k) {
      score.info_size(k) += f * (z(k) * z(k) + mean(k) * mean(k));
    }
  }

  // Efron's d tied failures ending at the row: the order in which they left
  // the risk set is not known, so the k-th of the d terms (k = 0 .. d-1)
  // keeps the risk set less the share c = k/d of their sums, and every
  // term counts the failures' mean frequency D/d:
  //   L -= (D/d) sum log(S0 - c Sd)
  //   g -= (D/d) sum (S1 - c Sd1) / (S0 - c Sd)
  //   I += (D/d) sum [(S2 - c Sd2) / (S0 - c Sd) - m m^T],
  //        m = (S1 - c Sd1) / (S0 - c Sd).
  // The outer-product method takes each failure's residual from Efron's
  // mean of the risk set, the terms' m averaged.
  void add_efron_failures(int pos, int i, int ties, const RiskSet<Real>& risk,
                          Score<Real>& score) const {
    TiedFailures<Real> tied(w_, p_);
    sum_tied_failures(pos, i, ties, tied);
    const double term_frequency = tied.frequency / ties;
    std::fill(tied.mean.begin(), tied.mean.end(), 0.0);
    // The sum over the terms of their multiples of Sd2, taken off at once.
    double removed = 0.0;
    for (int k = 0; k < ties; ++k) {
      const double c = static_cast<double>(k) / ties;
      const double s0 = risk.s0 - c * tied.s0;
      for (int j = 1; j <= p_; ++j) {
        tied.term(j) = risk.s1(j) - c * tied.s1(j);
        tied.mean(j) += tied.term(j) / s0;
      }
      score.loglik -= term_frequency * std::log(s0);
      if (method_ == Method::kNewtonRaphson) {
        const double share = term_frequency / s0;
        add_efron_information(share, share / s0, tied, risk, score);
        removed += share * c;
      }
    }
    for (int j = 1; j <= p_; ++j) {
      tied.mean(j) /= ties;
      score.g(j) -= tied.frequency * tied.mean(j);
    }
    if (method_ == Method::kNewtonRaphson) {
      remove_tied_squares(removed, tied, score);
      return;
    }
    int row = i;
    for (int t = 1; t <= ties; ++t) {
      if (t > 1) {
        row = fit_.previous_used(pos);
      }
      add_residual_product(fit_.frequency(row), fit_.z(row),
                           [&tied](int j) { return tied.mean(j); }, score);
    }
  }

  // D, Sd, Sd1 and (exact information) Sd2 of the tied failures: the row
  // and the ties - 1 used rows before it, each with the risk score the
  // risk set took from it.
  void sum_tied_failures(int pos, int i, int ties, TiedFailures<Real>& tied) const {
    tied.frequency = 0.0;
    tied.s0 = 0.0;
    std::fill(tied.s1.begin(), tied.s1.end(), 0.0);
    const bool exact = method_ == Method::kNewtonRaphson;
    if (exact) {
      std::fill(tied.s2.data(), tied.s2.data() + p_ * p_, 0.0);
    }
    int row = i;
    for (int t = 1; t <= ties; ++t) {
      if (t > 1) {
        row = fit_.previous_used(pos);
      }
      const double f = fit_.frequency(row);
      const double w = f * relative_risk(vec1(w_.linear_predictors)(row));
      const Vec1<const double> z = fit_.z(row);
      tied.frequency += f;
      tied.s0 += w;
      const Vec1<double> wz = scratch();
      for (int j = 1; j <= p_; ++j) {
        wz(j) = w * z(j);
        tied.s1(j) += wz(j);
      }
      if (exact) {
        add_products(wide_, wz, z, tied.s2);
      }
    }
  }

  // One term's share S2 - (share2 m) m^T of the exact information, with
  // m = S1 - c Sd1 in tied.term; its part of - c Sd2 comes at the end.
  void add_efron_information(double share, double share2, TiedFailures<Real>& tied,
                             const RiskSet<Real>& risk, Score<Real>& score) const {
    for (int j = 1; j <= p_; ++j) {
      tied.multiple(j) = share2 * tied.term(j);
    }
    add_information(wide_, share, risk.s2, tied.multiple, tied.term, score.info);
    for (int k = 1; k <= p_; ++k) {
      score.info_size(k) += share * risk.s2(k, k) + tied.multiple(k) * tied.term(k);
    }
  }

  // info -= removed Sd2 (upper triangle).
  void remove_tied_squares(double removed, const TiedFailures<Real>& tied,
                           Score<Real>& score) const {
    for (int k = 1; k <= p_; ++k) {
      add_scaled(k, -removed, tied.s2.column(k), score.info.column(k));
      score.info_size(k) += removed * tied.s2(k, k);
    }
  }

  // A vector of the evaluation's own: a row's multiples w z, the multiples
  // of S1 of the exact information, or the residual of the outer-product
  // method, which keeps no S2 and so has its space (at least 2 NCOEF) for
  // two more.
  Vec1<double> scratch() const { return vec1(w_.evaluation_scratch); }
  Vec1<double> second_scratch() const { return {w_.risk_square.data(), p_}; }
  Vec1<double> third_scratch() const { return {w_.risk_square.data() + p_, p_}; }

  const FitData<Real>& fit_;
  Workspace<Real>& w_;
  Vec1<const Real> beta_;
  Method method_;
  int p_;
  bool wide_;
};

// Separated failures: where every failure from some time back has a risk
// score more than RATIO times every score at and after that time, the
// likelihood grows without bound; those failures get a stratum of their
// own instead.
template <class Real>
class GroupDetector {
 public:
  GroupDetector(const FitData<Real>& fit, Workspace<Real>& w) : fit_(fit), w_(w) {}

  bool split_separated_failures() {
    record_running_maximum();
    record_running_minimum();
    SplitWork work(w_.ordering.data(), fit_.nrow());
    return cox::split_separated_failures(ColMajor<const Real>(cases()), fit_.ties(),
                                         fit_.model().ratio,
                                         fit_.order(), stratum(), work);
  }

 private:
  ColMajor<Real> cases() const { return fit_.cases(); }
  Vec1<int> stratum() const { return fit_.stratum(); }
  bool used(int i) const { return stratum()(i) >= 0; }
  bool is_failure(int i) const { return cases()(i, 4) == Real(0); }

  // Column 2: the largest risk score up to each row (later times).
  void record_running_maximum() {
    int current = INT_MIN;
    double largest = kNoMaximum<Real>;
    for (int pos = 1; pos <= fit_.nrow(); ++pos) {
      const int i = fit_.order()(pos);
      if (!used(i)) {
        continue;
      }
      if (stratum()(i) != current) {
        current = stratum()(i);
        largest = kNoMaximum<Real>;
      }
      largest = std::max(largest, static_cast<double>(cases()(i, 5)));
      cases()(i, 2) = store<Real>(largest);
    }
  }

  // Column 3: the smallest risk score of the failures from each failure
  // back to the earliest time.
  void record_running_minimum() {
    int current = INT_MIN;
    double smallest = kNoMinimum<Real>;
    for (int pos = fit_.nrow(); pos >= 1; --pos) {
      const int i = fit_.order()(pos);
      if (!used(i) || !is_failure(i)) {
        continue;
      }
      if (stratum()(i) != current) {
        current = stratum()(i);
        smallest = kNoMinimum<Real>;
      }
      smallest = std::min(smallest, static_cast<double>(cases()(i, 5)));
      cases()(i, 3) = store<Real>(smallest);
    }
  }

  const FitData<Real>& fit_;
  Workspace<Real>& w_;
};

// A regressor that varies within no stratum, or one held at zero
// after the regression of the coefficients, takes no part in the step.
template <class Real>
void restrict_coefficients(const FitData<Real>& fit, Vec1<const Real> beta,
                           bool zero_restricted, Workspace<Real>& w) {
  const int p = fit.ncoef();
  Score<Real> score(w, p);
  for (int j = 1; j <= p; ++j) {
    if (fit.varies()(j) != 0 && !(zero_restricted && beta(j) == Real(0))) {
      continue;
    }
    score.g(j) = 0.0;
    for (int k = 1; k <= p; ++k) {
      score.info(j, k) = 0.0;
      score.info(k, j) = 0.0;
    }
  }
}

// Which coefficients have information that is rounding only, and which
// have shown real information at some evaluation of the fit.
template <class Real>
void record_vanished_information(const FitData<Real>& fit, const ColMajor<Real>& r,
                                 Workspace<Real>& w) {
  const int p = fit.ncoef();
  const Vec1<const double> size{w.information_size.data(), p};
  const Vec1<char> vanished_now{w.information_vanished.data(), p};
  const Vec1<char> seen{w.information_seen.data(), p};
  const Vec1<const char> out_of_range{w.information_out_of_range.data(), p};
  for (int j = 1; j <= p; ++j) {
    const bool vanished =
        fit.varies()(j) != 0 &&
        std::fabs(static_cast<double>(r(j, j))) <= kCancellation * size(j);
    vanished_now(j) = vanished;
    // Information beyond the type's range is none that could be used.
    if (fit.varies()(j) != 0 && !vanished && out_of_range(j) == 0) {
      seen(j) = true;
    }
  }
}

// Information too large for the type (its covariate's scale squared
// overflows), and information so small that the variance, its inverse,
// would overflow (the scale's square vanishes). Zero is no information at
// all, which the pivot test sees.
template <class Real>
bool too_large_for_the_type(double info) {
  return !(std::fabs(info) <= double{Machine<Real>::largest});
}
template <class Real>
bool too_small_for_the_type(double info) {
  const double size = std::fabs(info);
  return size > 0.0 && size * Machine<Real>::largest < 1.0;
}

// A coefficient whose information has been beyond the range of the type
// from the first evaluation on has its scale to blame, not the data, and is
// named for it. Too small, it would pass the pivot test with a variance
// beyond the type: like a dependent one it takes no part in the step and is
// held at zero. Too large, the pivot test holds it already where the data
// let it; but information that is not a number at all (its sums overflowed
// double, whose difference is then NaN: a covariate of 1e200 in the double
// instance) would pass no test and spoil the variance, so it is held at
// zero too. One that had real information before is left to the tests of a
// coefficient driven off (its information vanishes as it grows).
template <class Real>
void hold_coefficients_out_of_range(const FitData<Real>& fit, Workspace<Real>& w) {
  const int p = fit.ncoef();
  Score<Real> score(w, p);
  const Vec1<char> out_of_range{w.information_out_of_range.data(), p};
  const Vec1<const char> seen{w.information_seen.data(), p};
  for (int j = 1; j <= p; ++j) {
    const double info = score.info(j, j);
    const bool too_small = too_small_for_the_type<Real>(info);
    out_of_range(j) = fit.varies()(j) != 0 && seen(j) == 0 &&
                      (too_small || too_large_for_the_type<Real>(info));
    if (out_of_range(j) == 0 || !(too_small || std::isnan(info))) {
      continue;
    }
    score.g(j) = 0.0;
    for (int k = 1; k <= p; ++k) {
      score.info(j, k) = 0.0;
      score.info(k, j) = 0.0;
    }
  }
}

// R^T R = I in COV; a zero pivot drops its coefficient.
template <class Real>
void factor_information(const FitData<Real>& fit, Workspace<Real>& w) {
  const int p = fit.ncoef();
  hold_coefficients_out_of_range(fit, w);
  Score<Real> score(w, p);
  const ColMajor<Real> r = fit.cov();
  for (int k = 1; k <= p; ++k) {
    for (int j = 1; j <= k; ++j) {
      r(j, k) = store<Real>(score.info(j, k));
    }
  }
  record_vanished_information(fit, r, w);
  // A pivot within 100 relative spacings of the type of its column.
  const Real tol = Real(100) * Machine<Real>::epsilon;
  int rank = 0;
  CHFAC(p, r.data(), r.ld(), tol, score.info_size.data(), kCancellation,
        rank, r.data(), r.ld());
  clear_kernel_error();
  for (int j = 1; j <= p; ++j) {
    if (fit.varies()(j) == 0 || r(j, j) != Real(0)) {
      continue;
    }
    score.g(j) = 0.0;
    for (int k = 1; k <= p; ++k) {
      r(j, k) = Real(0);
      r(k, j) = Real(0);
    }
  }
}

// R^T y = g, then R d = y, into STEP.
template <class Real>
void solve_newton_step(const FitData<Real>& fit, Workspace<Real>& w) {
  const int p = fit.ncoef();
  const Vec1<const double> g{w.gradient.data(), p};
  const Vec1<Real> d = fit.step();
  for (int j = 1; j <= p; ++j) {
    d(j) = store<Real>(g(j));
  }
  const ColMajor<Real> r = fit.cov();
  clear_solve_warning(solve_triangular_in_place(p, r.data(), r.ld(), 2, 1, d.data(), p));
  clear_solve_warning(solve_triangular_in_place(p, r.data(), r.ld(), 1, 1, d.data(), p));
}

// One walk over the processing order. Each tie method's walk is a function
// of its own, so that the Breslow walk is compiled as it would be without
// Efron's beside it.
template <class Real, bool kEfron>
[[gnu::noinline]] double accumulate(const FitData<Real>& fit, Workspace<Real>& w,
                                    Vec1<const Real> beta, Method method) {
  return Evaluator<Real, kEfron>(fit, w, beta, method).accumulate();
}

template <class Real>
Evaluation<Real> p4glm_body(const FitData<Real>& fit, Workspace<Real>& w, Vec1<const Real> beta,
                      Method method, bool zero_restricted) {
  Evaluation<Real> result;
  const bool detect_groups = fit.model().ratio != -1.0f;
  double loglik = 0.0;
  for (;;) {
    loglik = fit.model().efron() ? accumulate<Real, true>(fit, w, beta, method)
                                 : accumulate<Real, false>(fit, w, beta, method);
    if (!detect_groups || !GroupDetector<Real>(fit, w).split_separated_failures()) {
      break;
    }
    result.strata_formed = true;
  }
  result.loglik = store<Real>(loglik);
  restrict_coefficients(fit, beta, zero_restricted, w);
  factor_information(fit, w);
  solve_newton_step(fit, w);
  return result;
}

}  // namespace

template <class Real>
Evaluation<Real> P4GLM(const FitData<Real>& fit, Workspace<Real>& w, Vec1<const Real> beta,
                       Method method, bool zero_restricted) {
  const ErrorScope scope("P4GLM ");
  // A singular information matrix is an answer here, not an error: fatal
  // errors neither print nor stop while the evaluation runs.
  const ErrorAttributesScope quiet_fatal_errors(ErrorType::kFatal, 0, 0);
  return p4glm_body(fit, w, beta, method, zero_restricted);
}

template Evaluation<float> P4GLM(const FitData<float>&, Workspace<float>&, Vec1<const float>,
                                 Method, bool);
template Evaluation<double> P4GLM(const FitData<double>&, Workspace<double>&,
                                  Vec1<const double>, Method, bool);

}  // namespace cox
}  // namespace coxpct
