// The program's exit statuses, every one of them: the layer that ends a run
// names its status from here, main returns one of them, and --help lists
// them from the same table.
#pragma once

#include <string>

namespace coxpct {

// The run went to its normal end.
inline constexpr int kNormalEndStatus = 0;
// Input that cannot be read: an answer or a data value that is not a number
// of the kind asked for, or an end of input (at the console or in a data
// file), or a data file the named-column mode cannot read.
inline constexpr int kInputFailureStatus = 1;
// Data that were read but cannot be used (relative risks or risk-set means
// that overflow single precision): the status of unreadable input.
inline constexpr int kUnusableDataStatus = kInputFailureStatus;
// The error layer stopped the run (a terminal or fatal error of a fit or of
// a library routine, the console's empty interval among them).
inline constexpr int kStopStatus = 2;
// A command line that cannot be understood, or that names an output file
// that must not be written; no question was asked.
inline constexpr int kUsageStatus = 3;
// The run went to its normal end, but an output file asked for could not be
// written.
inline constexpr int kFileNotWrittenStatus = 4;
// Standard output could not be written: the report is lost, whatever else
// ended the run.
inline constexpr int kOutputLostStatus = 5;

// One row of the table --help shows.
struct ExitStatusMeaning {
  int status;
  const char* meaning;  // a few words, without a final full stop
};

inline constexpr ExitStatusMeaning kExitStatuses[] = {
    {kNormalEndStatus, "done"},
    {kInputFailureStatus, "input or data that cannot be read or used"},
    {kStopStatus, "a run stopped by an error"},
    {kUsageStatus, "a command line that cannot be used"},
    {kFileNotWrittenStatus, "a file not written"},
    {kOutputLostStatus, "standard output lost"},
};

// "Exit status: 0 done, 1 ..., 5 standard output lost." as one line.
std::string exit_status_summary();

}  // namespace coxpct
