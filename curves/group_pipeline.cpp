#include "curves/group_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "cox/phglm.h"
#include "curves/survival.h"
#include "errors/errors.h"
#include "estimation/estimation.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct::curves {
namespace {

// The model settings of every fit: the time and censoring columns of the
// group matrix, one stratum, no frequencies, offsets or class variables, and
// one effect per covariate, each its own column.
template <class Real>
struct FitSettings {
  static constexpr int kTimeColumn = GroupMatrix::kTimeColumn;
  static constexpr int kNoFrequencies = 0;
  static constexpr int kFrequencyColumn = GroupMatrix::kWeightColumn;
  static constexpr int kNoOffset = 0;
  static constexpr int kCensoringColumn = GroupMatrix::kCensoringColumn;
  static constexpr int kOneStratum = 0;
  static constexpr int kMaxIterations = 30;
  // The relative change of the log-likelihood that ends the iteration: the
  // console's 1e-6, and in double the 1e-12 at which a fit agrees with
  // coxph's to about nine digits.
  static constexpr Real kTolerance = kSingle<Real> ? Real(1.0e-6) : Real(1.0e-12);
  static constexpr Real kSeparationRatio = 10000;
  static constexpr int kNoClassVariables = 0;
  static constexpr int kOwnStartingValues = 0;
  static constexpr int kTiesShareRiskSet = 0;
  static constexpr int kNoReport = 0;
  static constexpr int kSummaryReport = 1;
  static constexpr int kClassValueCapacity = 10;
};

// What the fit writes but the pipeline never reads. The case statistics
// are shown in the fit's printed report alone, so a quiet fit asks for
// none (case_stats_or_none() is then null).
template <class Real>
struct FitScratch {
  FitScratch(int n, int nef, int iprint)
      : clval(FitSettings<Real>::kClassValueCapacity),
        case_stats(iprint == FitSettings<Real>::kNoReport
                       ? 0
                       : static_cast<std::size_t>(n > 0 ? n : 1) * 5),
        step(nef > 0 ? nef : 1),
        istnum(n > 0 ? n : 1) {}
  int indcl[1] = {0};
  int nclval[1] = {0};
  std::vector<Real> clval;
  int ncoef = 0;
  Real aloglk = 0;
  std::vector<Real> case_stats;
  Real* case_stats_or_none() { return case_stats.empty() ? nullptr : case_stats.data(); }
  std::vector<Real> step;
  std::vector<int> istnum;
  int nmiss = 0;
};

// The codes of the fit's warnings that the iteration stopped short; the
// fit's one warning takes the code of its first part, which is this when
// the iteration stopped short.
constexpr int kTooManyStepHalvings = 1;
constexpr int kTooManyIterations = 2;

// Whether the fit just returned warned that it stopped short of
// convergence, as the error layer recorded it for the routine called last.
bool fit_stopped_short() {
  if (N1RTY(1) != type_number(ErrorType::kWarning)) return false;
  const int code = N1RCD(1);
  return code == kTooManyStepHalvings || code == kTooManyIterations;
}

// A fit that did not converge has no tests: its coefficients are where the
// iteration stopped, not a maximum, so the z and p the engine formed from
// them are withdrawn (NaN) once its report is printed, and neither mode's
// files or named report gives them.
template <class Real>
void withdraw_tests(GroupModelOf<Real>& fit) {
  const ColMajor<Real> coef = fit.coef();
  for (int k = 1; k <= coef.rows(); ++k) {
    coef(k, 3) = std::numeric_limits<Real>::quiet_NaN();
    coef(k, 4) = std::numeric_limits<Real>::quiet_NaN();
  }
}

// iprint: kSummaryReport prints the fit's report (the console's fit
// only), kNoReport nothing but what the error layer says.
template <class Real>
void fit_model(GroupFitOf<Real>& g, const GroupMatrixOf<Real>& group, int iprint,
               const GroupDesign& design = GroupDesign()) {
  using Settings = FitSettings<Real>;
  const int nef = design.covariates(group.covariates());
  const ColMajor<Real>& x = group.matrix();
  g.fit.size_to(nef);
  const int n = x.rows();
  std::vector<int> nvef(nef > 0 ? nef : 1, 1);
  std::vector<int> indef(nef > 0 ? nef : 1, 0);
  const Vec1<int> effect_column = vec1(indef);
  for (int k = 1; k <= nef; ++k) effect_column(k) = GroupMatrix::covariate_column(k);
  FitScratch<Real> scratch(n, nef, iprint);
  // Breslow's ties through the entry of the tie number, as the console fits;
  // Efron's through the one that names it.
  const int frequencies = design.weighted ? Settings::kFrequencyColumn : Settings::kNoFrequencies;
  const int strata = design.stratified ? x.cols() : Settings::kOneStratum;
  const auto fit = [&](auto tie_method) {
    PHGLM(n, x.cols(), x.data(), x.ld(), Settings::kTimeColumn, frequencies,
          Settings::kNoOffset, Settings::kCensoringColumn, strata,
          Settings::kMaxIterations, Settings::kTolerance, Settings::kSeparationRatio,
          Settings::kNoClassVariables, scratch.indcl, nef, nvef.data(), indef.data(),
          Settings::kOwnStartingValues, tie_method, iprint, Settings::kClassValueCapacity,
          scratch.nclval, scratch.clval.data(), scratch.ncoef, g.fit.COEF.data(), nef,
          scratch.aloglk, g.fit.COV.data(), nef, g.fit.CMEAN.data(), scratch.case_stats_or_none(),
          n, scratch.step.data(), scratch.istnum.data(), scratch.nmiss);
  };
  if (design.ties == TieMethod::kEfron) {
    fit(TieMethod::kEfron);
  } else {
    fit(Settings::kTiesShareRiskSet);
  }
  g.fit.ALOGLK = scratch.aloglk;
  g.fit.converged = !fit_stopped_short();
  if (!g.fit.converged) withdraw_tests(g.fit);
}

// The fit leaves out a row whose time is missing or whose covariates give
// no linear predictor; so do the risk sets. A missing censoring code does
// not: such a row counts as censored, as any code other than 0 does.
template <class Real>
bool enters_risk_sets(Real time, Real w) {
  return !std::isnan(time) && !std::isnan(w);
}

// Times that ascend and are all numbers.
template <class Real>
bool rows_in_time_order(const GroupMatrixOf<const Real>& x) {
  const Vec1<const Real> time = x.times();
  return std::is_sorted(time.begin(), time.end()) &&
         std::none_of(time.begin(), time.end(), [](Real t) { return std::isnan(t); });
}

// Gives the memory of arrays that are not read again back; the next
// size_to sizes them anew.
template <class... Arrays>
void release_all(Arrays&... arrays) {
  (Arrays().swap(arrays), ...);
}

// Keeps the first n entries of arrays sized for every row and gives the
// rest back: the lists of the event times, once they are known.
template <class... Arrays>
void keep_first(std::size_t n, Arrays&... arrays) {
  ((arrays.resize(n), arrays.shrink_to_fit()), ...);
}

}  // namespace

