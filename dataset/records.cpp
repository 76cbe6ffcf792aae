#include "dataset/records.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <utility>

#include "dataset/data_error.h"

namespace coxpct::dataset {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

// Where the header line ends (its first line break outside quotes), found
// as its bytes arrive: each call scans only what the last one did not.
class FirstLineEnd {
 public:
  std::optional<std::size_t> in(std::string_view text) {
    for (; scanned_ < text.size(); ++scanned_) {
      const char c = text[scanned_];
      if (c == '"') quoted_ = !quoted_;
      if (!quoted_ && (c == '\n' || c == '\r')) return scanned_;
    }
    return std::nullopt;
  }

 private:
  std::size_t scanned_ = 0;
  bool quoted_ = false;
};

// Line breaks inside a quoted field: CR LF, LF and CR each end one line.
long long line_breaks_in(std::string_view text) {
  long long breaks = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'))) ++breaks;
  }
  return breaks;
}

// Owns one libcsv parser and turns its field and row callbacks into whole
// records. The callbacks are C functions: an exception must not unwind
// through the parser, so the first one is kept and raised once the parser
// has returned.
class RecordParser {
 public:
  // Strict, a quote inside an unquoted field or after a closing quote is
  // malformed quoting; lenient, it is part of the field. Either way a
  // quoted field must be closed.
  enum class Quoting { kStrict, kLenient };
  RecordParser(const std::string& name, char separator, const std::function<void(const Record&)>& on_record,
               Quoting quoting = Quoting::kStrict)
      : name_(name), on_record_(on_record) {
    const unsigned char strict = quoting == Quoting::kStrict ? CSV_STRICT : 0;
    if (csv_init(&parser_, strict | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
      throw DataError(name_ + ": cannot start the CSV parser");
    }
    csv_set_delim(&parser_, static_cast<unsigned char>(separator));
  }
  ~RecordParser() { csv_free(&parser_); }
  RecordParser(const RecordParser&) = delete;
  RecordParser& operator=(const RecordParser&) = delete;

  // The bytes in pieces of a chunk at most, so that the field libcsv is
  // gathering is measured at least once a chunk and holds at most a chunk
  // more than the bound when it is refused.
  void feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::string_view piece = bytes.substr(0, kChunkBytes);
      bytes.remove_prefix(piece.size());
      const std::size_t taken = csv_parse(&parser_, piece.data(), piece.size(), on_field, on_row_end, this);
      raise_kept_failure();
      if (taken != piece.size()) throw_failure_at_the_field();
      check_field_size(parser_.entry_pos);
    }
  }

  void finish() {
    const int status = csv_fini(&parser_, on_field, on_row_end, this);
    raise_kept_failure();
    if (status != 0 || csv_error(&parser_) != CSV_SUCCESS) {
      throw_parse_error("a quoted field is not closed before the end of the file");
    }
  }

 private:
  static void on_field(void* data, std::size_t size, void* self) {
    static_cast<RecordParser*>(self)->add_field(std::string_view(static_cast<const char*>(data), size));
  }
  static void on_row_end(int terminator, void* self) { static_cast<RecordParser*>(self)->end_row(terminator); }

  void add_field(std::string_view text) {
    if (failure_) return;
    if (!row_started_) {
      row_started_ = true;
      record_.line = lines_done_ + 1;
      text_.clear();
      spans_.clear();
    }
    try {
      check_field_size(text.size());
      // Each field but the last is followed by its separator.
      if (text_.size() + spans_.size() + text.size() > kLongestRecord) {
        throw DataError(name_ + ", line " + std::to_string(record_.line) + ": a record longer than " +
                        std::to_string(kLongestRecord) + " bytes (64 MiB), the longest one read");
      }
      if (spans_.size() == kMostFields) {
        throw DataError(name_ + ", line " + std::to_string(record_.line) + ": a record of more than " +
                        std::to_string(kMostFields) + " fields, the most one holds");
      }
    } catch (...) {
      failure_ = std::current_exception();
      return;
    }
    spans_.emplace_back(text_.size(), text.size());
    text_.append(text);
    lines_done_ += line_breaks_in(text);
    after_cr_ = false;
  }

  // libcsv reports every CR and LF outside a field (CSV_REPALL_NL); the LF
  // of a CR LF pair ends no second line.
  void end_row(int terminator) {
    if (failure_) return;
    if (terminator == CSV_CR || (terminator == CSV_LF && !after_cr_)) ++lines_done_;
    after_cr_ = terminator == CSV_CR;
    if (!row_started_) return;
    row_started_ = false;
    if (spans_.size() == 1 && spans_[0].second == 0) return;  // a line of blanks
    record_.fields.clear();
    for (const auto& [start, size] : spans_) record_.fields.emplace_back(text_.data() + start, size);
    try {
      on_record_(record_);
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  void raise_kept_failure() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

  void check_field_size(std::size_t size) const {
    if (size <= kLongestField) return;
    throw DataError(name_ + ", line " + std::to_string(lines_done_ + 1) + ": a field longer than " +
                    std::to_string(kLongestField) + " bytes (1 MiB), the longest one read");
  }

  // libcsv stops short for malformed quoting, and for a field it has no
  // memory to grow: each is named for what it is.
  [[noreturn]] void throw_failure_at_the_field() {
    if (csv_error(&parser_) == CSV_ENOMEM) {
      throw DataError(name_ + ", line " + std::to_string(lines_done_ + 1) +
                      ": not enough memory to hold a field of " + std::to_string(parser_.entry_pos) + " bytes");
    }
    throw_parse_error("a quote inside an unquoted field, or text after a closing quote");
  }

  [[noreturn]] void throw_parse_error(const std::string& what) const {
    throw DataError(name_ + ", line " + std::to_string(lines_done_ + 1) + ": malformed quoting (" + what +
                    "; a field holding a quote, the separator or a line break is enclosed in quotes, "
                    "its own quotes doubled)");
  }

  const std::string& name_;
  const std::function<void(const Record&)>& on_record_;
  csv_parser parser_{};
  Record record_;
  std::string text_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
  long long lines_done_ = 0;
  bool after_cr_ = false;
  bool row_started_ = false;
  std::exception_ptr failure_;
};

// Reads up to kChunkBytes into `chunk`; 0 at the end of the stream.
std::size_t read_chunk(std::istream& in, const std::string& name, char* chunk) {
  if (!in.good()) return 0;
  in.read(chunk, static_cast<std::streamsize>(kChunkBytes));
  if (in.bad()) throw DataError(name + ": cannot be read");
  return static_cast<std::size_t>(in.gcount());
}

}  // namespace

