// The engine speaks through the error layer, which prints its messages on
// the console in the console mode's layout. The named-column mode shows
// them as plain sentences instead: the console is captured while a fit
// runs and each message is taken back out of the captured lines.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace coxpct::analysis {

// A fit that the error layer stopped (a fatal or terminal error): its
// message as a sentence, and the exit status of the stop.
class FitStopped : public std::runtime_error {
 public:
  FitStopped(const std::string& message, int exit_status)
      : std::runtime_error(message), exit_status_(exit_status) {}
  int exit_status() const { return exit_status_; }

 private:
  int exit_status_;
};

// The texts of the error layer's messages among console lines, one
// sentence each, with the layer's double blanks made single: " *** WARNING
// ERROR 2 from PHGLM.  Too many iterations.  Convergence assumed." gives
// "Too many iterations. Convergence assumed." Lines of other kinds (a
// traceback, a fit report) are passed over.
std::vector<std::string> error_layer_messages(const std::string& console_text);

// Runs `fit` with the console captured and returns the messages it
// printed. A stop of the error layer becomes a FitStopped naming what
// stopped it; the console is given back either way.
std::vector<std::string> run_capturing_messages(const std::function<void()>& fit);

}  // namespace coxpct::analysis
