// The analysis of the named-column mode: each group fitted once, then for
// every covariate set and every p the two curves, their percentile times,
// the interval of each time and the intervals of their difference.
//
// The figures are those of a console pass at the same covariates and p
// (the same group pipeline, the same search): only the order differs, a
// fit per group for the whole run instead of one per pass, and nothing is
// printed on the way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/named_options.h"
#include "dataset/dataset.h"
#include "driver/interval_warnings.h"
#include "driver/pass.h"
#include "driver/output_files.h"
#include "driver/pass_record.h"

namespace coxpct::analysis {

// How one covariate set and p ended.
enum class ComparisonEnd {
  kReported,             // both times and the intervals of the difference
  kGroup1OutOfRange,     // a curve does not reach the level: no time
  kGroup2OutOfRange,
  kGroup1NotComputable,  // a curve or its variance overflows single
  kGroup2NotComputable,  //   precision at the covariate set
  kNothingAccepted,      // both times, but no difference is accepted
  kGridTooWide,          // both times; --limits grid, and the grid too wide
};

struct Comparison {
  std::size_t set = 0;  // index into the run's covariate sets
  float p = 0.0f;
  ComparisonEnd end = ComparisonEnd::kReported;
  // Why there is no result, as a sentence ("group 2's curve stays above
  // 0.5; its lowest value is 0.531"); empty when reported.
  std::string reason;
  std::optional<float> time[2];  // TP of group 1 and 2
  // How far each group went: complete when it has its time.
  driver::GroupStage stages[2] = {driver::GroupStage::kComplete, driver::GroupStage::kComplete};
  driver::LevelLimits<driver::TimeLimits> time_limits[2];
  std::optional<float> difference;  // TP1 - TP2
  driver::LevelLimits<driver::ExactLimits> exact;
  driver::LevelLimits<driver::IntervalLimits> grid;  // unset unless searched
  // Where an interval may be weak or has no limit on a side: both curves'
  // tails, each group's interval for its time, then each level's interval
  // of the difference (the grid's or the exact one, as shown).
  std::vector<driver::IntervalWarning> warnings;
  // The figures for the result file and the plot; filled when asked for.
  std::optional<driver::PassRecord> record;
};

// One group's fit, kept for the whole run.
struct GroupFitSummary {
  std::string label;                  // "trt = 1"
  std::vector<std::string> warnings;  // the fit's messages, as sentences
};

class NamedAnalysis {
 public:
  // Fits both groups of `data`, whose matrices the fits reorder and then
  // release (each group's risk sets keep the rows they use). A group with
  // more covariates than events is a DataError before either fit. A fit
  // that the error layer stops is a FitStopped; data whose relative risks
  // or risk-set means overflow single precision, or a group with no usable
  // row, a DataError.
  // `progress`, when given, hears of each fit before it starts.
  using Progress = std::function<void(const std::string&)>;
  NamedAnalysis(dataset::Dataset& data, LimitsKind limits, const Progress& progress = Progress());

  bool adjusted() const { return nef_ > 0; }
  const GroupFitSummary& summary(int group) const { return summaries_[group - 1]; }
  const driver::GROUPFIT& group(int g) const { return g == 1 ? fits_->group1 : fits_->group2; }

  // Every p at one covariate set, in the order given; `records` keeps the
  // figures of each for the result file and the plot.
  std::vector<Comparison> compare(std::size_t set_index, const CovariateSet& set,
                                  const std::vector<double>& p, bool records);

 private:
  driver::GROUPFIT& fit(int g) { return g == 1 ? fits_->group1 : fits_->group2; }
  void check_events_for_covariates(const dataset::GroupCounts& counts, int group) const;
  void fit_group(dataset::GroupData& data, int group);
  std::optional<std::string> prepare_curve(int group, const std::vector<float>& zcov);
  void compare_at(Comparison& c, const std::optional<std::string> (&unusable)[2]);
  void find_limits(Comparison& c, const std::vector<float>& a, const std::vector<float>& b);
  void keep_record(Comparison& c, const std::vector<float>& zcov, int number);

  int nef_ = 0;
  std::vector<std::string> covariate_names_;
  LimitsKind limits_;
  float chi95_;
  float chi90_;
  std::unique_ptr<driver::GroupFits> fits_ = std::make_unique<driver::GroupFits>();
  GroupFitSummary summaries_[2];
  int records_made_ = 0;
};

}  // namespace coxpct::analysis
