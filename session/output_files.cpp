/*
 * Writes a run's plot and result files pass by pass and remembers whether a write failed. For each
 * file asked for, finish_pass gets either a refusal turned into a failed write or the outcome of
 * the write itself, and both go to report.
 */
#include "session/output_files.h"

#include <utility>

#include "console/console.h"
#include "console/freeform.h"
#include "outputs/file_names.h"
#include "plots/plot.h"

namespace coxpct::session {

std::string file_line(std::string_view kind, const outputs::FileWrite& write) {
  if (write.ok) return " " + std::string(kind) + " written to " + console::escaped(write.path);
  return " " + std::string(kind) + " not written: " + console::escaped(write.error);
}

// Members are initialized in declaration order, so files_ must stay declared before paths_ and
// result_, which read it. data_file is moved only in the body, after paths_ has used it.
RunOutputs::RunOutputs(OutputFiles files, std::string data_file)
    : files_(std::move(files)),
      paths_(files_.plot, files_.json, data_file),
      result_(files_.json) {
  paths_.replace_read_only_files(files_.force);
  inputs_.data_file = std::move(data_file);
}

void RunOutputs::finish_pass(const RunData& run, const outputs::PassRecord& pass) {
  inputs_.nobs1 = run.nobs1;
  inputs_.nobs2 = run.nobs2;
  inputs_.nef = run.nef;
  if (!files_.plot.empty() && pass.gets_plot()) {
    const std::string path = outputs::plot_file_name(files_.plot, pass.number);
    const std::optional<std::string> refused = paths_.refusal_to_write(path);
    const auto render = [&] { return plots::render_svg(pass, files_.plot_labels); };
    report("Plot", refused ? outputs::failed_write(path, *refused, 0)
                           : outputs::write_rendered(path, render));
  }
  if (!files_.json.empty()) {
    // The path is checked only until result_ says the file is created; later passes go straight to
    // add_pass.
    const std::optional<std::string> refused =
        result_.created() ? std::nullopt : paths_.refusal_to_write(files_.json);
    report("Results", refused ? outputs::failed_write(files_.json, *refused, 0)
                              : result_.add_pass(inputs_, pass));
  }
}

void RunOutputs::report(std::string_view kind, const outputs::FileWrite& write) {
  console::write_record(file_line(kind, write));
  // Never set back to true, so one failure marks the whole run.
  if (!write.ok) all_written_ = false;
}

}  // namespace coxpct::session
