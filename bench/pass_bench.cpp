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

#include "bench/simulated_groups.h"
#include "console/console.h"
#include "intervals/interval_search.h"
#include "intervals/search_reference.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "session/pass.h"

namespace {

using coxpct::ColMajor;
using coxpct::session::GroupFits;
using coxpct::intervals::Outcome;
using coxpct::session::RunData;

constexpr int kGroupSize = 1000;
constexpr int kCovariates = 12;
using coxpct::bench::NullBuffer;

// Times in hundredths of a unit, so that ties occur as in real data.
RunData limits_run() { return coxpct::bench::simulated_run(20240601, kGroupSize, kCovariates, 100.0); }

void BM_WholePassAtTheLimits(benchmark::State& state) {
  NullBuffer nothing;
  std::ostream discard(&nothing);
  coxpct::console::set_output(discard);
  RunData run = limits_run();
  auto fits = std::make_unique<GroupFits>();
  const std::vector<float> zcov(kCovariates, 0.0f);
  for (auto _ : state) {
    const coxpct::intervals::PassFigures figures =
        coxpct::session::run_pass(run, *fits, zcov, 0.5f);
    if (figures.outcome != Outcome::kReported) {
      state.SkipWithError("the pass did not reach the interval report");
      break;
    }
    benchmark::DoNotOptimize(figures.grid);
  }
  const auto plan = coxpct::intervals::plan_grid(fits->group1, fits->group2);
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
  if (coxpct::session::run_pass(run, *fits, zcov, 0.5f).outcome != Outcome::kReported) {
    state.SkipWithError("the pass did not reach the interval report");
    coxpct::console::reset_output();
    return;
  }
  coxpct::console::reset_output();
  const auto plan = coxpct::intervals::plan_grid(fits->group1, fits->group2);
  for (auto _ : state) {
    auto accepted = coxpct::intervals::search_grid_at(fits->group1, fits->group2, plan,
                                                0.5f, run.chi95, run.chi90);
    benchmark::DoNotOptimize(accepted);
  }
  state.counters["candidates"] = static_cast<double>(plan.candidates);
}
BENCHMARK(BM_IntervalSearchAtTheLimits)->Unit(benchmark::kMillisecond);

}  // namespace
