// The command line of the named-column mode: its options, the test that
// chooses the mode (naming the time column), and the checks that turn the
// texts given into NamedOptions.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/named_options.h"

namespace coxpct::analysis {

// The texts as given; named_options checks and converts them.
struct NamedCommandLine {
  NamedOptions options;  // the names of the columns go straight in
  std::vector<std::string> p;
  std::string groups;
  std::string event_codes;
  std::string separator;
  std::string limits = "exact";
  std::vector<std::string> references;  // each NAME=LEVEL,...
};

// Adds the mode's options to `app`, in a group of their own, and the
// mode's example to the end of --help.
void describe_named_options(CLI::App& app, NamedCommandLine& line);

// Whether the command line asks for the named-column mode: any of its own
// options given. The mode then needs --data, --time, --event and --group.
bool named_mode_asked(const CLI::App& app);

// The options of the run, after the checks that need no data: the columns
// named, --p, --groups, --event-codes, --sep and --limits readable, and no
// option of the console mode only. A failed check is a UsageError.
NamedOptions named_options(const CLI::App& app, const NamedCommandLine& line);

}  // namespace coxpct::analysis
