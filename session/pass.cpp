#include "session/pass.h"

#include <optional>
#include <vector>

#include "console/exit_status.h"
#include "console/stop.h"
#include "curves/group_pipeline.h"
#include "curves/survival.h"
#include "errors/errors.h"
#include "intervals/interval_search.h"
#include "numeric/numeric.h"
#include "session/report.h"

namespace coxpct::session {
namespace {

using intervals::CurveState;
using intervals::PassFigures;

// Sums of the group's data overflow single precision: no answer can change
// that, so the run ends. The message has been printed.
[[noreturn]] void stop_on_unusable_data() { throw Stop(kUnusableDataStatus); }

// The group's fit and risk-set sums; data whose sums overflow end the run.
void fit_group_with_usable_sums(curves::GROUPFIT& g, int group, RunData& run,
                                const std::vector<float>& zcov) {
  curves::fit_group(g, run.group_matrix(group), zcov);
  if (curves::coefficients_are_numbers(g) && curves::risk_set_sums_are_representable(g)) return;
  write_relative_risks_overflow_message(group);
  stop_on_unusable_data();
}

// The curve at the asked covariates and its range test; how the group
// fails, its message printed, or nothing when it goes on.
std::optional<CurveState> curve_failure(curves::GROUPFIT& g, int group, float level) {
  if (!curves::relative_risk_is_representable(g)) {
    write_covariates_too_far_message(group);
    return CurveState::kNotComputable;
  }
  curves::compute_survival_curve(g);
  if (curves::reaches_level(g, level)) return std::nullopt;
  write_range_message();
  return CurveState::kOutOfRange;
}

// ESTIMATE and the variance of the curve; the same.
std::optional<CurveState> variance_failure(curves::GROUPFIT& g, int group,
                                           const std::vector<float>& zcov) {
  curves::estimate_risk_set_means(g);
  if (!curves::risk_set_means_are_representable(g)) {
    write_risk_set_means_overflow_message(group);
    stop_on_unusable_data();
  }
  curves::compute_curve_variance(g, zcov.data());
  if (curves::curve_variance_is_representable(g)) return std::nullopt;
  write_variance_not_representable_message(group);
  return CurveState::kNotComputable;
}

// The accepted list in ascending order, through the library sort, as the
// run has always ordered it; false when it is empty.
bool sort_accepted(std::vector<float>& list) {
  if (list.empty()) return false;
  std::vector<float> ascending(list.size());
  SVRGN(static_cast<int>(list.size()), list.data(), ascending.data());
  list.swap(ascending);
  return true;
}

// L5..L9 with the grid's limits, the first and last of each sorted list;
// an empty list ends the pass with a plain line that says so instead (an
// interval that exists is shown even then).
void report_grid_limits(const PassFigures& f, intervals::AcceptedDifferences& accepted) {
  if (!sort_accepted(accepted.CI95)) {
    write_nothing_accepted_line("95%");
    return;
  }
  const float lower95 = accepted.CI95.front();
  const float upper95 = accepted.CI95.back();
  if (!sort_accepted(accepted.CI90)) {
    write_nothing_accepted_at_90_line(lower95, upper95);
    return;
  }
  write_interval_report(*f.difference, lower95, upper95, accepted.CI90.front(),
                        accepted.CI90.back());
}

// The same with the exact limits; the line of an empty set names no grid.
void report_exact_limits(const PassFigures& f) {
  if (!f.exact.ci95) {
    write_nothing_accepted_exactly_line("95%");
    return;
  }
  if (!f.exact.ci90) {
    write_nothing_accepted_exactly_at_90_line(f.exact.ci95->lower, f.exact.ci95->upper);
    return;
  }
  write_interval_report(*f.difference, f.exact.ci95->lower, f.exact.ci95->upper,
                        f.exact.ci90->lower, f.exact.ci90->upper);
}

void report_intervals(const PassFigures& f, intervals::AcceptedDifferences& accepted) {
  if (f.outcome == intervals::Outcome::kDifferenceNotComputable) {
    write_difference_not_representable_message();
  } else if (f.outcome == intervals::Outcome::kGridTooWide) {
    write_grid_too_wide_message(f.plan.candidates, intervals::kMaxCandidates);
  } else if (f.shown == intervals::ShownLimits::kExact) {
    report_exact_limits(f);
  } else {
    report_grid_limits(f, accepted);
  }
}

intervals::CompareOptions compare_options(const RunData& run, const PassOptions& options) {
  intervals::CompareOptions compare;
  compare.shown = options.exact_limits ? intervals::ShownLimits::kExact
                                       : intervals::ShownLimits::kGrid;
  compare.search_grid = options.grid;
  compare.chi95 = run.chi95;
  compare.chi90 = run.chi90;
  return compare;
}

}  // namespace

void stop_at_empty_interval() {
  report_unsortable_length(0);
  // The error layer has stopped the run unless its tables were changed to
  // let a terminal error pass; the run ends here all the same.
  throw Stop(kStopStatus);
}

PassFigures run_pass(RunData& run, GroupFits& fits, const std::vector<float>& zcov, float p) {
  return run_pass(run, fits, zcov, p, PassOptions());
}

PassFigures run_pass(RunData& run, GroupFits& fits, const std::vector<float>& zcov, float p,
                     const PassOptions& options) {
  curves::GROUPFIT& g1 = fits.group1;
  curves::GROUPFIT& g2 = fits.group2;
  const float level = curves::survival_level(p);
  const intervals::CompareOptions compare = compare_options(run, options);
  // A pass that ends at a group's failure is compared as far as it went.
  const auto ended = [&](CurveState state1, CurveState state2) {
    return intervals::compare({g1, state1}, {g2, state2}, level, compare);
  };

  fit_group_with_usable_sums(g1, 1, run, zcov);
  write_covariate_line(zcov.data(), run.nef);
  if (const auto failed = curve_failure(g1, 1, level)) {
    return ended(*failed, CurveState::kNotReached);
  }
  curves::find_percentile_time(g1, level);
  if (const auto failed = variance_failure(g1, 1, zcov)) {
    return ended(*failed, CurveState::kNotReached);
  }

  fit_group_with_usable_sums(g2, 2, run, zcov);
  write_blank_line();
  if (const auto failed = curve_failure(g2, 2, level)) {
    return ended(CurveState::kFinished, *failed);
  }
  curves::find_percentile_time(g2, level);
  write_percentile_lines(p, g1.curve.TP, g2.curve.TP);
  if (const auto failed = variance_failure(g2, 2, zcov)) {
    return ended(CurveState::kFinished, *failed);
  }

  intervals::AcceptedDifferences accepted;
  const PassFigures figures = intervals::compare({g1, CurveState::kFinished},
                                                 {g2, CurveState::kFinished}, level, compare,
                                                 &accepted);
  report_intervals(figures, accepted);
  return figures;
}

}  // namespace coxpct::session
