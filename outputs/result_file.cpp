#include "outputs/result_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "curves/level.h"
#include "outputs/curve_points.h"

namespace coxpct::outputs {

namespace {

using Json = nlohmann::ordered_json;

// A float widened directly to double prints as 0.10000000149011612 for
// 0.1f; the reader of the file wants the figure the run printed, so the
// double written is the one nearest to the float's shortest decimal.
Json json_number(float value) {
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  const auto printed = std::to_chars(text, text + sizeof text, value);
  double widened = 0.0;
  std::from_chars(text, printed.ptr, widened);
  return widened;
}

// A figure formed in double (the named-column mode's, the exact limits and
// the p-values of both modes) keeps all its digits: the JSON writer gives
// the shortest decimal that reads back to the same double.
Json json_number(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

template <class Real>
Json json_number(const std::optional<Real>& value) {
  if (!value) return nullptr;
  return json_number(*value);
}

template <class Real>
Json json_numbers(const Real* first, const Real* last) {
  Json list = Json::array();
  for (const Real* v = first; v < last; ++v) list.push_back(json_number(*v));
  return list;
}

template <class Real>
Json json_numbers(const std::vector<Real>& values) {
  return json_numbers(values.data(), values.data() + values.size());
}

template <class Real>
Json coefficient_table(const std::vector<CoefficientRowOf<Real>>& rows) {
  Json table = Json::array();
  for (const CoefficientRowOf<Real>& row : rows) {
    table.push_back({{"name", row.name},
                     {"coefficient", json_number(row.coefficient)},
                     {"standard_error", json_number(row.standard_error)},
                     {"z", json_number(row.z)},
                     {"p_value", json_number(row.p_value)}});
  }
  return table;
}

// SURV(0) is 1 by definition; dropping it lines the curve up with the event
// times, which is how a reader of the file pairs them. A curve that could
// not be computed is null.
template <class Real>
Json survival_after_events(const std::vector<Real>& surv) {
  if (surv.empty()) return nullptr;
  if (surv.size() <= 1) return Json::array();
  return json_numbers(surv.data() + 1, surv.data() + surv.size());
}

// A side with no limit is null, and its flag says why: the set goes on.
template <class Limit, class Write>
Json limits_object(Limit lower, Limit upper, intervals::OpenEnds open, Write write) {
  return {{"lower", open.lower ? Json(nullptr) : write(lower)},
          {"upper", open.upper ? Json(nullptr) : write(upper)},
          {"lower_open", open.lower},
          {"upper_open", open.upper}};
}

// Limits in the real type they were formed in: the grid's candidates and a
// group's event times, and the exact limits in double.
template <class Real>
Json interval_object(const std::optional<intervals::Limits<Real>>& interval) {
  if (!interval) return nullptr;
  return limits_object(interval->lower, interval->upper, interval->open,
                       [](Real v) { return json_number(v); });
}

// The values at `indices` of a curve's array.
template <class Real>
Json picked(const std::vector<Real>& values, const std::vector<std::size_t>& indices,
            std::size_t offset = 0) {
  Json list = Json::array();
  for (std::size_t i : indices) {
    list.push_back(i + offset < values.size() ? json_number(values[i + offset]) : Json(nullptr));
  }
  return list;
}

// The named mode's curve: the points kept (every event time with --curves
// full), how many there are in all, and the event times around the
// percentile time, each with its place in the whole curve.
template <class Real>
void add_named_curve(Json& object, const GroupRecordOf<Real>& group, double level, bool full) {
  const std::vector<Real> after(group.survival.size() > 1 ? group.survival.begin() + 1
                                                           : group.survival.end(),
                                 group.survival.end());
  const std::vector<std::size_t> around = percentile_neighbours(after, level);
  std::vector<std::size_t> kept;
  if (full) {
    for (std::size_t i = 0; i < group.event_times.size(); ++i) kept.push_back(i);
  } else {
    kept = thinned_curve_indices(group.event_times, after, around);
  }
  object["curve"] = kept.size() == group.event_times.size() ? "full" : "thinned";
  object["event_count"] = group.event_times.size();
  object["event_times"] = picked(group.event_times, kept);
  object["survival"] = group.survival.empty() ? Json(nullptr) : picked(group.survival, kept, 1);
  object["variance"] = group.variance.empty() && group.event_count() > 0
                           ? Json(nullptr)
                           : picked(group.variance, kept);
  Json neighbours = Json::array();
  for (std::size_t i : around) {
    neighbours.push_back({{"index", i + 1},
                          {"time", json_number(group.event_times[i])},
                          {"survival", json_number(after[i])},
                          {"variance", i < group.variance.size() ? json_number(group.variance[i])
                                                                 : Json(nullptr)}});
  }
  object["percentile_neighbours"] = std::move(neighbours);
}

// A group is null when the pass ended before its fit; the named mode's
// leads with the group's value.
template <class Real>
Json group_object(const GroupRecordOf<Real>& group, const intervals::GroupFiguresOf<Real>& figures,
                  const std::string* value, double level, const NamedPass* named) {
  if (!group.fitted()) return nullptr;
  Json object = Json::object();
  if (value != nullptr) object["value"] = *value;
  object["log_likelihood"] = json_number(group.log_likelihood);
  object["coefficients"] = coefficient_table(group.coefficients);
  if (named != nullptr) {
    add_named_curve(object, group, level, named->full_curves);
  } else {
    object["event_times"] = json_numbers(group.event_times);
    object["survival"] = survival_after_events(group.survival);
    object["variance"] = group.variance.empty() && group.event_count() > 0
                             ? Json(nullptr)
                             : json_numbers(group.variance);
  }
  object["percentile_time"] = json_number(figures.time);
  object["percentile_time_ci95"] = interval_object(figures.interval.ci95);
  object["percentile_time_ci90"] = interval_object(figures.interval.ci90);
  return object;
}

// Each warning with what it concerns: the level of an interval warning, the
// group of a tail warning, and the figures that set it off.
template <class Real>
Json warning_object(const intervals::IntervalWarningOf<Real>& warning,
                    const std::vector<std::string>& covariate_names) {
  Json object = {{"kind", intervals::warning_key(warning.kind)}};
  if (warning.level != 0) object["level"] = warning.level;
  if (warning.group != 0) object["group"] = warning.group;
  switch (warning.kind) {
    case intervals::WarningKind::kGapsInAcceptedSet:
      object["candidates_between"] = warning.candidates_between;
      object["rejected_between"] = warning.rejected_between;
      object["rejected_share"] = warning.rejected_share();
      break;
    case intervals::WarningKind::kLimitOpen:
      object["interval"] = intervals::interval_key(warning.interval);
      [[fallthrough]];
    case intervals::WarningKind::kLimitAtEndOfGrid:
    case intervals::WarningKind::kLimitAtEndOfRange:
      object["side"] = warning.side == intervals::LimitSide::kLower ? "lower" : "upper";
      break;
    case intervals::WarningKind::kSparseTail:
      object["events_after"] = warning.events_after;
      object["step_drop"] = json_number(warning.step_drop);
      break;
    case intervals::WarningKind::kEstimateOutsideInterval:
      object["interval"] = intervals::interval_key(warning.interval);
      break;
    case intervals::WarningKind::kBeyondFollowUp:
      object["follow_up_share"] = json_number(warning.follow_up_share);
      object["band_open"] = warning.band_open;
      break;
    case intervals::WarningKind::kHeavyTies:
      object["tied_times"] = warning.tied_times;
      object["event_times"] = warning.event_times;
      break;
    case intervals::WarningKind::kCovariatesOutsideData:
      if (warning.covariate > 0) {
        object["covariate"] = warning.covariate;
        object["value"] = json_number(warning.value);
        object["range"] = {json_number(warning.range_low), json_number(warning.range_high)};
      } else {
        object["distance"] = json_number(warning.distance);
        object["distance_limit"] = json_number(warning.distance_limit);
      }
      break;
  }
  object["text"] = intervals::warning_text(warning, covariate_names);
  return object;
}

template <class Real>
Json warning_list(const std::vector<intervals::IntervalWarningOf<Real>>& warnings,
                  const std::vector<std::string>& covariate_names) {
  Json list = Json::array();
  for (const intervals::IntervalWarningOf<Real>& warning : warnings) {
    list.push_back(warning_object(warning, covariate_names));
  }
  return list;
}

// The covariates by name, each with its value or level.
Json named_covariates(const std::vector<NamedPass::Setting>& settings) {
  Json covariates = Json::object();
  for (const NamedPass::Setting& s : settings) {
    covariates[s.name] = s.level.empty() ? json_number(s.value) : Json(s.level);
  }
  return covariates;
}

template <class Real>
Json pass_object(const PassRecordOf<Real>& pass, const NamedPass* named) {
  const intervals::PassFiguresOf<Real>& f = pass.figures;
  Json line = Json::object();
  line["pass"] = pass.number;
  line["outcome"] = intervals::outcome_name(f.outcome);
  if (named != nullptr) {
    line["covariate_set"] = named->covariate_set;
    line["covariates"] = named_covariates(named->covariates);
  } else {
    line["covariates"] = json_numbers(pass.covariates);
  }
  line["p"] = json_number(pass.p);
  line["level"] = json_number(curves::survival_level(pass.p));
  for (int g = 1; g <= 2; ++g) {
    const std::string* value =
        named != nullptr ? &named->group_values[static_cast<std::size_t>(g - 1)] : nullptr;
    line["group" + std::to_string(g)] =
        group_object(pass.group(g), f.group(g), value, curves::survival_level(pass.p), named);
  }
  line["difference"] = json_number(f.difference);
  line["ci95"] = interval_object(f.grid.ci95);
  line["ci90"] = interval_object(f.grid.ci90);
  line["exact_ci95"] = interval_object(f.exact.ci95);
  line["exact_ci90"] = interval_object(f.exact.ci90);
  line["warnings"] = warning_list(f.warnings, named != nullptr ? named->regressors : std::vector<std::string>());
  if (named != nullptr) line["note"] = named->note;
  return line;
}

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

template <class Real>
std::string pass_line(const PassRecordOf<Real>& pass) {
  return json_line(pass_object(pass, nullptr));
}

std::string named_header_line(const NamedInputs& inputs) {
  Json groups = Json::array();
  for (const NamedInputs::Group& g : inputs.groups) {
    groups.push_back({{"value", g.value}, {"rows", g.rows}, {"used", g.used}, {"events", g.events},
                      {"weight_sum", json_number(g.weight_sum)}});
  }
  Json factors = Json::object();
  for (const NamedInputs::Factor& f : inputs.factors) {
    factors[f.name] = {{"levels", f.levels}, {"reference", f.reference}};
  }
  return json_line({{"program", "coxpct"},
                    {"format_version", kResultFormatVersion},
                    {"mode", "named"},
                    {"inputs",
                     {{"data_file", inputs.data_file},
                      {"time", inputs.time},
                      {"event", inputs.event},
                      {"event_codes", {inputs.event_codes.first, inputs.event_codes.second}},
                      {"group", inputs.group},
                      {"weights", inputs.weights.empty() ? Json() : Json(inputs.weights)},
                      {"strata", inputs.strata},
                      {"groups", std::move(groups)},
                      {"covariates", inputs.covariates},
                      {"factors", std::move(factors)},
                      {"limits", inputs.limits}}}});
}

template <class Real>
std::string pass_line(const PassRecordOf<Real>& pass, const NamedPass& named) {
  return json_line(pass_object(pass, &named));
}

template std::string pass_line(const PassRecordOf<float>&);
template std::string pass_line(const PassRecordOf<double>&);
template std::string pass_line(const PassRecordOf<float>&, const NamedPass&);
template std::string pass_line(const PassRecordOf<double>&, const NamedPass&);

ResultFile::ResultFile(std::string path) : path_(std::move(path)) {}

ResultFile::~ResultFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileWrite ResultFile::add_pass(const RunRecord& inputs, const PassRecord& pass) {
  std::string line;
  try {
    line = pass_line(pass);
    if (fd_ < 0) line = header_line(inputs) + line;
  } catch (const std::exception& e) {
    return failed_write(path_, std::string("the record could not be formed: ") + e.what(), 0);
  }
  if (fd_ >= 0) {
    if (!path_names_open_file()) {
      return failed_write(path_, "the file at this path is no longer the one this run writes "
                                 "(another program replaced or removed it)", 0);
    }
    return append_record(fd_, path_, line);
  }
  return write_file_atomically(path_, line, &fd_);
}

// The path may have been given to another file since the first pass (a
// second run writing the same name, a mv): the line would go to the file
// nobody can reach any more, and be reported as written.
bool ResultFile::path_names_open_file() const {
  struct stat held {};
  struct stat named {};
  if (::fstat(fd_, &held) != 0 || ::stat(path_.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace coxpct::outputs
