// Test support for the proportional-hazards engine: one call of PHGLM with
// every argument held in a struct, starting from the settings the driver
// uses, so a test states only what it changes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "cox/phglm.h"
#include "numeric/matrix_view.h"

namespace coxpct::testing {

inline const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct CoxFit {
  // Data, column-major with leading dimension ldx.
  int nrow = 0;
  int ncol = 0;
  int ldx = 0;
  std::vector<float> x;

  // The driver's settings.
  int irt = 1;
  int ifrq = 0;
  int ifix = 0;
  int icen = 2;
  int istrat = 0;
  int maxit = 30;
  float eps = 1.0e-6f;
  float ratio = 10000.0f;
  int nclvar = 0;
  std::vector<int> indcl{0};
  int nef = 0;
  std::vector<int> nvef;
  std::vector<int> indef;
  int init = 0;
  int itie = 0;
  int iprint = 0;
  int maxcl = 10;

  // Outputs (sized for up to kMaxCoef coefficients).
  static constexpr int kMaxCoef = 20;
  std::vector<int> nclval = std::vector<int>(10, -7);
  std::vector<float> clval = std::vector<float>(20, -7.0f);
  int ncoef = -7;
  int ldcoef = kMaxCoef;
  std::vector<float> coef = std::vector<float>(kMaxCoef * 4, 0.0f);
  float aloglk = -7.0f;
  int ldcov = kMaxCoef;
  std::vector<float> cov = std::vector<float>(kMaxCoef * kMaxCoef, -7.0f);
  std::vector<float> cmean = std::vector<float>(kMaxCoef, -7.0f);
  int ldcase = 0;
  std::vector<float> cases;
  std::vector<float> step = std::vector<float>(kMaxCoef, -7.0f);
  std::vector<int> istnum;
  int nmiss = -7;

  // Rows of the data matrix: time, censoring code (0 failure, 1 censored),
  // an unread column, then the covariates, each one an effect of its own.
  static CoxFit from_rows(const std::vector<std::vector<float>>& rows) {
    CoxFit f;
    f.nrow = static_cast<int>(rows.size());
    f.ncol = static_cast<int>(rows.front().size());
    f.ldx = f.nrow;
    f.x.assign(static_cast<std::size_t>(f.nrow) * f.ncol, 0.0f);
    const ColMajor<float> x{f.x.data(), f.nrow, f.ncol, f.ldx};
    for (int i = 1; i <= f.nrow; ++i) {
      for (int j = 1; j <= f.ncol; ++j) {
        x(i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
      }
    }
    f.nef = f.ncol - 3;
    for (int k = 1; k <= f.nef; ++k) {
      f.nvef.push_back(1);
      f.indef.push_back(k + 3);
    }
    f.size_outputs();
    return f;
  }

  void size_outputs() {
    ldcase = std::max(nrow, 1);
    cases.assign(static_cast<std::size_t>(ldcase) * 5, -7.0f);
    istnum.assign(static_cast<std::size_t>(std::max(nrow, 1)), -7);
  }

  void run() {
    PHGLM(nrow, ncol, x.data(), ldx, irt, ifrq, ifix, icen, istrat, maxit,
          eps, ratio, nclvar, indcl.data(), nef, nvef.data(), indef.data(),
          init, itie, iprint, maxcl, nclval.data(), clval.data(), ncoef,
          coef.data(), ldcoef, aloglk, cov.data(), ldcov, cmean.data(),
          cases.data(), ldcase, step.data(), istnum.data(), nmiss);
  }

  float& data(int i, int j) { return ColMajor<float>{x.data(), nrow, ncol, ldx}(i, j); }
  float coef_at(int j, int col) const {
    return ColMajor<const float>{coef.data(), ldcoef, 4, ldcoef}(j, col);
  }
  float b(int j) const { return coef_at(j, 1); }
  float se(int j) const { return coef_at(j, 2); }
  float z(int j) const { return coef_at(j, 3); }
  float p(int j) const { return coef_at(j, 4); }
  float v(int i, int j) const {
    return ColMajor<const float>{cov.data(), ldcov, ldcov, ldcov}(i, j);
  }
  float c(int i, int col) const {
    return ColMajor<const float>{cases.data(), ldcase, 5, ldcase}(i, col);
  }
};

// The bits of every cell, NaN payloads included.
inline std::vector<std::uint32_t> bits_of(const std::vector<float>& v) {
  std::vector<std::uint32_t> out(v.size());
  std::memcpy(out.data(), v.data(), v.size() * sizeof(float));
  return out;
}

// The veteran lung-cancer trial: 137 rows of time (months), event (1 =
// death), an unread 0, karno, age and diagtime; rows 1-69 treatment 1.
inline std::vector<std::vector<float>> veteran_rows() {
  std::ifstream in(COXPCT_SOURCE_DIR "/tests/cox/data/veteran.txt");
  std::vector<std::vector<float>> rows;
  std::vector<float> row(6);
  while (in >> row[0] >> row[1] >> row[2] >> row[3] >> row[4] >> row[5]) {
    rows.push_back(row);
  }
  return rows;
}

// One group as the driver prepares it: the event indicator turned into
// the censoring code, rows in ascending order of time, equal times in
// their order.
inline CoxFit veteran_group(int group) {
  const std::vector<std::vector<float>> all = veteran_rows();
  std::vector<std::vector<float>> rows(all.begin() + (group == 1 ? 0 : 69),
                                       group == 1 ? all.begin() + 69 : all.end());
  for (auto& r : rows) {
    r[1] = 1.0f - r[1];
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a[0] < b[0]; });
  return CoxFit::from_rows(rows);
}

}  // namespace coxpct::testing
