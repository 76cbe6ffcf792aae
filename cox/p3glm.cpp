// P3GLM: from the screened observations to the fitted coefficients. It
// forms the means and strata, finds which regressors can be estimated,
// groups the tied failures, and maximises the partial likelihood by a
// damped Newton-Raphson iteration that starts from an outer-product
// approximation of the information.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "cox/engine.h"
#include "cox/linalg/linalg.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"
#include "numeric/single.h"

namespace coxpct {
namespace cox {
namespace {

// Step halving gives up once the step length falls to this.
template <class Real>
constexpr Real kSmallestStepLength = Real(0.001);
// A relative change below this switches to the exact information.
template <class Real>
constexpr Real kSwitchToExact = Real(0.1);
// Regressors whose spread within the new strata is below this fraction of
// their overall spread are held at zero after strata are formed, and the
// within-strata regression takes it as its dependence tolerance: a test at
// the square root of the type's spacing, 1.0e-4 in single precision (0.29
// sqrt(2^-23)), the same multiple of sqrt(2^-52), 4.3e-9, in double.
template <class Real>
constexpr Real kWithinStrataTolerance = Real(1.0e-4 * 0x1p-15 * 1.4142135623730951);
template <>
constexpr float kWithinStrataTolerance<float> = 1.0e-4f;

// Codes of the warnings about coefficients without a standard error.
constexpr int kNotEstimated = 8;
constexpr int kMayBeInfinite = 9;
constexpr int kOutOfRange = 10;

// Strata numbers, rows with missing regressors, and the
// frequency-weighted means. False after a fatal error.
template <class Real>
bool form_means_and_strata(FitData<Real>& fit, Workspace<Real>& w) {
  const ModelDescription<Real>& a = fit.model();
  FitOutputs<Real>& out = fit.outputs();
  const Vec1<int> order = fit.order();
  const Vec1<int> stratum = fit.stratum();
  // The risk sums are free until the iteration starts.
  const Vec1<double> sums{w.risk_sum.data(), fit.ncoef()};
  std::fill(sums.data(), sums.data() + sums.size(), 0.0);
  int number = a.istrat > 0 ? 0 : 1;
  int previous = 0;
  int counted = 0;
  double total = 0.0;
  for (int pos = 1; pos <= a.nrow; ++pos) {
    const int i = order(pos);
    if (stratum(i) < 0) {
      continue;
    }
    // Rows dropped for missing regressors still count here, so a stratum
    // made only of such rows leaves a gap in the numbers.
    if (a.istrat > 0 && (previous == 0 || !fit.same_stratum_value(i, previous))) {
      ++number;
    }
    previous = i;
    if (!fit.generate_regressors(i)) {
      stratum(i) = -1;
      ++out.nmiss;
      continue;
    }
    const double f = fit.frequency(i);
    const Vec1<const Real> x = fit.x(i);
    for (int j = 1; j <= fit.ncoef(); ++j) {
      sums(j) += f * x(j);
    }
    stratum(i) = number;
    ++counted;
    total += f;
  }
  if (total == 0.0) {
    E1MES(ErrorType::kFatal, 6,
          "After eliminating observations with missing values, no valid "
          "observations remain.");
    return false;
  }
  if (counted < 2) {
    E1MES(ErrorType::kFatal, 7,
          "After eliminating observations with missing values, only one "
          "covariate vector remains.");
    return false;
  }
  for (int j = 1; j <= fit.ncoef(); ++j) {
    fit.mean()(j) = store<Real>(sums(j) / total);
  }
  fit.centre_regressors();
  return true;
}

// Tie counts. Unless failures are taken one at a time (ITIE = 1), a run of
// failures at one time shares one risk set; the run's length sits at its
// last row in processing order.
template <class Real>
void count_ties(const FitData<Real>& fit) {
  const ModelDescription<Real>& a = fit.model();
  const Vec1<int> order = fit.order();
  const Vec1<int> stratum = fit.stratum();
  const Vec1<int> ties = fit.ties();
  for (int i = 1; i <= a.nrow; ++i) {
    ties(i) = 0;
  }
  if (a.one_at_a_time()) {
    for (int i = 1; i <= a.nrow; ++i) {
      if (stratum(i) >= 0 && fit.censoring(i) == 0) {
        ties(i) = 1;
      }
    }
    return;
  }
  int last = 0;
  int run = 0;
  const auto close_run = [&] {
    if (last != 0 && fit.censoring(last) == 0) {
      ties(last) = run;
    }
  };
  for (int pos = 1; pos <= a.nrow; ++pos) {
    const int i = order(pos);
    if (stratum(i) < 0) {
      continue;
    }
    const bool continues = last != 0 && stratum(i) == stratum(last) &&
                           fit.time(i) == fit.time(last) &&
                           fit.censoring(i) == fit.censoring(last);
    if (continues) {
      ++run;
    } else {
      close_run();
      run = 1;
    }
    last = i;
  }
  close_run();
}

// A regressor can be estimated only when it takes more than one
// value within at least one stratum. Returns true when all of them do.
template <class Real>
bool flag_varying_regressors(const FitData<Real>& fit, Workspace<Real>& w) {
  const int p = fit.ncoef();
  const Vec1<int> varies = fit.varies();
  const Vec1<int> stratum = fit.stratum();
  const Vec1<Real> reference{w.reference.data(), p};
  for (int j = 1; j <= p; ++j) {
    varies(j) = 0;
  }
  int unflagged = p;
  int current = INT_MIN;
  for (int pos = 1; pos <= fit.nrow() && unflagged > 0; ++pos) {
    const int i = fit.order()(pos);
    if (stratum(i) < 0) {
      continue;
    }
    const Vec1<const Real> x = fit.x(i);
    if (stratum(i) != current) {
      current = stratum(i);
      std::copy(x.data(), x.data() + p, reference.data());
      continue;
    }
    for (int j = 1; j <= p; ++j) {
      if (varies(j) == 0 && x(j) != reference(j)) {
        varies(j) = 1;
        --unflagged;
      }
    }
  }
  return unflagged == 0;
}

// Largest component of the step relative to its coefficient, where the
// coefficient is larger than 1.
template <class Real>
Real largest_scaled_step(const FitData<Real>& fit) {
  const ColMajor<Real> coef = fit.coef();
  double largest = 0.0;
  for (int j = 1; j <= fit.ncoef(); ++j) {
    double scaled = std::fabs(static_cast<double>(coef(j, 3)));
    const double size = std::fabs(static_cast<double>(coef(j, 1)));
    if (size > 1.0) {
      scaled /= size;
    }
    largest = std::max(largest, scaled);
  }
  return store<Real>(largest);
}

// Change of the log-likelihood, relative to its size when that is not
// too small to divide by.
template <class Real>
Real relative_change(Real loglik, Real previous) {
  Real delta = store<Real>(static_cast<double>(loglik) - previous);
  if (delta != Real(0) &&
      std::fabs(static_cast<double>(previous)) * 1.0e20 > delta) {
    delta = store<Real>(delta / std::fabs(static_cast<double>(loglik)));
  }
  return delta;
}

// How the iteration ended. Its warning waits until the fit is finished: a
// kernel's message, and the clearing of it, would replace or discard a
// warning issued while the last evaluation and the outputs still call
// kernels.
enum class IterationEnd { kConverged, kStepHalvings, kIterations };

// Column col of COEF: the coefficients, the trial vector or the step.
template <class Real>
Vec1<const Real> coefficients(const FitData<Real>& fit, int col) {
  return {fit.coef().column(col), fit.ncoef()};
}

template <class Real>
class Iteration {
 public:
  Iteration(FitData<Real>& fit, Workspace<Real>& w) : fit_(fit), w_(w) {}

