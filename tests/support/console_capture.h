// Test fixture support: captures everything the program writes to the
// console and starts and leaves the error state at its start values, so a
// test can check what was printed up to a stop. A stop is a Stop exception
// carrying the exit status; the macros below expect one with the status of
// the layer that raises it.
#pragma once

#include <sstream>
#include <string>

#include "console/console.h"
#include "console/exit_status.h"
#include "console/freeform.h"
#include "console/stop.h"
#include "errors/errors.h"

namespace coxpct::testing {

class ConsoleCapture {
 public:
  ConsoleCapture() {
    errors::reset_state();
    console::set_output(out_);
  }
  ~ConsoleCapture() {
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

// Runs `statement`; the exit status of the Stop it raised, or kNoStop.
inline constexpr int kNoStop = -1;
template <class Statement>
int stop_status(Statement&& statement) {
  try {
    statement();
  } catch (const Stop& stop) {
    return stop.exit_status();
  }
  return kNoStop;
}

}  // namespace coxpct::testing

// The statement stops the run through the error layer (a terminal or fatal
// error) or the input layer (unreadable input).
#define EXPECT_PROGRAM_STOP(...)                                           \
  EXPECT_EQ(::coxpct::testing::stop_status([&] { __VA_ARGS__; }), \
            ::coxpct::kStopStatus)
#define EXPECT_INPUT_STOP(...)                                             \
  EXPECT_EQ(::coxpct::testing::stop_status([&] { __VA_ARGS__; }), \
            ::coxpct::kInputFailureStatus)
