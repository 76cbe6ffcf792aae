// The optional files of a run (--plot, --json): after every pass the run
// copies the pass's figures into a record, writes the plot of a pass that
// reached the percentile lines and rewrites the result file with all passes
// so far, and names each file written on the console in a line of its own.
// A file that cannot be written is reported the same way and the run goes
// on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/pass.h"
#include "driver/pass_record.h"
#include "driver/plot.h"
#include "driver/result_file.h"
#include "driver/run_data.h"

namespace coxpct::driver {

// An empty path asks for no file.
struct OutputFiles {
  std::string plot;  // pass k writes this name with "-k" before its extension
  std::string json;  // one document, rewritten after every pass
  PlotLabels plot_labels;  // the names the plot gives groups, covariates and time

  bool any() const { return !plot.empty() || !json.empty(); }
};

// How a pass ended, for the record. An empty accepted list that the error
// layer let go on is still the end of the run's intervals.
PassEnd pass_end(PassOutcome outcome);

// The figures of pass `number`, read from the groups as the pass left
// them; `end` says which of them this pass computed (the others may hold
// an earlier pass's values and are left out).
PassRecord pass_record(int number, const GroupFits& fits,
                       const std::vector<float>& zcov, float p, PassEnd end);

// Whether a pass that ended so gets a plot: it must have reached the
// percentile lines, so that both curves and both times are known.
bool pass_gets_plot(PassEnd end);

// The console line for one file: " Plot written to PATH" or " Plot not
// written: cannot write PATH: REASON" (and the same with "Results").
std::string file_line(std::string_view kind, const FileWrite& write);

class RunOutputs {
 public:
  RunOutputs(OutputFiles files, std::string data_file);

  bool wanted() const { return files_.any(); }

  // Adds the pass to the run's record and writes the files asked for: the
  // plot first, then the result file, each named on the console.
  void finish_pass(const RunData& run, PassRecord pass);

 private:
  OutputFiles files_;
  RunRecord record_;
};

}  // namespace coxpct::driver
