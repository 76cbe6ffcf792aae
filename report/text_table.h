// An aligned text table as lines: each column as wide as its widest entry
// (heading included), so that a value is never cut or replaced by
// asterisks; columns two blanks apart, no blanks at the ends of lines.
// Widths count characters, not bytes, so UTF-8 names line up.
#pragma once

#include <string>
#include <vector>

namespace coxpct::report {

enum class Align { kLeft, kRight };

struct TableColumn {
  std::string heading;
  Align align = Align::kRight;
};

using TableRow = std::vector<std::string>;

// The heading line, then one line per row. A row shorter than the columns
// is padded with empty cells; cells beyond the columns are not shown.
std::vector<std::string> render_table(const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows);

// Characters of a UTF-8 text.
std::size_t display_width(const std::string& text);

}  // namespace coxpct::report
