// The running risk-set sums of one evaluation against the sums written
// out directly: for every failure time, every row of its stratum at or
// after that time, in double. Random data with ties, censoring at the
// failure times, strata and frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fit_support.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {
namespace {

constexpr int kCovariates = 3;

struct Row {
  float time, censored, stratum, frequency;
  float x[kCovariates];
};

std::vector<Row> random_rows(std::mt19937& random, int n) {
  std::uniform_int_distribution<int> time(1, 12);  // few values: many ties
  std::uniform_int_distribution<int> stratum(1, 3);
  std::uniform_int_distribution<int> frequency(1, 3);
  std::bernoulli_distribution censored(0.3);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<Row> rows(static_cast<std::size_t>(n));
  for (Row& r : rows) {
    r.time = static_cast<float>(time(random));
    r.censored = censored(random) ? 1.0f : 0.0f;
    r.stratum = static_cast<float>(stratum(random));
    r.frequency = static_cast<float>(frequency(random));
    for (float& v : r.x) v = std::round(normal(random) * 16.0f) / 16.0f;
  }
  return rows;
}

// Columns: time, censoring code, stratum, frequency, the covariates.
CoxFit fit_at(const std::vector<Row>& rows, const double* beta) {
  std::vector<std::vector<float>> table;
  for (const Row& r : rows) {
    table.push_back({r.time, r.censored, r.stratum, r.frequency, r.x[0], r.x[1], r.x[2]});
  }
  CoxFit f = CoxFit::from_rows(table);
  f.istrat = 3;
  f.ifrq = 4;
  f.nef = kCovariates;
  f.nvef.assign(kCovariates, 1);
  f.indef = {5, 6, 7};
  f.ratio = -1.0f;  // no strata of separated failures: the sums alone
  f.maxit = 0;
  f.init = 1;
  for (int j = 0; j < kCovariates; ++j) f.coef[static_cast<std::size_t>(j)] = static_cast<float>(beta[j]);
  ConsoleCapture console;
  f.run();
  return f;
}

// The direct sums: log-likelihood, gradient and information (Breslow
// ties: the failures at a time share the risk set of everything at or
// after it, censored rows at that time included).
struct Direct {
  double loglik = 0.0;
  double g[kCovariates] = {};
  double info[kCovariates][kCovariates] = {};
};

Direct direct_sums(const std::vector<Row>& rows, const double* beta) {
  Direct d;
  const auto eta = [&](const Row& r) {
    double e = 0.0;
    for (int j = 0; j < kCovariates; ++j) e += beta[j] * r.x[j];
    return e;
  };
  for (const Row& failure : rows) {
    if (failure.censored != 0.0f) continue;
    double s0 = 0.0, s1[kCovariates] = {}, s2[kCovariates][kCovariates] = {};
    for (const Row& r : rows) {
      if (r.stratum != failure.stratum || r.time < failure.time) continue;
      const double w = r.frequency * std::exp(eta(r));
      s0 += w;
      for (int j = 0; j < kCovariates; ++j) {
        s1[j] += w * r.x[j];
        for (int k = 0; k < kCovariates; ++k) s2[j][k] += w * r.x[j] * r.x[k];
      }
    }
    const double f = failure.frequency;
    d.loglik += f * (eta(failure) - std::log(s0));
    for (int j = 0; j < kCovariates; ++j) {
      d.g[j] += f * (failure.x[j] - s1[j] / s0);
      for (int k = 0; k < kCovariates; ++k) {
        d.info[j][k] += f * (s2[j][k] / s0 - s1[j] * s1[k] / (s0 * s0));
      }
    }
  }
  return d;
}

// Solves info x = b by Gaussian elimination (the matrix is small and
// well conditioned on these data).
void solve(double a[kCovariates][kCovariates], double* b) {
  for (int c = 0; c < kCovariates; ++c) {
    for (int r = c + 1; r < kCovariates; ++r) {
      const double m = a[r][c] / a[c][c];
      for (int k = c; k < kCovariates; ++k) a[r][k] -= m * a[c][k];
      b[r] -= m * b[c];
    }
  }
  for (int c = kCovariates - 1; c >= 0; --c) {
    for (int k = c + 1; k < kCovariates; ++k) b[c] -= a[c][k] * b[k];
    b[c] /= a[c][c];
  }
}

TEST(RiskSums, RunningSumsAgreeWithTheDirectSumsOnDataWithTies) {
  std::mt19937 random(2024);
  for (int trial = 0; trial < 30; ++trial) {
    const int n = std::uniform_int_distribution<int>(20, 120)(random);
    const std::vector<Row> rows = random_rows(random, n);
    const double beta[kCovariates] = {0.3, -0.2, 0.1 * (trial % 5)};
    SCOPED_TRACE("trial " + std::to_string(trial) + ", n " + std::to_string(n));
    const CoxFit f = fit_at(rows, beta);
    Direct d = direct_sums(rows, beta);

    // Single-precision results of double sums: a few units of 2^-24.
    EXPECT_NEAR(f.aloglk, d.loglik, 4e-7 * std::fabs(d.loglik));
    // Standard errors: the diagonal of the inverse information.
    for (int j = 0; j < kCovariates; ++j) {
      double copy[kCovariates][kCovariates];
      for (int r = 0; r < kCovariates; ++r)
        for (int c = 0; c < kCovariates; ++c) copy[r][c] = d.info[r][c];
      double e[kCovariates] = {};
      e[j] = 1.0;
      solve(copy, e);
      EXPECT_NEAR(f.se(j + 1), std::sqrt(e[j]), 2e-5 * std::sqrt(e[j]));
    }
    // The Newton step I^-1 g, through the single-precision factor.
    double step[kCovariates] = {d.g[0], d.g[1], d.g[2]};
    solve(d.info, step);
    for (int j = 0; j < kCovariates; ++j) {
      EXPECT_NEAR(f.step[static_cast<std::size_t>(j)], step[j], 1e-4 * (std::fabs(step[j]) + 1e-2));
    }
    // The cumulative hazard at the means of every row: the failures at or
    // before its time over their risk sets, in its stratum.
    for (int i = 1; i <= n; ++i) {
      const Row& row = rows[static_cast<std::size_t>(i - 1)];
      double hazard = 0.0;
      for (int t = 1; t <= 12; ++t) {
        if (t > row.time) break;
        double failures = 0.0, s0 = 0.0;
        for (const Row& r : rows) {
          if (r.stratum != row.stratum || r.time < t) continue;
          double eta = 0.0;
          for (int j = 0; j < kCovariates; ++j) eta += beta[j] * (r.x[j] - f.cmean[static_cast<std::size_t>(j)]);
          s0 += r.frequency * std::exp(eta);
          if (r.time == t && r.censored == 0.0f) failures += r.frequency;
        }
        if (failures > 0.0) hazard += failures / s0;
      }
      EXPECT_NEAR(f.c(i, 4), hazard, 2e-6 * hazard + 1e-30);
    }
  }
}

}  // namespace
}  // namespace coxpct::testing
