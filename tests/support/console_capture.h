// Test fixture support: captures everything the program writes to the
// console and turns "stop the program" and "end the run on bad input" into
// an exception, so a test can check what was printed up to the stop.
#pragma once

#include <sstream>
#include <string>

#include "errors/errors.h"
#include "console/console.h"
#include "console/freeform.h"

namespace coxpct::testing {

struct ProgramStopped {};
struct InputFailed {};

class ConsoleCapture {
 public:
  ConsoleCapture() {
    errors::reset_state();
    console::set_output(out_);
    errors::set_stop_handler([] { throw ProgramStopped{}; });
    console::set_input_failure_handler([] { throw InputFailed{}; });
  }
  ~ConsoleCapture() {
    console::reset_input_failure_handler();
    errors::reset_stop_handler();
    console::reset_output();
    errors::reset_state();
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string text() const { return out_.str(); }
  void clear() { out_.str(""); }

 private:
  std::ostringstream out_;
};

}  // namespace coxpct::testing
