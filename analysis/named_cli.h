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
  NamedOptions options;  // the names of the time, event and group columns go straight in
  // The lists as given, each text a line of CSV fields (list_items).
  std::vector<std::string> covariates;
  std::vector<std::string> factors;
  std::vector<std::string> strata;
  std::vector<std::string> p;
  std::string groups;
  std::string event_codes;
  std::string separator;
  std::string limits = "exact";
  std::vector<std::string> references;  // each NAME=LEVEL,...
  std::string inversion;  // empty: the default (steps with --limits grid)
  std::string group_interval = "loglog";
  std::string difference_scale = "plain";
  std::string ties = "breslow";
  std::string curves = "thinned";
};

// Adds the mode's options to `app`, in a group of their own, and the
// mode's example to the end of --help.
void describe_named_options(CLI::App& app, NamedCommandLine& line);

// Whether the command line asks for the named-column mode: any of its own
// options given. The mode then needs --data, --time, --event and --group.
bool named_mode_asked(const CLI::App& app);

// The items of a list option (--covariates, --p), each text given read as
// one line of CSV fields, so that a name holding a comma can be chosen in
// quotes ('"a,b",c'). Malformed quoting and an empty item are UsageErrors
// naming `option`.
std::vector<std::string> list_items(const std::vector<std::string>& texts, const std::string& option);

// The options of the run, after the checks that need no data: the columns
// named, none chosen twice, --p, --groups, --event-codes, --sep, --limits,
// --inversion, --group-interval, --difference-scale and --ties readable, no
// empty item in a list, and no option of the console mode only. The grid
// samples the steps test: --limits grid takes --inversion steps unless
// another is asked, and refuses interpolated. A failed check is a
// UsageError.
NamedOptions named_options(const CLI::App& app, const NamedCommandLine& line);

}  // namespace coxpct::analysis
