// What a signal that ends the run must not leave behind: a temporary file
// beside an output (removed) and a record half appended to the result file
// (cut off). The run then ends by the signal itself, with the status a
// shell expects of it; a file-size limit makes the write fail instead of
// ending the run, so that the file is reported as not written.
//
// One pending temporary file and one append at a time: the writers of
// output files register them while the ending signals are blocked.
#pragma once

#include <sys/types.h>

#include <string>

namespace coxpct::outputs {

// SIGTERM, SIGINT and SIGHUP clean up and then end the run; SIGXFSZ is
// ignored. Called once by the program before any file is written.
void install_signal_cleanup();

// Holds SIGTERM, SIGINT and SIGHUP back for its lifetime, so that a file
// and its registration appear, or disappear, together.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  unsigned char saved_[128];  // the previous signal mask (a sigset_t)
};

// The temporary file an ending signal removes; call with the signals
// blocked. A name too long to hold is not registered (and could not have
// been created).
void hold_temporary(const std::string& path);
void release_temporary();

// The open file an ending signal cuts back to `length` bytes: the end of
// its last complete record.
void hold_append(int fd, off_t length);
void release_append();

}  // namespace coxpct::outputs
