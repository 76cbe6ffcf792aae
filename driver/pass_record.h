// What the plot and the result file know of a run: plain copies of the
// figures of a pass, taken by the run after the pass and dropped once its
// files are written.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "driver/interval_warnings.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"

namespace coxpct::driver {

// How a pass ended. A pass that fails a range test leaves the later figures
// unset: the fields below say which ones are filled for each outcome.
enum class PassEnd {
  kReported,           // everything filled; the interval report was printed
  kGroup1OutOfRange,   // group 1 fitted, its curve known; no TP, no SVAR,
                       // group 2 not reached
  kGroup2OutOfRange,   // group 1 complete; group 2 fitted, curve known,
                       // no TP2, no SVAR2, no difference
  kEmptyInterval,      // both groups complete and the difference known, but
                       // no candidate was accepted at 95% or at 90%: the run
                       // ended there (ci95 is kept when only the 90% list
                       // was empty)
  kGridTooWide,        // both groups complete and the difference known, but
                       // the differences needed more candidates than the
                       // search takes: no intervals; the run asked again
  kGroup1NotComputable,  // group 1 fitted, but its curve or the curve's
                         // variance cannot be represented in single
                         // precision: its fit and event times only, no
                         // curve; group 2 not reached
  kGroup2NotComputable,  // group 1 complete; group 2 as group 1 above; no
                         // difference
  kDifferenceNotComputable,  // both groups complete, but the difference or a
                             // limit of its interval is beyond single
                             // precision: no intervals; the run asked again
};

// One row of a fit's coefficient table, named after its covariate.
struct CoefficientRow {
  std::string name;
  float coefficient = 0.0f;
  float standard_error = 0.0f;
  float z = 0.0f;
  // The two-sided normal p-value of z, in double (normal_p_value): the fit's
  // own, in single precision, has lost every digit beyond z of about 5.5.
  double p_value = 0.0;
};

struct IntervalRecord {
  float lower = 0.0f;  // first accepted candidate (or time)
  float upper = 0.0f;  // last accepted candidate (or time)
  OpenEnds open;       // the sides with no limit; their numbers mean nothing
};

// The exact limits of the difference, formed in double.
struct ExactIntervalRecord {
  double lower = 0.0;
  double upper = 0.0;
  OpenEnds open;
};

struct GroupRecord {
  bool fitted = false;  // false when the pass ended before this group's fit
  std::vector<CoefficientRow> coefficients;  // NEF rows
  float log_likelihood = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> event_times;  // UE(1..NE)
  std::vector<float> survival;     // SURV(0..NE): NE + 1 values, SURV(0) = 1
  std::vector<float> variance;     // SVAR(1..NE); empty when not computed
  std::optional<float> percentile_time;  // TP; unset when not computed
  // The interval of TP at each level: unset when not computed or when no
  // time was accepted.
  std::optional<IntervalRecord> percentile_ci95;
  std::optional<IntervalRecord> percentile_ci90;
  // The time of every row that entered the risk sets, ascending, and the
  // times of those of them that were censored: the plot's numbers at risk
  // and censoring marks. Empty when the curve was not reached.
  std::vector<float> follow_up_times;
  std::vector<float> censored_times;

  int event_count() const { return static_cast<int>(event_times.size()); }
};

struct PassRecord {
  int number = 0;                // 1 for the first pass of the run
  std::vector<float> covariates;  // ZCOV(1..NEF)
  float p = 0.0f;
  GroupRecord group1;
  GroupRecord group2;
  std::optional<float> difference;  // TP1 - TP2
  std::optional<IntervalRecord> ci95;  // the grid's limits
  std::optional<IntervalRecord> ci90;
  std::optional<ExactIntervalRecord> exact95;  // the exact limits
  std::optional<ExactIntervalRecord> exact90;
  bool exact_limits_shown = false;  // the report showed the exact limits
  std::vector<IntervalWarning> warnings;  // where the interval may be weak
  PassEnd end = PassEnd::kReported;
};

// The run's inputs, and passes when a whole file is formed at once (the
// run itself keeps none: it writes each pass as it ends).
struct RunRecord {
  int nobs1 = 0;
  int nobs2 = 0;
  int nef = 0;
  std::string data_file;
  std::vector<PassRecord> passes;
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
inline std::vector<CoefficientRow> coefficient_rows(ColMajor<const float> coef,
                                                    const std::vector<std::string>& names = {}) {
  std::vector<CoefficientRow> rows;
  rows.reserve(static_cast<std::size_t>(coef.rows()));
  for (int i = 1; i <= coef.rows(); ++i) {
    rows.push_back({covariate_name(names, static_cast<std::size_t>(i - 1)), coef(i, 1),
                    coef(i, 2), coef(i, 3), normal_p_value(coef(i, 3))});
  }
  return rows;
}

}  // namespace coxpct::driver
