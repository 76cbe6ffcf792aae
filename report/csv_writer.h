// CSV output for the result files: fields quoted only where a reader needs
// it (the separator, a quote, a line break, or blanks at either end, which
// readers trim), quotes doubled, by libcsv's writer; lines end in LF.
//
// A spreadsheet runs a cell that begins with =, +, -, @, a tab or a
// carriage return as a formula, so a text field from the data could run
// one when the table is opened (=HYPERLINK(...), @SUM(...)): such a text
// field is written with a leading ' (the usual guard), which spreadsheets
// show as text. So is a text that begins with ' itself, so that a program
// reading the table takes one leading ' off every field and has the text
// back. A number (-1.5, -3e-05) is written as it is; "+1" is text, as the
// table never writes a number so.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace coxpct::report {

std::string csv_field(std::string_view text, char separator = ',');

// The field as a spreadsheet is to read it: `text` with a leading ' where a
// spreadsheet would take it for a formula, else unchanged.
std::string formula_guarded(std::string_view text);

// One record, its line end included.
std::string csv_line(const std::vector<std::string>& fields, char separator = ',');

// A header line of column names, then the rows.
void write_csv(std::ostream& out, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows, char separator = ',');

}  // namespace coxpct::report
