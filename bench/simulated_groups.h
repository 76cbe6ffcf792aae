// Simulated trials for the benchmarks: two groups of exponential survival
// times with a modest effect of every covariate, censored at random (about
// one in five) and at the end of follow-up.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <streambuf>
#include <vector>

#include "curves/group_matrix.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "session/run_data.h"

namespace coxpct::bench {

constexpr double kLastTime = 499.9;

// Discards the fit reports and report lines of the timed passes.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// One group of n rows and `covariates` covariates; times are rounded to
// whole multiples of 1 / per_unit time units (100: hundredths, so ties).
inline std::vector<float> simulated_group(std::mt19937& random, int n, int covariates,
                                          double per_unit) {
  std::normal_distribution<double> covariate(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const int columns = curves::GroupMatrix::columns_for(covariates);
  std::vector<float> data(static_cast<std::size_t>(n) * columns);
  const curves::GroupMatrix x{data.data(), n, covariates};
  for (int i = 1; i <= n; ++i) {
    double eta = 0.0;
    for (int k = 1; k <= covariates; ++k) {
      const double value = covariate(random);
      x.covariate(i, k) = static_cast<float>(value);
      eta += 0.1 * value;
    }
    const double time = -std::log(1.0 - uniform(random)) * 150.0 / std::exp(eta);
    const bool censored = uniform(random) < 0.2 || time > kLastTime;
    x.time(i) = static_cast<float>(std::round(std::min(time, kLastTime) * per_unit) / per_unit);
    x.censoring(i) = censored ? 1.0f : 0.0f;
  }
  return data;
}

// A run of two groups of n rows each, as the dialogue leaves it.
inline session::RunData simulated_run(unsigned seed, int n, int covariates, double per_unit) {
  std::mt19937 random(seed);
  session::RunData run;
  run.nobs1 = n;
  run.nobs2 = n;
  run.nef = covariates;
  run.ncol = curves::GroupMatrix::columns_for(covariates);
  run.chi95 = CHIIN(0.95f, 1.0f);
  run.chi90 = CHIIN(0.90f, 1.0f);
  run.x1 = simulated_group(random, n, covariates, per_unit);
  run.x2 = simulated_group(random, n, covariates, per_unit);
  return run;
}

}  // namespace coxpct::bench
