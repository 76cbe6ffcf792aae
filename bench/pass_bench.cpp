// One whole pass at the limits of the program: 2000 observations in two
// groups of 1000, 12 covariates, event times spread over 500 time units in
// each group, so that the interval search has about 10000 candidates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <streambuf>
#include <vector>

#include "driver/interval_search.h"
#include "driver/pass.h"
#include "console/console.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"

namespace {

using coxpct::ColMajor;
using coxpct::driver::GroupFits;
using coxpct::driver::PassOutcome;
using coxpct::driver::RunData;

constexpr int kGroupSize = 1000;
constexpr int kCovariates = 12;
constexpr int kColumns = kCovariates + 3;
constexpr double kLastTime = 499.9;

// Discards the fit reports and report lines of the timed passes.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// Exponential survival times with a modest effect of every covariate,
// censored at random (about one in five) and at the end of follow-up.
std::vector<float> simulated_group(std::mt19937& random) {
  std::normal_distribution<double> covariate(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<float> data(static_cast<std::size_t>(kGroupSize) * kColumns);
  const ColMajor<float> x{data.data(), kGroupSize, kColumns, kGroupSize};
  for (int i = 1; i <= kGroupSize; ++i) {
    double eta = 0.0;
    for (int k = 1; k <= kCovariates; ++k) {
      const double value = covariate(random);
      x(i, k + 3) = static_cast<float>(value);
      eta += 0.1 * value;
    }
    const double time = -std::log(1.0 - uniform(random)) * 150.0 / std::exp(eta);
    const bool censored = uniform(random) < 0.2 || time > kLastTime;
    x(i, 1) = static_cast<float>(std::round(std::min(time, kLastTime) * 100.0) / 100.0);
    x(i, 2) = censored ? 1.0f : 0.0f;
    x(i, 3) = 0.0f;
  }
  return data;
}

RunData limits_run() {
  std::mt19937 random(20240601);
  RunData run;
  run.nobs1 = kGroupSize;
  run.nobs2 = kGroupSize;
  run.nef = kCovariates;
  run.ncol = kColumns;
  run.chi95 = coxpct::CHIIN(0.95f, 1.0f);
  run.chi90 = coxpct::CHIIN(0.90f, 1.0f);
  run.x1 = simulated_group(random);
  run.x2 = simulated_group(random);
  return run;
}

void BM_WholePassAtTheLimits(benchmark::State& state) {
  NullBuffer nothing;
  std::ostream discard(&nothing);
  coxpct::console::set_output(discard);
  RunData run = limits_run();
  auto fits = std::make_unique<GroupFits>();
  const std::vector<float> zcov(kCovariates, 0.0f);
  for (auto _ : state) {
    const PassOutcome outcome = coxpct::driver::run_pass(run, *fits, zcov, 0.5f);
    if (outcome != PassOutcome::kReported) {
      state.SkipWithError("the pass did not reach the interval report");
      break;
    }
    benchmark::DoNotOptimize(fits->ci95);
  }
  const auto plan = coxpct::driver::plan_grid(fits->group1, fits->group2);
  state.counters["candidates"] = static_cast<double>(plan.candidates);
  state.counters["events1"] = fits->group1.risk.NE;
  state.counters["events2"] = fits->group2.risk.NE;
  coxpct::console::reset_output();
}
BENCHMARK(BM_WholePassAtTheLimits)->Unit(benchmark::kMillisecond);

// The search alone on the curves of that pass.
void BM_IntervalSearchAtTheLimits(benchmark::State& state) {
  NullBuffer nothing;
  std::ostream discard(&nothing);
  coxpct::console::set_output(discard);
  RunData run = limits_run();
  auto fits = std::make_unique<GroupFits>();
  const std::vector<float> zcov(kCovariates, 0.0f);
  if (coxpct::driver::run_pass(run, *fits, zcov, 0.5f) != PassOutcome::kReported) {
    state.SkipWithError("the pass did not reach the interval report");
    coxpct::console::reset_output();
    return;
  }
  coxpct::console::reset_output();
  const auto plan = coxpct::driver::plan_grid(fits->group1, fits->group2);
  for (auto _ : state) {
    auto accepted = coxpct::driver::search_grid(fits->group1, fits->group2, plan,
                                                0.5f, run.chi95, run.chi90);
    benchmark::DoNotOptimize(accepted);
  }
  state.counters["candidates"] = static_cast<double>(plan.candidates);
}
BENCHMARK(BM_IntervalSearchAtTheLimits)->Unit(benchmark::kMillisecond);

}  // namespace
