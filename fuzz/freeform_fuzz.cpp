// The free-form reader on what people type and what data files hold: a
// handful of reads of integers and reals (the dialogue's questions) or one
// long read of reals (a data file) over the fuzzed text. Nothing half-read
// may be stored, every value read is finite or a missing value, and every
// value read renders in the free-form and fixed fields at their widths.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "console/freeform.h"
#include "fuzz/fuzz_support.h"
#include "session/report.h"

namespace coxpct::fuzzing {
namespace {

constexpr int kSentinelInteger = -123456789;
constexpr float kSentinelReal = -1.25e-33f;

struct Read {
  std::vector<bool> is_integer;
};

std::vector<Read> read_shapes(FuzzedDataProvider& in) {
  std::vector<Read> reads;
  if (in.ConsumeBool()) {
    // A data file: NOBS x NCOL reals in one read.
    Read file;
    file.is_integer.assign(in.ConsumeIntegralInRange<std::size_t>(1, 300), false);
    reads.push_back(file);
    return reads;
  }
  const int count = in.ConsumeIntegralInRange(1, 8);
  for (int r = 0; r < count; ++r) {
    Read read;
    const int values = in.ConsumeIntegralInRange(0, 13);
    for (int v = 0; v < values; ++v) read.is_integer.push_back(in.ConsumeBool());
    reads.push_back(read);
  }
  return reads;
}

void require_renders(float value) {
  require(console::real_field(value).size() == 15, "a free-form real field not 15 wide");
  // The report lines' fixed fields: narrow, usual and wide.
  static const int kFields[][2] = {{1, 0}, {9, 3}, {14, 7}};
  for (const auto& [w, d] : kFields) {
    require(session::fixed_field(value, w, d).size() == static_cast<std::size_t>(w),
            "a fixed field not w wide");
  }
}

void one_read(console::FreeFormInput& input, const Read& read) {
  const std::size_t n = read.is_integer.size();
  std::vector<int> integers(n, kSentinelInteger);
  std::vector<float> reals(n, kSentinelReal);
  std::vector<console::InputTarget> targets;
  for (std::size_t k = 0; k < n; ++k) {
    if (read.is_integer[k]) {
      targets.emplace_back(integers[k]);
    } else {
      targets.emplace_back(reals[k]);
    }
  }
  try {
    input.read(targets);
  } catch (const coxpct::Stop&) {
    for (std::size_t k = 0; k < n; ++k) {
      require(integers[k] == kSentinelInteger, "an integer stored by a failed read");
      require(std::memcmp(&reals[k], &kSentinelReal, sizeof(float)) == 0,
              "a real stored by a failed read");
    }
    throw;
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (read.is_integer[k]) continue;
    require(!std::isinf(reals[k]), "an infinite real accepted");
    require_renders(reals[k]);
  }
}

}  // namespace
}  // namespace coxpct::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coxpct::fuzzing;
  FuzzedDataProvider in(data, size);
  const std::vector<Read> reads = read_shapes(in);
  const std::string text = in.ConsumeRemainingBytesAsString();

  FuzzSession session;
  std::istringstream stream(text);
  coxpct::console::FreeFormInput input(stream, "the console");
  bool failed = false;
  try {
    for (const Read& read : reads) one_read(input, read);
  } catch (const coxpct::Stop&) {
    failed = true;
  }
  const std::string shown = session.text();
  require(!failed || shown.find(" *** INPUT ERROR reading the console: ") != std::string::npos,
          "an input failure without its report");
  require(failed || shown.empty(), "a successful read printed something");
  require_records_start_with_blank(shown);
  return 0;
}
