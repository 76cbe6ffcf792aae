/*
 * Copies what a pass left in its two groups into a record and writes the requested plot and result
 * files from such records. The way a pass ended is turned into a stage for each group, and the
 * stage decides how many of that group's figures are copied, because the groups are reused from
 * pass to pass. The same stages decide whether a plot is drawn. A failed write becomes a console
 * line and a flag here, not an exception.
 */
#include "driver/output_files.h"

#include <utility>

#include "driver/plot.h"
#include "console/console.h"
#include "console/freeform.h"
#include "numeric/matrix_view.h"

namespace coxpct::driver {
namespace {

// The rows that entered the risk sets, in ascending order of time, with
// their censoring codes (0 = failure; any other code, a missing one too,
// counts as censored).
void copy_follow_up(const GROUPFIT& g, GroupRecord& group) {
  const ColMajor<const float> rows = g.risk.xr();
  for (int i = 1; i <= rows.rows(); ++i) {
    group.follow_up_times.push_back(rows(i, 1));
    // A NaN compares unequal to zero, so a missing code passes this test without a check of its
    // own. Times 3, 5, 8 with codes 0, 1, 0 give follow-up times 3, 5, 8 and the censored time 5.
    if (rows(i, 2) != 0.0f) group.censored_times.push_back(rows(i, 1));
  }
}

// Unset limits stay unset in the record, so that a missing interval cannot be read as one from 0
// to 0.
std::optional<IntervalRecord> time_record(const std::optional<TimeLimits>& limits) {
  if (!limits) return std::nullopt;
  return IntervalRecord{limits->lower, limits->upper, limits->open};
}

std::optional<ExactIntervalRecord> exact_record(const std::optional<ExactLimits>& limits) {
  if (!limits) return std::nullopt;
  return ExactIntervalRecord{limits->lower, limits->upper, limits->open};
}

// The stages build on each other: each return leaves the later figures at their defaults, so the
// order of the blocks must follow the order in which run_pass computes them.
GroupRecord group_record(const GROUPFIT& g, GroupStage stage,
                         const LevelLimits<TimeLimits>& percentile,
                         const std::vector<std::string>& covariate_names) {
  GroupRecord group;
  if (stage == GroupStage::kNotReached) return group;
  group.fitted = true;
  group.coefficients = coefficient_rows(g.fit.coef(), covariate_names);
  group.log_likelihood = g.fit.ALOGLK;
  const Vec1<const float> ue = g.risk.ue();
  group.event_times.assign(ue.begin(), ue.end());
  if (stage == GroupStage::kFitted) return group;
  // SURV starts at index 0, ahead of the first event time, so survival[i] belongs to event_times[i
  // - 1].
  group.survival = g.curve.SURV;
  copy_follow_up(g, group);
  if (stage == GroupStage::kComplete) {
    group.variance = g.variance.SVAR;
    group.percentile_time = g.curve.TP;
    group.percentile_ci95 = time_record(percentile.ci95);
    group.percentile_ci90 = time_record(percentile.ci90);
  }
  return group;
}

std::optional<IntervalRecord> interval_record(const std::optional<IntervalLimits>& limits) {
  if (!limits) return std::nullopt;
  return IntervalRecord{limits->lower, limits->upper, limits->open};
}

}  // namespace

PassEnd pass_end(PassOutcome outcome) {
  switch (outcome) {
    case PassOutcome::kReported: return PassEnd::kReported;
    case PassOutcome::kGroup1OutOfRange: return PassEnd::kGroup1OutOfRange;
    case PassOutcome::kGroup2OutOfRange: return PassEnd::kGroup2OutOfRange;
    case PassOutcome::kGridTooWide: return PassEnd::kGridTooWide;
    case PassOutcome::kNothingAccepted: return PassEnd::kEmptyInterval;
    case PassOutcome::kGroup1NotComputable: return PassEnd::kGroup1NotComputable;
    case PassOutcome::kGroup2NotComputable: return PassEnd::kGroup2NotComputable;
    case PassOutcome::kDifferenceNotComputable: return PassEnd::kDifferenceNotComputable;
  }
  return PassEnd::kEmptyInterval;
}

// run_pass finishes group 1 before it fits group 2, so an end in group 2 implies a complete group
// 1. A group can be not computable before its curve is formed or only at its variance; kFitted is
// what holds in both cases.
GroupStages console_stages(PassEnd end) {
  switch (end) {
    case PassEnd::kGroup1NotComputable: return {GroupStage::kFitted, GroupStage::kNotReached};
    case PassEnd::kGroup1OutOfRange: return {GroupStage::kCurve, GroupStage::kNotReached};
    case PassEnd::kGroup2NotComputable: return {GroupStage::kComplete, GroupStage::kFitted};
    case PassEnd::kGroup2OutOfRange: return {GroupStage::kComplete, GroupStage::kCurve};
    case PassEnd::kReported:
    case PassEnd::kEmptyInterval:
    case PassEnd::kGridTooWide:
    case PassEnd::kDifferenceNotComputable: break;
  }
  // The four ends that break out of the switch arise after both groups have passed their variance
  // step.
  return {};
}

PassRecord pass_record(int number, const GroupFits& fits, const std::vector<float>& zcov, float p,
                       PassEnd end, GroupStages stages,
                       const std::vector<std::string>& covariate_names) {
  PassRecord pass;
  pass.number = number;
  pass.covariates = zcov;
  pass.p = p;
  pass.end = end;
  pass.group1 = group_record(fits.group1, stages.group1, fits.percentile1, covariate_names);
  pass.group2 = group_record(fits.group2, stages.group2, fits.percentile2, covariate_names);
  // run_pass sets the difference before it checks group 2's variance, so fits.difference can hold
  // a value although group 2 stopped there.
  if (stages.group1 == GroupStage::kComplete && stages.group2 == GroupStage::kComplete) {
    pass.difference = fits.difference;
  }
  // The limits need no stage test: run_pass resets them at its start, so a pass that ended early
  // leaves them unset.
  pass.ci95 = interval_record(fits.ci95);
  pass.ci90 = interval_record(fits.ci90);
  pass.exact95 = exact_record(fits.exact.ci95);
  pass.exact90 = exact_record(fits.exact.ci90);
  pass.exact_limits_shown = fits.exact_limits_shown;
  pass.warnings = fits.warnings;
  return pass;
}

bool pass_gets_plot(PassEnd end) {
  const GroupStages stages = console_stages(end);
  return stages.group1 == GroupStage::kComplete && stages.group2 == GroupStage::kComplete;
}

std::string file_line(std::string_view kind, const FileWrite& write) {
  if (write.ok) return " " + std::string(kind) + " written to " + console::escaped(write.path);
  return " " + std::string(kind) + " not written: " + console::escaped(write.error);
}

RunOutputs::RunOutputs(OutputFiles files, std::string data_file)
    : files_(std::move(files)),
      paths_(files_.plot, files_.json, data_file),
      result_(files_.json) {
  // Moved only here, after paths_ has read it in the initialiser list.
  inputs_.data_file = std::move(data_file);
}

void RunOutputs::finish_pass(const RunData& run, const PassRecord& pass) {
  inputs_.nobs1 = run.nobs1;
  inputs_.nobs2 = run.nobs2;
  inputs_.nef = run.nef;
  if (!files_.plot.empty() && pass_gets_plot(pass.end)) {
    const std::string path = plot_file_name(files_.plot, pass.number);
    // The check is made on the numbered name, since that is the file this pass would write;
    // write_plot_file gets the unnumbered name together with the pass.
    const std::optional<std::string> refused = paths_.refusal_to_write(path);
    report("Plot", refused ? failed_write(path, *refused, 0) : write_plot_file(files_.plot, pass, files_.plot_labels));
  }
  if (!files_.json.empty()) {
    // Once result_ has created the file, later passes skip the check and rewrite it.
    const std::optional<std::string> refused =
        result_.created() ? std::nullopt : paths_.refusal_to_write(files_.json);
    report("Results", refused ? failed_write(files_.json, *refused, 0)
                              : result_.add_pass(inputs_, pass));
  }
}

void RunOutputs::report(std::string_view kind, const FileWrite& write) {
  console::write_record(file_line(kind, write));
  // Nothing here sets the flag back, so one failed file in one pass marks the whole run.
  if (!write.ok) all_written_ = false;
}

}  // namespace coxpct::driver
