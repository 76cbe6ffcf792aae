// Reading holds the values once: the peak of reading a large file is the
// group matrices themselves and a bounded rest, not the values twice over
// (a column per vector while reading, then the matrix beside them). Four
// million rows of one covariate make 122 MB of matrices (four columns of
// doubles, 32 bytes a row); held once, reading peaks 125 MB above where it
// started, and the test allows 1.2 times the matrices, 146 MB; held twice
// over, reading peaked at 1.4 times its matrices.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "dataset/dataset.h"

#if defined(__SANITIZE_ADDRESS__)
#define COXPCT_MEMORY_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COXPCT_MEMORY_UNDER_ASAN 1
#endif
#endif

namespace coxpct::dataset {
namespace {

// The peak resident size of this process so far (each test runs in a
// process of its own).
double peak_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

TEST(ReadingMemory, HoldsTheValuesOnce) {
#ifdef COXPCT_MEMORY_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's own memory would be measured";
#endif
  constexpr long kRows = 4000000;
  const std::string path = "/tmp/coxpct-reading-memory-" + std::to_string(::getpid()) + ".csv";
  {
    std::ofstream file(path);
    file << "time,status,arm,x\n";
    for (long i = 0; i < kRows; ++i) {
      file << (i % 997) + 1 << ',' << (i % 3 > 0) << ',' << (i % 2 ? 'a' : 'b') << ',' << i % 7 << '\n';
    }
  }
  ReadOptions options;
  options.time = "time";
  options.event = "status";
  options.group = "arm";
  options.covariates = {"x"};
  const double before = peak_megabytes();
  const Dataset data = read_dataset(path, options);
  const double reading = peak_megabytes() - before;
  std::remove(path.c_str());
  ASSERT_EQ(data.groups[0].nobs + data.groups[1].nobs, kRows);
  double bytes = 0.0;
  for (const GroupData& group : data.groups) bytes += static_cast<double>(group.x.size() * sizeof(group.x[0]));
  const double matrices = bytes / (1024.0 * 1024.0);
  EXPECT_LT(reading, 1.2 * matrices) << "reading peaked " << reading << " MB above the start for "
                                     << matrices << " MB of matrices";
}

}  // namespace
}  // namespace coxpct::dataset
