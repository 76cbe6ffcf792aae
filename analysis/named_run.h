// A whole run of the named-column mode: the options checked, the data file
// read, both groups fitted, every covariate set and p compared, the report
// written to standard output and the files asked for.
#pragma once

#include <ostream>

#include "analysis/named_options.h"

namespace coxpct::analysis {

// Rows of a group above which a fit shows its progress, when standard
// error is a terminal.
inline constexpr int kProgressRows = 200000;

// Returns the exit status (console/exit_status.h): kNormalEndStatus;
// kInputFailureStatus for a data file that cannot be read or used;
// kStopStatus for a fit that the error layer stopped; kFileNotWrittenStatus
// when a file asked for could not be written. Every
// message goes to `err` with the program's name in front; `out` receives
// the report only. A command line whose values cannot be used is a
// UsageError, raised before the data file is read. `progress_to_err`
// allows lines of progress on `err` for large groups.
int run_named(const NamedOptions& options, std::ostream& out, std::ostream& err,
              bool progress_to_err);

}  // namespace coxpct::analysis
