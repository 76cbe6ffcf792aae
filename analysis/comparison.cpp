#include "analysis/comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/fit_messages.h"
#include "analysis/product_limit.h"
#include "dataset/data_error.h"
#include "driver/group_pipeline.h"
#include "driver/interval_search.h"
#include "driver/level.h"
#include "driver/output_files.h"
#include "driver/qualifying_pairs.h"
#include "driver/survival.h"
#include "numeric/numeric.h"
#include "numeric/single.h"
#include "report/numbers.h"

namespace coxpct::analysis {
namespace {

using driver::GROUPFIT;

std::string group_name(int group) { return "group " + std::to_string(group); }

std::string figure(double value) { return report::significant(value, 3); }

// Why a curve does not reach the level, in the words of the report.
std::string out_of_range_reason(const GROUPFIT& g, int group, float level) {
  const int ne = g.risk.NE;
  if (ne < 1) return group_name(group) + " has no events";
  const OffsetVec<const float> surv = g.curve.surv();
  if (surv(ne) > level) {
    return group_name(group) + "'s curve stays above " + figure(level) + "; its lowest value is " +
           figure(surv(ne));
  }
  return group_name(group) + "'s curve falls below " + figure(level) +
         " at its first event time (to " + figure(surv(1)) + ")";
}

ComparisonEnd out_of_range(int group) {
  return group == 1 ? ComparisonEnd::kGroup1OutOfRange : ComparisonEnd::kGroup2OutOfRange;
}

ComparisonEnd not_computable(int group) {
  return group == 1 ? ComparisonEnd::kGroup1NotComputable : ComparisonEnd::kGroup2NotComputable;
}

driver::PassEnd pass_end(ComparisonEnd end) {
  switch (end) {
    case ComparisonEnd::kReported: return driver::PassEnd::kReported;
    case ComparisonEnd::kGroup1OutOfRange: return driver::PassEnd::kGroup1OutOfRange;
    case ComparisonEnd::kGroup2OutOfRange: return driver::PassEnd::kGroup2OutOfRange;
    case ComparisonEnd::kGroup1NotComputable: return driver::PassEnd::kGroup1NotComputable;
    case ComparisonEnd::kGroup2NotComputable: return driver::PassEnd::kGroup2NotComputable;
    case ComparisonEnd::kNothingAccepted: return driver::PassEnd::kEmptyInterval;
    case ComparisonEnd::kGridTooWide: return driver::PassEnd::kGridTooWide;
  }
  return driver::PassEnd::kEmptyInterval;
}

std::vector<float> in_single_precision(const std::vector<double>& values) {
  std::vector<float> out;
  for (const double v : values) out.push_back(f32(v));
  return out;
}

}  // namespace

NamedAnalysis::NamedAnalysis(dataset::Dataset& data, LimitsKind limits, const Progress& progress)
    : nef_(static_cast<int>(data.covariates.size())),
      covariate_names_(data.covariates),
      limits_(limits),
      chi95_(CHIIN(0.95f, 1.0f)),
      chi90_(CHIIN(0.90f, 1.0f)) {
  for (int g = 1; g <= 2; ++g) {
    summaries_[g - 1].label = data.group_column + " = " + data.groups[g - 1].counts.value;
  }
  // Both groups before either fit: a refusal should not wait for a fit.
  for (int g = 1; g <= 2; ++g) check_events_for_covariates(data.groups[g - 1].counts, g);
  for (int g = 1; g <= 2; ++g) {
    if (progress) {
      progress("fitting group " + std::to_string(g) + " (" + summaries_[g - 1].label + "), " +
               std::to_string(data.groups[g - 1].nobs) + " rows");
    }
    fit_group(data.groups[g - 1], g);
  }
}

// With at least as many coefficients as events the fit has, for data in
// general position, a direction along which every event is the highest
// risk of its risk set, so the partial likelihood rises without bound and
// no estimate exists; the iterations to find that out cost the cube of the
// covariates each (hours at 10,000). More covariates than events are
// therefore refused at once.
void NamedAnalysis::check_events_for_covariates(const dataset::GroupCounts& counts, int group) const {
  if (nef_ <= counts.events) return;
  throw dataset::DataError(group_name(group) + " (" + summaries_[group - 1].label + ") has " +
                           std::to_string(counts.events) + (counts.events == 1 ? " event" : " events") +
                           " among its used rows for " + std::to_string(nef_) +
                           " covariates: a Cox model cannot estimate more coefficients than there are "
                           "events; choose fewer covariates");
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

// A fit that did not converge has no tests: its z and p are withdrawn, so
// that the report, the table and the result file give none.
void withdraw_tests(GROUPFIT& g) {
  const ColMajor<float> coef = g.fit.coef();
  for (int k = 1; k <= coef.rows(); ++k) {
    coef(k, 3) = std::numeric_limits<float>::quiet_NaN();
    coef(k, 4) = std::numeric_limits<float>::quiet_NaN();
  }
}

// The largest of the finite values, or of their magnitudes: what the
// overflow messages name.
float largest_of(const float* values, int n, bool magnitude) {
  float largest = magnitude ? 0.0f : -std::numeric_limits<float>::max();
  for (int i = 0; i < n; ++i) {
    if (std::isfinite(values[i])) largest = std::max(largest, magnitude ? std::fabs(values[i]) : values[i]);
  }
  return largest;
}

// What made the sums over the risk sets overflow, in figures: the largest
// linear predictor (exp of it overflows single precision beyond 88.7) and
// the coefficients it comes from, and, for the sums weighted by the
// covariates, the covariates' own size.
std::string overflow_figures(const GROUPFIT& g, bool sums_of_covariates) {
  std::string figures = "the largest linear predictor is " + figure(largest_of(g.risk.WR.data(), g.risk.NR, false)) +
                        ", from coefficients up to " + figure(largest_of(g.fit.COEF.data(), g.fit.NEF, true)) +
                        " in size";
  if (sums_of_covariates) {
    float x = 0.0f;
    const ColMajor<const float> xr = g.risk.xr();
    for (int j = 4; j <= xr.cols(); ++j) x = std::max(x, largest_of(xr.column(j), xr.rows(), true));
    figures += ", and the covariates up to " + figure(x);
  }
  return figures;
}

}  // namespace

void NamedAnalysis::fit_group(dataset::GroupData& data, int group) {
  const std::string who = group_name(group) + " (" + summaries_[group - 1].label + ")";
  if (data.nobs < 1) throw dataset::DataError(who + " has no usable rows");
  GROUPFIT& g = fit(group);
  const ColMajor<float> x{data.x.data(), data.nobs, data.ncol, data.nobs};
  try {
    summaries_[group - 1].warnings =
        run_capturing_messages([&] { driver::fit_group_quietly(g, x, nef_); });
  } catch (const FitStopped& stopped) {
    throw FitStopped(who + ": the fit stopped: " + stopped.what(), stopped.exit_status());
  }
  // The risk sets hold the rows they use, in time order; the group's own
  // matrix is not read again, and its memory goes to the next fit.
  std::vector<float>().swap(data.x);
  std::vector<std::string>& said = summaries_[group - 1].warnings;
  if (!g.fit.converged) {
    say_it_did_not_converge(said);
    withdraw_tests(g);
  }
  // What the fit said is often the reason (a coefficient that may be
  // infinite, a fit that did not converge), so it ends the message.
  std::string the_fit_said;
  for (const std::string& warning : said) the_fit_said += " " + warning;
  // A fit that did not converge says so; one that did points at the data.
  const std::string ending = (g.fit.converged ? "; check its covariates" : std::string()) +
                             (the_fit_said.empty() ? std::string() : ". The fit said:" + the_fit_said);
  if (!driver::coefficients_are_numbers(g)) {
    throw dataset::DataError(who + ": the fit's coefficients are not numbers (the relative risks "
                             "exp(linear predictor) overflowed single precision within its "
                             "iterations), so no survival curve can be computed" + ending);
  }
  if (!driver::risk_set_sums_are_representable(g)) {
    throw dataset::DataError(who + ": the sums of the relative risks exp(linear predictor) over its "
                             "risk sets overflow single precision (" + overflow_figures(g, false) +
                             "), so no survival curve can be computed" + ending);
  }
  if (!adjusted()) return;
  driver::estimate_risk_set_means(g);
  if (!driver::risk_set_means_are_representable(g)) {
    throw dataset::DataError(who + ": the sums of its covariates weighted by the relative risks over "
                             "its risk sets overflow single precision (" + overflow_figures(g, true) +
                             "), so the variance of its curve cannot be computed" + ending);
  }
}

// The curve and its variance at the covariate set, shared by every p; why
// they cannot be formed when they cannot.
std::optional<std::string> NamedAnalysis::prepare_curve(int group, const std::vector<float>& zcov) {
  GROUPFIT& g = fit(group);
  g.fit.XB = adjusted() ? driver::centred_linear_predictor(g.fit, zcov.data()) : 0.0f;
  if (!driver::relative_risk_is_representable(g)) {
    return group_name(group) + "'s curve cannot be computed: the covariate values lie too far "
           "from its data for single precision";
  }
  driver::compute_survival_curve(g);
  if (adjusted()) {
    driver::compute_curve_variance(g, zcov.data());
  } else {
    compute_greenwood_variance(g);
  }
  if (!driver::curve_variance_is_representable(g)) {
    return "the variance of " + group_name(group) +
           "'s curve cannot be represented in single precision at these covariate values";
  }
  return std::nullopt;
}

std::vector<Comparison> NamedAnalysis::compare(std::size_t set_index, const CovariateSet& set,
                                               const std::vector<double>& p, bool records) {
  const std::vector<float> zcov = in_single_precision(set.values);
  const std::optional<std::string> unusable[2] = {prepare_curve(1, zcov), prepare_curve(2, zcov)};
  std::vector<Comparison> results;
  for (const double asked : p) {
    Comparison c;
    c.set = set_index;
    c.p = f32(asked);
    compare_at(c, unusable);
    if (records) keep_record(c, zcov, ++records_made_);
    results.push_back(std::move(c));
  }
  return results;
}

namespace {

void add(std::vector<driver::IntervalWarning>& to,
         const std::vector<driver::IntervalWarning>& warnings) {
  to.insert(to.end(), warnings.begin(), warnings.end());
}

void add_grid_warnings(Comparison& c, const driver::GridPlan& plan,
                       const driver::AcceptedDifferences& accepted) {
  if (!accepted.CI95.empty()) {
    add(c.warnings, driver::interval_warnings(95, *c.difference, plan, accepted.CI95,
                                              driver::open_ends(c.exact.ci95)));
  }
  if (!accepted.CI90.empty()) {
    add(c.warnings, driver::interval_warnings(90, *c.difference, plan, accepted.CI90,
                                              driver::open_ends(c.exact.ci90)));
  }
}

void add_exact_warnings(Comparison& c, const GROUPFIT& g1, const GROUPFIT& g2) {
  if (c.exact.ci95) {
    add(c.warnings, driver::exact_interval_warnings(95, *c.difference, g1, g2, *c.exact.ci95));
  }
  if (c.exact.ci90) {
    add(c.warnings, driver::exact_interval_warnings(90, *c.difference, g1, g2, *c.exact.ci90));
  }
}

}  // namespace

void NamedAnalysis::compare_at(Comparison& c, const std::optional<std::string> (&unusable)[2]) {
  const float level = driver::survival_level(c.p);
  std::vector<std::string> reasons;
  std::vector<float> distances[2];
  std::vector<driver::IntervalWarning> time_warnings;
  for (int group = 1; group <= 2; ++group) {
    GROUPFIT& g = fit(group);
    driver::GroupStage& stage = c.stages[group - 1];
    if (unusable[group - 1]) {
      stage = driver::GroupStage::kFitted;
      reasons.push_back(*unusable[group - 1]);
      if (reasons.size() == 1) c.end = not_computable(group);
      continue;
    }
    if (!driver::reaches_level(g, level)) {
      stage = driver::GroupStage::kCurve;
      reasons.push_back(out_of_range_reason(g, group, level));
      if (reasons.size() == 1) c.end = out_of_range(group);
      continue;
    }
    stage = driver::GroupStage::kComplete;
    driver::find_percentile_time(g, level);
    c.time[group - 1] = g.curve.TP;
    // Each group's interval needs only its own curve.
    distances[group - 1] = driver::standardised_distances(g, level);
    c.time_limits[group - 1] =
        driver::percentile_time_limits(g.risk.ue(), vec1(distances[group - 1]), chi95_, chi90_);
    add(time_warnings, driver::percentile_time_warnings(group, g, c.time_limits[group - 1]));
  }
  for (const std::string& reason : reasons) c.reason += (c.reason.empty() ? "" : "; ") + reason;
  if (reasons.empty()) {
    c.difference = f32(static_cast<double>(*c.time[0]) - *c.time[1]);
    // The tails first, as a console pass lists them.
    c.warnings = driver::tail_warnings(fit(1), fit(2));
  }
  add(c.warnings, time_warnings);
  if (reasons.empty()) find_limits(c, distances[0], distances[1]);
}

void NamedAnalysis::find_limits(Comparison& c, const std::vector<float>& a,
                                const std::vector<float>& b) {
  const GROUPFIT& g1 = fit(1);
  const GROUPFIT& g2 = fit(2);
  c.exact = driver::exact_limits(g1.risk.ue(), g2.risk.ue(), vec1(a), vec1(b), chi95_, chi90_);
  // The grid is searched whenever it can be, for the result file; with
  // --limits grid its limits are the ones shown.
  const driver::GridPlan plan = driver::plan_grid(g1, g2);
  const bool searchable = driver::grid_is_searchable(plan);
  if (searchable) {
    const driver::AcceptedDifferences accepted =
        driver::search_grid(g1, g2, plan, a, b, chi95_, chi90_);
    c.grid = {driver::first_and_last(accepted.CI95, c.exact.ci95),
              driver::first_and_last(accepted.CI90, c.exact.ci90)};
    if (limits_ == LimitsKind::kGrid) add_grid_warnings(c, plan, accepted);
  }
  if (limits_ == LimitsKind::kExact) add_exact_warnings(c, g1, g2);
  if (limits_ == LimitsKind::kGrid) {
    if (!searchable) {
      c.end = ComparisonEnd::kGridTooWide;
      c.reason = "the grid of 0.1 time units would need " +
                 report::significant(plan.candidates, 3) + " candidate differences, more than " +
                 std::to_string(driver::kMaxCandidates) + "; --limits exact needs no grid";
    } else if (!c.grid.ci95 || !c.grid.ci90) {
      c.end = ComparisonEnd::kNothingAccepted;
      c.reason = std::string("no difference on the grid is accepted at the ") +
                 (c.grid.ci95 ? "90%" : "95%") + " level";
    }
    return;
  }
  if (!c.exact.ci95 || !c.exact.ci90) {
    c.end = ComparisonEnd::kNothingAccepted;
    c.reason = std::string("no difference is accepted at the ") + (c.exact.ci95 ? "90%" : "95%") +
               " level";
  }
}

void NamedAnalysis::keep_record(Comparison& c, const std::vector<float>& zcov, int number) {
  driver::GroupFits& fits = *fits_;
  fits.difference = c.difference;
  fits.ci95 = c.grid.ci95;
  fits.ci90 = c.grid.ci90;
  fits.exact = c.exact;
  fits.percentile1 = c.time_limits[0];
  fits.percentile2 = c.time_limits[1];
  fits.warnings = c.warnings;
  fits.exact_limits_shown = limits_ == LimitsKind::kExact;
  // Both groups are fitted for the whole run, so the record keeps each as
  // far as it went, whichever failed first.
  c.record = driver::pass_record(number, fits, zcov, c.p, pass_end(c.end),
                                 {c.stages[0], c.stages[1]}, covariate_names_);
}

}  // namespace coxpct::analysis
