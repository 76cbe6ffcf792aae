/*
 * Turns doubles into text with std::to_chars, after values that are not finite have been caught
 * and spelled by hand.
 */
#include "report/numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace coxpct::report {
namespace {

// Null for a finite value, else its spelling.
const char* non_finite_spelling(double value) {
  if (std::isnan(value)) return "NA";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  return nullptr;
}

// An empty format pack selects the to_chars overload that gives the shortest round-trip text.
template <class T, class... Format>
std::string to_text(T value, Format... format) {
  if (const char* spelling = non_finite_spelling(static_cast<double>(value))) return spelling;
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string significant(double value, int digits) { return to_text(value, std::chars_format::general, digits); }

std::string full_precision(double value) { return to_text(value); }


std::string p_value(double p) {
  // Negative zero also compares equal here. NaN fails both comparisons and reaches significant,
  // which shows it as NA.
  if (p == 0.0) return "<1e-300";
  return significant(p, std::fabs(p) < 1e-4 ? 2 : 4);
}

}  // namespace coxpct::report
