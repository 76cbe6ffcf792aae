// coxpct: Cox proportional-hazards fits and percentile survival times for
// two groups, in one console session.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "analysis/named_cli.h"
#include "analysis/named_files.h"
#include "analysis/named_run.h"
#include "console/exit_status.h"
#include "console/stop.h"
#include "console/text.h"
#include "outputs/output_paths.h"
#include "outputs/signal_cleanup.h"
#include "plots/group_names.h"
#include "session/run.h"

#ifndef COXPCT_VERSION
#define COXPCT_VERSION "unknown"
#endif

namespace {

// Exit status of a run that ran out of memory: that of data that cannot be
// used.
constexpr int kOutOfMemoryStatus = coxpct::kUnusableDataStatus;

// Process-wide, and main's only such value: whether standard output was
// closed when the program started. It is learnt before anything runs and
// read by the check at exit, which std::atexit calls without arguments, so
// it lives here behind these two functions.
class StandardOutputAtStart {
 public:
  static void note_closed() { closed_ = true; }
  static bool was_closed() { return closed_; }

 private:
  static inline bool closed_ = false;
};

// A closed standard descriptor would be handed to the next file opened: the
// console's lines would then go into the result file. Each is held by
// /dev/null instead, standard output read-only so that its writes still
// fail and the lost report is still told.
void hold_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) StandardOutputAtStart::note_closed();
    ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
  }
}

// A reader that goes away (| head -n 2) would end the run by SIGPIPE at the
// next write, before its files are written and without a word. Ignored, the
// write fails with EPIPE instead: the run goes on, writes its files, and
// ends telling that the report is lost, as for a closed standard output.
void let_writes_to_a_closed_pipe_fail() { std::signal(SIGPIPE, SIG_IGN); }

// Runs when the process ends, by a return from main: the last buffered lines are written now,
// and a failure to write any of them, early or late, is said on standard
// error and changes the status.
void check_standard_output() {
  errno = 0;
  std::cout.flush();
  int error_number = errno;
  const bool flushed = std::fflush(stdout) == 0;
  if (!flushed) error_number = errno;
  if (flushed && std::cout.good() && !std::ferror(stdout)) return;
  // A write that failed earlier in the run has left no reason behind,
  // except a descriptor that was never open.
  std::string reason = "an earlier write failed";
  if (StandardOutputAtStart::was_closed()) {
    reason = "it is closed";
  } else if (error_number != 0) {
    reason = std::strerror(error_number);
  }
  std::fprintf(stderr, "coxpct: cannot write standard output (%s): the report is lost\n",
               reason.c_str());
  std::fflush(stderr);
  std::_Exit(coxpct::kOutputLostStatus);
}

struct Options {
  std::string data_path = coxpct::session::kDefaultDataPath;
  coxpct::session::OutputFiles files;  // off unless asked for
  coxpct::session::PassOptions pass;
  coxpct::analysis::NamedCommandLine named;
  std::vector<std::string> group_names;  // --group-names, as given
};

// What the plot calls the groups, the covariates and the unit of time.
void describe_plot_labels(CLI::App& app, coxpct::plots::PlotLabels& labels,
                          std::vector<std::string>& group_names) {
  app.add_option("--group-names", group_names,
                 "the names of the groups in the pictures: NAME1,NAME2 for group 1 and "
                 "group 2, or VALUE=NAME,... by the groups' values (1 and 2 at the console, "
                 "the group column's values with named columns; default: Group 1,Group 2, "
                 "or the group column and value)")
      ->option_text("NAME1,NAME2|VALUE=NAME,...")
      ->delimiter(',');
  app.add_option("--covariate-names", labels.covariates,
                 "the names of the covariates in the plot's caption, in the order "
                 "of the data file's columns (default: z1,z2,...)")
      ->option_text("NAME,...")
      ->delimiter(',');
  app.add_option("--time-unit", labels.time_unit,
                 "the unit of the times, for the plot's time axis: 'months' gives "
                 "\"Time (months)\"")
      ->option_text("UNIT");
}

void describe_options(CLI::App& app, Options& options) {
  app.add_option("--data", options.data_path,
                 std::string("the data file: one row per subject with time, event "
                             "(1 = failure, 0 = censored), an unused column and the "
                             "covariates (default: ") +
                     coxpct::session::kDefaultDataPath + ")")
      ->option_text("PATH");
  app.add_option("--plot", options.files.plot,
                 "after every pass that reaches the percentile times, draw both "
                 "adjusted survival curves with their 95% bands as an SVG picture; "
                 "pass k writes FILE with -k before the extension (curves-1.svg, ...). "
                 "With named columns: every result, adjusted or product-limit curves, "
                 "and with several p the difference against p (FILE-difference.svg)")
      ->option_text("FILE.svg");
  describe_plot_labels(app, options.files.plot_labels, options.group_names);
  app.add_option("--json", options.files.json,
                 "write the inputs and the figures of every pass to a JSON Lines "
                 "file: the inputs on the first line, then one line added after "
                 "every pass; a limit that does not exist is null there, with "
                 "\"lower_open\" or \"upper_open\" true")
      ->option_text("FILE.json");
  app.add_flag("--exact-limits", options.pass.exact_limits,
               "show the exact limits of the confidence intervals for the "
               "difference, the smallest and largest differences accepted, found "
               "from the event times themselves, instead of the first and last "
               "accepted points of the grid of 0.1 time units; the range of the "
               "differences is then never refused as too wide (the result file "
               "holds both kinds of limits either way)");
  app.add_flag("--force", options.files.force,
               "replace an output file that is read-only (by default such a file is "
               "refused before the first question, as cp and the shell refuse it)");
  coxpct::analysis::describe_named_options(app, options.named);
  app.set_version_flag("--version", std::string("coxpct ") + COXPCT_VERSION);
}

// An option given an empty value (--table "") is a mistake, not an option
// left out; the first such is named.
std::optional<std::string> empty_value(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& value : option->results()) {
      if (value.empty()) return option->get_name() + ": the value is empty";
    }
  }
  return std::nullopt;
}

// The named-column mode: the options shared with the console mode (the
// data file, the plot, the result file, the time unit) join its own.
int run_named_mode(const CLI::App& app, const Options& options) {
  using coxpct::analysis::UsageError;
  try {
    coxpct::analysis::NamedOptions named = coxpct::analysis::named_options(app, options.named);
    named.data_path = options.data_path;
    named.plot = options.files.plot;
    named.json = options.files.json;
    named.time_unit = options.files.plot_labels.time_unit;
    named.force = options.files.force;
    named.group_names = options.group_names;
    const coxpct::outputs::OutputPaths paths = coxpct::analysis::output_paths(named);
    if (const auto refused = paths.refusal()) throw UsageError(*refused);
    coxpct::outputs::install_signal_cleanup();
    return coxpct::analysis::run_named(named, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
  } catch (const UsageError& e) {
    std::cerr << "coxpct: " << coxpct::text::terminal_safe(e.what()) << "\n";
    return coxpct::kUsageStatus;
  }
}

// The console dialogue, after the group names and the output paths are
// checked.
int run_console_mode(Options& options) {
  if (!options.group_names.empty()) {
    const std::optional<std::string> refused = coxpct::plots::name_groups(
        options.group_names, {"1", "2"}, false, options.files.plot_labels.groups);
    if (refused) {
      std::cerr << "coxpct: " << *refused << "\n";
      return coxpct::kUsageStatus;
    }
  }
  coxpct::outputs::OutputPaths paths(options.files.plot, options.files.json, options.data_path);
  paths.replace_read_only_files(options.files.force);
  if (const auto refused = paths.refusal()) {
    std::cerr << "coxpct: " << *refused << "\n";
    return coxpct::kUsageStatus;
  }
  coxpct::outputs::install_signal_cleanup();
  try {
    return coxpct::session::run(std::cin, options.data_path, std::cout, options.files,
                                options.pass);
  } catch (const coxpct::Stop& stop) {
    // What made the run stop has been printed; the console was flushed as
    // the run let go of it.
    return stop.exit_status();
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "coxpct fits a Cox proportional-hazards model to each of two groups and\n"
      "estimates the time at which each group's survival falls to 1 - p, with\n"
      "95% and 90% confidence intervals for their difference. The questions\n"
      "are answered on standard input; the data come from the data file.",
      "coxpct"};
  hold_closed_standard_descriptors();
  let_writes_to_a_closed_pipe_fail();
  Options options;
  describe_options(app, options);
  // A parse error quotes the arguments, which may hold any bytes.
  app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
    return coxpct::text::terminal_safe_lines(CLI::FailureMessage::simple(failed, e));
  });
  std::atexit(check_standard_output);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help and --version
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return coxpct::kUsageStatus;
  }
  if (const auto refused = empty_value(app)) {
    std::cerr << "coxpct: " << coxpct::text::terminal_safe(*refused) << "\n";
    return coxpct::kUsageStatus;
  }
  try {
    if (coxpct::analysis::named_mode_asked(app)) return run_named_mode(app, options);
    return run_console_mode(options);
  } catch (const std::bad_alloc&) {
    // Whatever was being formed, the run cannot go on; what it had printed
    // and written is whole, as on any other stop.
    std::cerr << "coxpct: out of memory: the run needs more memory than the system gives it "
                 "(fewer rows or covariates, or a larger memory limit)\n";
    return kOutOfMemoryStatus;
  }
}