  // The whole iteration; returns whether any evaluation formed strata.
  bool run() {
    stop_ = IterationEnd::kConverged;
    const ModelDescription<Real>& a = fit_.model();
    if constexpr (kSingle<Real>) {
      if (a.iprint == 2) {
        print_initial_estimates(fit_);
      }
    }
    method_ = a.maxit == 0 ? Method::kNewtonRaphson : Method::kOuterProduct;
    loglik_ = evaluate(1);
    if constexpr (kSingle<Real>) {
      if (a.iprint == 2) {
        print_iteration_header();
        print_iteration_zero(loglik_);
      }
    }
    if (a.maxit == 0) {
      stop_ = IterationEnd::kIterations;
      return strata_formed_;
    }
    for (int k = 1;; ++k) {
      if (!take_step(k)) {
        return strata_formed_;
      }
      if (std::fabs(delta_) <= a.eps) {
        return strata_formed_;
      }
      if (k == a.maxit) {
        stop_ = IterationEnd::kIterations;
        return strata_formed_;
      }
    }
  }

  IterationEnd stop() const { return stop_; }

  // Whether the last evaluation was the exact one at the coefficients the
  // iteration ended with (COEF column 1), with no strata formed: the final
  // evaluation would repeat it bit for bit, and its results are still in
  // the workspace and the outputs.
  bool ended_on_exact_evaluation() const { return ended_on_exact_; }
  Real last_loglik() const { return loglik_; }

