// Test support for the proportional-hazards engine: one call of PHGLM with
// every argument held in a struct, starting from the settings the driver
// uses, so a test states only what it changes. BasicCoxFit<double> calls
// the double-precision engine with the same settings, except a convergence
// tolerance suited to double (kDoubleEps).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "cox/phglm.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct::testing {

inline const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The convergence tolerance of the double fits: the relative change of the
// log-likelihood at which the double instance stops, far above the
// rounding of its sums (about 1e-16 of the log-likelihood) and close
// enough to the maximum that the estimates agree with it to 1e-10 and
// better (one Newton step from there is of the order of its square).
inline constexpr double kDoubleEps = 1.0e-12;

template <class Real>
struct BasicCoxFit {
  // Data, column-major with leading dimension ldx.
  int nrow = 0;
  int ncol = 0;
  int ldx = 0;
  std::vector<Real> x;

  // The driver's settings.
  int irt = 1;
  int ifrq = 0;
  int ifix = 0;
  int icen = 2;
  int istrat = 0;
  int maxit = 30;
  Real eps = kSingle<Real> ? Real(1.0e-6f) : Real(kDoubleEps);
  Real ratio = Real(10000);
  int nclvar = 0;
  std::vector<int> indcl{0};
  int nef = 0;
  std::vector<int> nvef;
  std::vector<int> indef;
  int init = 0;
  int itie = 0;
  // When set, the fit goes through the entry that names its tie method,
  // and itie is not read.
  std::optional<TieMethod> ties;
  int iprint = 0;
  int maxcl = 10;

  // Outputs (sized for up to kMaxCoef coefficients).
  static constexpr int kMaxCoef = 20;
  std::vector<int> nclval = std::vector<int>(10, -7);
  std::vector<Real> clval = std::vector<Real>(20, Real(-7));
  int ncoef = -7;
  int ldcoef = kMaxCoef;
  std::vector<Real> coef = std::vector<Real>(kMaxCoef * 4, Real(0));
  Real aloglk = Real(-7);
  int ldcov = kMaxCoef;
  std::vector<Real> cov = std::vector<Real>(kMaxCoef * kMaxCoef, Real(-7));
  std::vector<Real> cmean = std::vector<Real>(kMaxCoef, Real(-7));
  int ldcase = 0;
  std::vector<Real> cases;
  // When set, the fit is given no array for the case statistics.
  bool without_case_statistics = false;
  std::vector<Real> step = std::vector<Real>(kMaxCoef, Real(-7));
  std::vector<int> istnum;
  int nmiss = -7;

  // Rows of the data matrix: time, censoring code (0 failure, 1 censored),
  // an unread column, then the covariates, each one an effect of its own.
  // The rows of hand-made cases are written as floats, which both types
  // hold exactly; from_values takes rows of the fit's own type.
  static BasicCoxFit from_rows(const std::vector<std::vector<float>>& rows) {
    return from_values(rows);
  }
  template <class Value>
  static BasicCoxFit from_values(const std::vector<std::vector<Value>>& rows) {
    BasicCoxFit f;
    f.nrow = static_cast<int>(rows.size());
    f.ncol = static_cast<int>(rows.front().size());
    f.ldx = f.nrow;
    f.x.assign(static_cast<std::size_t>(f.nrow) * f.ncol, Real(0));
    const ColMajor<Real> x{f.x.data(), f.nrow, f.ncol, f.ldx};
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
    cases.assign(static_cast<std::size_t>(ldcase) * 5, Real(-7));
    istnum.assign(static_cast<std::size_t>(std::max(nrow, 1)), -7);
  }

  void run() {
    if (ties) {
      PHGLM(nrow, ncol, x.data(), ldx, irt, ifrq, ifix, icen, istrat, maxit,
            eps, ratio, nclvar, indcl.data(), nef, nvef.data(), indef.data(),
            init, *ties, iprint, maxcl, nclval.data(), clval.data(), ncoef,
            coef.data(), ldcoef, aloglk, cov.data(), ldcov, cmean.data(),
            case_array(), ldcase, step.data(), istnum.data(), nmiss);
      return;
    }
    PHGLM(nrow, ncol, x.data(), ldx, irt, ifrq, ifix, icen, istrat, maxit,
          eps, ratio, nclvar, indcl.data(), nef, nvef.data(), indef.data(),
          init, itie, iprint, maxcl, nclval.data(), clval.data(), ncoef,
          coef.data(), ldcoef, aloglk, cov.data(), ldcov, cmean.data(),
          case_array(), ldcase, step.data(), istnum.data(), nmiss);
  }
  Real* case_array() { return without_case_statistics ? nullptr : cases.data(); }

  Real& data(int i, int j) { return ColMajor<Real>{x.data(), nrow, ncol, ldx}(i, j); }
  Real coef_at(int j, int col) const {
    return ColMajor<const Real>{coef.data(), ldcoef, 4, ldcoef}(j, col);
  }
  Real b(int j) const { return coef_at(j, 1); }
  Real se(int j) const { return coef_at(j, 2); }
  Real z(int j) const { return coef_at(j, 3); }
  Real p(int j) const { return coef_at(j, 4); }
  Real v(int i, int j) const {
    return ColMajor<const Real>{cov.data(), ldcov, ldcov, ldcov}(i, j);
  }
  Real c(int i, int col) const {
    return ColMajor<const Real>{cases.data(), ldcase, 5, ldcase}(i, col);
  }
};

using CoxFit = BasicCoxFit<float>;

// The bits of every cell, NaN payloads included.
template <class Real>
auto bits_of(const std::vector<Real>& v) {
  using Bits = std::conditional_t<sizeof(Real) == 4, std::uint32_t, std::uint64_t>;
  std::vector<Bits> out(v.size());
  std::memcpy(out.data(), v.data(), v.size() * sizeof(Real));
  return out;
}

// The veteran lung-cancer trial: 137 rows of time (months), event (1 =
// death), an unread 0, karno, age and diagtime; rows 1-69 treatment 1.
template <class Real = float>
std::vector<std::vector<Real>> veteran_rows() {
  std::ifstream in(COXPCT_SOURCE_DIR "/tests/cox/data/veteran.txt");
  std::vector<std::vector<Real>> rows;
  std::vector<Real> row(6);
  while (in >> row[0] >> row[1] >> row[2] >> row[3] >> row[4] >> row[5]) {
    rows.push_back(row);
  }
  return rows;
}

// One group as the driver prepares it: the event indicator turned into
// the censoring code, rows in ascending order of time, equal times in
// their order. The values are read from their decimal text in the type
// of the fit.
template <class Real = float>
BasicCoxFit<Real> veteran_group(int group) {
  const std::vector<std::vector<Real>> all = veteran_rows<Real>();
  std::vector<std::vector<Real>> rows(all.begin() + (group == 1 ? 0 : 69),
                                      group == 1 ? all.begin() + 69 : all.end());
  for (auto& r : rows) {
    r[1] = Real(1) - r[1];
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a[0] < b[0]; });
  return BasicCoxFit<Real>::from_values(rows);
}

}  // namespace coxpct::testing
