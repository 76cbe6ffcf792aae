// E1SHOW: the printed layout of the pending message and the traceback.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "errors/error_state.h"
#include "console/console.h"
#include "console/text.h"

namespace coxpct::errors::detail {
namespace {

constexpr int kFirstLineRoom = 59;     // header and text of the first line
constexpr int kContinuationRoom = 64;  // text of a continuation line
constexpr std::string_view kEmptyLine = " ";
constexpr std::string_view kContinuationPrefix = " ***          ";
constexpr std::string_view kTypeNames =
    "NOTE    ALERT   WARNING FATAL   TERMINALWARNING FATAL   ";
constexpr std::string_view kUnknownType = "UNKNOWN ";

// A console line being composed; long enough for any line E1SHOW writes,
// and it never writes past its end.
class Line {
 public:
  Line& add(std::string_view piece) {
    const std::size_t take = std::min(piece.size(), sizeof(text_) - size_);
    if (take == 0) return *this;  // an empty piece may have no data at all
    std::memcpy(text_ + size_, piece.data(), take);
    size_ += take;
    return *this;
  }
  Line& add_int(int value) { return add_int_right(value, 0); }
  // Right-justified in width characters; a wider number is shown in full.
  Line& add_int_right(int value, int width) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    const int count = static_cast<int>(end - digits);
    for (int i = count; i < width; ++i) add(" ");
    return add({digits, static_cast<std::size_t>(count)});
  }
  std::string_view view() const { return {text_, size_}; }
  int size() const { return static_cast<int>(size_); }
  void write() const { console::write_record(view()); }

 private:
  char text_[160];
  std::size_t size_ = 0;
};

std::string_view type_name(int type) {
  if (type < 1 || type > kTypeCount) return kUnknownType;
  return kTypeNames.substr(static_cast<std::size_t>(8 * (type - 1)), 8);
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// " 12 from PHGLM": the code and the routine's name up to its first blank.
// A name written like "mYNAME" is shown with its first letter raised.
void add_header(Line& line, const Level& level) {
  line.add(" ").add_int(level.code).add(" from ");
  std::string_view name = level_name(level);
  const std::size_t blank = name.find(' ');
  if (blank != std::string_view::npos) name = name.substr(0, blank);
  if (name.size() >= 2 && is_lower(name[0]) && is_upper(name[1])) {
    const char first = text::ascii_upper(name[0]);
    line.add({&first, 1});
    name.remove_prefix(1);
  }
  line.add(name);
}

// The message text with 1-based positions, as the layout rules count them.
class Text {
 public:
  explicit Text(std::string_view text) : text_(text) {}
  int size() const { return static_cast<int>(text_.size()); }
  char at(int i) const { return text_[static_cast<std::size_t>(i - 1)]; }
  std::string_view range(int first, int last) const {
    if (last < first) return {};
    return text_.substr(static_cast<std::size_t>(first - 1),
                        static_cast<std::size_t>(last - first + 1));
  }
  // First "%/" starting at a position in first..last; 0 when there is none.
  int find_break(int first, int last) const {
    last = std::min(last, size() - 1);
    for (int i = first; i <= last; ++i) {
      if (at(i) == '%' && at(i + 1) == '/') return i;
    }
    return 0;
  }
  // Last blank at a position in first..last, searching from the right.
  int last_blank(int first, int last) const {
    for (int i = last; i >= first; --i) {
      if (at(i) == ' ') return i;
    }
    return 0;
  }

 private:
  std::string_view text_;
};

void write_continuation(std::string_view piece) {
  Line line;
  line.add(kContinuationPrefix).add(piece).write();
}

// Writes the empty line, the first line and the continuation lines.
void write_message_lines(const Line& first_line_start, int header_length,
                         const Text& x) {
  const int n = x.size();
  const int room = kFirstLineRoom - header_length;
  Line first = first_line_start;
  int next = n + 1;  // where the rest starts
  int forced = x.find_break(1, n);
  if (forced != 0 && forced < room) {
    first.add(x.range(1, forced - 1));
    next = forced + 2;
  } else if (n <= room) {
    first.add(x.range(1, n));
  } else if (int blank = x.last_blank(2, room); blank != 0) {
    first.add(x.range(1, blank - 1));
    next = blank + 1;
  } else {
    first.add(x.range(1, room));  // hard cut: the next line goes on from here
    next = room + 1;
  }
  console::write_record(kEmptyLine);
  first.write();

  bool after_forced_break = forced != 0;
  while (next <= n) {
    const int segment = next;
    const int segment_end = segment + kContinuationRoom - 1;
    // A line broken at a blank does not start the next one with the
    // following blank; a forced break keeps every character.
    if (!after_forced_break && x.at(next) == ' ') ++next;
    if (next > n) return;  // only a trailing blank was left
    forced = x.find_break(segment, segment_end);
    after_forced_break = forced != 0;
    if (forced != 0) {
      write_continuation(x.range(next, forced - 1));
      next = forced + 2;
      continue;
    }
    if (n <= segment_end) {
      write_continuation(x.range(next, n));
      return;
    }
    if (int blank = x.last_blank(next + 1, segment_end); blank != 0) {
      write_continuation(x.range(next, blank));
      next = blank + 1;
    } else {
      write_continuation(x.range(next, segment_end));
      next = segment_end + 1;
    }
  }
}

void write_traceback(const ErrorState& s) {
  constexpr std::string_view kMargin = "     ";
  Line title;
  title.add(kMargin)
      .add("Here is a traceback of subprogram calls")
      .add(" in reverse order:")
      .write();
  Line columns;
  columns.add(kMargin)
      .add("Routine name               ")
      .add(" ")
      .add("    Error type  Error code")
      .write();
  Line rule;
  rule.add(kMargin)
      .add("------------")
      .add("  ")
      .add("              ")
      .add("    ----------  ----------")
      .write();
  for (int level = s.level; level >= 1; --level) {
    const Level& entry = s.levels[level];
    Line row;
    row.add(kMargin)
        .add(level_name(entry))
        .add_int_right(entry.type, 6)
        .add("      ")
        .add_int_right(entry.code, 6);
    if (level >= 3) row.add("    (Called internally)");
    row.write();
  }
}

}  // namespace

void show_pending_message() {
  ErrorState& s = state();
  if (s.message.length == 0) return;
  const Level& top = s.levels[s.level];

  Line first;
  first.add(" *** ").add(type_name(top.type)).add(" ERROR");
  const int before_header = first.size();
  add_header(first, top);
  write_message_lines(first, first.size() - before_header,
                      Text(s.message.view()));

  s.message.length = 0;
  empty_parameter_store(s.store);
  if (s.level >= 3) write_traceback(s);
}

}  // namespace coxpct::errors::detail
