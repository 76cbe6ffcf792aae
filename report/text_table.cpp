/*
 * Lays out a table in stages: cells are made fit for the terminal, each column's widest text is
 * measured, and then lines are padded to those widths. Measuring and padding both go through cell
 * and display_width, so they agree on short rows and multi-byte characters.
 */
#include "report/text_table.h"

#include <algorithm>

#include "console/text.h"

namespace coxpct::report {
namespace {

constexpr std::size_t kGap = 2;

const std::string& cell(const TableRow& row, std::size_t j) {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string kEmpty;
  return j < row.size() ? row[j] : kEmpty;
}

std::vector<std::size_t> column_widths(const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows) {
  std::vector<std::size_t> widths;
  for (std::size_t j = 0; j < columns.size(); ++j) {
    std::size_t width = display_width(columns[j].heading);
    for (const TableRow& row : rows) width = std::max(width, display_width(cell(row, j)));
    widths.push_back(width);
  }
  return widths;
}

std::string aligned(const std::string& text, std::size_t width, Align align) {
  // The subtraction is unsigned, so width must not be less than the text's own. It holds because
  // column_widths took its maximum over these same headings and cells.
  const std::string padding(width - display_width(text), ' ');
  return align == Align::kLeft ? text + padding : padding + text;
}

std::string render_line(const std::vector<TableColumn>& columns, const std::vector<std::size_t>& widths,
                        const TableRow& row) {
  std::string line;
  for (std::size_t j = 0; j < columns.size(); ++j) {
    if (j > 0) line.append(kGap, ' ');
    line += aligned(cell(row, j), widths[j], columns[j].align);
  }
  // For a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
  // erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

}  // namespace

// For example, the two bytes C3 A9 count as one: C3 masks to C0 and is counted, A9 masks to 80 and
// is not.
std::size_t display_width(const std::string& text) {
  // Continuation bytes of UTF-8 (10xxxxxx) start no character.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<std::string> render_table(const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows) {
  // Cells hold names and values from the data: they are measured as the
  // terminal will show them.
  std::vector<TableColumn> shown_columns = columns;
  for (TableColumn& column : shown_columns) column.heading = text::terminal_safe(column.heading);
  std::vector<TableRow> shown_rows = rows;
  for (TableRow& row : shown_rows) {
    for (std::string& cell : row) cell = text::terminal_safe(cell);
  }
  const std::vector<std::size_t> widths = column_widths(shown_columns, shown_rows);
  TableRow headings;
  for (const TableColumn& column : shown_columns) headings.push_back(column.heading);
  std::vector<std::string> lines{render_line(shown_columns, widths, headings)};
  for (const TableRow& row : shown_rows) lines.push_back(render_line(shown_columns, widths, row));
  return lines;
}

}  // namespace coxpct::report