template <class Real>
Real centred_linear_predictor(const GroupModelOf<Real>& fit, const Real* zcov) {
  const Vec1<const Real> beta = fit.beta();
  const Vec1<const Real> mean = fit.cmean();
  const Vec1<const Real> z{zcov, fit.NEF};
  // Each partial sum is stored, in the order of k.
  Real sum = 0;
  for (int k = 1; k <= fit.NEF; ++k) {
    sum = store<Real>(sum + static_cast<double>(beta(k)) * (static_cast<double>(z(k)) - mean(k)));
  }
  return sum;
}

template <class Real>
void form_linear_predictors(GroupFitOf<Real>& g, const GroupMatrixOf<const NonDeduced<Real>>& x,
                            const Real* zcov) {
  const int nef = g.fit.NEF;
  const Vec1<const Real> beta = g.fit.beta();
  const Vec1<const Real> mean = g.fit.cmean();
  g.fit.XB = centred_linear_predictor(g.fit, zcov);

  // The same partial sums for every row, formed a covariate at a time so
  // that the columns are read in storage order.
  g.fit.W.assign(static_cast<std::size_t>(x.rows()), Real(0));
  const Vec1<Real> w = g.fit.w();
  for (int k = 1; k <= nef; ++k) {
    const Vec1<const Real> covariate = x.covariate_values(k);
    for (int i = 1; i <= x.rows(); ++i) {
      w(i) = store<Real>(w(i) + static_cast<double>(beta(k)) *
                                    (static_cast<double>(covariate(i)) - mean(k)));
    }
  }
}