 private:
  // Evaluates at column col of COEF with the current method.
  Real evaluate(int col) {
    const Evaluation<Real> e = P4GLM<Real>(fit_, w_, coefficients(fit_, col), method_, false);
    strata_formed_ = strata_formed_ || e.strata_formed;
    fit_.outputs().aloglk = e.loglik;
    return e.loglik;
  }

  // One iteration with step halving; false when the halving
  // gave up (the coefficients then stay as they were).
  bool take_step(int k) {
    const ModelDescription<Real>& a = fit_.model();
    const ColMajor<Real> coef = fit_.coef();
    const int p = fit_.ncoef();
    for (int j = 1; j <= p; ++j) {
      coef(j, 3) = fit_.step()(j);
    }
    const Real scaled = largest_scaled_step(fit_);
    ended_on_exact_ = false;
    Real length = Real(1);
    Real loglik = Real(0);
    for (;;) {
      for (int j = 1; j <= p; ++j) {
        coef(j, 2) = store<Real>(coef(j, 1) + static_cast<double>(length) * coef(j, 3));
      }
      loglik = evaluate(2);
      delta_ = relative_change(loglik, loglik_);
      if (!(delta_ < -a.eps)) {
        break;
      }
      length *= Real(0.5);
      if (length <= kSmallestStepLength<Real>) {
        stop_ = IterationEnd::kStepHalvings;
        return false;
      }
    }
    if constexpr (kSingle<Real>) {
      if (a.iprint == 2) {
        print_iteration_line(k, method_, length, f32(static_cast<double>(length) * scaled),
                             loglik);
      }
    }
    ended_on_exact_ = method_ == Method::kNewtonRaphson && !strata_formed_;
    if (delta_ < kSwitchToExact<Real>) {
      method_ = Method::kNewtonRaphson;
    }
    for (int j = 1; j <= p; ++j) {
      coef(j, 1) = coef(j, 2);
    }
    loglik_ = loglik;
    return true;
  }

  FitData<Real>& fit_;
  Workspace<Real>& w_;
  Method method_ = Method::kOuterProduct;
  Real loglik_ = Real(0);
  Real delta_ = Real(0);
  bool strata_formed_ = false;
  bool ended_on_exact_ = false;
  IterationEnd stop_ = IterationEnd::kConverged;
};

// The linear predictor without fixed term, from a row's raw regressors.
template <class Real>
double raw_predictor(const FitData<Real>& fit, Vec1<const Real> x) {
  const ColMajor<Real> coef = fit.coef();
  double eta = 0.0;
  for (int j = 1; j <= fit.ncoef(); ++j) {
    eta += static_cast<double>(coef(j, 1)) * x(j);
  }
  return eta;
}

// Sums of the raw regressors and their squares over the used rows, and
// the within-stratum regression of the predictor on the regressors.
template <class Real>
struct Reexpression {
  explicit Reexpression(int p)
      : fit(p), sum_store(p), sum_sq_store(p), mean_store(p), row_store(p) {}
  R2IVN<Real> fit;
  std::vector<double> sum_store;
  std::vector<double> sum_sq_store;
  std::vector<double> mean_store;
  std::vector<Real> row_store;
  int nused = 0;

