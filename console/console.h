// The console: every line the program shows goes through write_record.
//
// A record is written exactly as given, followed by a line end; callers
// compose the record's leading blank themselves. Tests point the console at
// a string stream to compare what was printed byte for byte.
#pragma once

#include <iosfwd>
#include <string_view>

namespace coxpct::console {

void write_record(std::string_view record);
void flush();

// Where records go; standard output unless a test says otherwise.
void set_output(std::ostream& out);
void reset_output();
std::ostream& output();

}  // namespace coxpct::console
