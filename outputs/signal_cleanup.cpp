/*
 * Undoes unfinished file work when a signal ends the run. One static record holds a temporary path
 * and an append position; the hold functions fill it and the signal handler reads it. The data is
 * stored before the flag or descriptor that arms it, and the release functions only disarm, so the
 * handler does not act on a half-stored entry.
 */
#include "outputs/signal_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace coxpct::outputs {
namespace {

// Read by the signal handler, so fixed storage and plain values only.
struct PendingWork {
  char temporary[4352];
  volatile std::sig_atomic_t temporary_held = 0;
  volatile std::sig_atomic_t append_fd = -1;
  off_t append_length = 0;
};

PendingWork pending;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Keeps to async-signal-safe calls. The signal is blocked while its own handler runs, so the one
// raised at the end is delivered, with the default action, on return.
void clean_up_and_end(int signal_number) {
  const int saved_errno = errno;
  if (pending.temporary_held) ::unlink(pending.temporary);
  if (pending.append_fd >= 0) {
    while (::ftruncate(pending.append_fd, pending.append_length) != 0 && errno == EINTR) {
    }
  }
  errno = saved_errno;
  // Ends the process as the signal would have without a handler.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void install_signal_cleanup() {
  struct sigaction action {};
  action.sa_handler = clean_up_and_end;
  // The other ending signals wait too, so a SIGINT during the clean-up for a SIGTERM does not
  // interrupt it.
  action.sa_mask = ending_signals();
  for (const int s : kEndingSignals) {
    struct sigaction previous {};
    // A signal the caller's shell ignores (nohup, a background job) stays
    // ignored.
    if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

EndingSignalsBlocked::EndingSignalsBlocked() {
  static_assert(sizeof(sigset_t) <= sizeof saved_, "room for a signal mask");
  const sigset_t block = ending_signals();
  sigset_t saved;
  ::sigprocmask(SIG_BLOCK, &block, &saved);
  std::memcpy(saved_, &saved, sizeof saved);
}

// Puts back the mask found at construction instead of unblocking, so the end of an inner guard
// leaves the signals blocked for an outer one.
EndingSignalsBlocked::~EndingSignalsBlocked() {
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void hold_temporary(const std::string& path) {
  // The terminating NUL needs a byte too: the longest path held has 4351.
  if (path.size() >= sizeof pending.temporary) return;
  std::memcpy(pending.temporary, path.c_str(), path.size() + 1);
  pending.temporary_held = 1;
}

void release_temporary() { pending.temporary_held = 0; }

void hold_append(int fd, off_t length) {
  pending.append_length = length;
  pending.append_fd = fd;
}

void release_append() { pending.append_fd = -1; }

}  // namespace coxpct::outputs