namespace {

// collect_risk_set_rows; with `storage`, the storage of x, which may then
// be taken as XR where the rows would be copied whole.
template <class Real>
void collect_rows(GroupFitOf<Real>& g, const GroupMatrixOf<const Real>& group,
                  std::vector<Real>* storage) {
  const ColMajor<const Real>& x = group.matrix();
  const int ncol = x.cols();
  const Vec1<const Real> w = g.fit.w();
  int usable = 0;
  for (int i = 1; i <= x.rows(); ++i) {
    if (enters_risk_sets(group.time(i), w(i))) ++usable;
  }
  const bool whole = usable == x.rows() && rows_in_time_order(group);
  if (whole && storage != nullptr) {
    // Every row enters, in the order any sort would leave them: the rows
    // are XR as they stand (size_to then keeps them), and their linear
    // predictors WR, which nothing reads as W again.
    g.risk.XR = std::move(*storage);
    g.risk.size_to(usable, ncol, g.fit.NEF);
    g.risk.WR = std::move(g.fit.W);
    return;
  }
  g.risk.size_to(usable, ncol, g.fit.NEF);
  if (usable == 0) return;
  const ColMajor<Real> xr = g.risk.xr();
  if (whole) {
    for (int j = 1; j <= ncol; ++j) std::copy_n(x.column(j), usable, xr.column(j));
    g.risk.WR = g.fit.W;
    return;
  }

  // The rows with their W as one last column, so that ordering them keeps
  // each W with its row; copied a column at a time, in storage order.
  const int width = ncol + 1;
  std::vector<Real> rows(static_cast<std::size_t>(usable) * width);
  const ColMajor<Real> kept{rows.data(), usable, width, usable};
  const auto keep_column = [&](int j, const Vec1<const Real>& column) {
    int row = 0;
    for (int i = 1; i <= x.rows(); ++i) {
      if (enters_risk_sets(group.time(i), w(i))) kept(++row, j) = column(i);
    }
  };
  for (int j = 1; j <= ncol; ++j) keep_column(j, Vec1<const Real>{x.column(j), x.rows()});
  keep_column(width, w);
  // A missing time stops the exchanges of the sort of X, so the rows around
  // it may be out of order there; without it they are ordered now. Rows
  // that were in order already stay as they are.
  SORT(usable, width, rows.data());

  for (int j = 1; j <= ncol; ++j) std::copy_n(kept.column(j), usable, xr.column(j));
  std::copy_n(kept.column(width), usable, g.risk.WR.begin());
}

// A row of weight f enters every risk-set sum as f rows would:
// exp(W + log f) = f exp(W), so that YDCOM and ESTIMATE form the weighted
// sums as they stand.
template <class Real>
void weigh_risk_set_sums(RiskSetsOf<Real>& r) {
  const Vec1<const Real> weight = r.rows().weights();
  const Vec1<Real> wr = r.wr();
  for (int i = 1; i <= r.NR; ++i) wr(i) = store<Real>(static_cast<double>(wr(i)) + std::log(static_cast<double>(weight(i))));
}

// DE and RE as the summed weights of the failures at each event time and
// of the rows at risk there, in one sweep down the rows (in time order).
template <class Real>
void weigh_event_counts(RiskSetsOf<Real>& r) {
  const GroupMatrixOf<const Real> rows = r.rows();
  const Vec1<const Real> ue = r.ue();
  const Vec1<Real> de{r.DE.data(), r.NE};
  const Vec1<Real> re{r.RE.data(), r.NE};
  double at_risk = 0.0;
  int i = rows.rows();
  for (int j = r.NE; j >= 1; --j) {
    double failures = 0.0;
    for (; i >= 1 && rows.time(i) >= ue(j); --i) {
      at_risk += rows.weight(i);
      if (rows.time(i) == ue(j) && rows.censoring(i) == Real(0)) failures += rows.weight(i);
    }
    de(j) = store<Real>(failures);
    re(j) = store<Real>(at_risk);
  }
}

// W, the risk-set rows, their event times and the hazard, for the model
// in g.fit. The covariate set comes later; the group's means stand in for
// it, so that XB is 0 until the caller sets it (centred_linear_predictor).
template <class Real>
void form_risk_sets(GroupFitOf<Real>& g, const GroupMatrixOf<const Real>& x, std::vector<Real>* storage,
                    const GroupDesign& design) {
  form_linear_predictors(g, x, g.fit.CMEAN.data());
  collect_rows<Real>(g, x, storage);
  // Without a model the curve is the product-limit estimate, whatever the
  // tie method; Efron's terms take the weights apart from W.
  const bool efron = g.fit.NEF > 0 && design.ties == TieMethod::kEfron;
  if (design.weighted && !efron) weigh_risk_set_sums(g.risk);
  tabulate_event_times(g);
  if (design.weighted) weigh_event_counts(g.risk);
  if (efron) tabulate_efron_terms(g, design.weighted);
  compute_hazard(g);
}

// The steps of fit_group_quietly, x's storage given or not.
template <class Real>
void fit_quietly(GroupFitOf<Real>& g, const GroupMatrixOf<Real>& x, std::vector<Real>* storage,
                 const GroupDesign& design) {
  SORT(x.rows(), x.matrix().cols(), x.matrix().data());
  if (design.covariates(x.covariates()) > 0) {
    fit_model(g, x, FitSettings<Real>::kNoReport, design);
  } else {
    // No model: every linear predictor is 0, and the fit's figures are
    // those of an empty model.
    g.fit.size_to(0);
    g.fit.ALOGLK = std::numeric_limits<Real>::quiet_NaN();
  }
  if (design.stratified) {
    // Only the rows, in time order: each stratum forms its own risk sets.
    form_linear_predictors(g, x, g.fit.CMEAN.data());
    collect_rows<Real>(g, x, storage);
    return;
  }
  form_risk_sets<Real>(g, x, storage, design);
}

}  // namespace

