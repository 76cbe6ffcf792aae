// Growth of one pass with the exact limits and no grid, at 2 x 10^4,
// 2 x 10^5 and 2 x 10^6 subjects in two equal groups, 12 covariates, times
// nearly all distinct. Each tenfold step should cost about ten times the
// time (the sums sweep the rows once; sorts add a logarithm).
//
//   BM_PassAfterTheFits   everything of the pass but the two Cox fits: the
//                         sort, linear predictors, risk sets, curves,
//                         variances, exact limits and each group's interval,
//                         with the fits' coefficients given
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
void give_fit(GROUPFIT& g, const ConstGroupMatrix& x) {
  g.fit.size_to(kCovariates);
  const ColMajor<float> coef = g.fit.coef();
  const ColMajor<float> cov = g.fit.cov();
  const Vec1<float> mean = g.fit.cmean();
  for (int k = 1; k <= kCovariates; ++k) {
    coef(k, 1) = 0.1f;
    cov(k, k) = 1.0f / static_cast<float>(x.rows());
    double sum = 0.0;
    for (int i = 1; i <= x.rows(); ++i) sum += x.covariate(i, k);
    mean(k) = static_cast<float>(sum / x.rows());
  }
}

// One group's part of the pass after its fit.
void group_after_fit(GROUPFIT& g, const GroupMatrix& x, const std::vector<float>& zcov,
                     float level) {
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

// Every timed pass is a run's first: the rows unsorted, the group's parts
// not yet sized (as after reading a new data file).
void BM_PassAfterTheFits(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)) / 2;
  const RunData data = bench::simulated_run(20240602, n, kCovariates, kPerUnit);
  RunData run = data;
  auto fits = std::make_unique<GroupFits>();
  const std::vector<float> zcov(kCovariates, 0.0f);
  const float level = survival_level(0.5f);
  for (auto _ : state) {
    state.PauseTiming();
    run = data;
    fits = std::make_unique<GroupFits>();
    give_fit(fits->group1, run.group_matrix(1));
    give_fit(fits->group2, run.group_matrix(2));
    state.ResumeTiming();
    group_after_fit(fits->group1, run.group_matrix(1), zcov, level);
    group_after_fit(fits->group2, run.group_matrix(2), zcov, level);
    const std::vector<float> a = standardised_distances(fits->group1, level);
    const std::vector<float> b = standardised_distances(fits->group2, level);
    const Vec1<const float> ue1 = fits->group1.risk.ue();
    const Vec1<const float> ue2 = fits->group2.risk.ue();
    for (float quantile : {run.chi95, run.chi90}) {
      benchmark::DoNotOptimize(exact_limits(ue1, ue2, vec1(a), vec1(b), quantile));
      benchmark::DoNotOptimize(percentile_time_limits(ue1, vec1(a), quantile));
      benchmark::DoNotOptimize(percentile_time_limits(ue2, vec1(b), quantile));
    }
  }
  state.counters["events1"] = fits->group1.risk.NE;
  state.counters["events2"] = fits->group2.risk.NE;
  state.counters["peak_MB"] = peak_megabytes();
}
BENCHMARK(BM_PassAfterTheFits)
    ->Arg(2000)  // the console's limits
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