  int size() const { return fit.nvar(); }
  Vec1<double> sum() { return {sum_store.data(), size()}; }
  Vec1<double> sum_sq() { return {sum_sq_store.data(), size()}; }
  Vec1<double> mean() { return {mean_store.data(), size()}; }
  Vec1<Real> row() { return {row_store.data(), size()}; }
};

// Adds the rows of the stratum starting at position first; returns the
// position after its last row.
template <class Real>
int add_stratum(const FitData<Real>& fit, int first, Reexpression<Real>& re) {
  const Vec1<int> order = fit.order();
  const Vec1<int> stratum = fit.stratum();
  const int p = fit.ncoef();
  const int number = stratum(order(first));
  const Vec1<double> mean = re.mean();
  int end = first;
  int n = 0;
  double eta_mean = 0.0;
  std::fill(mean.data(), mean.data() + p, 0.0);
  for (; end <= fit.nrow(); ++end) {
    const int i = order(end);
    if (stratum(i) < 0) {
      continue;
    }
    if (stratum(i) != number) {
      break;
    }
    const Vec1<const Real> x = fit.x(i);
    for (int j = 1; j <= p; ++j) {
      mean(j) += x(j);
    }
    eta_mean += raw_predictor(fit, x);
    ++n;
  }
  for (int j = 1; j <= p; ++j) {
    mean(j) /= n;
  }
  eta_mean /= n;
  for (int pos = first; pos < end; ++pos) {
    const int i = order(pos);
    if (stratum(i) < 0) {
      continue;
    }
    const Vec1<const Real> x = fit.x(i);
    for (int j = 1; j <= p; ++j) {
      const double value = x(j);
      re.sum()(j) += value;
      re.sum_sq()(j) += value * value;
      re.row()(j) = store<Real>(value - mean(j));
    }
    re.fit.add(re.row().data(), store<Real>(raw_predictor(fit, x) - eta_mean));
  }
  re.nused += n;
  return end;
}

// After strata were formed, the coefficients are re-expressed
// by least squares within the new strata; a regressor that hardly varies
// within them is held at zero. Returns the zero-restriction flag.
template <class Real>
bool reexpress_within_strata(const FitData<Real>& fit) {
  const int p = fit.ncoef();
  Reexpression<Real> re(p);
  for (int pos = 1; pos <= fit.nrow();) {
    if (fit.stratum()(fit.order()(pos)) < 0) {
      ++pos;
      continue;
    }
    pos = add_stratum(fit, pos, re);
  }
  const int n = re.nused;
  if (n <= 1) {
    return false;
  }
  const ColMajor<Real> coef = fit.coef();
  const ColMajor<Real> r = fit.cov();
  std::vector<int> dependent(static_cast<std::size_t>(p));
  int rank = 0;
  re.fit.finish(kWithinStrataTolerance<Real>, coef.column(2), r.data(), r.ld(), rank,
                dependent.data());
  bool zero_restricted = false;
  for (int j = 1; j <= p; ++j) {
    const double s = re.sum()(j);
    const double v = (re.sum_sq()(j) - s * s / n) / (n - 1);
    const double rho = v > 0.0 ? std::fabs(static_cast<double>(r(j, j))) / std::sqrt(v) : 0.0;
    if (rho < kWithinStrataTolerance<Real>) {
      for (int k = 1; k <= p; ++k) {
        r(j, k) = Real(0);
        r(k, j) = Real(0);
      }
      zero_restricted = true;
    }
  }
  re.fit.solve(r.data(), r.ld(), coef.column(2));
  for (int j = 1; j <= p; ++j) {
    coef(j, 1) = coef(j, 2);
  }
  return zero_restricted;
}

// "Coefficient 2" or "Coefficients 2, 4 and 5", to begin a sentence.
std::string coefficient_list(const std::vector<int>& numbers) {
  std::string text = numbers.size() == 1 ? "Coefficient " : "Coefficients ";
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k > 0) {
      text += k + 1 == numbers.size() ? " and " : ", ";
    }
    text += std::to_string(numbers[k]);
  }
  return text;
}

// What is wrong with the coefficients the fit could not give a standard
// error: those driven to where the likelihood stops changing (it keeps
// rising as they grow, so they may be infinite), and the others that are
// not 0 although they could not be estimated.
struct CoefficientTrouble {
  std::vector<int> infinite;
  std::vector<int> not_estimated;
  std::vector<int> out_of_range;  // its information beyond the type's range
};

// A converged fit whose next Newton step is still large beside its
// coefficient has not found a maximum of the likelihood for it: the
// likelihood has stopped changing within the tolerance while the
// coefficient would go on growing, as it does towards a supremum that no
// finite value reaches (all the failures of a binary covariate at one of
// its values). The test is survival's coxph's: a step above EPS and above
// sqrt(EPS) times the coefficient, EPS taken no finer than the type's
// spacing, which is as far as a step can be known.
template <class Real>
bool still_growing(const FitData<Real>& fit, int j) {
  const double step = std::fabs(static_cast<double>(fit.step()(j)));
  const double eps = std::max(static_cast<double>(fit.model().eps), double{Machine<Real>::epsilon});
  return step > eps && step > std::sqrt(eps) * std::fabs(static_cast<double>(fit.coef()(j, 1)));
}

template <class Real>
CoefficientTrouble find_coefficient_trouble(const FitData<Real>& fit,
                                            const Workspace<Real>& w, bool converged) {
  CoefficientTrouble trouble;
  const ColMajor<Real> coef = fit.coef();
  const Vec1<const char> vanished{w.information_vanished.data(), fit.ncoef()};
  const Vec1<const char> seen{w.information_seen.data(), fit.ncoef()};
  const Vec1<const char> out_of_range{w.information_out_of_range.data(), fit.ncoef()};
  for (int j = 1; j <= fit.ncoef(); ++j) {
    if (coef(j, 2) != Real(0)) {
      if (converged && fit.varies()(j) != 0 && still_growing(fit, j)) {
        trouble.infinite.push_back(j);
      }
      continue;
    }
    // Every coefficient without a standard error is named, a dependent or
    // constant one held at 0 too.
    if (out_of_range(j) != 0) {
      trouble.out_of_range.push_back(j);
      continue;
    }
    const bool driven_off = coef(j, 1) != Real(0) && vanished(j) != 0 && seen(j) != 0;
    (driven_off ? trouble.infinite : trouble.not_estimated).push_back(j);
  }
  return trouble;
}

// The fit's one warning, issued after its last kernel call so that nothing
// can replace or discard it: how the iteration stopped short, then the
// coefficients without a standard error, each on a line of its own. The
// code is that of the first part.
class FitWarning {
 public:
  void add(int code, std::string_view text) {
    code_ = code_ == 0 ? code : code_;
    if (!text_.empty()) {
      text_ += "%/";
    }
    text_ += text;
  }
  // A sentence about the listed coefficients, if any, in the singular or
  // the plural, the list going into string parameter `parameter`.
  void add_about(int code, int parameter, const std::vector<int>& numbers,
                 std::string_view one, std::string_view many) {
    if (numbers.empty()) {
      return;
    }
    E1PRML(parameter, coefficient_list(numbers));
    add(code, numbers.size() == 1 ? one : many);
  }
  void issue() const {
    if (code_ != 0) {
      E1MES(ErrorType::kWarning, code_, text_);
    }
  }

