#include "driver/group_pipeline.h"

#include <cmath>

#include "cox/phglm.h"
#include "driver/survival.h"
#include "estimation/estimation.h"
#include "numeric/matrix_view.h"
#include "numeric/single.h"

namespace coxpct::driver {
namespace {

// The model settings of every fit: time in column 1, censoring code in
// column 2, one stratum, no frequencies, offsets or class variables, and
// one effect per covariate, effect k being column k + 3.
struct FitSettings {
  static constexpr int kTimeColumn = 1;
  static constexpr int kNoFrequencies = 0;
  static constexpr int kNoOffset = 0;
  static constexpr int kCensoringColumn = 2;
  static constexpr int kOneStratum = 0;
  static constexpr int kMaxIterations = 30;
  static constexpr float kTolerance = 1.0e-6f;
  static constexpr float kSeparationRatio = 10000.0f;
  static constexpr int kNoClassVariables = 0;
  static constexpr int kOwnStartingValues = 0;
  static constexpr int kTiesShareRiskSet = 0;
  static constexpr int kSummaryReport = 1;
  static constexpr int kClassValueCapacity = 10;
};

// What the fit writes but the driver never reads.
struct FitScratch {
  explicit FitScratch(int n, int nef)
      : clval(FitSettings::kClassValueCapacity),
        case_stats(static_cast<std::size_t>(n > 0 ? n : 1) * 5),
        step(nef > 0 ? nef : 1),
        istnum(n > 0 ? n : 1) {}
  int indcl[1] = {0};
  int nclval[1] = {0};
  std::vector<float> clval;
  int ncoef = 0;
  float aloglk = 0.0f;
  std::vector<float> case_stats;
  std::vector<float> step;
  std::vector<int> istnum;
  int nmiss = 0;
};

void fit_model(GROUPFIT& g, int nef, int ncol) {
  std::vector<int> nvef(nef > 0 ? nef : 1, 1);
  std::vector<int> indef(nef > 0 ? nef : 1, 0);
  for (int k = 1; k <= nef; ++k) indef[k - 1] = k + 3;
  FitScratch scratch(g.n, nef);
  PHGLM(g.n, ncol, g.x->data(), g.n, FitSettings::kTimeColumn,
        FitSettings::kNoFrequencies, FitSettings::kNoOffset,
        FitSettings::kCensoringColumn, FitSettings::kOneStratum,
        FitSettings::kMaxIterations, FitSettings::kTolerance,
        FitSettings::kSeparationRatio, FitSettings::kNoClassVariables,
        scratch.indcl, nef, nvef.data(), indef.data(),
        FitSettings::kOwnStartingValues, FitSettings::kTiesShareRiskSet,
        FitSettings::kSummaryReport, FitSettings::kClassValueCapacity,
        scratch.nclval, scratch.clval.data(), scratch.ncoef, g.COEF.data(),
        nef, scratch.aloglk, g.COV.data(), nef, g.CMEAN.data(),
        scratch.case_stats.data(), g.n, scratch.step.data(),
        scratch.istnum.data(), scratch.nmiss);
  g.ALOGLK = scratch.aloglk;
}

// The fit leaves out a row whose time is missing or whose covariates give
// no linear predictor; so do the risk sets. A missing censoring code does
// not: such a row counts as censored, as any code other than 0 does.
bool enters_risk_sets(float time, float w) {
  return !std::isnan(time) && !std::isnan(w);
}

}  // namespace

void form_linear_predictors(GROUPFIT& g, int nef, int ncol,
                            const float* zcov) {
  const Vec1<const float> beta{g.COEF.data(), nef};
  const Vec1<const float> mean{g.CMEAN.data(), nef};
  // Each partial sum is stored in single precision, in the order of k.
  const auto centred_predictor = [&](auto covariate) {
    float sum = 0.0f;
    for (int k = 1; k <= nef; ++k) {
      sum = f32(sum + static_cast<double>(beta(k)) *
                          (static_cast<double>(covariate(k)) - mean(k)));
    }
    return sum;
  };
  const Vec1<const float> z{zcov, nef};
  g.XB = centred_predictor([&](int k) { return z(k); });

  const ColMajor<const float> x{g.x->data(), g.n, ncol, g.n};
  const Vec1<float> w{g.W.data(), g.n};
  for (int i = 1; i <= g.n; ++i) {
    w(i) = centred_predictor([&](int k) { return x(i, k + 3); });
  }
}

void collect_risk_set_rows(GROUPFIT& g, int ncol) {
  const ColMajor<const float> x{g.x->data(), g.n, ncol, g.n};
  const Vec1<const float> w{g.W.data(), g.n};
  int usable = 0;
  for (int i = 1; i <= g.n; ++i) {
    if (enters_risk_sets(x(i, 1), w(i))) ++usable;
  }
  g.NR = usable;
  g.XR.assign(static_cast<std::size_t>(usable) * ncol, 0.0f);
  g.WR.assign(usable, 0.0f);
  if (usable == 0) return;

  // The rows with their W as one last column, so that ordering them keeps
  // each W with its row.
  const int width = ncol + 1;
  std::vector<float> rows(static_cast<std::size_t>(usable) * width);
  const ColMajor<float> kept{rows.data(), usable, width, usable};
  int row = 0;
  for (int i = 1; i <= g.n; ++i) {
    if (!enters_risk_sets(x(i, 1), w(i))) continue;
    ++row;
    for (int j = 1; j <= ncol; ++j) kept(row, j) = x(i, j);
    kept(row, width) = w(i);
  }
  // A missing time stops the exchanges of the sort of X, so the rows around
  // it may be out of order there; without it they are ordered now. Rows
  // that were in order already stay as they are.
  SORT(usable, width, rows.data());

  const ColMajor<float> xr{g.XR.data(), usable, ncol, usable};
  const Vec1<float> wr{g.WR.data(), usable};
  for (int r = 1; r <= usable; ++r) {
    for (int j = 1; j <= ncol; ++j) xr(r, j) = kept(r, j);
    wr(r) = kept(r, width);
  }
}

void tabulate_event_times(GROUPFIT& g, int ncol) {
  if (g.NR < 1) {
    // Nothing at risk anywhere: no distinct times and no events.
    g.NU = 0;
    g.NE = 0;
    return;
  }
  RANK(g.NR, ncol, 1, g.XR.data(), g.U.data(), g.NU);
  YDCOM(g.NR, ncol, g.NU, g.U.data(), g.XR.data(), g.R.data(), g.D.data(),
        g.S.data(), g.WR.data());
  COMB(g.NR, g.NU, g.U.data(), g.UE.data(), g.NE, g.S.data(), g.R.data(),
       g.D.data(), g.RE.data(), g.DE.data(), g.SE.data());
}

bool coefficients_are_numbers(const GROUPFIT& g, int nef) {
  const Vec1<const float> beta{g.COEF.data(), nef};
  for (int k = 1; k <= nef; ++k) {
    if (std::isnan(beta(k))) return false;
  }
  return true;
}

bool risk_set_sums_are_representable(const GROUPFIT& g) {
  const Vec1<const float> se{g.SE.data(), g.NE};
  for (int i = 1; i <= g.NE; ++i) {
    if (!(se(i) > 0.0f && std::isfinite(se(i)))) return false;
  }
  return true;
}

void estimate_risk_set_means(GROUPFIT& g, int nef, int ncol) {
  if (g.NR < 1) return;
  ESTIMATE(g.NE, g.NR, nef, ncol, g.XR.data(), g.UE.data(), g.S0.data(),
           g.S1.data(), g.ZB.data(), g.WR.data());
}

bool risk_set_means_are_representable(const GROUPFIT& g, int nef) {
  if (g.NR < 1) return true;
  const ColMajor<const float> zb{g.ZB.data(), g.NE, nef, g.NR};
  for (int k = 1; k <= nef; ++k) {
    for (int i = 1; i <= g.NE; ++i) {
      if (!std::isfinite(zb(i, k))) return false;
    }
  }
  return true;
}

void fit_group(GROUPFIT& g, int nef, int ncol,
               const std::vector<float>& zcov) {
  SORT(g.n, ncol, g.x->data());
  fit_model(g, nef, ncol);
  form_linear_predictors(g, nef, ncol, zcov.data());
  collect_risk_set_rows(g, ncol);
  tabulate_event_times(g, ncol);
  compute_hazard(g);
}

}  // namespace coxpct::driver
