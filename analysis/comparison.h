// The analysis of the named-column mode: each group fitted once, then for
// every covariate set its two curves and their variances, and for every p
// the comparison of the two (intervals::compare), the one a console pass
// makes at the same covariates and p. Only the order differs, a fit per
// group for the whole run instead of one per pass, and nothing is printed
// on the way.
//
// Everything is in double, from the CSV file's decimal text to the figures
// the report and the files give: the fits, the curves, their variances,
// the times and every limit (curves::GroupFitOf<double>,
// intervals::PassFiguresOf<double>).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/named_options.h"
#include "curves/group_pipeline.h"
#include "curves/groupfit.h"
#include "dataset/dataset.h"
#include "intervals/compare.h"
#include "outputs/pass_record.h"

namespace coxpct::analysis {

struct Comparison {
  std::size_t set = 0;  // index into the run's covariate sets
  double p = 0.0;
  intervals::PassFiguresOf<double> figures;
  // Why there is no result, as a sentence ("group 2's curve stays above
  // 0.5; its lowest value is 0.531"); empty when reported.
  std::string reason;
  // The figures for the result file and the plot; filled when asked for.
  std::optional<outputs::PassRecordOf<double>> record;
};

// One group's fit, kept for the whole run.
struct GroupFitSummary {
  std::string label;                  // "trt = 1"
  std::vector<std::string> warnings;  // the fit's messages, as sentences
};

class NamedAnalysis {
 public:
  // Fits both groups of `data`, whose matrices the fits take over (each
  // group's rows become its risk sets' rows; data.groups[g].x is empty
  // afterwards). A group with more covariates than used rows is a
  // DataError before either fit. A fit
  // that the error layer stops is a FitStopped; data whose relative risks
  // or risk-set means overflow double precision, or a group with no usable
  // row, a DataError.
  // `progress`, when given, hears of each fit before it starts.
  using Progress = std::function<void(const std::string&)>;
  NamedAnalysis(dataset::Dataset& data, intervals::ShownLimits limits,
                const IntervalMethods& methods = IntervalMethods(),
                const Progress& progress = Progress());

  bool adjusted() const { return nef_ > 0; }
  const GroupFitSummary& summary(int group) const { return one(group).summary; }
  // The group's fit with the risk sets, curve and variance of the last
  // covariate set (of its stratum, when the model is stratified).
  const curves::GroupFitOf<double>& group(int group) const { return one(group).curve(); }

  // Every p at one covariate set, in the order given; `records` keeps the
  // figures of each for the result file and the plot.
  std::vector<Comparison> compare(std::size_t set_index, const CovariateSet& set,
                                  const std::vector<double>& p, bool records);

 private:
  // What the analysis keeps of one group: its fit for the whole run, and
  // for the current covariate set why its curve cannot be formed (its
  // relative risk, before any level is tried) or its variance (after the
  // curve has reached the level), in the order a console pass finds them.
  struct Group {
    curves::GroupFitOf<double> fit;
    GroupFitSummary summary;
    std::optional<std::string> no_curve;
    std::optional<std::string> no_variance;
    // Stratified: the risk sets of each stratum (by its index in the
    // data's strata; none where the group has no rows of it) and the one
    // the current covariate set is in.
    std::vector<std::optional<curves::GroupFitOf<double>>> strata;
    std::size_t stratum = 0;

    curves::GroupFitOf<double>& curve() { return strata.empty() || !strata[stratum] ? fit : *strata[stratum]; }
    const curves::GroupFitOf<double>& curve() const {
      return strata.empty() || !strata[stratum] ? fit : *strata[stratum];
    }
    // For the warning of a covariate point outside its data.
    intervals::CovariateSpread spread;
  };

  Group& one(int group) { return groups_[static_cast<std::size_t>(group - 1)]; }
  const Group& one(int group) const { return groups_[static_cast<std::size_t>(group - 1)]; }
  void check_rows_for_covariates(const dataset::GroupCounts& counts, int group) const;
  void fit_group(dataset::GroupData& data, int group);
  void form_strata(Group& named, const std::string& who, const std::string& ending);
  void check_risk_sets(const curves::GroupFitOf<double>& g, const std::string& who, const std::string& ending) const;
  void prepare_curve(int group, const CovariateSet& set);
  intervals::CurveState curve_state(int group, double level, std::vector<std::string>& reasons);
  Comparison compare_at(std::size_t set_index, double p, const std::vector<double>& zcov);

  int nef_ = 0;
  std::vector<std::string> covariate_names_;
  curves::GroupDesign design_;
  std::vector<std::string> stratum_names_;  // "site=north, sex=f"
  intervals::CompareOptionsOf<double> options_;
  std::array<Group, 2> groups_;
  int records_made_ = 0;
};

}  // namespace coxpct::analysis
