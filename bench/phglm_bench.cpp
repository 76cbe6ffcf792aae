// Proportional-hazards fits with the driver's settings and no printing:
// 12 covariates, at the program's limits (2000 rows), one group's size
// (1000 rows), and the growth of the cost at 2e4, 2e5 and 2e6 rows; with
// Breslow's ties and with Efron's, in single precision (the console's, EPS
// 1e-6), and with Breslow's ties in double (the named-column mode's, EPS
// 1e-12).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cox/phglm.h"
#include "numeric/matrix_view.h"

namespace {

constexpr int kCovariates = 12;
constexpr int kCols = kCovariates + 3;

// Exponential survival times whose hazard depends on the covariates, a
// third of them censored, in ascending order of time as the driver sorts
// them. Times are rounded to two decimals so that some are tied.
template <class Real>
std::vector<Real> make_data(int nrows) {
  std::mt19937 rng(20240611);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  struct Row {
    float v[kCols];
  };
  std::vector<Row> rows(static_cast<std::size_t>(nrows));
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
  std::vector<Real> x(static_cast<std::size_t>(nrows) * kCols);
  const coxpct::ColMajor<Real> view{x.data(), nrows, kCols, nrows};
  for (int i = 1; i <= nrows; ++i) {
    for (int j = 1; j <= kCols; ++j) {
      view(i, j) = rows[static_cast<std::size_t>(i - 1)].v[j - 1];
    }
  }
  return x;
}

// One whole fit of the first state.range(0) rows, with the numbered ITIE
// (Breslow's ties, the console's) or a named tie method, iterated to eps.
template <class Real, class Ties>
void fit_rows(benchmark::State& state, Ties ties, Real eps) {
  const int nrows = static_cast<int>(state.range(0));
  std::vector<Real> x = make_data<Real>(nrows);
  std::vector<int> nvef(kCovariates, 1);
  std::vector<int> indef(kCovariates);
  for (int k = 1; k <= kCovariates; ++k) indef[k - 1] = k + 3;
  int indcl[1] = {0};
  int nclval[1] = {0};
  Real clval[1] = {0};
  std::vector<Real> coef(kCovariates * 4), cov(kCovariates * kCovariates),
      cmean(kCovariates), step(kCovariates),
      cases(static_cast<std::size_t>(nrows) * 5);
  std::vector<int> istnum(static_cast<std::size_t>(nrows));
  int ncoef = 0;
  int nmiss = 0;
  Real aloglk = 0;
  for (auto _ : state) {
    coxpct::PHGLM(nrows, kCols, x.data(), nrows, 1, 0, 0, 2, 0, 30, eps,
                  Real(10000), 0, indcl, kCovariates, nvef.data(), indef.data(),
                  0, ties, 0, 10, nclval, clval, ncoef, coef.data(), kCovariates,
                  aloglk, cov.data(), kCovariates, cmean.data(), cases.data(),
                  nrows, step.data(), istnum.data(), nmiss);
    benchmark::DoNotOptimize(aloglk);
  }
  state.counters["loglik"] = aloglk;
  state.counters["rows"] = nrows;
}

// One group's size, the program's limit, and the growth beyond.
void row_counts(benchmark::internal::Benchmark* b) {
  for (const int rows : {1000, 2000, 20000, 200000, 2000000}) b->Arg(rows);
  b->Unit(benchmark::kMillisecond);
}

void BM_PhglmFit(benchmark::State& state) { fit_rows(state, 0, 1.0e-6f); }
BENCHMARK(BM_PhglmFit)->Apply(row_counts);

void BM_PhglmFitInDouble(benchmark::State& state) { fit_rows(state, 0, 1.0e-12); }
BENCHMARK(BM_PhglmFitInDouble)->Apply(row_counts);

// Efron's ties on the same data (tied in twos and threes at 2e4 rows, in
// runs of dozens at 2e6): O(n p^2) like Breslow's, the tied failures' own
// sums costing what their share of the risk set's sums costs.
void BM_PhglmFitEfron(benchmark::State& state) {
  fit_rows(state, coxpct::TieMethod::kEfron, 1.0e-6f);
}
BENCHMARK(BM_PhglmFitEfron)->Apply(row_counts);

}  // namespace
