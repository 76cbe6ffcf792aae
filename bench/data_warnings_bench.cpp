// The data warnings' one cost that grows with the data: the spread of a
// group's covariates, formed once per fit, O(n p^2 + p^3) for n rows and p
// covariates; each covariate point's check after it is O(p^2).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "curves/groupfit.h"
#include "intervals/data_warnings.h"

namespace coxpct::bench {
namespace {

curves::RiskSets risk_sets(int n, int p) {
  curves::RiskSets risk;
  risk.size_to(n, curves::GroupMatrix::columns_for(p), p);
  std::mt19937 random(20261225);
  std::normal_distribution<float> value(0.0f, 1.0f);
  for (float& x : risk.XR) x = value(random);
  return risk;
}

void BM_CovariateSpread(benchmark::State& state) {
  const curves::RiskSets risk = risk_sets(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(intervals::covariate_spread(risk));
}
BENCHMARK(BM_CovariateSpread)
    ->Args({500, 2})
    ->Args({500000, 12})
    ->Args({2000, 200})
    ->Unit(benchmark::kMillisecond);

void BM_CovariatePointCheck(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const intervals::CovariateSpread spread = intervals::covariate_spread(risk_sets(4 * p, p));
  const std::vector<float> at(static_cast<std::size_t>(p), 0.1f);
  for (auto _ : state) benchmark::DoNotOptimize(intervals::covariates_outside_data(1, spread, at.data()));
}
BENCHMARK(BM_CovariatePointCheck)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace coxpct::bench