char sniff_separator(std::string_view header_line) {
  std::array<int, std::size(kSeparators)> counts{};
  bool quoted = false;
  for (const char c : header_line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t s = 0; s < counts.size(); ++s) counts[s] += c == kSeparators[s];
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  return *most == 0 ? ',' : kSeparators[most - counts.begin()];
}

char separator_from_text(std::string_view text) {
  if (text == "," || text == ";") return text[0];
  if (text == "\t" || text == "\\t" || text == "tab") return '\t';
  throw DataError("the separator \"" + std::string(text) + "\" is not one of \",\", \";\" and \"tab\"");
}

std::string separator_name(char separator) {
  switch (separator) {
    case ',': return "comma";
    case ';': return "semicolon";
    case '\t': return "tab";
    default: return std::string(1, separator);
  }
}

char for_each_record(std::istream& in, const std::string& name, std::optional<char> separator,
                     const std::function<void(const Record&)>& on_record) {
  // The header line is gathered whole first: the separator is sniffed from it.
  const std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
  std::string first_lines;
  FirstLineEnd header_end;
  while (!header_end.in(first_lines)) {
    if (first_lines.size() > kLongestRecord + kByteOrderMark.size()) {
      throw DataError(name + ", line 1: the header line is longer than " + std::to_string(kLongestRecord) +
                      " bytes (64 MiB), the longest one read, or has no line end");
    }
    const std::size_t size = read_chunk(in, name, chunk.get());
    if (size == 0) break;
    first_lines.append(chunk.get(), size);
  }
  std::string_view start(first_lines);
  if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) start.remove_prefix(kByteOrderMark.size());
  const char used =
      separator ? *separator : sniff_separator(start.substr(0, FirstLineEnd().in(start).value_or(start.size())));

  RecordParser parser(name, used, on_record);
  parser.feed(start);
  while (const std::size_t size = read_chunk(in, name, chunk.get())) parser.feed({chunk.get(), size});
  parser.finish();
  return used;
}

std::optional<std::vector<std::string>> fields_of_line(std::string_view text, char separator) {
  std::vector<std::vector<std::string>> records;
  const std::function<void(const Record&)> keep = [&records](const Record& record) {
    records.emplace_back(record.fields.begin(), record.fields.end());
  };
  // Strictly first: a quoted field that is not closed makes the line no
  // list. A quote inside a field, which strict reading refuses, makes it
  // read again leniently, the quote part of the field.
  RecordParser strict("the line", separator, keep);
  bool quote_inside = false;
  try {
    strict.feed(text);
  } catch (const DataError&) {
    quote_inside = true;
  }
  try {
    if (quote_inside) {
      records.clear();
      RecordParser lenient("the line", separator, keep, RecordParser::Quoting::kLenient);
      lenient.feed(text);
      lenient.finish();
    } else {
      strict.finish();
    }
  } catch (const DataError&) {
    return std::nullopt;
  }
  // A line of blanks is no record: it is one empty field.
  if (records.empty()) return std::vector<std::string>{""};
  if (records.size() > 1) return std::nullopt;
  return records.front();
}

}  // namespace coxpct::dataset
