// The data file reader on fuzzed files: a few bytes choose the separator,
// a group pair and the event codes, the rest is the file. Every input ends
// in a DataError with a message or in two groups whose matrices hold what
// their counts say: finite values, censoring codes 0 and 1, every row read
// accounted for once.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "dataset/dataset.h"
#include "fuzz/fuzz_support.h"
#include "numeric/matrix_view.h"

namespace coxpct::fuzzing {
namespace {

dataset::ReadOptions fuzzed_options(FuzzedDataProvider& in) {
  dataset::ReadOptions options;
  options.time = "t";
  options.event = "e";
  options.group = "g";
  options.covariates = {"x", "y"};
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 1: options.separator = ','; break;
    case 2: options.separator = ';'; break;
    case 3: options.separator = '\t'; break;
    default: break;
  }
  if (in.ConsumeBool()) options.groups = std::make_pair(std::string("1"), std::string("b"));
  if (in.ConsumeBool()) options.event_codes = {{"alive", "0"}, {"2"}};
  return options;
}

void require_consistent(const dataset::GroupData& group) {
  const dataset::GroupCounts& c = group.counts;
  require(c.rows > 0, "a group without rows");
  require(c.rows == c.used + c.missing_time + c.missing_event + c.missing_covariate, "rows not accounted for");
  require(group.nobs == c.used && group.ncol == 5, "matrix shape differs from the counts");
  require(group.x.size() == static_cast<std::size_t>(group.nobs) * 5, "matrix size differs from its shape");
  const ColMajor<const double> x{group.x.data(), group.nobs, group.ncol, group.nobs};
  long long events = 0;
  for (int i = 1; i <= group.nobs; ++i) {
    require(x(i, 2) == 0.0 || x(i, 2) == 1.0, "a censoring code other than 0 and 1");
    require(x(i, 3) == 0.0, "column 3 not zero");
    events += x(i, 2) == 0.0;
    for (int j = 1; j <= group.ncol; ++j) require(std::isfinite(x(i, j)), "a value that is not finite");
  }
  require(events == c.events, "events differ from the censoring codes");
}

}  // namespace
}  // namespace coxpct::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coxpct;
  using namespace coxpct::fuzzing;
  FuzzedDataProvider in(data, size);
  const dataset::ReadOptions options = fuzzed_options(in);
  std::istringstream file(in.ConsumeRemainingBytesAsString());
  try {
    const dataset::Dataset read = dataset::read_dataset(file, "fuzz.csv", options);
    for (const dataset::GroupData& group : read.groups) require_consistent(group);
    require(read.rows == read.groups[0].counts.rows + read.groups[1].counts.rows + read.other_group_rows +
                             read.missing_group_rows,
            "data rows not accounted for");
    require(read.groups[0].counts.value != read.groups[1].counts.value || !options.groups,
            "one value in both groups");
  } catch (const dataset::DataError& e) {
    require(std::string(e.what()).size() > 0, "an error without a message");
  }
  return 0;
}
