#include "driver/pass.h"

#include <string_view>

#include "driver/group_pipeline.h"
#include "driver/interval_search.h"
#include "driver/report.h"
#include "driver/survival.h"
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
}

// The curve and the range test of one group; false when the level is out
// of the curve's reach (the message has then been printed).
bool curve_reaches_level(GROUPFIT& g, float level) {
  compute_survival_curve(g);
  if (reaches_level(g, level)) return true;
  write_range_message();
  return false;
}

void finish_group_variance(GROUPFIT& g, const RunData& run,
                           const std::vector<float>& zcov) {
  estimate_risk_set_means(g, run.nef, run.ncol);
  compute_curve_variance(g, run.nef, zcov.data());
}

// The accepted list in ascending order, through the library sort. An empty
// list is the end of the run: a plain line first says so, then the sort's
// terminal error is reported and the error layer stops the program.
bool sort_accepted(std::vector<float>& list, std::string_view level_name,
                   const BeforeStop& before_stop) {
  if (list.empty()) {
    write_nothing_accepted_line(level_name);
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

PassOutcome search_and_report(const RunData& run, GroupFits& fits,
                              float level, const BeforeStop& before_stop) {
  const GridPlan plan = plan_grid(fits.group1, fits.group2);
  if (plan.candidates > kMaxCandidates) {
    write_grid_too_wide_message(plan.candidates, kMaxCandidates);
    return PassOutcome::kGridTooWide;
  }
  AcceptedDifferences accepted = search_grid(
      fits.group1, fits.group2, plan, level, run.chi95, run.chi90);
  if (!sort_accepted(accepted.CI95, "95%", before_stop)) {
    return PassOutcome::kNothingAccepted;
  }
  fits.ci95 = IntervalLimits{accepted.CI95.front(), accepted.CI95.back()};
  if (!sort_accepted(accepted.CI90, "90%", before_stop)) {
    return PassOutcome::kNothingAccepted;
  }
  fits.ci90 = IntervalLimits{accepted.CI90.front(), accepted.CI90.back()};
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

  fit_group(g1, run.nef, run.ncol, zcov);
  write_covariate_line(zcov.data(), run.nef);
  if (!curve_reaches_level(g1, level)) return PassOutcome::kGroup1OutOfRange;
  find_percentile_time(g1, level);
  finish_group_variance(g1, run, zcov);

  fit_group(g2, run.nef, run.ncol, zcov);
  write_blank_line();
  if (!curve_reaches_level(g2, level)) return PassOutcome::kGroup2OutOfRange;
  find_percentile_time(g2, level);
  write_percentile_lines(p, g1.TP, g2.TP);
  fits.difference = f32(static_cast<double>(g1.TP) - g2.TP);
  finish_group_variance(g2, run, zcov);

  return search_and_report(run, fits, level, before_stop);
}

}  // namespace coxpct::driver
