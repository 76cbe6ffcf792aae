// A whole run in process: the answers stream and a small data file are both
// fuzzed. The grid of the interval search is bounded by the run itself (at
// most 10000 candidates) and the data by the size of the input, so one input
// runs in milliseconds. Whatever the input, every record begins with a
// blank, a run ended by bad input or by the error layer prints nothing after
// its report, and no result is shown as a not-a-number or an infinity.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "console/exit_status.h"
#include "fuzz/fuzz_support.h"
#include "session/run.h"

namespace coxpct::fuzzing {
namespace {

// The last record of what was shown.
std::string last_record(const std::string& shown) {
  std::string text = shown;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

bool holds(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// A word of the output that is a printed not-a-number or infinity, in any
// of the forms the console, the printer or the C library write them.
bool shows_non_finite(const std::string& text) {
  std::string word;
  auto non_finite = [&word] {
    std::string w;
    for (char c : word) w += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) w.erase(0, 1);
    return w == "nan" || w == "inf" || w == "infinity";
  };
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == ',' || c == '(' || c == ')' || c == '=') {
      if (non_finite()) return true;
      word.clear();
    } else {
      word += c;
    }
  }
  return non_finite();
}

// The session's own result lines: the covariate line, the percentile times,
// the difference and the intervals. (The fit report may show the printer's
// forms of not-a-number for a statistic of a degenerate fit.)
std::string result_lines(const std::string& shown) {
  std::istringstream lines(shown);
  std::string line;
  std::string results;
  bool next_too = false;
  while (std::getline(lines, line)) {
    const bool heading = holds(line, "th percentile survival times") || holds(line, "(LCI, UCI)");
    if (next_too || heading || holds(line, "COVARIATES VALUES:") ||
        holds(line, "difference (group1- group2)=")) {
      results += line + "\n";
    }
    next_too = heading;
  }
  return results;
}

}  // namespace
}  // namespace coxpct::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coxpct::fuzzing;
  FuzzedDataProvider in(data, size);
  const std::string file_text = in.ConsumeRandomLengthString(3000);
  const std::string answers = in.ConsumeRemainingBytesAsString();
  data_file().hold(file_text);

  FuzzSession session;
  std::istringstream console_in(answers);
  std::ostringstream console_out;
  enum class End { kNormal, kInput, kStop } end = End::kNormal;
  try {
    coxpct::session::run(console_in, data_file().path(), console_out);
  } catch (const coxpct::Stop& stop) {
    // Unusable data end the run with the status of unreadable input.
    end = stop.exit_status() == coxpct::kInputFailureStatus ? End::kInput : End::kStop;
  }
  const std::string shown = console_out.str() + session.text();
  require_records_start_with_blank(shown);
  if (end == End::kInput) {
    // Data that were read but give sums beyond single precision end the
    // run the same way, after the session's message that says so.
    require(holds(last_record(shown), " *** INPUT ERROR reading ") ||
                holds(last_record(shown), " cannot be computed; check "),
            "something printed after the input error report");
  }
  if (end == End::kStop) {
    require(holds(shown, " ERROR "), "a stop without an error message");
  }
  require(!shows_non_finite(result_lines(shown)), "a result shown as a not-a-number or an infinity");
  return 0;
}
