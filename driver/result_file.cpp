#include "driver/result_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "numeric/single.h"

namespace coxpct::driver {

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

Json json_number(const std::optional<float>& value) {
  if (!value) return nullptr;
  return json_number(*value);
}

Json json_numbers(const float* first, const float* last) {
  Json list = Json::array();
  for (const float* v = first; v < last; ++v) list.push_back(json_number(*v));
  return list;
}

Json json_numbers(const std::vector<float>& values) {
  return json_numbers(values.data(), values.data() + values.size());
}

const char* outcome_name(PassEnd end) {
  switch (end) {
    case PassEnd::kReported: return "reported";
    case PassEnd::kGroup1OutOfRange: return "group1_out_of_range";
    case PassEnd::kGroup2OutOfRange: return "group2_out_of_range";
    case PassEnd::kEmptyInterval: return "empty_interval";
    case PassEnd::kGridTooWide: return "grid_too_wide";
    case PassEnd::kGroup1NotComputable: return "group1_not_computable";
    case PassEnd::kGroup2NotComputable: return "group2_not_computable";
  }
  return "unknown";
}

Json coefficient_table(const std::vector<CoefficientRow>& rows) {
  Json table = Json::array();
  for (const CoefficientRow& row : rows) {
    table.push_back({{"coefficient", json_number(row.coefficient)},
                     {"standard_error", json_number(row.standard_error)},
                     {"z", json_number(row.z)},
                     {"p_value", json_number(row.p_value)}});
  }
  return table;
}

// SURV(0) is 1 by definition; dropping it lines the curve up with the event
// times, which is how a reader of the file pairs them. A curve that could
// not be computed is null.
Json survival_after_events(const std::vector<float>& surv) {
  if (surv.empty()) return nullptr;
  if (surv.size() <= 1) return Json::array();
  return json_numbers(surv.data() + 1, surv.data() + surv.size());
}

Json group_object(const GroupRecord& group) {
  if (!group.fitted) return nullptr;
  Json variance = group.variance.empty() && group.event_count() > 0
                      ? Json(nullptr)
                      : json_numbers(group.variance);
  return {{"log_likelihood", json_number(group.log_likelihood)},
          {"coefficients", coefficient_table(group.coefficients)},
          {"event_times", json_numbers(group.event_times)},
          {"survival", survival_after_events(group.survival)},
          {"variance", std::move(variance)},
          {"percentile_time", json_number(group.percentile_time)}};
}

Json interval_object(const std::optional<IntervalRecord>& interval) {
  if (!interval) return nullptr;
  return {{"lower", json_number(interval->lower)},
          {"upper", json_number(interval->upper)}};
}

// Each warning with what it concerns: the level of an interval warning, the
// group of a tail warning, and the figures that set it off.
Json warning_object(const IntervalWarning& warning) {
  Json object = {{"kind", warning_key(warning.kind)}};
  if (warning.level != 0) object["level"] = warning.level;
  if (warning.group != 0) object["group"] = warning.group;
  switch (warning.kind) {
    case WarningKind::kGapsInAcceptedSet:
      object["candidates_between"] = warning.candidates_between;
      object["rejected_between"] = warning.rejected_between;
      object["rejected_share"] = warning.rejected_share();
      break;
    case WarningKind::kLimitAtEndOfGrid:
      object["side"] = warning.side == LimitSide::kLower ? "lower" : "upper";
      break;
    case WarningKind::kSparseTail:
      object["events_after"] = warning.events_after;
      object["step_drop"] = json_number(warning.step_drop);
      break;
    case WarningKind::kEstimateOutsideInterval: break;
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
  return {{"pass", pass.number},
          {"outcome", outcome_name(pass.end)},
          {"covariates", json_numbers(pass.covariates)},
          {"p", json_number(pass.p)},
          {"level", json_number(f32(1.0 - static_cast<double>(pass.p)))},
          {"group1", group_object(pass.group1)},
          {"group2", group_object(pass.group2)},
          {"difference", json_number(pass.difference)},
          {"ci95", interval_object(pass.ci95)},
          {"ci90", interval_object(pass.ci90)},
          {"warnings", warning_list(pass.warnings)}};
}

// ---- atomic write ---------------------------------------------------------

std::string directory_of(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string base_name_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

FileWrite failed(std::string_view path, std::string_view what, int error_number) {
  FileWrite result;
  result.path = std::string(path);
  result.error = "cannot write " + std::string(path) + ": " + std::string(what);
  if (error_number != 0) result.error += " (" + std::string(std::strerror(error_number)) + ")";
  return result;
}

// A hidden name beside the target, unique among files already there: O_EXCL
// refuses a name another writer holds, and the next suffix is tried.
int create_temporary(std::string_view path, std::string& temporary) {
  const std::string stem = directory_of(path) + "/." + base_name_of(path) + ".tmp-" +
                           std::to_string(static_cast<long>(::getpid())) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + std::to_string(attempt);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool write_all(int fd, std::string_view contents) {
  const char* next = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

FileWrite abandon_temporary(std::string_view path, const std::string& temporary, int fd,
                            std::string_view what) {
  const int error_number = errno;
  if (fd >= 0) ::close(fd);
  ::unlink(temporary.c_str());
  return failed(path, what, error_number);
}

}  // namespace

Json result_document(const RunRecord& run) {
  Json passes = Json::array();
  for (const PassRecord& pass : run.passes) passes.push_back(pass_object(pass));
  return {{"program", "coxpct"},
          {"format_version", 1},
          {"inputs",
           {{"nobs1", run.nobs1},
            {"nobs2", run.nobs2},
            {"nef", run.nef},
            {"data_file", run.data_file}}},
          {"passes", std::move(passes)}};
}

std::string result_text(const RunRecord& run) {
  return result_document(run).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

FileWrite write_result_file(std::string_view path, const RunRecord& run) {
  std::string text;
  try {
    text = result_text(run);
  } catch (const std::exception& e) {
    return failed(path, std::string("the document could not be formed: ") + e.what(), 0);
  }
  return write_file_atomically(path, text);
}

FileWrite write_file_atomically(std::string_view path, std::string_view contents) {
  if (path.empty()) return failed(path, "no file name given", 0);
  std::string temporary;
  try {
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return failed(path, "cannot create a file in " + directory_of(path), errno);
    if (!write_all(fd, contents)) return abandon_temporary(path, temporary, fd, "write failed");
    // Without the flush to disk a crash after the rename could leave an
    // empty file under the target's name.
    if (::fsync(fd) != 0) return abandon_temporary(path, temporary, fd, "flush failed");
    if (::close(fd) != 0) return abandon_temporary(path, temporary, -1, "close failed");
    if (std::rename(temporary.c_str(), std::string(path).c_str()) != 0) {
      return abandon_temporary(path, temporary, -1, "cannot replace the file");
    }
  } catch (const std::exception& e) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return failed(path, e.what(), 0);
  }
  FileWrite result;
  result.ok = true;
  result.path = std::string(path);
  return result;
}

}  // namespace coxpct::driver
