// The files of the named-column mode: the result table as CSV (--table),
// the fits as CSV (--fits), the result file in JSON Lines (--json), the
// pictures (--plot) and the HTML report (--report), each
// written whole through a temporary file and a rename once the analysis is
// done, after the same checks of their paths as in the console mode.
//
// The result file has the console mode's layout with names where the
// console has only numbers (outputs/result_file.h).
//
// With --plot FILE.svg, the k-th covariate set and p is drawn to FILE-k.svg
// whenever a group's curve was formed; with several p, the difference
// against p of each covariate set to FILE-difference.svg
// (FILE-difference-1.svg, ... with several sets). With --report FILE.html
// the same pictures go inline into one page with the fits and the results
// (named_html.h); --fits writes the fits as CSV.
#pragma once

#include <string>
#include <vector>

#include "analysis/named_options.h"
#include "analysis/named_report.h"
#include "outputs/file_write.h"
#include "outputs/output_paths.h"

namespace coxpct::analysis {

// The pictures of the difference against p, one a covariate set, when
// there are several p (none otherwise): known from the options alone, so
// that every name the run writes is checked before the first write.
std::vector<std::string> difference_picture_names(const NamedOptions& options);

// The checks of every path the run writes: the table, the result file, each
// pass's picture and the difference pictures, --force applied.
outputs::OutputPaths output_paths(const NamedOptions& options);

// The result file's text.
std::string result_file_text(const NamedOptions& options, const ReportInput& input);

// Writes every file asked for; one FileWrite per file, in the order
// written. Never throws.
std::vector<outputs::FileWrite> write_named_files(const NamedOptions& options,
                                                 const ReportInput& input);

}  // namespace coxpct::analysis
