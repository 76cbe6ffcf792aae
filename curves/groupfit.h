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
#pragma once

#include <cstddef>
#include <vector>

#include "curves/group_matrix.h"
#include "numeric/matrix_view.h"

namespace coxpct::curves {

// The fit of the group's model: what the engine returns, and the linear
// predictors centred at the group's covariate means.
struct GroupModel {
  int NEF = 0;
  std::vector<float> COEF;   // NEF x 4: coefficient, standard error, z, p-value
  std::vector<float> COV;    // NEF x NEF
  std::vector<float> CMEAN;  // NEF
  float ALOGLK = 0.0f;       // log-likelihood of the fit, as its report shows it
  // False when the fit ended on its warning of too many step halvings or
  // iterations: its coefficients are where the iteration stopped, not a
  // maximum of the likelihood, and COEF holds no z or p (NaN) after the
  // fit's report.
  bool converged = true;
  float XB = 0.0f;           // the linear predictor at the asked covariates
  std::vector<float> W;      // n: the linear predictor of every row

  // Room for the estimates of a fit of nef covariates, every value 0. W is
  // sized by the linear predictors themselves, one per row of the group.
  void size_to(int nef) {
    NEF = nef > 0 ? nef : 0;
    // A fit without covariates still gets an address to write to; its
    // checks refuse it before writing anything.
    const auto k = static_cast<std::size_t>(NEF > 0 ? NEF : 1);
    COEF.assign(k * 4, 0.0f);
    COV.assign(k * k, 0.0f);
    CMEAN.assign(k, 0.0f);
  }

  // The leading dimensions the fit is given: NEF, or 1 without covariates.
  int ld() const { return NEF > 0 ? NEF : 1; }
  ColMajor<float> coef() { return {COEF.data(), NEF, 4, ld()}; }
  ColMajor<const float> coef() const { return {COEF.data(), NEF, 4, ld()}; }
  Vec1<const float> beta() const { return {COEF.data(), NEF}; }
  ColMajor<float> cov() { return {COV.data(), NEF, NEF, ld()}; }
  ColMajor<const float> cov() const { return {COV.data(), NEF, NEF, ld()}; }
  Vec1<float> cmean() { return {CMEAN.data(), NEF}; }
  Vec1<const float> cmean() const { return {CMEAN.data(), NEF}; }
  Vec1<float> w() { return vec1(W); }
  Vec1<const float> w() const { return vec1(W); }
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
// array has NR rows; S1 and ZB have NR as leading dimension. U, R, D and S
// are released once COMB has found the event times, and S1 once ESTIMATE
// has formed ZB: nothing reads them after.
struct RiskSets {
  int NR = 0;
  int NCOL = 0;
  int NEF = 0;
  std::vector<float> XR;  // NR x NCOL
  std::vector<float> WR;  // NR

  int NU = 0;  // distinct times
  std::vector<float> U, R, D, S;
  int NE = 0;  // event times
  std::vector<float> UE, RE, DE, SE;
  std::vector<float> S0;      // at the event times
  std::vector<float> S1, ZB;  // NE x NEF, leading dimension NR

  // Room for nr rows of ncol columns and nef covariates, no times listed.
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
    for (std::vector<float>* v : {&WR, &U, &R, &D, &S, &UE, &RE, &DE, &SE, &S0}) {
      v->resize(rows);
    }
    S1.resize(rows * static_cast<std::size_t>(NEF));
    ZB.resize(rows * static_cast<std::size_t>(NEF));
  }

  int ld() const { return NR > 0 ? NR : 1; }
  ColMajor<float> xr() { return {XR.data(), NR, NCOL, ld()}; }
  ColMajor<const float> xr() const { return {XR.data(), NR, NCOL, ld()}; }
  // The same rows read by the roles of their columns.
  ConstGroupMatrix rows() const { return ConstGroupMatrix{xr()}; }
  Vec1<float> wr() { return vec1(WR); }
  Vec1<const float> wr() const { return vec1(WR); }

  Vec1<const float> ue() const { return {UE.data(), NE}; }
  Vec1<const float> re() const { return {RE.data(), NE}; }
  Vec1<const float> de() const { return {DE.data(), NE}; }
  Vec1<const float> se() const { return {SE.data(), NE}; }
  Vec1<const float> s0() const { return {S0.data(), NE}; }
  ColMajor<const float> zb() const { return {ZB.data(), NE, NEF, ld()}; }
};

// The survival curve for the asked covariates and the percentile time.
struct SurvivalCurve {
  std::vector<float> HAZ;     // NE: hazard increments DE/SE
  std::vector<float> CUMHAZ;  // NE: their running sum
  std::vector<float> SURV;    // 0..NE, SURV(0) = 1
  int MSEL = 0;
  float TP = 0.0f;

  int NE() const { return static_cast<int>(HAZ.size()); }
  Vec1<float> haz() { return vec1(HAZ); }
  Vec1<const float> haz() const { return vec1(HAZ); }
  Vec1<float> cumhaz() { return vec1(CUMHAZ); }
  Vec1<const float> cumhaz() const { return vec1(CUMHAZ); }
  OffsetVec<float> surv() { return {SURV.data(), 0, static_cast<int>(SURV.size()) - 1}; }
  OffsetVec<const float> surv() const {
    return {SURV.data(), 0, static_cast<int>(SURV.size()) - 1};
  }
};

// The variance of the curve at every event time.
struct CurveVariance {
  int NE = 0;
  int NEF = 0;
  std::vector<float> HVAR;   // NE
  std::vector<float> HGRAD;  // NE x NEF, leading dimension NE
  std::vector<float> QFORM;  // NE
  std::vector<float> SVAR;   // NE

  // Room for ne event times and nef covariates, every value 0.
  void size_to(int ne, int nef) {
    NE = ne > 0 ? ne : 0;
    NEF = nef > 0 ? nef : 0;
    const auto n = static_cast<std::size_t>(NE);
    HVAR.assign(n, 0.0f);
    HGRAD.assign(n * static_cast<std::size_t>(NEF), 0.0f);
    QFORM.assign(n, 0.0f);
    SVAR.assign(n, 0.0f);
  }

  Vec1<float> hvar() { return vec1(HVAR); }
  Vec1<const float> hvar() const { return vec1(HVAR); }
  ColMajor<float> hgrad() { return {HGRAD.data(), NE, NEF, NE > 0 ? NE : 1}; }
  ColMajor<const float> hgrad() const { return {HGRAD.data(), NE, NEF, NE > 0 ? NE : 1}; }
  Vec1<float> qform() { return vec1(QFORM); }
  Vec1<const float> qform() const { return vec1(QFORM); }
  Vec1<float> svar() { return vec1(SVAR); }
  Vec1<const float> svar() const { return vec1(SVAR); }
};

struct GROUPFIT {
  GroupModel fit;
  RiskSets risk;
  SurvivalCurve curve;
  CurveVariance variance;
};

}  // namespace coxpct::curves
