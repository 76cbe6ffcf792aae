/*
 * Turns rows of texts into separated records, one per line, with each field passing through the
 * same two steps. The formula guard comes first and the quoting decision second, so quotes enclose
 * the guard character too. Nothing is kept between calls, and the header is treated like the rows.
 */
#include "report/csv_writer.h"

#include <csv.h>

#include "dataset/cells.h"

namespace coxpct::report {
namespace {

bool needs_quotes(std::string_view text, char separator) {
  if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos) return true;
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  return !text.empty() && (is_blank(text.front()) || is_blank(text.back()));
}

// A number as the table writes numbers: no leading +.
bool is_written_number(std::string_view text) {
  // The + is tested separately, so +1 is guarded whatever read_cell makes of it.
  return !text.empty() && text.front() != '+' && dataset::read_cell(text).kind == dataset::Cell::Kind::kNumber;
}

}  // namespace

std::string formula_guarded(std::string_view text) {
  constexpr std::string_view kFormulaStarts = "=+-@\t\r'";
  const bool formula = !text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos;
  if (!formula || is_written_number(text)) return std::string(text);
  return "'" + std::string(text);
}

std::string csv_field(std::string_view raw, char separator) {
  // With a comma as separator, =A1,B1 becomes '=A1,B1 and is then quoted for its comma; a leading
  // tab ends up behind the guard, so it alone no longer calls for quotes.
  const std::string text = formula_guarded(raw);
  if (!needs_quotes(text, separator)) return text;
  // The first call measures, the second writes.
  std::string quoted(csv_write(nullptr, 0, text.data(), text.size()), '\0');
  csv_write(quoted.data(), quoted.size(), text.data(), text.size());
  return quoted;
}

std::string csv_line(const std::vector<std::string>& fields, char separator) {
  std::string line;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) line += separator;
    line += csv_field(fields[k], separator);
  }
  line += '\n';
  return line;
}

void write_csv(std::ostream& out, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows, char separator) {
  out << csv_line(header, separator);
  for (const auto& row : rows) out << csv_line(row, separator);
}

}  // namespace coxpct::report
