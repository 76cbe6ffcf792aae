#include "dataset/cells.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace coxpct::dataset {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[k]) != lower(b[k])) return false;
  }
  return true;
}

// std::from_chars ignores the locale. It reads inf and nan as numbers too:
// those are kept apart by the range test (nan itself is a missing value
// before it gets here). It takes no leading +, which people write.
// Returns false when the field is not a number at all.
bool parse_number(std::string_view field, double& value, bool& in_range) {
  if (!field.empty() && field.front() == '+') {
    field.remove_prefix(1);
    if (!field.empty() && field.front() == '-') return false;
  }
  const char* const last = field.data() + field.size();
  const auto [end, error] = std::from_chars(field.data(), last, value);
  if (error == std::errc::invalid_argument || end != last) return false;
  // Beyond the largest double, or so small that not even a subnormal
  // double holds it, the text is out of range.
  in_range = error == std::errc() && std::isfinite(value);
  return true;
}

}  // namespace

bool is_missing(std::string_view field) {
  return field.empty() || field == "." || equal_ignoring_case(field, "na") || equal_ignoring_case(field, "nan");
}

Cell read_cell(std::string_view field) {
  if (is_missing(field)) return {Cell::Kind::kMissing, 0.0};
  double value = 0.0;
  bool in_range = true;
  if (!parse_number(field, value, in_range)) return {Cell::Kind::kText, 0.0};
  return {in_range ? Cell::Kind::kNumber : Cell::Kind::kOutOfRange, value};
}

Value::Value(std::string_view field) : spelling_(field) {
  const Cell cell = read_cell(field);
  is_number_ = cell.kind == Cell::Kind::kNumber;
  number_ = cell.value;
}

bool field_is(std::string_view field, const Value& value) {
  if (field == value.spelling()) return true;
  if (!value.is_number()) return false;
  const Cell cell = read_cell(field);
  return cell.kind == Cell::Kind::kNumber && cell.value == value.number();
}

}  // namespace coxpct::dataset