 private:
  int code_ = 0;
  std::string text_;
};

// stop is how the iteration ended, iterated whether there was one.
template <class Real>
void warn_about_the_fit(const FitData<Real>& fit, const Workspace<Real>& w, IterationEnd stop,
                        bool iterated) {
  const CoefficientTrouble trouble =
      find_coefficient_trouble(fit, w, iterated && stop == IterationEnd::kConverged);
  FitWarning warning;
  if (stop == IterationEnd::kStepHalvings) {
    warning.add(1, "Too many step halvings.  Convergence assumed.");
  } else if (stop == IterationEnd::kIterations) {
    warning.add(2, "Too many iterations.  Convergence assumed.");
  }
  warning.add_about(kMayBeInfinite, 1, trouble.infinite,
                    "%(L1) may be infinite: the likelihood keeps rising as "
                    "it grows.",
                    "%(L1) may be infinite: the likelihood keeps rising as "
                    "they grow.");
  warning.add_about(kNotEstimated, 2, trouble.not_estimated,
                    "%(L2) could not be estimated (standard error 0); no "
                    "z-statistic or p-value is given.",
                    "%(L2) could not be estimated (standard error 0); no "
                    "z-statistics or p-values are given.");
  if constexpr (kSingle<Real>) {
    warning.add_about(kOutOfRange, 3, trouble.out_of_range,
                      "%(L3) could not be estimated: its information lies beyond the "
                      "range of single precision (rescale its covariate); no z-statistic "
                      "or p-value is given.",
                      "%(L3) could not be estimated: their information lies beyond the "
                      "range of single precision (rescale their covariates); no "
                      "z-statistics or p-values are given.");
  } else {
    warning.add_about(kOutOfRange, 3, trouble.out_of_range,
                      "%(L3) could not be estimated: its information lies beyond the "
                      "range of double precision (rescale its covariate); no z-statistic "
                      "or p-value is given.",
                      "%(L3) could not be estimated: their information lies beyond the "
                      "range of double precision (rescale their covariates); no "
                      "z-statistics or p-values are given.");
  }
  warning.issue();
}

template <class Real>
void p3glm_body(FitData<Real>& fit, Workspace<Real>& w) {
  if (!form_means_and_strata(fit, w)) {
    return;
  }
  count_ties(fit);
  const bool all_vary = flag_varying_regressors(fit, w);
  bool zero_restricted = false;
  bool evaluated = false;
  bool iterated = false;
  IterationEnd stop = IterationEnd::kConverged;
  // With nothing to iterate and a regressor that cannot be estimated,
  // the fit is the evaluation at the caller's coefficients.
  if (all_vary || fit.model().maxit != 0) {
    Iteration<Real> iteration(fit, w);
    if (iteration.run()) {
      E1MES(ErrorType::kImmediateWarning, 3,
            "One or more groups have been detected in the failure times.  "
            "Additional strata have been formed.");
      zero_restricted = reexpress_within_strata(fit);
    } else if (iteration.ended_on_exact_evaluation()) {
      // The final evaluation would be this one again.
      fit.outputs().aloglk = iteration.last_loglik();
      evaluated = true;
    }
    stop = iteration.stop();
    iterated = fit.model().maxit != 0;
  }
  if (!evaluated) {
    const Evaluation<Real> final_evaluation = P4GLM<Real>(
        fit, w, coefficients(fit, 1), Method::kNewtonRaphson, zero_restricted);
    fit.outputs().aloglk = final_evaluation.loglik;
  }
  finish_fit_outputs(fit, w);
  warn_about_the_fit(fit, w, stop, iterated);
}

}  // namespace

template <class Real>
void P3GLM(FitData<Real>& fit, Workspace<Real>& w) {
  const ErrorScope scope("P3GLM ");
  p3glm_body(fit, w);
}

template void P3GLM(FitData<float>&, Workspace<float>&);
template void P3GLM(FitData<double>&, Workspace<double>&);

}  // namespace cox
}  // namespace coxpct
