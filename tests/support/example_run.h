// A whole run of the bundled veteran example, for tests of the files a run
// writes.
#pragma once

#include <sstream>
#include <string>

#include "session/run.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {

// The answers of one pass at karno 60, age 62, diagtime 5 and p = 0.5.
inline constexpr const char* kExampleFirstPass = "69 68\n3\n60 62 5\n0.5\n0\n";

// Runs the example on `answers` with the console captured and returns the
// exit status.
inline int run_veteran_example(const std::string& answers, const session::OutputFiles& files) {
  ConsoleCapture capture;
  std::istringstream in(answers);
  std::ostringstream console;
  return session::run(in, std::string(COXPCT_SOURCE_DIR) + "/examples/veteran/data_in.txt",
                     console, files);
}

}  // namespace coxpct::testing
