// Cost of one call of each estimation routine for a group at the program's
// limits: 2000 rows and 12 covariates, times mostly distinct, about 70%
// events, as the driver calls them (sorted rows, times from RANK).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "estimation/estimation.h"
#include "numeric/matrix_view.h"

namespace {

constexpr int kRows = 2000;
constexpr int kCovariates = 12;
constexpr int kCols = kCovariates + 3;

struct GroupData {
  std::vector<float> a = std::vector<float>(std::size_t(kRows) * kCols);
  std::vector<float> w = std::vector<float>(kRows);
  std::vector<float> u = std::vector<float>(kRows);
  std::vector<float> r = std::vector<float>(kRows);
  std::vector<float> d = std::vector<float>(kRows);
  std::vector<float> s = std::vector<float>(kRows);
  std::vector<float> ue = std::vector<float>(kRows);
  std::vector<float> re = std::vector<float>(kRows);
  std::vector<float> de = std::vector<float>(kRows);
  std::vector<float> se = std::vector<float>(kRows);
  std::vector<float> s0 = std::vector<float>(kRows);
  std::vector<float> s1 = std::vector<float>(std::size_t(kRows) * kCovariates);
  std::vector<float> zb = std::vector<float>(std::size_t(kRows) * kCovariates);
  int nu = 0;
  int ne = 0;
};

// Unsorted rows; with sorted = true also SORT, RANK, YDCOM and COMB run
// once, so that each routine can be timed on the inputs it gets.
GroupData make_group(bool sorted, bool one_nan_time = false) {
  GroupData g;
  std::mt19937 gen(2024);
  std::uniform_real_distribution<float> time(0.1f, 1000.0f);
  std::uniform_real_distribution<float> value(-2.0f, 2.0f);
  std::uniform_int_distribution<int> percent(1, 100);
  const coxpct::ColMajor<float> a{g.a.data(), kRows, kCols, kRows};
  for (int i = 1; i <= kRows; ++i) {
    a(i, 1) = std::round(time(gen) * 10.0f) / 10.0f;  // some ties
    a(i, 2) = percent(gen) <= 70 ? 0.0f : 1.0f;
    a(i, 3) = 0.0f;
    for (int k = 1; k <= kCovariates; ++k) a(i, k + 3) = value(gen);
  }
  if (one_nan_time) a(kRows / 2, 1) = std::numeric_limits<float>::quiet_NaN();
  for (float& x : g.w) x = 0.2f * value(gen);
  if (!sorted) return g;
  coxpct::SORT(kRows, kCols, g.a.data());
  coxpct::RANK(kRows, kCols, 1, g.a.data(), g.u.data(), g.nu);
  coxpct::YDCOM(kRows, kCols, g.nu, g.u.data(), g.a.data(), g.r.data(),
                g.d.data(), g.s.data(), g.w.data());
  coxpct::COMB(kRows, g.nu, g.u.data(), g.ue.data(), g.ne, g.s.data(),
               g.r.data(), g.d.data(), g.re.data(), g.de.data(), g.se.data());
  return g;
}

void sort_bench(benchmark::State& state, bool one_nan_time) {
  const GroupData unsorted = make_group(false, one_nan_time);
  std::vector<float> a;
  for (auto _ : state) {
    state.PauseTiming();
    a = unsorted.a;
    state.ResumeTiming();
    coxpct::SORT(kRows, kCols, a.data());
    benchmark::DoNotOptimize(a.data());
  }
}

void BM_Sort(benchmark::State& state) { sort_bench(state, false); }
BENCHMARK(BM_Sort)->Unit(benchmark::kMicrosecond);

// A NaN time rules out the stable sort: the exchange passes run.
void BM_SortWithNanTime(benchmark::State& state) { sort_bench(state, true); }
BENCHMARK(BM_SortWithNanTime)->Unit(benchmark::kMicrosecond);

void BM_Rank(benchmark::State& state) {
  GroupData g = make_group(true);
  for (auto _ : state) {
    coxpct::RANK(kRows, kCols, 1, g.a.data(), g.u.data(), g.nu);
    benchmark::DoNotOptimize(g.u.data());
  }
  state.counters["NU"] = g.nu;
}
BENCHMARK(BM_Rank)->Unit(benchmark::kMicrosecond);

void BM_Ydcom(benchmark::State& state) {
  GroupData g = make_group(true);
  for (auto _ : state) {
    coxpct::YDCOM(kRows, kCols, g.nu, g.u.data(), g.a.data(), g.r.data(),
                  g.d.data(), g.s.data(), g.w.data());
    benchmark::DoNotOptimize(g.s.data());
  }
  state.counters["NU"] = g.nu;
}
BENCHMARK(BM_Ydcom)->Unit(benchmark::kMicrosecond);

void BM_Comb(benchmark::State& state) {
  GroupData g = make_group(true);
  for (auto _ : state) {
    coxpct::COMB(kRows, g.nu, g.u.data(), g.ue.data(), g.ne, g.s.data(),
                 g.r.data(), g.d.data(), g.re.data(), g.de.data(),
                 g.se.data());
    benchmark::DoNotOptimize(g.se.data());
  }
  state.counters["NE"] = g.ne;
}
BENCHMARK(BM_Comb)->Unit(benchmark::kMicrosecond);

void BM_Estimate(benchmark::State& state) {
  GroupData g = make_group(true);
  for (auto _ : state) {
    coxpct::ESTIMATE(g.ne, kRows, kCovariates, kCols, g.a.data(),
                     g.ue.data(), g.s0.data(), g.s1.data(), g.zb.data(),
                     g.w.data());
    benchmark::DoNotOptimize(g.zb.data());
  }
  state.counters["NE"] = g.ne;
}
BENCHMARK(BM_Estimate)->Unit(benchmark::kMicrosecond);

// Efron's increments on the same group (times on a grid of 0.1 in
// 0.1-1000: about one time in ten has tied failures): O(n p) like
// ESTIMATE.
void BM_EfronIncrements(benchmark::State& state) {
  GroupData g = make_group(true);
  std::vector<float> haz(kRows), hvar(kRows);
  for (auto _ : state) {
    coxpct::efron_increments(g.ne, kRows, kCovariates, kCols, g.a.data(), g.ue.data(),
                             g.w.data(), nullptr, haz.data(), hvar.data(), g.zb.data());
    benchmark::DoNotOptimize(g.zb.data());
  }
  state.counters["NE"] = g.ne;
}
BENCHMARK(BM_EfronIncrements)->Unit(benchmark::kMicrosecond);

// Event times in no particular order: every time is tested for every row.
void BM_EstimateUnorderedTimes(benchmark::State& state) {
  GroupData g = make_group(true);
  std::shuffle(g.ue.begin(), g.ue.begin() + g.ne, std::mt19937(7));
  for (auto _ : state) {
    coxpct::ESTIMATE(g.ne, kRows, kCovariates, kCols, g.a.data(),
                     g.ue.data(), g.s0.data(), g.s1.data(), g.zb.data(),
                     g.w.data());
    benchmark::DoNotOptimize(g.zb.data());
  }
}
BENCHMARK(BM_EstimateUnorderedTimes)->Unit(benchmark::kMicrosecond);

}  // namespace
