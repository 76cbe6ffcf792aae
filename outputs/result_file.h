// The machine-readable result file, in JSON Lines: one JSON object a line,
// each line complete in itself. The first line holds the run's inputs;
// every pass then appends one line, so that the cost of a pass does not
// grow with the passes before it. The file is created at the first pass
// through a temporary file and a rename; later lines are appended and
// flushed, and a line that cannot be written whole is cut off again, so the
// file always ends with a complete line. A reader takes the lines in order
// and may stop at the last line that ends with a line end.
//
// First line (keys in this order):
//   { "program": "coxpct", "format_version": 3,
//     "inputs": { "nobs1", "nobs2", "nef", "data_file" } }
// Then one line per pass:
//   { "pass", "outcome", "covariates", "p", "level",
//     "group1", "group2", "difference", "ci95", "ci90",
//     "exact_ci95", "exact_ci90", "warnings" }
// "outcome" is one of "reported", "group1_out_of_range",
// "group2_out_of_range", "empty_interval", "grid_too_wide",
// "group1_not_computable", "group2_not_computable",
// "difference_not_computable" (the named-column mode's: a figure beyond the
// range of double). A group is null when
// the pass ended before its fit, otherwise
//   { "log_likelihood",
//     "coefficients": [ { "name", "coefficient", "standard_error", "z",
//       "p_value" } ] ("name" the covariate's, z1, z2, ... unless named;
//       "p_value" the two-sided normal p-value of z formed in double),
//     "event_times": UE(1..NE), "survival": SURV(1..NE) (the curve is 1
//     before the first event time) or null when it could not be computed,
//     "variance": SVAR(1..NE) or null when not computed, "percentile_time":
//     TP or null, "percentile_time_ci95", "percentile_time_ci90": the
//     interval of TP at each level, whenever its curve reached the level,
//     whatever became of the other group }
// and an interval is { "lower", "upper", "lower_open", "upper_open" } or
// null (nothing accepted, or not computed). A limit that does not exist is
// null with its "..._open" true: the accepted set goes on beyond the
// searched range on that side, because a group's band still holds the
// level at its last event time (a group's own interval is open above only;
// the difference's above through group 1, below through group 2).
// "ci95" and "ci90" hold the first and last accepted candidates of the grid
// (null when the grid was not searched), "exact_ci95" and "exact_ci90" the
// exact limits of the accepted set, whichever the console showed;
// "warnings" lists where an interval may be weak or has no limit
// (interval_warnings.h), each as
//   { "kind", "level" (95 or 90, interval warnings) and "group" (1 or 2:
//     "sparse_tail", a group's interval, and the group whose curve ends
//     first for an open limit of the difference), "interval" ("difference"
//     or "percentile_time": "estimate_outside_interval", "limit_open"),
//     the figures of its kind: "candidates_between", "rejected_between",
//     "rejected_share" ("gaps_in_accepted_set"), "side" ("lower" or
//     "upper": "limit_at_end_of_grid", "limit_at_end_of_range",
//     "limit_open"), "events_after", "step_drop" ("sparse_tail"); "text":
//     the warning in words }. A pass whose line could not be written is
//     missing; the pass numbers show the gap.
//
// The console's numbers are the 32-bit values the run holds, written as the
// shortest decimal that reads back to the same 32-bit value; its exact
// limits and p-values are formed in double and written as the shortest
// decimal of that double. The named-column mode's numbers are all doubles,
// each written as its shortest decimal. JSON has no NaN or infinity: a
// non-finite value is written as null.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "outputs/file_write.h"
#include "outputs/pass_record.h"

