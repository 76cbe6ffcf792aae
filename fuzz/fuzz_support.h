// What every fuzz target shares: one session per input that captures the
// console and puts the error state and the printer's tables back afterwards,
// so that no input sees what an earlier one left behind. A run that stops
// raises a Stop (console/stop.h), which the targets catch.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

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

// The data file lives in memory only: an anonymous file that the run opens
// by its /proc name, so nothing is left on disk however the process ends.
class MemoryDataFile {
 public:
  MemoryDataFile() : fd_(::memfd_create("coxpct-fuzz-data", MFD_CLOEXEC)) {
    if (fd_ < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryDataFile() { ::close(fd_); }
  MemoryDataFile(const MemoryDataFile&) = delete;
  MemoryDataFile& operator=(const MemoryDataFile&) = delete;

  void hold(const std::string& text) {
    require(::ftruncate(fd_, 0) == 0, "the data file in memory cannot be emptied");
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done,
                                 static_cast<off_t>(done));
      require(n > 0, "the data file in memory cannot be written");
      done += static_cast<std::size_t>(n);
    }
  }

  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

inline MemoryDataFile& data_file() {
  static MemoryDataFile file;
  return file;
}

}  // namespace coxpct::fuzzing
