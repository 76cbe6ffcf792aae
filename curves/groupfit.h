// GROUPFIT: one group's fit, risk sets, survival curve and curve variance,
// each part sized to the group it was last formed for. Each way in holds two
// for the whole run: the console re-forms them at every pass, the
// named-column mode fits them once. The group's data matrix is not part of
// it: the run owns both matrices and lends the fit a GroupMatrix of each.
//
// Each part keeps its arrays under their formula names and gives them out
// through views sized to what the pass filled (NEF, NR, NU, NE), so that
// the code that reads them indexes as the formulas do, from 1 (the curve
// from 0), with no arithmetic of its own.
//
// Every part is written once over the real type: GROUPFIT and its parts
// under their own names are the console's, in single precision
// (GroupFitOf<float>); the named-column mode holds GroupFitOf<double>.
#pragma once

#include <cstddef>
#include <vector>

#include "curves/group_matrix.h"
#include "numeric/matrix_view.h"

namespace coxpct::curves {

// The fit of the group's model: what the engine returns, and the linear
// predictors centred at the group's covariate means.
template <class Real>
struct GroupModelOf {
  int NEF = 0;
  std::vector<Real> COEF;   // NEF x 4: coefficient, standard error, z, p-value
  std::vector<Real> COV;    // NEF x NEF
  std::vector<Real> CMEAN;  // NEF
  Real ALOGLK = 0;          // log-likelihood of the fit, as its report shows it
  // False when the fit ended on its warning of too many step halvings or
  // iterations: its coefficients are where the iteration stopped, not a
  // maximum of the likelihood, and COEF holds no z or p (NaN) after the
  // fit's report.
  bool converged = true;
  Real XB = 0;              // the linear predictor at the asked covariates
  std::vector<Real> W;      // n: the linear predictor of every row

  // Room for the estimates of a fit of nef covariates, every value 0. W is
  // sized by the linear predictors themselves, one per row of the group.
  void size_to(int nef) {
    NEF = nef > 0 ? nef : 0;
    // A fit without covariates still gets an address to write to; its
    // checks refuse it before writing anything.
    const auto k = static_cast<std::size_t>(NEF > 0 ? NEF : 1);
    COEF.assign(k * 4, Real(0));
    COV.assign(k * k, Real(0));
    CMEAN.assign(k, Real(0));
  }

  // The leading dimensions the fit is given: NEF, or 1 without covariates.
  int ld() const { return NEF > 0 ? NEF : 1; }
  ColMajor<Real> coef() { return {COEF.data(), NEF, 4, ld()}; }
  ColMajor<const Real> coef() const { return {COEF.data(), NEF, 4, ld()}; }
  Vec1<const Real> beta() const { return {COEF.data(), NEF}; }
  ColMajor<Real> cov() { return {COV.data(), NEF, NEF, ld()}; }
  ColMajor<const Real> cov() const { return {COV.data(), NEF, NEF, ld()}; }
  Vec1<Real> cmean() { return {CMEAN.data(), NEF}; }
  Vec1<const Real> cmean() const { return {CMEAN.data(), NEF}; }
  Vec1<Real> w() { return vec1(W); }
  Vec1<const Real> w() const { return vec1(W); }
};

// The rows that enter the risk sets, and the sums over them.
//
// The rows are those whose time and W are numbers, in ascending order of
// time. The fit leaves out a row with a missing time or covariate, and so
// must every sum of exp(W): one NaN would spoil them all, and a missing time
// would leave the rows around it unordered. Without missing times and
// covariates these are X and W themselves.
//
// The estimation routines may fill every one of their NR entries (RANK,
// YDCOM and COMB list at most NR times; ESTIMATE clears NR rows), so each
// array has NR rows while they run; S1 and ZB have NR as leading
// dimension. U, R, D and S are released once COMB has found the event
// times, and UE, RE, DE and SE keep their NE entries; S0, S1 and ZB are
// sized when ESTIMATE runs, S1 released and S0 cut to NE once it has
// formed ZB: nothing reads the rest after.
template <class Real>
struct RiskSetsOf {
  int NR = 0;
  int NCOL = 0;
  int NEF = 0;
  std::vector<Real> XR;  // NR x NCOL
  std::vector<Real> WR;  // NR

  int NU = 0;  // distinct times
  std::vector<Real> U, R, D, S;
  int NE = 0;  // event times
  std::vector<Real> UE, RE, DE, SE;
  std::vector<Real> S0;      // at the event times
  std::vector<Real> S1, ZB;  // NE x NEF, leading dimension NR
  // With Efron's ties (efron_increments, at the linear predictors' centre):
  // each event time's hazard increment, the increment of the hazard's
  // variance term and the covariate means of its gradient term, in the
  // place of Breslow's DE/SE, DE/S0^2 and ZB; empty with Breslow's ties.
  std::vector<Real> EHAZ, EHVAR;  // NR
  std::vector<Real> EZB;          // NE x NEF, leading dimension NR

