#include "outputs/pass_record.h"

#include "numeric/matrix_view.h"

namespace coxpct::outputs {
namespace {

using intervals::CurveState;

// The rows that entered the risk sets, in ascending order of time, with
// their censoring codes (0 = failure; any other code, a missing one too,
// counts as censored).
template <class Real>
void copy_follow_up(const curves::GroupFitOf<Real>& g, GroupRecordOf<Real>& group) {
  const curves::GroupMatrixOf<const Real> rows = g.risk.rows();
  for (int i = 1; i <= rows.rows(); ++i) {
    group.follow_up_times.push_back(rows.time(i));
    if (rows.censoring(i) != Real(0)) group.censored_times.push_back(rows.time(i));
  }
}

// A group not reached has nothing; one whose curve cannot be computed its
// fit and event times; one whose curve misses the level its curve too;
// a finished one the variance of its curve as well.
template <class Real>
GroupRecordOf<Real> group_record(const curves::GroupFitOf<Real>& g, CurveState state,
                                 const std::vector<std::string>& covariate_names) {
  GroupRecordOf<Real> group;
  group.state = state;
  if (state == CurveState::kNotReached) return group;
  group.coefficients = coefficient_rows(g.fit.coef(), covariate_names);
  group.log_likelihood = g.fit.ALOGLK;
  const Vec1<const Real> ue = g.risk.ue();
  group.event_times.assign(ue.begin(), ue.end());
  if (state == CurveState::kNotComputable) return group;
  group.survival = g.curve.SURV;
  copy_follow_up(g, group);
  if (state == CurveState::kFinished) group.variance = g.variance.SVAR;
  return group;
}

}  // namespace

template <class Real>
PassRecordOf<Real> pass_record(int number, const curves::GroupFitOf<Real>& group1,
                               const curves::GroupFitOf<Real>& group2,
                               const intervals::PassFiguresOf<Real>& figures,
                               const std::vector<Real>& covariates, Real p,
                               const std::vector<std::string>& covariate_names) {
  PassRecordOf<Real> pass;
  pass.number = number;
  pass.covariates = covariates;
  pass.p = p;
  pass.groups = {group_record(group1, figures.group(1).state, covariate_names),
                 group_record(group2, figures.group(2).state, covariate_names)};
  pass.figures = figures;
  return pass;
}

template PassRecordOf<float> pass_record(int, const curves::GroupFitOf<float>&,
                                         const curves::GroupFitOf<float>&,
                                         const intervals::PassFiguresOf<float>&,
                                         const std::vector<float>&, float,
                                         const std::vector<std::string>&);
template PassRecordOf<double> pass_record(int, const curves::GroupFitOf<double>&,
                                          const curves::GroupFitOf<double>&,
                                          const intervals::PassFiguresOf<double>&,
                                          const std::vector<double>&, double,
                                          const std::vector<std::string>&);

}  // namespace coxpct::outputs
