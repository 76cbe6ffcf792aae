#include "driver/pass.h"

#include <functional>

#include "driver/group_pipeline.h"
#include "driver/interval_search.h"
#include "driver/report.h"
#include "driver/survival.h"
#include "numeric/freeform.h"
#include "numeric/numeric.h"
#include "numeric/single.h"

namespace coxpct::driver {
namespace {

void attach_groups(RunData& run, GroupFits& fits) {
  fits.group1.n = run.nobs1;
  fits.group1.x = &run.x1;
  fits.group2.n = run.nobs2;
  fits.group2.x = &run.x2;
  fits.difference.reset();
  fits.ci95.reset();
  fits.ci90.reset();
  fits.warnings.clear();
}

// Where one step of a group leaves the pass. When it stops, its message
// has been printed.
enum class GroupStep {
  kGoesOn,
  kOutOfRange,     // the curve misses the level: ask again
  kNotComputable,  // the curve or its variance overflows single precision at
                   // the asked covariates: ask again
  kDataUnusable,   // sums of the group's data overflow single precision: no
                   // answer can change that, and the run has been ended
};

PassOutcome stopped_at(GroupStep step, int group) {
  const bool first = group == 1;
  switch (step) {
    case GroupStep::kOutOfRange:
      return first ? PassOutcome::kGroup1OutOfRange : PassOutcome::kGroup2OutOfRange;
    case GroupStep::kNotComputable:
      return first ? PassOutcome::kGroup1NotComputable : PassOutcome::kGroup2NotComputable;
    case GroupStep::kGoesOn:
    case GroupStep::kDataUnusable: break;
  }
  return first ? PassOutcome::kGroup1DataUnusable : PassOutcome::kGroup2DataUnusable;
}

// Ends the run as unusable input does; the message has been printed.
GroupStep end_run_on_unusable_data() {
  console::end_run_on_input_failure();
  return GroupStep::kDataUnusable;
}

// The group's fit and risk-set sums.
GroupStep fit_group_with_usable_sums(GROUPFIT& g, int group, const RunData& run,
                                     const std::vector<float>& zcov) {
  fit_group(g, run.nef, run.ncol, zcov);
  if (coefficients_are_numbers(g, run.nef) && risk_set_sums_are_representable(g)) {
    return GroupStep::kGoesOn;
  }
  write_relative_risks_overflow_message(group);
  return end_run_on_unusable_data();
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
GroupStep finish_group_variance(GROUPFIT& g, int group, const RunData& run,
                                const std::vector<float>& zcov) {
  estimate_risk_set_means(g, run.nef, run.ncol);
  if (!risk_set_means_are_representable(g, run.nef)) {
    write_risk_set_means_overflow_message(group);
    return end_run_on_unusable_data();
  }
  compute_curve_variance(g, run.nef, zcov.data());
  if (curve_variance_is_representable(g)) return GroupStep::kGoesOn;
  write_variance_not_representable_message(group);
  return GroupStep::kNotComputable;
}

// The accepted list in ascending order, through the library sort. An empty
// list is the end of the run: a plain line first says so (the caller's
// say_nothing_accepted), then the sort's terminal error is reported and the
// error layer stops the program.
bool sort_accepted(std::vector<float>& list,
                   const std::function<void()>& say_nothing_accepted,
                   const BeforeStop& before_stop) {
  if (list.empty()) {
    say_nothing_accepted();
    if (before_stop) before_stop();
    float none = 0.0f;
    SVRGN(0, &none, &none);
    return false;
  }
  std::vector<float> ascending(list.size());
  SVRGN(static_cast<int>(list.size()), list.data(), ascending.data());
  list.swap(ascending);
  return true;
}

void add_warnings(GroupFits& fits, const std::vector<IntervalWarning>& warnings) {
  fits.warnings.insert(fits.warnings.end(), warnings.begin(), warnings.end());
}

PassOutcome search_and_report(const RunData& run, GroupFits& fits,
                              float level, const BeforeStop& before_stop) {
  const GridPlan plan = plan_grid(fits.group1, fits.group2);
  if (!grid_is_searchable(plan)) {
    write_grid_too_wide_message(plan.candidates, kMaxCandidates);
    return PassOutcome::kGridTooWide;
  }
  add_warnings(fits, tail_warnings(fits.group1, fits.group2));
  AcceptedDifferences accepted = search_grid(
      fits.group1, fits.group2, plan, level, run.chi95, run.chi90);
  if (!sort_accepted(accepted.CI95, [] { write_nothing_accepted_line("95%"); },
                     before_stop)) {
    return PassOutcome::kNothingAccepted;
  }
  fits.ci95 = IntervalLimits{accepted.CI95.front(), accepted.CI95.back()};
  add_warnings(fits, interval_warnings(95, *fits.difference, plan, accepted.CI95));
  // An interval that exists is shown even when the run ends here.
  const IntervalLimits ci95 = *fits.ci95;
  if (!sort_accepted(accepted.CI90,
                     [ci95] { write_nothing_accepted_at_90_line(ci95.lower, ci95.upper); },
                     before_stop)) {
    return PassOutcome::kNothingAccepted;
  }
  fits.ci90 = IntervalLimits{accepted.CI90.front(), accepted.CI90.back()};
  add_warnings(fits, interval_warnings(90, *fits.difference, plan, accepted.CI90));
  write_interval_report(*fits.difference, fits.ci95->lower, fits.ci95->upper,
                        fits.ci90->lower, fits.ci90->upper);
  return PassOutcome::kReported;
}

}  // namespace

PassOutcome run_pass(RunData& run, GroupFits& fits,
                     const std::vector<float>& zcov, float p) {
  return run_pass(run, fits, zcov, p, BeforeStop());
}

PassOutcome run_pass(RunData& run, GroupFits& fits,
                     const std::vector<float>& zcov, float p,
                     const BeforeStop& before_stop) {
  attach_groups(run, fits);
  GROUPFIT& g1 = fits.group1;
  GROUPFIT& g2 = fits.group2;
  const float level = survival_level(p);

  GroupStep step = fit_group_with_usable_sums(g1, 1, run, zcov);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 1);
  write_covariate_line(zcov.data(), run.nef);
  step = check_curve(g1, 1, level);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 1);
  find_percentile_time(g1, level);
  step = finish_group_variance(g1, 1, run, zcov);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 1);

  step = fit_group_with_usable_sums(g2, 2, run, zcov);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 2);
  write_blank_line();
  step = check_curve(g2, 2, level);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 2);
  find_percentile_time(g2, level);
  write_percentile_lines(p, g1.TP, g2.TP);
  fits.difference = f32(static_cast<double>(g1.TP) - g2.TP);
  step = finish_group_variance(g2, 2, run, zcov);
  if (step != GroupStep::kGoesOn) return stopped_at(step, 2);

  return search_and_report(run, fits, level, before_stop);
}

}  // namespace coxpct::driver