  // Room for nr rows of ncol columns and nef covariates, no times listed
  // (the means' arrays are sized when they are estimated).
  // What an earlier pass left in them is overwritten before it is read
  // (each routine writes or clears what it returns); new room is 0.
  void size_to(int nr, int ncol, int nef) {
    NR = nr > 0 ? nr : 0;
    NCOL = ncol;
    NEF = nef > 0 ? nef : 0;
    NU = 0;
    NE = 0;
    const auto rows = static_cast<std::size_t>(NR);
    XR.resize(rows * static_cast<std::size_t>(ncol > 0 ? ncol : 0));
    for (std::vector<Real>* v : {&WR, &U, &R, &D, &S, &UE, &RE, &DE, &SE}) {
      v->resize(rows);
    }
    EHAZ.clear();
    EHVAR.clear();
    EZB.clear();
  }

  bool efron_ties() const { return !EHAZ.empty(); }

  int ld() const { return NR > 0 ? NR : 1; }
  ColMajor<Real> xr() { return {XR.data(), NR, NCOL, ld()}; }
  ColMajor<const Real> xr() const { return {XR.data(), NR, NCOL, ld()}; }
  // The same rows read by the roles of their columns.
  GroupMatrixOf<const Real> rows() const { return GroupMatrixOf<const Real>{xr()}; }
  Vec1<Real> wr() { return vec1(WR); }
  Vec1<const Real> wr() const { return vec1(WR); }

  Vec1<const Real> ue() const { return {UE.data(), NE}; }
  Vec1<const Real> re() const { return {RE.data(), NE}; }
  Vec1<const Real> de() const { return {DE.data(), NE}; }
  Vec1<const Real> se() const { return {SE.data(), NE}; }
  Vec1<const Real> s0() const { return {S0.data(), NE}; }
  ColMajor<const Real> zb() const { return {ZB.data(), NE, NEF, ld()}; }
  Vec1<const Real> ehaz() const { return {EHAZ.data(), NE}; }
  Vec1<const Real> ehvar() const { return {EHVAR.data(), NE}; }
  // The covariate means the curve's gradient term grows by: Efron's with
  // his ties, ESTIMATE's S1/S0 otherwise.
  ColMajor<const Real> gradient_means() const {
    return {efron_ties() ? EZB.data() : ZB.data(), NE, NEF, ld()};
  }
};

// The survival curve for the asked covariates and the percentile time.
template <class Real>
struct SurvivalCurveOf {
  std::vector<Real> HAZ;     // NE: hazard increments DE/SE
  std::vector<Real> CUMHAZ;  // NE: their running sum
  std::vector<Real> SURV;    // 0..NE, SURV(0) = 1
  int MSEL = 0;
  Real TP = 0;

  int NE() const { return static_cast<int>(HAZ.size()); }
  Vec1<Real> haz() { return vec1(HAZ); }
  Vec1<const Real> haz() const { return vec1(HAZ); }
  Vec1<Real> cumhaz() { return vec1(CUMHAZ); }
  Vec1<const Real> cumhaz() const { return vec1(CUMHAZ); }
  OffsetVec<Real> surv() { return {SURV.data(), 0, static_cast<int>(SURV.size()) - 1}; }
  OffsetVec<const Real> surv() const { return {SURV.data(), 0, static_cast<int>(SURV.size()) - 1}; }
};

// The variance of the curve at every event time.
template <class Real>
struct CurveVarianceOf {
  int NE = 0;
  int NEF = 0;
  std::vector<Real> HVAR;   // NE
  std::vector<Real> HGRAD;  // NE x NEF, leading dimension NE
  std::vector<Real> QFORM;  // NE
  std::vector<Real> SVAR;   // NE

  // Room for ne event times and nef covariates, every value 0.
  void size_to(int ne, int nef) {
    NE = ne > 0 ? ne : 0;
    NEF = nef > 0 ? nef : 0;
    const auto n = static_cast<std::size_t>(NE);
    HVAR.assign(n, Real(0));
    HGRAD.assign(n * static_cast<std::size_t>(NEF), Real(0));
    QFORM.assign(n, Real(0));
    SVAR.assign(n, Real(0));
  }

  Vec1<Real> hvar() { return vec1(HVAR); }
  Vec1<const Real> hvar() const { return vec1(HVAR); }
  ColMajor<Real> hgrad() { return {HGRAD.data(), NE, NEF, NE > 0 ? NE : 1}; }
  ColMajor<const Real> hgrad() const { return {HGRAD.data(), NE, NEF, NE > 0 ? NE : 1}; }
  Vec1<Real> qform() { return vec1(QFORM); }
  Vec1<const Real> qform() const { return vec1(QFORM); }
  Vec1<Real> svar() { return vec1(SVAR); }
  Vec1<const Real> svar() const { return vec1(SVAR); }
};

template <class Real>
struct GroupFitOf {
  GroupModelOf<Real> fit;
  RiskSetsOf<Real> risk;
  SurvivalCurveOf<Real> curve;
  CurveVarianceOf<Real> variance;
};

// The console's record of a group and its parts, in single precision.
using GroupModel = GroupModelOf<float>;
using RiskSets = RiskSetsOf<float>;
using SurvivalCurve = SurvivalCurveOf<float>;
using CurveVariance = CurveVarianceOf<float>;
using GROUPFIT = GroupFitOf<float>;

}  // namespace coxpct::curves
