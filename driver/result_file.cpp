/*
 * Turns the run into JSON text with one record a line: a header with the inputs, then a line for
 * each pass. Small builders make the parts of a pass, with null for a figure that is absent or not
 * finite; pass_object joins them and json_line turns the result into text. ResultFile keeps a
 * descriptor between calls: while it has none, add_pass writes the header and the pass through
 * write_file_atomically, and once it has one, add_pass appends the pass line alone.
 */
#include "driver/result_file.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "driver/level.h"

namespace coxpct::driver {

namespace {

using Json = nlohmann::ordered_json;

// A float widened directly to double prints as 0.10000000149011612 for
// 0.1f; the reader of the file wants the figure the run printed, so the
// double written is the one nearest to the float's shortest decimal.
Json json_number(float value) {
  // JSON has neither NaN nor infinity, so such a value is written as null.
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  // Without a format argument to_chars gives the shortest text that reads back to the same float,
  // which fits easily in 32 characters. It writes no terminating zero, so the end it returns is
  // passed on to from_chars.
  const auto printed = std::to_chars(text, text + sizeof text, value);
  double widened = 0.0;
  std::from_chars(text, printed.ptr, widened);
  return widened;
}

// A figure formed in double (the exact limits) keeps all its digits.
Json json_double(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

// An absent value and a non-finite one both come out as null.
Json json_number(const std::optional<float>& value) {
  if (!value) return nullptr;
  return json_number(*value);
}

// The range is half open: last is not read, and first == last gives an empty list, not null.
Json json_numbers(const float* first, const float* last) {
  Json list = Json::array();
  for (const float* v = first; v < last; ++v) list.push_back(json_number(*v));
  return list;
}

Json json_numbers(const std::vector<float>& values) {
  return json_numbers(values.data(), values.data() + values.size());
}

// These strings are part of the file's format, so changing one breaks its readers. The switch has
// no default, which lets a compiler warn of an enumerator without a case.
const char* outcome_name(PassEnd end) {
  switch (end) {
    case PassEnd::kReported: return "reported";
    case PassEnd::kGroup1OutOfRange: return "group1_out_of_range";
    case PassEnd::kGroup2OutOfRange: return "group2_out_of_range";
    case PassEnd::kEmptyInterval: return "empty_interval";
    case PassEnd::kGridTooWide: return "grid_too_wide";
    case PassEnd::kDifferenceNotComputable: return "difference_not_computable";
    case PassEnd::kGroup1NotComputable: return "group1_not_computable";
    case PassEnd::kGroup2NotComputable: return "group2_not_computable";
  }
  return "unknown";
}

Json coefficient_table(const std::vector<CoefficientRow>& rows) {
  Json table = Json::array();
  for (const CoefficientRow& row : rows) {
    // The library turns a brace list of pairs that each start with a string into an object, so
    // each row adds one object to the array. The ordered JSON type keeps the keys in the order
    // written here.
    table.push_back({{"name", row.name},
                     {"coefficient", json_number(row.coefficient)},
                     {"standard_error", json_number(row.standard_error)},
                     {"z", json_number(row.z)},
                     {"p_value", json_double(row.p_value)}});
  }
  return table;
}

// SURV(0) is 1 by definition; dropping it lines the curve up with the event
// times, which is how a reader of the file pairs them. A curve that could
// not be computed is null.
Json survival_after_events(const std::vector<float>& surv) {
  // For example, {1, 0.9, 0.7} gives [0.9, 0.7], {1} gives an empty list for a group without
  // events, and an empty vector gives null.
  if (surv.empty()) return nullptr;
  if (surv.size() <= 1) return Json::array();
  return json_numbers(surv.data() + 1, surv.data() + surv.size());
}

// A side with no limit is null, and its flag says why: the set goes on.
template <class Limit, class Write>
Json limits_object(Limit lower, Limit upper, OpenEnds open, Write write) {
  // The limit of an open side is not passed to write, so its stored value never reaches the file.
  // A null beside a flag that is false therefore means a limit that was not finite.
  return {{"lower", open.lower ? Json(nullptr) : write(lower)},
          {"upper", open.upper ? Json(nullptr) : write(upper)},
          {"lower_open", open.lower},
          {"upper_open", open.upper}};
}

Json interval_object(const std::optional<IntervalRecord>& interval) {
  if (!interval) return nullptr;
  // The lambda settles on the float overload of json_number; the bare name is overloaded, and the
  // template could not deduce Write from it.
  return limits_object(interval->lower, interval->upper, interval->open,
                       [](float v) { return json_number(v); });
}

Json group_object(const GroupRecord& group) {
  if (!group.fitted) return nullptr;
  // An empty variance has two meanings: with events in the group it was not computed and becomes
  // null, and without events it is complete and becomes an empty list.
  Json variance = group.variance.empty() && group.event_count() > 0
                      ? Json(nullptr)
                      : json_numbers(group.variance);
  return {{"log_likelihood", json_number(group.log_likelihood)},
          {"coefficients", coefficient_table(group.coefficients)},
          {"event_times", json_numbers(group.event_times)},
          {"survival", survival_after_events(group.survival)},
          {"variance", std::move(variance)},
          {"percentile_time", json_number(group.percentile_time)},
          {"percentile_time_ci95", interval_object(group.percentile_ci95)},
          {"percentile_time_ci90", interval_object(group.percentile_ci90)}};
}

Json exact_interval_object(const std::optional<ExactIntervalRecord>& interval) {
  if (!interval) return nullptr;
  return limits_object(interval->lower, interval->upper, interval->open, json_double);
}

// Each warning with what it concerns: the level of an interval warning, the
// group of a tail warning, and the figures that set it off.
Json warning_object(const IntervalWarning& warning) {
  Json object = {{"kind", warning_key(warning.kind)}};
  // A level or group of 0 means that the warning does not concern one, and the key is then left
  // out rather than written as 0.
  if (warning.level != 0) object["level"] = warning.level;
  if (warning.group != 0) object["group"] = warning.group;
  switch (warning.kind) {
    case WarningKind::kGapsInAcceptedSet:
      object["candidates_between"] = warning.candidates_between;
      object["rejected_between"] = warning.rejected_between;
      object["rejected_share"] = warning.rejected_share();
      break;
    case WarningKind::kLimitOpen:
      // An open limit names its interval and then falls through, because it also needs the side
      // that the two cases below write.
      object["interval"] = interval_key(warning.interval);
      [[fallthrough]];
    case WarningKind::kLimitAtEndOfGrid:
    case WarningKind::kLimitAtEndOfRange:
      object["side"] = warning.side == LimitSide::kLower ? "lower" : "upper";
      break;
    case WarningKind::kSparseTail:
      object["events_after"] = warning.events_after;
      object["step_drop"] = json_number(warning.step_drop);
      break;
    case WarningKind::kEstimateOutsideInterval:
      object["interval"] = interval_key(warning.interval);
      break;
  }
  object["text"] = warning_text(warning);
  return object;
}

Json warning_list(const std::vector<IntervalWarning>& warnings) {
  Json list = Json::array();
  for (const IntervalWarning& warning : warnings) list.push_back(warning_object(warning));
  return list;
}

Json pass_object(const PassRecord& pass) {
  // The keys appear in the file in this order. The level is derived from p here rather than read
  // from the record: p = 0.1 gives 0.9.
  return {{"pass", pass.number},
          {"outcome", outcome_name(pass.end)},
          {"covariates", json_numbers(pass.covariates)},
          {"p", json_number(pass.p)},
          {"level", json_number(survival_level(pass.p))},
          {"group1", group_object(pass.group1)},
          {"group2", group_object(pass.group2)},
          {"difference", json_number(pass.difference)},
          {"ci95", interval_object(pass.ci95)},
          {"ci90", interval_object(pass.ci90)},
          {"exact_ci95", exact_interval_object(pass.exact95)},
          {"exact_ci90", exact_interval_object(pass.exact90)},
          {"warnings", warning_list(pass.warnings)}};
}

// The indent of -1 puts the whole record on one line, and line ends inside strings are escaped, so
// a newline only ever ends a record. Bytes that are not valid UTF-8 are replaced; the library's
// default handler would throw on them.
std::string json_line(const Json& record) {
  return record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string header_line(const RunRecord& run) {
  return json_line({{"program", "coxpct"},
                    {"format_version", kResultFormatVersion},
                    {"inputs",
                     {{"nobs1", run.nobs1},
                      {"nobs2", run.nobs2},
                      {"nef", run.nef},
                      {"data_file", run.data_file}}}});
}

std::string pass_line(const PassRecord& pass) { return json_line(pass_object(pass)); }

// Gives the same text as a file built by one add_pass call for each of these passes in turn.
std::string result_text(const RunRecord& run) {
  std::string text = header_line(run);
  for (const PassRecord& pass : run.passes) text += pass_line(pass);
  return text;
}

ResultFile::ResultFile(std::string path) : path_(std::move(path)) {}

ResultFile::~ResultFile() {
  // A negative descriptor means that no file is held open.
  if (fd_ >= 0) ::close(fd_);
}

// The inputs are used only while no descriptor is held, since the header is written just once to a
// file.
FileWrite ResultFile::add_pass(const RunRecord& inputs, const PassRecord& pass) {
  std::string line;
  // The whole text is formed before any writing starts, so an exception here leaves the file as it
  // was and is returned as a failed write.
  try {
    line = pass_line(pass);
    if (fd_ < 0) line = header_line(inputs) + line;
  } catch (const std::exception& e) {
    return failed_write(path_, std::string("the record could not be formed: ") + e.what(), 0);
  }
  if (fd_ >= 0) return append_record(fd_, path_, line);
  // Later calls append only if this write leaves a descriptor in fd_; otherwise the next call
  // starts again with a header and its own pass.
  return write_file_atomically(path_, line, &fd_);
}

}  // namespace coxpct::driver