namespace coxpct::outputs {

// The layout's version, on the first line of both modes' files: 3 since
// open limits are null with their flags, both groups are kept whenever they
// were fitted, and coefficients carry their names.
inline constexpr int kResultFormatVersion = 3;

// The first line: the run's inputs.
std::string header_line(const RunRecord& run);

// The line of one pass. Each line ends with its line end; bytes of a path
// or a name that are not UTF-8 are replaced, not refused. In either real
// type, each number written as its type holds it.
template <class Real>
std::string pass_line(const PassRecordOf<Real>& pass);

// The named-column mode's file has the same layout, with names where the
// console has only numbers:
//   first line: { "program": "coxpct", "format_version", "mode": "named",
//     "inputs": { "data_file", "time", "event", "event_codes", "group",
//                 "weights": the weights' column or null, "strata": [ the
//                 stratum columns ] (each line's "covariates" then names its
//                 stratum by their values too),
//                 "groups": [ { "value", "rows", "used", "events",
//                               "weight_sum" (null unweighted) } x 2 ],
//                 "covariates": [ names ], "factors": { name: { "levels":
//                 [ levels in order ], "reference": level } for each
//                 categorical covariate }, "limits": "exact" or "grid" } }
//   then a line per covariate set and p, as a pass's line, with
//   "covariate_set" (1, 2, ...) before "covariates", which is an object of
//   name: value (a categorical covariate's value its level, a text; its
//   regressors, NAME=LEVEL, are the coefficients' names), "group1" and
//   "group2" each led by "value" (the group
//   column's value), and "note" at the end, why there is no result (or "").
//   Every number is the double the named-column mode formed.
//   Each group's curve there is
//     "curve": "full" or "thinned", "event_count": NE,
//     "event_times", "survival", "variance": at the event times kept,
//     "percentile_neighbours": [ { "index" (1..NE), "time", "survival",
//       "variance" } ]: the event times around the percentile time (the
//       last at which the curve is still at the level or above, and the
//       next), exactly, whatever was kept;
//   the event times kept are every one with --curves full or when there
//   are at most 2000, and otherwise at most 2000 (curve_points.h): the
//   first and the last, one wherever the curve has fallen by 1/998 or the
//   time gone on by 1/998 of its span since the last kept, and the
//   percentile's neighbours.
struct NamedInputs {
  struct Group {
    std::string value;
    long long rows = 0;
    long long used = 0;
    long long events = 0;
    std::optional<double> weight_sum;  // of the used rows, when weighted
  };
  std::string data_file;
  std::string time;
  std::string event;
  // Censored, event: each side's codes joined by ":" as the command line
  // gives them ("0:1", "2").
  std::pair<std::string, std::string> event_codes;
  std::string group;
  std::string weights;  // the weights' column; empty: none
  std::vector<std::string> strata;  // the stratum columns
  std::array<Group, 2> groups;
  std::vector<std::string> covariates;
  struct Factor {
    std::string name;
    std::vector<std::string> levels;
    std::string reference;
  };
  std::vector<Factor> factors;  // the categorical covariates
  std::string limits;  // "exact" or "grid"
};

// What a named line adds to a pass's.
struct NamedPass {
  std::size_t covariate_set = 0;  // 1, 2, ...
  // What each covariate was set to: a number, or a level when it is not
  // empty.
  struct Setting {
    std::string name;
    double value = 0.0;
    std::string level;
  };
  std::vector<Setting> covariates;
  // The regressors' names (NAME, NAME=LEVEL), by which the warnings name a
  // covariate.
  std::vector<std::string> regressors;
  std::array<std::string, 2> group_values;
  std::string note;
  bool full_curves = false;  // --curves full
};

std::string named_header_line(const NamedInputs& inputs);
template <class Real>
std::string pass_line(const PassRecordOf<Real>& pass, const NamedPass& named);

// The result file of one run, open from its first pass to the end of the
// run.
class ResultFile {
 public:
  explicit ResultFile(std::string path);
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // The first pass creates the file with the header line (replacing what
  // the path held); later passes append their line, as long as the path
  // still names the file that is open (by device and inode): one replaced
  // or removed meanwhile is reported as not written. When the file could
  // not be created, the next pass tries again.
  FileWrite add_pass(const RunRecord& inputs, const PassRecord& pass);

  bool created() const { return fd_ >= 0; }

 private:
  bool path_names_open_file() const;

  std::string path_;
  int fd_ = -1;
};

}  // namespace coxpct::outputs
