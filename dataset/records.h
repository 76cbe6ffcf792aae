// Delimiter-separated text, record by record, through libcsv's streaming
// parser: quoted fields (the separator, quotes and line breaks inside
// quotes), any mix of CR and LF line ends, a UTF-8 byte-order mark, blank
// lines skipped. Each record carries the line it starts on, so that a
// message can send the reader to it.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coxpct::dataset {

struct Record {
  long long line = 0;                   // 1-based line the record starts on
  std::vector<std::string_view> fields;  // valid until the callback returns
};

// The bounds of what reading holds at once, so that a file without line
// ends or with an endless field ends the run with a message instead of
// taking every byte of memory: a field of at most 1 MiB, and a record (the
// header line included) of at most 64 MiB, as the console mode bounds its
// lines, and of at most 1048576 fields.
inline constexpr std::size_t kLongestField = std::size_t{1} << 20;
inline constexpr std::size_t kLongestRecord = std::size_t{1} << 26;
inline constexpr std::size_t kMostFields = std::size_t{1} << 20;

// The separators a data file may use.
inline constexpr char kSeparators[] = {',', ';', '\t'};

// The separator of a header line: the one of kSeparators that occurs most
// often outside quotes (a comma when none does, the earlier on a tie).
char sniff_separator(std::string_view header_line);

// "," ";" "tab" or "\t" (a real tab too); anything else is a DataError.
char separator_from_text(std::string_view text);

// A separator as people name it: "comma", "semicolon", "tab".
std::string separator_name(char separator);

// Calls `on_record` for every record of `in`, in order; `name` is the file's
// name for messages. With no separator given, the header line decides
// (sniff_separator). Returns the separator used. Malformed quoting, a read
// failure, a field or a record beyond its bound, memory that runs out for
// a field, and any DataError thrown by `on_record` end the reading with a
// DataError that says which.
char for_each_record(std::istream& in, const std::string& name, std::optional<char> separator,
                     const std::function<void(const Record&)>& on_record);

// The fields of one line of text, as a record of a data file is read: a
// field holding the separator is enclosed in quotes, its own quotes
// doubled ("\"a,b\",c" gives a,b and c); a quote anywhere but at the start
// of a field is part of it (bras "essai" is one name). Empty fields are
// kept: "" is one empty field, "a," two. Nothing for a quoted field that is
// not closed, or a line break outside quotes. For lists given on the
// command line.
std::optional<std::vector<std::string>> fields_of_line(std::string_view text, char separator = ',');

}  // namespace coxpct::dataset
