#include "outputs/pass_record.h"

#include "numeric/matrix_view.h"

namespace coxpct::outputs {
namespace {

using intervals::CurveState;

// The rows that entered the risk sets, in ascending order of time, with
// their censoring codes (0 = failure; any other code, a missing one too,
// counts as censored).
void copy_follow_up(const curves::GROUPFIT& g, GroupRecord& group) {
  const curves::ConstGroupMatrix rows = g.risk.rows();
  for (int i = 1; i <= rows.rows(); ++i) {
    group.follow_up_times.push_back(rows.time(i));
    if (rows.censoring(i) != 0.0f) group.censored_times.push_back(rows.time(i));
  }
}

// A group not reached has nothing; one whose curve cannot be computed its
// fit and event times; one whose curve misses the level its curve too;
// a finished one the variance of its curve as well.
GroupRecord group_record(const curves::GROUPFIT& g, CurveState state,
                         const std::vector<std::string>& covariate_names) {
  GroupRecord group;
  group.state = state;
  if (state == CurveState::kNotReached) return group;
  group.coefficients = coefficient_rows(g.fit.coef(), covariate_names);
  group.log_likelihood = g.fit.ALOGLK;
  const Vec1<const float> ue = g.risk.ue();
  group.event_times.assign(ue.begin(), ue.end());
  if (state == CurveState::kNotComputable) return group;
  group.survival = g.curve.SURV;
  copy_follow_up(g, group);
  if (state == CurveState::kFinished) group.variance = g.variance.SVAR;
  return group;
}

}  // namespace

PassRecord pass_record(int number, const curves::GROUPFIT& group1, const curves::GROUPFIT& group2,
                       const intervals::PassFigures& figures, const std::vector<float>& covariates,
                       float p, const std::vector<std::string>& covariate_names) {
  PassRecord pass;
  pass.number = number;
  pass.covariates = covariates;
  pass.p = p;
  pass.groups = {group_record(group1, figures.group(1).state, covariate_names),
                 group_record(group2, figures.group(2).state, covariate_names)};
  pass.figures = figures;
  return pass;
}

}  // namespace coxpct::outputs
