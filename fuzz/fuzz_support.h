// What every fuzz target shares: one session per input that captures the
// console and puts the error state and the printer's tables back afterwards,
// so that no input sees what an earlier one left behind. A run that stops
// raises a Stop (console/stop.h), which the targets catch.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/freeform.h"
#include "console/stop.h"
#include "errors/errors.h"
#include "printer/formats.h"

namespace coxpct::fuzzing {

class FuzzSession {
 public:
  FuzzSession() {
    errors::reset_state();
    printer::restore_default_options();
    console::set_output(out_);
  }
  ~FuzzSession() {
    console::reset_output();
    errors::reset_state();
    printer::restore_default_options();
  }
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;

  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// A property that holds for every input; breaking it is a finding, reported
// like a crash so that the fuzzer keeps the input.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

// The program's texts never hold line ends, so fuzzed texts get none
// either: each line of the captured console is then one record.
inline std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

// Every console record begins with a blank, whatever was printed.
inline void require_records_start_with_blank(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    require(end > start && text[start] == ' ', "a console record that does not begin with a blank");
    start = end + 1;
  }
}

}  // namespace coxpct::fuzzing
