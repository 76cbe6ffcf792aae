// Reading a large data file by column name: 1,000,000 subjects in two
// groups, 12 covariates (bench/make-large-csv, generated into the build
// tree on the first run). Reports the median of five reads and the peak
// resident size of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataset/dataset.h"

namespace {

const std::string kLargeCsv = COXPCT_BENCH_DATA_DIR "/large.csv";

bool ensure_large_csv() {
  if (std::filesystem::exists(kLargeCsv)) return true;
  const std::string command =
      "python3 " COXPCT_SOURCE_DIR "/bench/make-large-csv --output " + kLargeCsv + ".part && mv " + kLargeCsv +
      ".part " + kLargeCsv;
  return std::system(command.c_str()) == 0;
}

coxpct::dataset::ReadOptions large_options() {
  coxpct::dataset::ReadOptions options;
  options.time = "time";
  options.event = "status";
  options.group = "arm";
  for (int k = 1; k <= 12; ++k) options.covariates.push_back("x" + std::to_string(k));
  return options;
}

double peak_resident_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_ReadLargeCsv(benchmark::State& state) {
  if (!ensure_large_csv()) {
    state.SkipWithError("bench/make-large-csv could not write the data file");
    return;
  }
  const coxpct::dataset::ReadOptions options = large_options();
  long long rows = 0;
  for (auto _ : state) {
    const coxpct::dataset::Dataset data = coxpct::dataset::read_dataset(kLargeCsv, options);
    rows = data.groups[0].nobs + data.groups[1].nobs;
    benchmark::DoNotOptimize(data.groups[0].x.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_MB"] = peak_resident_megabytes();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(kLargeCsv)));
}
BENCHMARK(BM_ReadLargeCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
