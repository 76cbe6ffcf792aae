// CSV output for the result files: fields quoted only where a reader needs
// it (the separator, a quote, a line break, or blanks at either end, which
// readers trim), quotes doubled, by libcsv's writer; lines end in LF.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace coxpct::report {

std::string csv_field(std::string_view text, char separator = ',');

// One record, its line end included.
std::string csv_line(const std::vector<std::string>& fields, char separator = ',');

// A header line of column names, then the rows.
void write_csv(std::ostream& out, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows, char separator = ',');

}  // namespace coxpct::report
