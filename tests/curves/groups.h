// Groups built by hand for the tests of the curves and the intervals: the parts of a group's
// record sized as the pass sizes them, filled with the values a test names, in either real type.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "curves/groupfit.h"

namespace coxpct::curves::testing {

// Event times ue(1..NE): the risk sets sized to `rows` rows (NE when not
// given), the curve flat at 1, every variance 0, nef covariates.
template <class Real>
GroupFitOf<Real> group_with_times(const std::vector<Real>& ue, int nef = 0, int rows = -1) {
  GroupFitOf<Real> g;
  const int ne = static_cast<int>(ue.size());
  g.fit.size_to(nef);
  g.risk.size_to(rows < ne ? ne : rows, nef + 3, nef);
  g.risk.NU = ne;
  g.risk.NE = ne;
  std::copy(ue.begin(), ue.end(), g.risk.U.begin());
  std::copy(ue.begin(), ue.end(), g.risk.UE.begin());
  g.curve.SURV.assign(static_cast<std::size_t>(ne) + 1, Real(1));
  g.variance.size_to(ne, nef);
  return g;
}

// The console's group, for the tests written in its single precision.
inline GROUPFIT group_with_times(const std::vector<float>& ue, int nef = 0, int rows = -1) {
  return group_with_times<float>(ue, nef, rows);
}

// `count` distinct ascending event times a whole number of quarters apart
// (one to four between neighbours): exact in float and double, and every
// difference of two of them a quarter too.
template <class Real = float>
std::vector<Real> quarter_times(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> gap(1, 4);
  std::vector<Real> ue;
  int quarters = gap(random);
  for (int i = 0; i < count; ++i, quarters += gap(random)) ue.push_back(Real(0.25) * quarters);
  return ue;
}

// SURV(1..NE) and SVAR(1..NE); SURV(0) stays 1.
template <class Real>
void set_curve(GroupFitOf<Real>& g, const std::vector<Real>& surv, const std::vector<Real>& svar) {
  std::copy(surv.begin(), surv.end(), g.curve.SURV.begin() + 1);
  g.variance.SVAR = svar;
}

// Event times with their failures DE and risk-set sums SE.
template <class Real>
GroupFitOf<Real> group_with_sums(const std::vector<Real>& ue, const std::vector<Real>& de,
                                 const std::vector<Real>& se, int nef = 0, int rows = -1) {
  GroupFitOf<Real> g = group_with_times(ue, nef, rows);
  std::copy(de.begin(), de.end(), g.risk.DE.begin());
  std::copy(se.begin(), se.end(), g.risk.SE.begin());
  return g;
}

inline GROUPFIT group_with_sums(const std::vector<float>& ue, const std::vector<float>& de,
                                const std::vector<float>& se, int nef = 0, int rows = -1) {
  return group_with_sums<float>(ue, de, se, nef, rows);
}

}  // namespace coxpct::curves::testing
