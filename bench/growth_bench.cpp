// Growth of one pass with the exact limits and no grid, at 2 x 10^4,
// 2 x 10^5 and 2 x 10^6 subjects in two equal groups, 12 covariates, times
// nearly all distinct. Each tenfold step should cost about ten times the
// time (the sums sweep the rows once; sorts add a logarithm).
//
//   BM_PassAfterTheFits   everything of the pass but the two Cox fits: the
//                         sort, linear predictors, risk sets, curves,
//                         variances, exact limits and each group's interval,
//                         with the fits' coefficients given; in single
//                         precision (the console's) and in double (the
//                         named-column mode's, BM_PassAfterTheFitsInDouble:
//                         the same vector kernels, twice the bytes)
//   BM_WholeExactPass     the whole pass, fits included
//
// Every timed pass is a run's first, from unsorted rows. Peak memory of the
// process is reported as peak_MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <ostream>
#include <vector>

#include "bench/simulated_groups.h"
#include "console/console.h"
#include "curves/group_pipeline.h"
#include "curves/survival.h"
#include "estimation/estimation.h"
#include "intervals/interval_search.h"
#include "intervals/qualifying_pairs.h"
#include "numeric/matrix_view.h"
#include "session/pass.h"

namespace {

using namespace coxpct;
using namespace coxpct::curves;
using namespace coxpct::intervals;
using namespace coxpct::session;

constexpr int kCovariates = 12;
constexpr double kPerUnit = 1.0e4;  // times in ten-thousandths of a unit

double peak_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What the fit would return near the simulated model: every coefficient
// 0.1, a covariance of 1 / n on the diagonal, the covariate means of x.
template <class Real>
void give_fit(GroupFitOf<Real>& g, const GroupMatrixOf<Real>& x) {
  g.fit.size_to(kCovariates);
  const ColMajor<Real> coef = g.fit.coef();
  const ColMajor<Real> cov = g.fit.cov();
  const Vec1<Real> mean = g.fit.cmean();
  for (int k = 1; k <= kCovariates; ++k) {
    coef(k, 1) = Real(0.1);
    cov(k, k) = Real(1) / static_cast<Real>(x.rows());
    double sum = 0.0;
    for (int i = 1; i <= x.rows(); ++i) sum += x.covariate(i, k);
    mean(k) = static_cast<Real>(sum / x.rows());
  }
}

// One group's part of the pass after its fit.
template <class Real>
void group_after_fit(GroupFitOf<Real>& g, const GroupMatrixOf<Real>& x,
                     const std::vector<Real>& zcov, Real level) {
  SORT(x.rows(), x.matrix().cols(), x.matrix().data());
  form_linear_predictors(g, x, zcov.data());
  collect_risk_set_rows(g, x);
  tabulate_event_times(g);
  compute_hazard(g);
  compute_survival_curve(g);
  find_percentile_time(g, level);
  estimate_risk_set_means(g);
  compute_curve_variance(g, zcov.data());
}

// A group's rows in the real type: the simulated floats, exact in double.
template <class Real>
struct Rows {
  explicit Rows(const std::vector<float>& values) : x(values.begin(), values.end()) {}
  GroupMatrixOf<Real> matrix(int n) { return {x.data(), n, kCovariates}; }
  std::vector<Real> x;
};

// Every timed pass is a run's first: the rows unsorted, the group's parts
// not yet sized (as after reading a new data file).
template <class Real>
void pass_after_the_fits(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)) / 2;
  const RunData data = bench::simulated_run(20240602, n, kCovariates, kPerUnit);
  const Rows<Real> rows1(data.x1);
  const Rows<Real> rows2(data.x2);
  Rows<Real> x1 = rows1;
  Rows<Real> x2 = rows2;
  auto g1 = std::make_unique<GroupFitOf<Real>>();
  auto g2 = std::make_unique<GroupFitOf<Real>>();
  const std::vector<Real> zcov(kCovariates, Real(0));
  const Real level = survival_level(Real(0.5));
  const Real quantiles[] = {CHIIN(Real(0.95), Real(1)), CHIIN(Real(0.90), Real(1))};
  for (auto _ : state) {
    state.PauseTiming();
    x1 = rows1;
    x2 = rows2;
    g1 = std::make_unique<GroupFitOf<Real>>();
    g2 = std::make_unique<GroupFitOf<Real>>();
    give_fit(*g1, x1.matrix(n));
    give_fit(*g2, x2.matrix(n));
    state.ResumeTiming();
    group_after_fit(*g1, x1.matrix(n), zcov, level);
    group_after_fit(*g2, x2.matrix(n), zcov, level);
    const std::vector<Real> a = standardised_distances(*g1, level);
    const std::vector<Real> b = standardised_distances(*g2, level);
    const Vec1<const Real> ue1 = g1->risk.ue();
    const Vec1<const Real> ue2 = g2->risk.ue();
    for (const Real quantile : quantiles) {
      benchmark::DoNotOptimize(exact_limits(ue1, ue2, vec1(a), vec1(b), quantile));
      benchmark::DoNotOptimize(percentile_time_limits(ue1, vec1(a), quantile));
      benchmark::DoNotOptimize(percentile_time_limits(ue2, vec1(b), quantile));
    }
  }
  state.counters["events1"] = g1->risk.NE;
  state.counters["events2"] = g2->risk.NE;
  state.counters["peak_MB"] = peak_megabytes();
}

void BM_PassAfterTheFits(benchmark::State& state) { pass_after_the_fits<float>(state); }
BENCHMARK(BM_PassAfterTheFits)
    ->Arg(2000)  // the console's limits
    ->Arg(20000)
    ->Arg(200000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond);

void BM_PassAfterTheFitsInDouble(benchmark::State& state) { pass_after_the_fits<double>(state); }
BENCHMARK(BM_PassAfterTheFitsInDouble)
    ->Arg(20000)
    ->Arg(200000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond);

void BM_WholeExactPass(benchmark::State& state) {
  bench::NullBuffer nothing;
  std::ostream discard(&nothing);
  console::set_output(discard);
  const int n = static_cast<int>(state.range(0)) / 2;
  const RunData data = bench::simulated_run(20240602, n, kCovariates, kPerUnit);
  RunData run = data;
  auto fits = std::make_unique<GroupFits>();
  const std::vector<float> zcov(kCovariates, 0.0f);
  PassOptions options;
  options.exact_limits = true;
  options.grid = false;
  for (auto _ : state) {
    state.PauseTiming();
    run = data;
    fits = std::make_unique<GroupFits>();
    state.ResumeTiming();
    const PassFigures figures = run_pass(run, *fits, zcov, 0.5f, options);
    if (figures.outcome != Outcome::kReported) {
      state.SkipWithError("the pass did not reach the interval report");
      break;
    }
    benchmark::DoNotOptimize(figures.exact);
  }
  state.counters["peak_MB"] = peak_megabytes();
  console::reset_output();
}
BENCHMARK(BM_WholeExactPass)->Arg(20000)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace
