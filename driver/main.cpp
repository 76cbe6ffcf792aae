// coxpct: Cox proportional-hazards fits and percentile survival times for
// two groups, in one console session.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "driver/run.h"

#ifndef COXPCT_VERSION
// Stands in when the build defines no version, so that the string concatenation behind --version
// still compiles; it then prints "coxpct unknown".
#define COXPCT_VERSION "unknown"
#endif

namespace {

// Exit status of a command line that cannot be understood.
constexpr int kUsageStatus = 3;

struct Options {
  std::string data_path = coxpct::driver::kDefaultDataPath;
  coxpct::driver::OutputFiles files;  // off unless asked for
  coxpct::driver::PassOptions pass;
};

// CLI11 keeps references to the members of options and fills them only while parsing, so options
// must outlive app.parse. An option left off the command line leaves its member at the initial
// value: the default data path, or an empty file name, which asks for no file.
void describe_options(CLI::App& app, Options& options) {
  app.add_option("--data", options.data_path,
                 std::string("the data file: one row per subject with time, event "
                             "(1 = failure, 0 = censored), an unused column and the "
                             "covariates (default: ") +
                     coxpct::driver::kDefaultDataPath + ")")
      ->option_text("PATH");
  app.add_option("--plot", options.files.plot,
                 "after every pass that reaches the percentile times, draw both "
                 "adjusted survival curves with their 95% bands as an SVG picture; "
                 "pass k writes FILE with -k before the extension (curves-1.svg, ...)")
      ->option_text("FILE.svg");
  app.add_option("--json", options.files.json,
                 "write the inputs and the figures of every pass to one JSON "
                 "document, rewritten after every pass")
      ->option_text("FILE.json");
  // The flag changes only what the report shows. pass.grid keeps its default of true, so the grid
  // is still searched for the record when its range allows.
  app.add_flag("--exact-limits", options.pass.exact_limits,
               "show the exact limits of the confidence intervals for the "
               "difference, the smallest and largest differences accepted, found "
               "from the event times themselves, instead of the first and last "
               "accepted points of the grid of 0.1 time units; the range of the "
               "differences is then never refused as too wide (the result file "
               "holds both kinds of limits either way)");
  app.set_version_flag("--version", std::string("coxpct ") + COXPCT_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "coxpct fits a Cox proportional-hazards model to each of two groups and\n"
      "estimates the time at which each group's survival falls to 1 - p, with\n"
      "95% and 90% confidence intervals for their difference. The questions\n"
      "are answered on standard input; the data come from the data file.",
      "coxpct"};
  // Declared before the parse and read after it, because describe_options hands out references
  // into it.
  Options options;
  describe_options(app, options);
  try {
    // CLI11 also leaves parse by an exception for --help and --version. Success derives from
    // ParseError, so its handler has to come first; otherwise a request for help would end with
    // the usage status.
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help and --version
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints; the library's own error code is dropped in favour of
    // kUsageStatus.
    app.exit(e);
    return kUsageStatus;
  }
  return coxpct::driver::run(std::cin, options.data_path, std::cout, options.files,
                             options.pass);
}
