// The optional files of a run (--plot, --json): after every pass the run
// copies the pass's figures into a record, writes the plot of a pass that
// reached the percentile lines and adds the pass to the result file, and
// names each file written on the console in a line of its own. The record
// is dropped once written: the run keeps no pass. A file that cannot be
// written is reported the same way and the run goes on; it ends with
// kFileNotWrittenStatus (console/exit_status.h) instead of 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outputs/output_paths.h"
#include "outputs/pass_record.h"
#include "outputs/result_file.h"
#include "plots/plot.h"
#include "session/run_data.h"

namespace coxpct::session {

// An empty path asks for no file.
struct OutputFiles {
  std::string plot;  // pass k writes this name with "-k" before its extension
  std::string json;  // one line of JSON per pass, appended (result_file.h)
  plots::PlotLabels plot_labels;  // the names the plot gives groups, covariates and time
  bool force = false;  // --force: read-only files may be replaced

  bool any() const { return !plot.empty() || !json.empty(); }
};

// The console line for one file: " Plot written to PATH" or " Plot not
// written: cannot write PATH: REASON" (and the same with "Results"), with
// control and non-ASCII bytes of the path shown as \xHH.
std::string file_line(std::string_view kind, const outputs::FileWrite& write);

class RunOutputs {
 public:
  RunOutputs(OutputFiles files, std::string data_file);

  bool wanted() const { return files_.any(); }

  // The names the files give the covariates (z1, z2, ... unless named).
  const std::vector<std::string>& covariate_names() const { return files_.plot_labels.covariates; }

  // Writes the files asked for: the plot first, then the pass's line of the
  // result file, each named on the console. Each file is checked against
  // the data file and the other output just before it is written.
  void finish_pass(const RunData& run, const outputs::PassRecord& pass);

  // False once a file could not be written.
  bool all_written() const { return all_written_; }

 private:
  void report(std::string_view kind, const outputs::FileWrite& write);

  OutputFiles files_;
  outputs::OutputPaths paths_;
  outputs::RunRecord inputs_;  // the run's inputs; passes are not kept
  outputs::ResultFile result_;
  bool all_written_ = true;
};

}  // namespace coxpct::session
