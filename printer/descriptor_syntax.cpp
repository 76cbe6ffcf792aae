// Splitting formats into items and reading the numbers of a descriptor.
#include "printer/descriptor_syntax.h"

#include <climits>

#include "console/text.h"

namespace coxpct::printer::detail {

SplitFormat split_format(std::string_view fmt) {
  SplitFormat split;
  const std::size_t kept = text::without_trailing_blanks(fmt).size();
  split.last_non_blank = kept == 0 ? 1 : static_cast<int>(kept);
  const std::size_t first = fmt.find_first_not_of(' ');
  split.opens_with_paren = first != std::string_view::npos && fmt[first] == '(';

  // Items start after the first parenthesis wherever it stands, or at the beginning of the text
  // when there is none.
  const std::size_t paren = fmt.find('(');
  std::size_t pos = paren == std::string_view::npos ? 0 : paren + 1;
  while (true) {
    const std::size_t end = fmt.find_first_of(",)", pos);
    // Text after the last separator is not stored, and closed stays false.
    if (end == std::string_view::npos) return split;  // no closing parenthesis
    // The items are views into fmt, so its characters must outlive the result; two adjacent commas
    // give an empty item.
    split.items.push_back(fmt.substr(pos, end - pos));
    if (fmt[end] == ')') {
      split.closed = true;
      return split;
    }
    pos = end + 1;
  }
}

std::string normalise(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c == ' ') continue;
    result += text::ascii_upper(c);
  }
  return result;
}

std::size_t find_letter(std::string_view text, std::string_view letters) {
  return text.find_first_of(letters);
}

bool read_unsigned(std::string_view text, int& value) {
  if (text.empty()) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // Clamping after each digit keeps v * 10 + 9 well inside long long, however long the run is.
    if (v > INT_MAX) v = INT_MAX;
  }
  value = static_cast<int>(v);
  return true;
}

bool read_signed(std::string_view text, int& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!read_unsigned(text, value)) return false;
  // The magnitude is at most INT_MAX, so the negation cannot overflow.
  if (negative) value = -value;
  return true;
}

// Expects normalised text, since blanks and lower case are not handled here. For "1P3E12.5" the
// prefix is "1P3", the repeat text after P is "3", rest becomes "1PE12.5" and the result is 3.
// rest is written even when the result is nullopt.
std::optional<int> repeat_count(const std::string& item, std::string& rest) {
  const std::size_t letter = find_letter(item, kDescriptorLetters);
  std::string_view prefix = std::string_view(item).substr(0, letter == std::string::npos ? item.size() : letter);
  std::size_t repeat_start = 0;
  const std::size_t p = prefix.find('P');
  if (p != std::string_view::npos) repeat_start = p + 1;
  const std::string_view repeat = prefix.substr(repeat_start);
  rest = item.substr(0, repeat_start) +
         (letter == std::string::npos ? std::string() : item.substr(letter));
  if (repeat.empty()) return 1;
  int count = 0;
  if (!read_unsigned(repeat, count)) return std::nullopt;
  return count;
}

// Blanks go first, so "(0PF 6. 2)" becomes "0PF6.2" and gives scale 0, letter F, width 6 and
// digits 2.
std::optional<Descriptor> read_descriptor(std::string_view text) {
  std::string item = normalise(text);
  if (!item.empty() && item.front() == '(') item.erase(0, 1);
  const std::size_t close = item.find(')');
  if (close != std::string::npos) item.erase(close);

  const std::size_t letter = find_letter(item, kDescriptorLetters);
  if (letter == std::string::npos) return std::nullopt;
  Descriptor d;
  d.letter = item[letter];
  const std::string_view prefix = std::string_view(item).substr(0, letter);
  const std::size_t p = prefix.find('P');
  // A P needs a number before it. Other characters ahead of the letter are not examined, so
  // "3F6.2" reads like "F6.2".
  if (p != std::string_view::npos && !read_signed(prefix.substr(0, p), d.scale)) {
    return std::nullopt;
  }

  std::string_view body = std::string_view(item).substr(letter + 1);
  const std::size_t dot = body.find('.');
  // Without a point, dot is npos and the whole body must be the width; a missing width fails.
  if (!read_unsigned(body.substr(0, dot), d.width)) return std::nullopt;
  if (dot == std::string_view::npos) return d;
  body = body.substr(dot + 1);
  // The E is looked for only after the point: "G18.7E3" gives width 18, digits 7 and
  // exponent_digits 3.
  const std::size_t e = body.find('E');
  if (!read_unsigned(body.substr(0, e), d.digits)) return std::nullopt;
  if (e == std::string_view::npos) return d;
  if (!read_unsigned(body.substr(e + 1), d.exponent_digits)) return std::nullopt;
  return d;
}

}  // namespace coxpct::printer::detail