template <class Real>
void collect_risk_set_rows(GroupFitOf<Real>& g,
                           const GroupMatrixOf<const NonDeduced<Real>>& group) {
  collect_rows<Real>(g, group, nullptr);
}

template <class Real>
void tabulate_event_times(GroupFitOf<Real>& g) {
  RiskSetsOf<Real>& r = g.risk;
  if (r.NR < 1) {
    // Nothing at risk anywhere: no distinct times and no events.
    r.NU = 0;
    r.NE = 0;
    return;
  }
  RANK(r.NR, r.NCOL, 1, r.XR.data(), r.U.data(), r.NU);
  YDCOM(r.NR, r.NCOL, r.NU, r.U.data(), r.XR.data(), r.R.data(), r.D.data(),
        r.S.data(), r.WR.data());
  COMB(r.NR, r.NU, r.U.data(), r.UE.data(), r.NE, r.S.data(), r.R.data(),
       r.D.data(), r.RE.data(), r.DE.data(), r.SE.data());
  // The distinct times and their counts served only to find the event
  // times; at a million rows they are 16 MB of a group. The event times'
  // lists had room for every row and need NE.
  release_all(r.U, r.R, r.D, r.S);
  keep_first(static_cast<std::size_t>(r.NE), r.UE, r.RE, r.DE, r.SE);
}

template <class Real>
void form_stratum_risk_sets(GroupFitOf<Real>& g, const GroupModelOf<Real>& model, std::vector<Real>&& rows,
                            int nobs, int columns, const GroupDesign& design) {
  g.fit = model;
  std::vector<Real> storage = std::move(rows);
  form_risk_sets<Real>(g, GroupMatrixOf<const Real>{storage.data(), nobs, columns - GroupMatrix::columns_for(0)},
                       &storage, design);
}

template <class Real>
void tabulate_efron_terms(GroupFitOf<Real>& g, bool weighted) {
  RiskSetsOf<Real>& r = g.risk;
  const auto rows = static_cast<std::size_t>(r.NR);
  r.EHAZ.assign(rows, Real(0));
  r.EHVAR.assign(rows, Real(0));
  r.EZB.assign(rows * static_cast<std::size_t>(r.NEF), Real(0));
  if (r.NR < 1) return;
  // Efron's terms take the weights themselves: they count the tied
  // failures' summed weight and share out their risk.
  const Real* f = weighted ? r.xr().column(GroupMatrix::kWeightColumn) : nullptr;
  efron_increments(r.NE, r.NR, r.NEF, r.NCOL, r.XR.data(), r.UE.data(), r.WR.data(), f,
                   r.EHAZ.data(), r.EHVAR.data(), r.EZB.data());
}

template <class Real>
bool coefficients_are_numbers(const GroupFitOf<Real>& g) {
  const Vec1<const Real> beta = g.fit.beta();
  return std::none_of(beta.begin(), beta.end(), [](Real b) { return std::isnan(b); });
}

