// The one way a run ends early. The layer that finds that the run cannot go
// on prints why, then raises a Stop carrying the exit status; main turns it
// into the process's status. No library code ends the process itself, so
// destructors run and every file the run writes is finished on the way out.
#pragma once

namespace coxpct {

// Not derived from std::exception: no handler written for library failures
// may take a stop for one and carry on.
class Stop {
 public:
  explicit constexpr Stop(int exit_status) noexcept : exit_status_(exit_status) {}
  constexpr int exit_status() const noexcept { return exit_status_; }

 private:
  int exit_status_;
};

}  // namespace coxpct
