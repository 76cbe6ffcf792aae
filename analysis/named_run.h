// A whole run of the named-column mode: the options checked, the data file
// read, both groups fitted, every covariate set and p compared, the report
// written to standard output and the files asked for.
#pragma once

#include <ostream>

#include "analysis/named_options.h"

namespace coxpct::analysis {

// A fit's cost grows as its rows times the square of its coefficients (each
// evaluation of the likelihood sums their outer products over the rows);
// above this much, about two seconds on the development machine (a fit of
// 200000 rows and 12 covariates, 3.4e7, takes 0.16 s), the run shows its
// progress when standard error is a terminal.
inline constexpr double kProgressWork = 4.0e8;
bool fit_is_long(long long rows, int covariates);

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
