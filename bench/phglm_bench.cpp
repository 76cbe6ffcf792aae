// One proportional-hazards fit at the program's limits: 2000 rows and 12
// covariates, with the driver's settings and no printing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cox/phglm.h"
#include "numeric/matrix_view.h"

namespace {

constexpr int kRows = 2000;
constexpr int kCovariates = 12;
constexpr int kCols = kCovariates + 3;

// Exponential survival times whose hazard depends on the covariates, a
// third of them censored, in ascending order of time as the driver sorts
// them. Times are rounded to two decimals so that some are tied.
std::vector<float> make_data() {
  std::mt19937 rng(20240611);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  struct Row {
    float v[kCols];
  };
  std::vector<Row> rows(kRows);
  for (Row& r : rows) {
    double eta = 0.0;
    for (int k = 0; k < kCovariates; ++k) {
      const double x = k % 3 == 0 ? std::round(40 + 10 * normal(rng)) : normal(rng);
      r.v[3 + k] = static_cast<float>(x);
      eta += (k % 2 == 0 ? 0.2 : -0.1) * (k % 3 == 0 ? (x - 40) / 10 : x);
    }
    const double t = -std::log(uniform(rng)) * std::exp(-eta) * 12.0;
    r.v[0] = static_cast<float>(std::round(t * 100) / 100);
    r.v[1] = uniform(rng) < 1.0 / 3.0 ? 1.0f : 0.0f;
    r.v[2] = 0.0f;
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.v[0] < b.v[0]; });
  std::vector<float> x(static_cast<std::size_t>(kRows) * kCols);
  const coxpct::ColMajor<float> view{x.data(), kRows, kCols, kRows};
  for (int i = 1; i <= kRows; ++i) {
    for (int j = 1; j <= kCols; ++j) view(i, j) = rows[i - 1].v[j - 1];
  }
  return x;
}

void BM_PhglmFit2000x12(benchmark::State& state) {
  std::vector<float> x = make_data();
  std::vector<int> nvef(kCovariates, 1);
  std::vector<int> indef(kCovariates);
  for (int k = 1; k <= kCovariates; ++k) indef[k - 1] = k + 3;
  int indcl[1] = {0};
  int nclval[1] = {0};
  float clval[1] = {0};
  std::vector<float> coef(kCovariates * 4), cov(kCovariates * kCovariates),
      cmean(kCovariates), step(kCovariates), cases(kRows * 5);
  std::vector<int> istnum(kRows);
  int ncoef = 0;
  int nmiss = 0;
  float aloglk = 0.0f;
  for (auto _ : state) {
    coxpct::PHGLM(kRows, kCols, x.data(), kRows, 1, 0, 0, 2, 0, 30, 1.0e-6f,
                  10000.0f, 0, indcl, kCovariates, nvef.data(), indef.data(),
                  0, 0, 0, 10, nclval, clval, ncoef, coef.data(), kCovariates,
                  aloglk, cov.data(), kCovariates, cmean.data(), cases.data(),
                  kRows, step.data(), istnum.data(), nmiss);
    benchmark::DoNotOptimize(aloglk);
  }
  state.counters["loglik"] = aloglk;
}
BENCHMARK(BM_PhglmFit2000x12)->Unit(benchmark::kMillisecond);

}  // namespace
