// The machine-readable result file: one JSON document with the run's inputs
// and every pass so far, rewritten after each pass through a temporary file
// and a rename, so that a stopped run leaves the last complete document.
//
// Layout of the document (keys in this order):
//   { "program": "coxpct", "format_version": 1,
//     "inputs": { "nobs1", "nobs2", "nef", "data_file" },
//     "passes": [ { "pass", "outcome", "covariates", "p", "level",
//                   "group1", "group2", "difference", "ci95", "ci90",
//                   "warnings" } ] }
// "outcome" is one of "reported", "group1_out_of_range",
// "group2_out_of_range", "empty_interval", "grid_too_wide",
// "group1_not_computable", "group2_not_computable". A group is null when
// the pass ended before its fit, otherwise
//   { "log_likelihood",
//     "coefficients": [ { "coefficient", "standard_error", "z", "p_value" } ],
//     "event_times": UE(1..NE), "survival": SURV(1..NE) (the curve is 1
//     before the first event time) or null when it could not be computed,
//     "variance": SVAR(1..NE) or null when not computed, "percentile_time":
//     TP or null }
// an interval is { "lower", "upper" } or null, and "warnings" lists where
// the interval may be weak (interval_warnings.h), each as
//   { "kind", "level" (95 or 90, interval warnings) or "group" (1 or 2,
//     "sparse_tail"), the figures of its kind: "candidates_between",
//     "rejected_between", "rejected_share" ("gaps_in_accepted_set"), "side"
//     ("lower" or "upper", "limit_at_end_of_grid"), "events_after",
//     "step_drop" ("sparse_tail"); "text": the warning in words }.
//
// Numbers are the 32-bit values the run holds, written as the shortest
// decimal that reads back to the same 32-bit value. JSON has no NaN or
// infinity: a non-finite value is written as null.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "driver/pass_record.h"

namespace coxpct::driver {

// The outcome of writing one output file. The writers never throw: on
// failure `error` holds a sentence naming the file and the reason, for the
// caller to print; the run goes on.
struct FileWrite {
  bool ok = false;
  std::string path;   // the file written (or attempted)
  std::string error;  // empty when ok
};

nlohmann::ordered_json result_document(const RunRecord& run);

// The document as text: two-space indentation, a final line end. Bytes of
// the data file path that are not UTF-8 are replaced, not refused.
std::string result_text(const RunRecord& run);

// Writes the whole document for the passes so far.
FileWrite write_result_file(std::string_view path, const RunRecord& run);

// Writes `contents` to a new file in the directory of `path`, flushes it to
// disk, closes it and renames it over `path`. On any failure the temporary
// file is removed and `path` keeps what it held before.
FileWrite write_file_atomically(std::string_view path, std::string_view contents);

}  // namespace coxpct::driver
