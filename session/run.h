// The whole console run: the size questions and their limits, the loading
// of the data file into the two group matrices, and the passes, each opened
// by the covariate and percentile questions and closed by the repeat
// question.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "session/output_files.h"
#include "session/pass.h"
#include "session/run_data.h"

namespace coxpct::session {

// Where the data file is looked for when no path is given.
#ifdef _WIN32
inline constexpr const char* kDefaultDataPath = "c:\\temp\\data_in.txt";
#else
inline constexpr const char* kDefaultDataPath = "/tmp/data_in.txt";
#endif

// One pass from the group-1 fit to the last report line, giving the pass's
// figures; run_pass in the program, a stand-in in tests of the dialogue.
using PassRunner = std::function<intervals::PassFigures(RunData&, GroupFits&,
                                                        const std::vector<float>&, float)>;

// Runs one console session: answers come from console_in, the data from the
// file at data_path, and every line goes to console_out. Returns the exit
// status of a run that ends normally: 0, or kFileNotWrittenStatus
// (console/exit_status.h). A run that cannot go on
// (unreadable input, unusable data, an empty interval, a terminal or fatal
// error) raises a Stop carrying its exit status, after saving the last pass
// when it ends at an empty interval.
// With output files asked for, each pass is followed by the lines that name
// the files written (see output_files.h); without, the dialogue is the plain
// one. A stand-in pass writes no files.
int run(std::istream& console_in, const std::string& data_path,
        std::ostream& console_out);
int run(std::istream& console_in, const std::string& data_path,
        std::ostream& console_out, const OutputFiles& files);
// With pass options: --exact-limits shows the exact limits in the report.
int run(std::istream& console_in, const std::string& data_path,
        std::ostream& console_out, const OutputFiles& files,
        const PassOptions& options);
int run(std::istream& console_in, const std::string& data_path,
        std::ostream& console_out, const PassRunner& pass);

}  // namespace coxpct::session