template <class Real>
bool risk_set_sums_are_representable(const GroupFitOf<Real>& g) {
  const Vec1<const Real> se = g.risk.se();
  return std::all_of(se.begin(), se.end(), [](Real s) { return s > Real(0) && std::isfinite(s); });
}

template <class Real>
void estimate_risk_set_means(GroupFitOf<Real>& g) {
  RiskSetsOf<Real>& r = g.risk;
  if (r.NR < 1) return;
  // ESTIMATE clears and fills NR rows of each; they take memory only for
  // the curve's variance, and S0 keeps its NE sums.
  const auto rows = static_cast<std::size_t>(r.NR);
  r.S0.resize(rows);
  r.S1.resize(rows * static_cast<std::size_t>(r.NEF));
  r.ZB.resize(rows * static_cast<std::size_t>(r.NEF));
  ESTIMATE(r.NE, r.NR, r.NEF, r.NCOL, r.XR.data(), r.UE.data(), r.S0.data(),
           r.S1.data(), r.ZB.data(), r.WR.data());
  // The weighted sums served only to form their means ZB.
  release_all(r.S1);
  keep_first(static_cast<std::size_t>(r.NE), r.S0);
}

template <class Real>
bool risk_set_means_are_representable(const GroupFitOf<Real>& g) {
  const ColMajor<const Real> zb = g.risk.gradient_means();
  for (int k = 1; k <= zb.cols(); ++k) {
    for (int i = 1; i <= zb.rows(); ++i) {
      if (!std::isfinite(zb(i, k))) return false;
    }
  }
  return true;
}

void fit_group(GROUPFIT& g, const GroupMatrix& x, const std::vector<float>& zcov) {
  SORT(x.rows(), x.matrix().cols(), x.matrix().data());
  fit_model(g, x, FitSettings<float>::kSummaryReport);
  form_linear_predictors(g, x, zcov.data());
  collect_risk_set_rows(g, x);
  tabulate_event_times(g);
  compute_hazard(g);
}

template <class Real>
void fit_group_quietly(GroupFitOf<Real>& g, const GroupMatrixOf<Real>& x, const GroupDesign& design) {
  fit_quietly(g, x, static_cast<std::vector<Real>*>(nullptr), design);
}

template <class Real>
void fit_group_quietly(GroupFitOf<Real>& g, std::vector<Real>&& rows, int nobs, int covariates,
                       const GroupDesign& design) {
  std::vector<Real> storage = std::move(rows);
  fit_quietly(g, GroupMatrixOf<Real>{storage.data(), nobs, covariates}, &storage, design);
}

#define COXPCT_PIPELINE_INSTANCE(Real)                                                            \
  template void fit_group_quietly(GroupFitOf<Real>&, const GroupMatrixOf<Real>&,                  \
                                  const GroupDesign&);                                            \
  template void fit_group_quietly(GroupFitOf<Real>&, std::vector<Real>&&, int, int,               \
                                  const GroupDesign&);                                            \
  template void tabulate_efron_terms(GroupFitOf<Real>&, bool);                                    \
  template Real centred_linear_predictor(const GroupModelOf<Real>&, const Real*);                 \
  template void form_linear_predictors<Real>(GroupFitOf<Real>&, const GroupMatrixOf<const Real>&, \
                                             const Real*);                                        \
  template void collect_risk_set_rows<Real>(GroupFitOf<Real>&, const GroupMatrixOf<const Real>&); \
  template void tabulate_event_times(GroupFitOf<Real>&);                                          \
  template void form_stratum_risk_sets<Real>(GroupFitOf<Real>&, const GroupModelOf<Real>&,        \
                                             std::vector<Real>&&, int, int, const GroupDesign&);  \
  template bool coefficients_are_numbers(const GroupFitOf<Real>&);                                \
  template bool risk_set_sums_are_representable(const GroupFitOf<Real>&);                         \
  template void estimate_risk_set_means(GroupFitOf<Real>&);                                       \
  template bool risk_set_means_are_representable(const GroupFitOf<Real>&);
COXPCT_PIPELINE_INSTANCE(float)
COXPCT_PIPELINE_INSTANCE(double)
#undef COXPCT_PIPELINE_INSTANCE

}  // namespace coxpct::curves
