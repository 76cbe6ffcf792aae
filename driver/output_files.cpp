#include "driver/output_files.h"

#include <utility>

#include "driver/plot.h"
#include "numeric/console.h"
#include "numeric/matrix_view.h"

namespace coxpct::driver {
namespace {

// How far the pass went with one group.
enum class GroupStage {
  kFitted,    // the fit and the event times
  kCurve,     // and the curve
  kComplete,  // and the percentile time and the variances of the curve
};

GroupRecord group_record(const GROUPFIT& g, int nef, GroupStage stage) {
  GroupRecord group;
  group.fitted = true;
  group.coefficients =
      coefficient_rows(ColMajor<const float>{g.COEF.data(), nef, 4, nef > 0 ? nef : 1});
  group.log_likelihood = g.ALOGLK;
  group.event_times = copy_values(g.UE.data(), g.NE);
  if (stage == GroupStage::kFitted) return group;
  group.survival = copy_values(g.SURV.data(), g.NE + 1);
  if (stage == GroupStage::kComplete) {
    group.variance = copy_values(g.SVAR.data(), g.NE);
    group.percentile_time = g.TP;
  }
  return group;
}

bool group1_reached_only(PassEnd end) {
  return end == PassEnd::kGroup1OutOfRange || end == PassEnd::kGroup1NotComputable;
}

GroupStage group1_stage(PassEnd end) {
  if (end == PassEnd::kGroup1NotComputable) return GroupStage::kFitted;
  if (end == PassEnd::kGroup1OutOfRange) return GroupStage::kCurve;
  return GroupStage::kComplete;
}

GroupStage group2_stage(PassEnd end) {
  if (end == PassEnd::kGroup2NotComputable) return GroupStage::kFitted;
  if (end == PassEnd::kGroup2OutOfRange) return GroupStage::kCurve;
  return GroupStage::kComplete;
}

bool group2_fitted(PassEnd end) { return !group1_reached_only(end); }
bool group2_complete(PassEnd end) {
  return group2_fitted(end) && group2_stage(end) == GroupStage::kComplete;
}

std::optional<IntervalRecord> interval_record(const std::optional<IntervalLimits>& limits) {
  if (!limits) return std::nullopt;
  return IntervalRecord{limits->lower, limits->upper};
}

}  // namespace

PassEnd pass_end(PassOutcome outcome) {
  switch (outcome) {
    case PassOutcome::kReported: return PassEnd::kReported;
    case PassOutcome::kGroup1OutOfRange: return PassEnd::kGroup1OutOfRange;
    case PassOutcome::kGroup2OutOfRange: return PassEnd::kGroup2OutOfRange;
    case PassOutcome::kGridTooWide: return PassEnd::kGridTooWide;
    case PassOutcome::kNothingAccepted: return PassEnd::kEmptyInterval;
    case PassOutcome::kGroup1NotComputable:
    case PassOutcome::kGroup1DataUnusable: return PassEnd::kGroup1NotComputable;
    case PassOutcome::kGroup2NotComputable:
    case PassOutcome::kGroup2DataUnusable: return PassEnd::kGroup2NotComputable;
  }
  return PassEnd::kEmptyInterval;
}

PassRecord pass_record(int number, const GroupFits& fits, int nef,
                       const std::vector<float>& zcov, float p, PassEnd end) {
  PassRecord pass;
  pass.number = number;
  pass.covariates = zcov;
  pass.p = p;
  pass.end = end;
  pass.group1 = group_record(fits.group1, nef, group1_stage(end));
  if (group2_fitted(end)) pass.group2 = group_record(fits.group2, nef, group2_stage(end));
  if (group2_complete(end)) pass.difference = fits.difference;
  pass.ci95 = interval_record(fits.ci95);
  pass.ci90 = interval_record(fits.ci90);
  pass.warnings = fits.warnings;
  return pass;
}

bool pass_gets_plot(PassEnd end) { return group2_complete(end); }

std::string file_line(std::string_view kind, const FileWrite& write) {
  if (write.ok) return " " + std::string(kind) + " written to " + write.path;
  return " " + std::string(kind) + " not written: " + write.error;
}

RunOutputs::RunOutputs(OutputFiles files, std::string data_file)
    : files_(std::move(files)) {
  record_.data_file = std::move(data_file);
}

void RunOutputs::finish_pass(const RunData& run, PassRecord pass) {
  record_.nobs1 = run.nobs1;
  record_.nobs2 = run.nobs2;
  record_.nef = run.nef;
  record_.passes.push_back(std::move(pass));
  const PassRecord& last = record_.passes.back();
  if (!files_.plot.empty() && pass_gets_plot(last.end)) {
    console::write_record(file_line("Plot", write_plot_file(files_.plot, last)));
  }
  if (!files_.json.empty()) {
    console::write_record(file_line("Results", write_result_file(files_.json, record_)));
  }
}

}  // namespace coxpct::driver
