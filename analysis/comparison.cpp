#include "analysis/comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/fit_messages.h"
#include "curves/group_pipeline.h"
#include "curves/level.h"
#include "curves/product_limit.h"
#include "curves/survival.h"
#include "dataset/data_error.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "report/numbers.h"

namespace coxpct::analysis {
namespace {

using GroupFit = curves::GroupFitOf<double>;
using intervals::CurveState;
using intervals::Outcome;
using PassFigures = intervals::PassFiguresOf<double>;

std::string group_name(int group) { return "group " + std::to_string(group); }

std::string figure(double value) { return report::significant(value, 3); }

// Why a curve does not reach the level, in the words of the report.
std::string out_of_range_reason(const GroupFit& g, int group, double level) {
  const int ne = g.risk.NE;
  if (ne < 1) return group_name(group) + " has no events";
  const OffsetVec<const double> surv = g.curve.surv();
  if (surv(ne) > level) {
    return group_name(group) + "'s curve stays above " + figure(level) + "; its lowest value is " +
           figure(surv(ne));
  }
  return group_name(group) + "'s curve falls below " + figure(level) +
         " at its first event time (to " + figure(surv(1)) + ")";
}

// Why two finished curves give no interval.
std::string interval_reason(const PassFigures& f) {
  if (f.outcome == Outcome::kGridTooWide) {
    return "the grid of 0.1 time units would need " + report::significant(f.plan.candidates, 3) +
           " candidate differences, more than " + std::to_string(intervals::kMaxCandidates) +
           "; --limits exact needs no grid";
  }
  if (f.outcome != Outcome::kEmptyInterval) return std::string();
  const bool grid = f.shown == intervals::ShownLimits::kGrid;
  return std::string(grid ? "no difference on the grid is accepted at the "
                          : "no difference is accepted at the ") +
         (f.shown_limits().ci95 ? "90%" : "95%") + " level";
}

// Why a figure the report would print is not there: it lies beyond the
// range of double, where only event times of both signs near the largest
// double can take a time or the difference.
std::string unrepresentable_reason(const PassFigures& f, const intervals::Unrepresentable& what) {
  const std::string beyond = " lies beyond the range of double precision (about 1.8e308); "
                             "rescale the times";
  if (what.group != 0) return group_name(what.group) + "'s percentile time" + beyond;
  if (!what.limit) {
    const double second = *f.group(2).time;
    const std::string subtracted = second < 0 ? "(" + figure(second) + ")" : figure(second);
    return "the difference of the percentile times, " + figure(*f.group(1).time) + " - " +
           subtracted + "," + beyond;
  }
  return "a limit of the difference of the percentile times" + beyond;
}

std::string joined(const std::vector<std::string>& reasons) {
  std::string text;
  for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

}  // namespace

NamedAnalysis::NamedAnalysis(dataset::Dataset& data, intervals::ShownLimits limits,
                             const IntervalMethods& methods, const Progress& progress)
    : nef_(static_cast<int>(data.regressors.size())), covariate_names_(data.regressors) {
  design_.weighted = !data.weights.empty();
  design_.stratified = !data.strata_columns.empty();
  design_.ties = methods.ties;
  for (const std::vector<std::string>& values : data.strata) {
    std::string name;
    for (std::size_t k = 0; k < values.size(); ++k) {
      name += (k == 0 ? "" : ", ") + data.strata_columns[k] + "=" + values[k];
    }
    stratum_names_.push_back(name);
  }
  options_.shown = limits;
  options_.inversion = methods.inversion;
  options_.group_scale = methods.group_interval;
  options_.difference_scale = methods.difference_scale;
  options_.data_warnings = true;
  // The grid is searched whenever it can be, for the result file; with
  // --limits grid its limits are the ones shown.
  options_.search_grid = true;
  options_.chi95 = CHIIN(0.95, 1.0);
  options_.chi90 = CHIIN(0.90, 1.0);
  for (int g = 1; g <= 2; ++g) {
    one(g).summary.label = data.group_column + " = " + data.groups[static_cast<std::size_t>(g - 1)].counts.value;
  }
  // Both groups before either fit: a refusal should not wait for a fit.
  for (int g = 1; g <= 2; ++g) check_rows_for_covariates(data.groups[static_cast<std::size_t>(g - 1)].counts, g);
  for (int g = 1; g <= 2; ++g) {
    dataset::GroupData& rows = data.groups[static_cast<std::size_t>(g - 1)];
    if (progress) {
      progress("fitting group " + std::to_string(g) + " (" + one(g).summary.label + "), " +
               std::to_string(rows.nobs) + " rows");
    }
    fit_group(rows, g);
  }
}

// n rows hold at most n - 1 covariate vectors independent of their mean,
// so with more covariates than rows some are determined by the others and
// the model cannot be estimated whole; the iterations that would find that
// out cost the cube of the covariates each (hours at 10,000 covariates on
// 200 rows). Such a group is refused at once. (Fewer covariates than rows
// but more than events usually have no finite estimate either; the fit
// says so in its warnings, as the console's does, whose figures this mode
// keeps.)
void NamedAnalysis::check_rows_for_covariates(const dataset::GroupCounts& counts, int group) const {
  if (nef_ <= counts.used) return;
  throw dataset::DataError(group_name(group) + " (" + one(group).summary.label + ") has " +
                           std::to_string(counts.used) + (counts.used == 1 ? " used row" : " used rows") +
                           " for " + std::to_string(nef_) +
                           " covariates: a Cox model of a group cannot estimate more covariates than "
                           "it has rows; choose fewer covariates");
}

namespace {

// The engine's words for a fit that stopped short of convergence, and what
// they mean to the reader of the report.
const std::pair<std::string, std::string> kStoppedShort[] = {
    {"Too many step halvings. Convergence assumed.",
     "The fit did not converge: halving its step no longer raised the likelihood."},
    {"Too many iterations. Convergence assumed.",
     "The fit did not converge within its 30 iterations."},
};
constexpr const char* kNoTests =
    " Its coefficients are where the iteration stopped, not estimates: no z-statistics, "
    "p-values or intervals of the hazard ratios are given.";

void say_it_did_not_converge(std::vector<std::string>& messages) {
  for (std::string& message : messages) {
    for (const auto& [engine, plain] : kStoppedShort) {
      if (message.compare(0, engine.size(), engine) != 0) continue;
      message = plain + kNoTests + message.substr(engine.size());
    }
  }
}

// The largest of the finite values, or of their magnitudes: what the
// overflow messages name.
double largest_of(const double* values, int n, bool magnitude) {
  double largest = magnitude ? 0.0 : -std::numeric_limits<double>::max();
  for (int i = 0; i < n; ++i) {
    if (std::isfinite(values[i])) largest = std::max(largest, magnitude ? std::fabs(values[i]) : values[i]);
  }
  return largest;
}

// What made the sums over the risk sets overflow, in figures: the largest
// linear predictor (exp of it overflows double precision beyond 709.8) and
// the coefficients it comes from, and, for the sums weighted by the
// covariates, the covariates' own size.
std::string overflow_figures(const GroupFit& g, bool sums_of_covariates) {
  std::string figures = "the largest linear predictor is " + figure(largest_of(g.risk.WR.data(), g.risk.NR, false)) +
                        ", from coefficients up to " + figure(largest_of(g.fit.COEF.data(), g.fit.NEF, true)) +
                        " in size";
  if (sums_of_covariates) {
    const curves::GroupMatrixOf<const double> rows = g.risk.rows();
    double x = 0.0;
    for (int k = 1; k <= rows.covariates(); ++k) {
      x = std::max(x, largest_of(rows.covariate_values(k).data(), rows.rows(), true));
    }
    figures += ", and the covariates up to " + figure(x);
  }
  return figures;
}

// The log-likelihood and the covariate means of an adjusted fit, which
// the curve is centred at: a covariate whose sums overflow leaves them
// NaN or infinite though its coefficient, held at zero, is a number.
bool fit_figures_are_numbers(const GroupFit& g, bool adjusted) {
  if (!adjusted) return true;
  const Vec1<const double> mean = g.fit.cmean();
  return std::isfinite(g.fit.ALOGLK) &&
         std::all_of(mean.begin(), mean.end(), [](double m) { return std::isfinite(m); });
}

}  // namespace

void NamedAnalysis::fit_group(dataset::GroupData& data, int group) {
  Group& named = one(group);
  const std::string who = group_name(group) + " (" + named.summary.label + ")";
  if (data.nobs < 1) throw dataset::DataError(who + " has no usable rows");
  GroupFit& g = named.fit;
  try {
    // The group's rows become its risk sets' rows: they are not read again
    // as the group's data.
    named.summary.warnings = run_capturing_messages(
        [&] {
          curves::fit_group_quietly(g, std::move(data.x), data.nobs, nef_ + (design_.stratified ? 1 : 0),
                                    design_);
        });
  } catch (const FitStopped& stopped) {
    throw FitStopped(who + ": the fit stopped: " + stopped.what(), stopped.exit_status());
  }
  std::vector<std::string>& said = named.summary.warnings;
  if (!g.fit.converged) say_it_did_not_converge(said);
  // What the fit said is often the reason (a coefficient that may be
  // infinite, a fit that did not converge), so it ends the message; a fit
  // that did not converge says so, one that did points at the data.
  std::string the_fit_said;
  for (const std::string& warning : said) the_fit_said += " " + warning;
  const std::string ending = (g.fit.converged ? "; check its covariates" : std::string()) +
                             (the_fit_said.empty() ? std::string() : ". The fit said:" + the_fit_said);
  if (!curves::coefficients_are_numbers(g) || !fit_figures_are_numbers(g, adjusted())) {
    throw dataset::DataError(who + ": the fit's figures are not numbers (the relative risks "
                             "exp(linear predictor), or the covariates' sums, overflowed double "
                             "precision within its iterations), so no survival curve can be "
                             "computed" + ending);
  }
  if (!curves::risk_set_sums_are_representable(g)) {
    throw dataset::DataError(who + ": the sums of the relative risks exp(linear predictor) over its "
                             "risk sets overflow double precision (" + overflow_figures(g, false) +
                             "), so no survival curve can be computed" + ending);
  }
  if (design_.stratified) {
    form_strata(named, who, ending);
  } else {
    if (adjusted()) curves::estimate_risk_set_means(g);
    check_risk_sets(g, who, ending);
    // The spread of the covariates, for the warning of a point outside the
    // data; a stratified group's rows carry their stratum as a last column
    // and have none.
    if (adjusted()) named.spread = intervals::covariate_spread(g.risk);
  }
}

void NamedAnalysis::check_risk_sets(const GroupFit& g, const std::string& who, const std::string& ending) const {
  if (!adjusted()) return;
  if (!curves::risk_set_means_are_representable(g)) {
    throw dataset::DataError(who + ": the sums of its covariates weighted by the relative risks over "
                             "its risk sets overflow double precision (" + overflow_figures(g, true) +
                             "), so the variance of its curve cannot be computed" + ending);
  }
}

// Each stratum's risk sets from the group's rows, which the fit left in
// time order as its risk-set rows (the stratum in their last column).
void NamedAnalysis::form_strata(Group& named, const std::string& who, const std::string& ending) {
  const std::size_t strata = stratum_names_.size();
  const curves::GroupMatrixOf<const double> rows = named.fit.risk.rows();
  const Vec1<const double> stratum = rows.covariate_values(nef_ + 1);
  named.strata.resize(strata);
  for (std::size_t s = 0; s < strata; ++s) {
    std::vector<int> members;
    for (int i = 1; i <= rows.rows(); ++i) {
      if (stratum(i) == static_cast<double>(s)) members.push_back(i);
    }
    if (members.empty()) continue;
    const int n = static_cast<int>(members.size());
    const int columns = rows.matrix().cols();
    std::vector<double> x(static_cast<std::size_t>(n) * static_cast<std::size_t>(columns));
    const ColMajor<double> own{x.data(), n, columns, n};
    for (int j = 1; j <= columns; ++j) {
      for (int k = 1; k <= n; ++k) own(k, j) = rows.matrix()(members[static_cast<std::size_t>(k - 1)], j);
    }
    GroupFit& fit = named.strata[s].emplace();
    curves::form_stratum_risk_sets(fit, named.fit.fit, std::move(x), n, columns, design_);
    const std::string in_stratum = who + ", stratum " + stratum_names_[s];
    if (!curves::risk_set_sums_are_representable(fit)) {
      throw dataset::DataError(in_stratum + ": the sums of the relative risks exp(linear predictor) over its "
                               "risk sets overflow double precision (" + overflow_figures(fit, false) +
                               "), so no survival curve can be computed" + ending);
    }
    if (adjusted()) curves::estimate_risk_set_means(fit);
    check_risk_sets(fit, in_stratum, ending);
  }
}

// The curve and its variance at the covariate set, shared by every p.
void NamedAnalysis::prepare_curve(int group, const CovariateSet& set) {
  const std::vector<double>& zcov = set.values;
  Group& named = one(group);
  named.no_curve.reset();
  named.no_variance.reset();
  if (design_.stratified) {
    named.stratum = set.stratum;
    if (!named.strata[set.stratum]) {
      named.no_curve = group_name(group) + " has no rows in the stratum " + stratum_names_[set.stratum];
      return;
    }
  }
  GroupFit& g = named.curve();
  g.fit.XB = adjusted() ? curves::centred_linear_predictor(g.fit, zcov.data()) : 0.0;
  if (!curves::relative_risk_is_representable(g)) {
    named.no_curve = group_name(group) + "'s curve cannot be computed: the covariate values lie "
                     "so far from its data that the relative risk there, exp(" +
                     figure(g.fit.XB) + "), is beyond the range of double precision";
    return;
  }
  curves::compute_survival_curve(g);
  if (adjusted()) {
    curves::compute_curve_variance(g, zcov.data());
  } else {
    curves::compute_greenwood_variance(g);
  }
  if (!curves::curve_variance_is_representable(g)) {
    named.no_variance = "the variance of " + group_name(group) +
                        "'s curve overflows double precision at these covariate values";
  }
}

// How far the group's curve gets at the level, as a console pass would
// find it, with its percentile time when it gets there; why not is added
// to `reasons`.
CurveState NamedAnalysis::curve_state(int group, double level, std::vector<std::string>& reasons) {
  Group& named = one(group);
  if (named.no_curve) {
    reasons.push_back(*named.no_curve);
    return CurveState::kNotComputable;
  }
  if (!curves::reaches_level(named.curve(), level)) {
    reasons.push_back(out_of_range_reason(named.curve(), group, level));
    return CurveState::kOutOfRange;
  }
  if (named.no_variance) {
    reasons.push_back(*named.no_variance);
    return CurveState::kNotComputable;
  }
  curves::find_percentile_time(named.curve(), level);
  return CurveState::kFinished;
}

Comparison NamedAnalysis::compare_at(std::size_t set_index, double p, const std::vector<double>& zcov) {
  Comparison c;
  c.set = set_index;
  c.p = p;
  const double level = curves::survival_level(p);
  std::vector<std::string> reasons;
  const CurveState state1 = curve_state(1, level, reasons);
  const CurveState state2 = curve_state(2, level, reasons);
  const auto curve = [&](int group, CurveState state) -> intervals::GroupCurveOf<double> {
    const bool covariates = adjusted() && !zcov.empty();
    return {one(group).curve(), state, covariates ? &one(group).spread : nullptr,
            covariates ? zcov.data() : nullptr};
  };
  c.figures = intervals::compare(curve(1, state1), curve(2, state2), level, options_);
  if (c.figures.beyond_range) reasons.push_back(unrepresentable_reason(c.figures, *c.figures.beyond_range));
  c.reason = reasons.empty() ? interval_reason(c.figures) : joined(reasons);
  return c;
}

std::vector<Comparison> NamedAnalysis::compare(std::size_t set_index, const CovariateSet& set,
                                               const std::vector<double>& p, bool records) {
  const std::vector<double>& zcov = set.values;
  prepare_curve(1, set);
  prepare_curve(2, set);
  std::vector<Comparison> results;
  for (const double asked : p) {
    Comparison c = compare_at(set_index, asked, zcov);
    if (records) {
      c.record = outputs::pass_record(++records_made_, one(1).curve(), one(2).curve(), c.figures, zcov,
                                      c.p, covariate_names_);
    }
    results.push_back(std::move(c));
  }
  return results;
}

}  // namespace coxpct::analysis
