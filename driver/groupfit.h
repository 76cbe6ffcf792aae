// GROUPFIT: one group's fit results, risk-set sums, survival curve,
// percentile time and variances. The driver holds two for the whole run;
// every pass overwrites them.
#pragma once

#include <vector>

#include "driver/run_data.h"

namespace coxpct::driver {

struct GROUPFIT {
  int n = 0;                  // group size
  std::vector<float>* x = nullptr;  // the group's data matrix (X1 or X2)

  std::vector<float> COEF = std::vector<float>(kMaxCol * 4);      // NEF x 4
  std::vector<float> COV = std::vector<float>(kMaxCol * kMaxCol); // NEF x NEF
  std::vector<float> CMEAN = std::vector<float>(kMaxCol);
  float ALOGLK = 0.0f;        // log-likelihood of the fit, as its report shows it
  float XB = 0.0f;
  std::vector<float> W = std::vector<float>(kMaxObs);

  // The rows that enter the risk sets: those whose time and W are numbers,
  // in ascending order of time. The fit leaves out a row with a missing
  // time or covariate, and so must every sum of exp(W): one NaN would spoil
  // them all, and a missing time would leave the rows around it unordered.
  // Without missing times and covariates these are X and W themselves. S1
  // and ZB have NR rows as leading dimension.
  int NR = 0;
  std::vector<float> XR;
  std::vector<float> WR;

  std::vector<float> U = std::vector<float>(kMaxObs);
  int NU = 0;
  std::vector<float> R = std::vector<float>(kMaxObs);
  std::vector<float> D = std::vector<float>(kMaxObs);
  std::vector<float> S = std::vector<float>(kMaxObs);
  std::vector<float> UE = std::vector<float>(kMaxObs);
  int NE = 0;
  std::vector<float> RE = std::vector<float>(kMaxObs);
  std::vector<float> DE = std::vector<float>(kMaxObs);
  std::vector<float> SE = std::vector<float>(kMaxObs);

  std::vector<float> S0 = std::vector<float>(kMaxObs);
  std::vector<float> S1 = std::vector<float>(kMaxObs * kMaxCol);  // n x NEF
  std::vector<float> ZB = std::vector<float>(kMaxObs * kMaxCol);  // n x NEF

  std::vector<float> HAZ = std::vector<float>(kMaxObs);
  std::vector<float> CUMHAZ = std::vector<float>(kMaxObs);
  std::vector<float> SURV = std::vector<float>(kMaxObs + 1);      // 0..NE
  int MSEL = 0;
  float TP = 0.0f;
  std::vector<float> HVAR = std::vector<float>(kMaxObs);
  std::vector<float> HGRAD = std::vector<float>(kMaxObs * kMaxCol); // NE x NEF, ld kMaxObs
  std::vector<float> QFORM = std::vector<float>(kMaxObs);
  std::vector<float> SVAR = std::vector<float>(kMaxObs);
};

}  // namespace coxpct::driver
