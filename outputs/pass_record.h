// What the plot and the result file know of a run: plain copies of each
// group's fit and curve and the comparison's figures, taken after a pass
// (or a comparison of the named-column mode) and dropped once its files are
// written. In the real type of the run: the console's record (PassRecord)
// holds its single-precision figures, the named-column mode's its doubles.
#pragma once

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "curves/groupfit.h"
#include "intervals/compare.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"

namespace coxpct::outputs {

// One row of a fit's coefficient table, named after its covariate.
template <class Real>
struct CoefficientRowOf {
  std::string name;
  Real coefficient = 0;
  Real standard_error = 0;
  Real z = 0;
  // The two-sided normal p-value of z, in double (normal_p_value): the
  // console fit's own, in single precision, has lost every digit beyond z
  // of about 5.5.
  double p_value = 0.0;
};
using CoefficientRow = CoefficientRowOf<float>;

// What the files keep of one group: as far as its curve got (the
// comparison's state of it), the fit, the event times, the curve and its
// variance. Its percentile time and interval are the pass's figures.
template <class Real>
struct GroupRecordOf {
  intervals::CurveState state = intervals::CurveState::kNotReached;
  std::vector<CoefficientRowOf<Real>> coefficients;  // NEF rows
  Real log_likelihood = std::numeric_limits<Real>::quiet_NaN();
  std::vector<Real> event_times;  // UE(1..NE)
  std::vector<Real> survival;     // SURV(0..NE): NE + 1 values, SURV(0) = 1
  std::vector<Real> variance;     // SVAR(1..NE); empty when not computed
  // The time of every row that entered the risk sets, ascending, and the
  // times of those of them that were censored: the plot's numbers at risk
  // and censoring marks. Empty when the curve was not reached.
  std::vector<Real> follow_up_times;
  std::vector<Real> censored_times;

  bool fitted() const { return state != intervals::CurveState::kNotReached; }
  bool has_curve() const { return !survival.empty(); }
  int event_count() const { return static_cast<int>(event_times.size()); }
};
using GroupRecord = GroupRecordOf<float>;

template <class Real>
struct PassRecordOf {
  int number = 0;                // 1 for the first pass (or comparison) of the run
  std::vector<Real> covariates;  // ZCOV(1..NEF)
  Real p = 0;
  std::array<GroupRecordOf<Real>, 2> groups;
  intervals::PassFiguresOf<Real> figures;

  const GroupRecordOf<Real>& group(int g) const { return groups[static_cast<std::size_t>(g - 1)]; }
  // Both curves and both times are known: the console draws the pass.
  bool gets_plot() const { return figures.both_finished(); }
  // A curve of either group is formed: the named-column mode draws every
  // such result, with a note for a group whose curve misses the level.
  bool has_a_curve() const { return groups[0].has_curve() || groups[1].has_curve(); }
};
using PassRecord = PassRecordOf<float>;

// The console run's inputs, on the result file's first line.
struct RunRecord {
  int nobs1 = 0;
  int nobs2 = 0;
  int nef = 0;
  std::string data_file;
};

// The name of covariate `index` (0-based): its entry in `names`, or z1,
// z2, ... where that is missing or empty.
inline std::string covariate_name(const std::vector<std::string>& names, std::size_t index) {
  if (index < names.size() && !names[index].empty()) return names[index];
  return "z" + std::to_string(index + 1);
}

// The rows of an NEF x 4 coefficient table held column-major (coefficient,
// standard error, z, p-value), as the fit returns it, named by
// covariate_name.
template <class Real>
std::vector<CoefficientRowOf<Real>> coefficient_rows(ColMajor<const Real> coef,
                                                     const std::vector<std::string>& names = {}) {
  std::vector<CoefficientRowOf<Real>> rows;
  rows.reserve(static_cast<std::size_t>(coef.rows()));
  for (int i = 1; i <= coef.rows(); ++i) {
    rows.push_back({covariate_name(names, static_cast<std::size_t>(i - 1)), coef(i, 1),
                    coef(i, 2), coef(i, 3), normal_p_value(coef(i, 3))});
  }
  return rows;
}

// The record of pass `number`: each group as far as its state in
// `figures` says, the coefficients named by covariate_name(covariate_names,
// k).
template <class Real>
PassRecordOf<Real> pass_record(int number, const curves::GroupFitOf<Real>& group1,
                               const curves::GroupFitOf<Real>& group2,
                               const intervals::PassFiguresOf<Real>& figures,
                               const std::vector<Real>& covariates, Real p,
                               const std::vector<std::string>& covariate_names);

}  // namespace coxpct::outputs
