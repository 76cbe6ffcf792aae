// The cost of a large pass's files: its curve picture (render_svg, with
// the curves, bands and censoring marks thinned to the pixel) and the named
// mode's result-file line (the curves thinned to 2000 points a group), for
// groups of n event times with as many censored times between them. The
// picture is O(n log n): its steps are walked once, and each censored
// time's height on its curve is found by bisection; the line is O(n). What
// they write is bounded by the picture's pixel columns and by 2000 points
// a group, whatever n (the counters give the kilobytes).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>

#include "outputs/pass_record.h"
#include "outputs/result_file.h"
#include "plots/plot.h"

namespace {

using coxpct::intervals::CurveState;

// Two groups of n event times over 0 to 250, a censored time after each,
// the curves falling to about a tenth.
coxpct::outputs::PassRecord large_pass(std::size_t n) {
  coxpct::outputs::PassRecord pass;
  pass.number = 1;
  pass.p = 0.5f;
  std::mt19937 rng(20261225);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (std::size_t g = 0; g < 2; ++g) {
    coxpct::outputs::GroupRecord& group = pass.groups[g];
    group.state = CurveState::kFinished;
    pass.figures.groups[g].state = CurveState::kFinished;
    group.survival.push_back(1.0f);
    double s = 1.0;
    for (std::size_t i = 1; i <= n; ++i) {
      const float t = static_cast<float>(250.0 * static_cast<double>(i) / static_cast<double>(n));
      s *= 1.0 - 4.6 * unit(rng) / static_cast<double>(n);
      group.event_times.push_back(t);
      group.survival.push_back(static_cast<float>(s));
      group.variance.push_back(static_cast<float>(s * (1.0 - s) / 1000.0));
      group.follow_up_times.push_back(t);
      const float censored = t + static_cast<float>(0.5 * 250.0 / static_cast<double>(n));
      group.censored_times.push_back(censored);
      group.follow_up_times.push_back(censored);
    }
  }
  return pass;
}

// Times `write` on a large pass of state.range(0) event times a group and
// counts the kilobytes it gives.
template <class Write>
void time_writing(benchmark::State& state, const char* counter, Write write) {
  const coxpct::outputs::PassRecord pass = large_pass(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = write(pass);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters[counter] = static_cast<double>(bytes) / 1024.0;
  state.SetComplexityN(state.range(0));
}

void BM_CurvePicture(benchmark::State& state) {
  time_writing(state, "svg_KB", [](const coxpct::outputs::PassRecord& pass) {
    return coxpct::plots::render_svg(pass);
  });
}
BENCHMARK(BM_CurvePicture)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_NamedResultLine(benchmark::State& state) {
  coxpct::outputs::NamedPass names;
  names.covariate_set = 1;
  names.group_values = {"1", "2"};
  time_writing(state, "line_KB", [&names](const coxpct::outputs::PassRecord& pass) {
    return coxpct::outputs::pass_line(pass, names);
  });
}
BENCHMARK(BM_NamedResultLine)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
