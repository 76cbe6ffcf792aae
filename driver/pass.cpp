#include "driver/pass.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "driver/group_pipeline.h"
#include "driver/interval_search.h"
#include "driver/qualifying_pairs.h"
#include "driver/report.h"
#include "driver/survival.h"
#include "console/freeform.h"
#include "console/stop.h"
#include "errors/errors.h"
#include "numeric/numeric.h"
#include "numeric/single.h"

namespace coxpct::driver {
namespace {

void reset_interval_figures(GroupFits& fits) {
  fits.difference.reset();
  fits.ci95.reset();
  fits.ci90.reset();
  fits.exact = {};
  fits.percentile1 = {};
  fits.percentile2 = {};
  fits.warnings.clear();
  fits.exact_limits_shown = false;
}

// Where one step of a group leaves the pass. When it stops, its message
// has been printed.
enum class GroupStep {
  kGoesOn,
  kOutOfRange,     // the curve misses the level: ask again
  kNotComputable,  // the curve or its variance overflows single precision at
                   // the asked covariates: ask again
};

PassOutcome stopped_at(GroupStep step, int group) {
  const bool first = group == 1;
  switch (step) {
    case GroupStep::kOutOfRange:
      return first ? PassOutcome::kGroup1OutOfRange : PassOutcome::kGroup2OutOfRange;
    case GroupStep::kGoesOn:
    case GroupStep::kNotComputable: break;
  }
  return first ? PassOutcome::kGroup1NotComputable : PassOutcome::kGroup2NotComputable;
}

// Sums of the group's data overflow single precision: no answer can change
// that, so the run ends. The message has been printed.
[[noreturn]] void stop_on_unusable_data() { throw Stop(kUnusableDataStatus); }

// The group's fit and risk-set sums.
GroupStep fit_group_with_usable_sums(GROUPFIT& g, int group, RunData& run,
                                     const std::vector<float>& zcov) {
  fit_group(g, run.group_matrix(group), run.nef, zcov);
  if (coefficients_are_numbers(g) && risk_set_sums_are_representable(g)) {
    return GroupStep::kGoesOn;
  }
  write_relative_risks_overflow_message(group);
  stop_on_unusable_data();
}

// The curve at the asked covariates and its range test.
GroupStep check_curve(GROUPFIT& g, int group, float level) {
  if (!relative_risk_is_representable(g)) {
    write_covariates_too_far_message(group);
    return GroupStep::kNotComputable;
  }
  compute_survival_curve(g);
  if (reaches_level(g, level)) return GroupStep::kGoesOn;
  write_range_message();
  return GroupStep::kOutOfRange;
}

// ESTIMATE and the variance of the curve.
GroupStep finish_group_variance(GROUPFIT& g, int group,
                                const std::vector<float>& zcov) {
  estimate_risk_set_means(g);
  if (!risk_set_means_are_representable(g)) {
    write_risk_set_means_overflow_message(group);
    stop_on_unusable_data();
  }
  compute_curve_variance(g, zcov.data());
  if (curve_variance_is_representable(g)) return GroupStep::kGoesOn;
  write_variance_not_representable_message(group);
  return GroupStep::kNotComputable;
}

// The accepted list in ascending order, through the library sort. An empty
// list ends the pass with a plain line that says so (the caller's
// say_nothing_accepted); the run then ends at the empty-interval stop once
// the pass has been saved.
template <class SayNothingAccepted>
bool sort_accepted(std::vector<float>& list, SayNothingAccepted&& say_nothing_accepted) {
  if (list.empty()) {
    say_nothing_accepted();
    return false;
  }
  std::vector<float> ascending(list.size());
  SVRGN(static_cast<int>(list.size()), list.data(), ascending.data());
  list.swap(ascending);
  return true;
}

// The standardised distances of both curves from the level.
struct Distances {
  std::vector<float> a;  // group 1
  std::vector<float> b;  // group 2
};

// The limits that need no grid: the exact limits of the difference and the
// interval of each group's percentile time, at both levels.
void find_limits_without_grid(const RunData& run, GroupFits& fits, const Distances& d) {
  const Vec1<const float> ue1 = fits.group1.risk.ue();
  const Vec1<const float> ue2 = fits.group2.risk.ue();
  const Vec1<const float> a = vec1(d.a);
  const Vec1<const float> b = vec1(d.b);
  fits.exact = exact_limits(ue1, ue2, a, b, run.chi95, run.chi90);
  fits.percentile1 = percentile_time_limits(ue1, a, run.chi95, run.chi90);
  fits.percentile2 = percentile_time_limits(ue2, b, run.chi95, run.chi90);
}

void add_warnings(GroupFits& fits, const std::vector<IntervalWarning>& warnings) {
  fits.warnings.insert(fits.warnings.end(), warnings.begin(), warnings.end());
}

// The console's report: the grid's limits, the run ending at an empty list.
PassOutcome report_grid_limits(const RunData& run, GroupFits& fits, const Distances& d) {
  const GridPlan plan = plan_grid(fits.group1, fits.group2);
  if (!grid_is_searchable(plan)) {
    write_grid_too_wide_message(plan.candidates, kMaxCandidates);
    return PassOutcome::kGridTooWide;
  }
  AcceptedDifferences accepted =
      search_grid(fits.group1, fits.group2, plan, d.a, d.b, run.chi95, run.chi90);
  if (!sort_accepted(accepted.CI95, [] { write_nothing_accepted_line("95%"); })) {
    return PassOutcome::kNothingAccepted;
  }
  fits.ci95 = first_and_last(accepted.CI95, fits.exact.ci95);
  add_warnings(fits, interval_warnings(95, *fits.difference, plan, accepted.CI95,
                                       open_ends(fits.exact.ci95)));
  // An interval that exists is shown even when the run ends here.
  const IntervalLimits ci95 = *fits.ci95;
  if (!sort_accepted(accepted.CI90,
                     [ci95] { write_nothing_accepted_at_90_line(ci95.lower, ci95.upper); })) {
    return PassOutcome::kNothingAccepted;
  }
  fits.ci90 = first_and_last(accepted.CI90, fits.exact.ci90);
  add_warnings(fits, interval_warnings(90, *fits.difference, plan, accepted.CI90,
                                       open_ends(fits.exact.ci90)));
  write_interval_report(*fits.difference, fits.ci95->lower, fits.ci95->upper,
                        fits.ci90->lower, fits.ci90->upper);
  return PassOutcome::kReported;
}

// An empty exact set ends the pass as an empty accepted list does; the
// line that says so names no grid.
bool exact_set_is_there(const std::optional<ExactLimits>& limits,
                        std::string_view level_name) {
  if (limits) return true;
  write_nothing_accepted_exactly_line(level_name);
  return false;
}

// The exact limits in the report; the grid, when asked for and searchable,
// only for the record.
PassOutcome report_exact_limits(const RunData& run, GroupFits& fits, const Distances& d,
                                const PassOptions& options) {
  if (options.grid) {
    const GridPlan plan = plan_grid(fits.group1, fits.group2);
    if (grid_is_searchable(plan)) {
      const AcceptedDifferences accepted =
          search_grid(fits.group1, fits.group2, plan, d.a, d.b, run.chi95, run.chi90);
      fits.ci95 = first_and_last(accepted.CI95, fits.exact.ci95);
      fits.ci90 = first_and_last(accepted.CI90, fits.exact.ci90);
    }
  }
  fits.exact_limits_shown = true;
  if (!exact_set_is_there(fits.exact.ci95, "95%")) return PassOutcome::kNothingAccepted;
  add_warnings(fits, exact_interval_warnings(95, *fits.difference, fits.group1, fits.group2,
                                             *fits.exact.ci95));
  if (!fits.exact.ci90) {
    // The 95% limits exist, and the line gives them, as the grid's does.
    write_nothing_accepted_exactly_at_90_line(fits.exact.ci95->lower, fits.exact.ci95->upper);
    return PassOutcome::kNothingAccepted;
  }
  add_warnings(fits, exact_interval_warnings(90, *fits.difference, fits.group1, fits.group2,
                                             *fits.exact.ci90));
  write_interval_report(*fits.difference, fits.exact.ci95->lower, fits.exact.ci95->upper,
                        fits.exact.ci90->lower, fits.exact.ci90->upper);
  return PassOutcome::kReported;
}

// A difference, or a limit of its interval as the report shows it, beyond
// single precision: the line would show an infinity as a result.
bool is_shown_finite(double value) { return std::isfinite(f32(value)); }

bool exact_limits_are_representable(const GroupFits& fits) {
  for (const auto& limits : {fits.exact.ci95, fits.exact.ci90}) {
    if (limits && !(is_shown_finite(limits->lower) && is_shown_finite(limits->upper))) return false;
  }
  return true;
}

PassOutcome difference_not_computable(GroupFits& fits) {
  fits.difference.reset();
  fits.exact = {};
  write_difference_not_representable_message();
  return PassOutcome::kDifferenceNotComputable;
}

PassOutcome search_and_report(const RunData& run, GroupFits& fits, float level,
                              const PassOptions& options) {
  if (!std::isfinite(*fits.difference)) return difference_not_computable(fits);
  const Distances d{standardised_distances(fits.group1, level),
                    standardised_distances(fits.group2, level)};
  find_limits_without_grid(run, fits, d);
  if (options.exact_limits && !exact_limits_are_representable(fits)) {
    return difference_not_computable(fits);
  }
  add_warnings(fits, tail_warnings(fits.group1, fits.group2));
  add_warnings(fits, percentile_time_warnings(1, fits.group1, fits.percentile1));
  add_warnings(fits, percentile_time_warnings(2, fits.group2, fits.percentile2));
  if (options.exact_limits) return report_exact_limits(run, fits, d, options);
  return report_grid_limits(run, fits, d);
}

}  // namespace

std::optional<IntervalLimits> first_and_last(const std::vector<float>& accepted,
                                             const std::optional<ExactLimits>& exact) {
  if (accepted.empty()) return std::nullopt;
  return IntervalLimits{accepted.front(), accepted.back(), open_ends(exact)};
}

void stop_at_empty_interval() {
  report_unsortable_length(0);
  // The error layer has stopped the run unless its tables were changed to
  // let a terminal error pass; the run ends here all the same.
  throw Stop(errors::kStopStatus);
}

PassOutcome run_pass(RunData& run, GroupFits& fits,
                     const std::vector<float>& zcov, float p) {
  return run_pass(run, fits, zcov, p, PassOptions());
}

PassOutcome run_pass(RunData& run, GroupFits& fits,
                     const std::vector<float>& zcov, float p, const PassOptions& options) {
  reset_interval_figures(fits);
  GROUPFIT& g1 = fits.group1;
  GROUPFIT& g2 = fits.group2;
  const float level = survival_level(p);

  GroupStep step = fit_group_with_usable_sums(g1, 1, run, zcov);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 1);
  write_covariate_line(zcov.data(), run.nef);
  step = check_curve(g1, 1, level);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 1);
  find_percentile_time(g1, level);
  step = finish_group_variance(g1, 1, zcov);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 1);

  step = fit_group_with_usable_sums(g2, 2, run, zcov);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 2);
  write_blank_line();
  step = check_curve(g2, 2, level);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 2);
  find_percentile_time(g2, level);
  write_percentile_lines(p, g1.curve.TP, g2.curve.TP);
  fits.difference = f32(static_cast<double>(g1.curve.TP) - g2.curve.TP);
  step = finish_group_variance(g2, 2, zcov);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 2);

  return search_and_report(run, fits, level, options);
}

}  // namespace coxpct::driver
