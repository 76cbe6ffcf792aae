/*
 * Pure functions over byte strings, sharing no state and needing no order of calls. Trimming
 * returns views into the caller's text, so those results last only as long as that text; the
 * functions that pad, cut, wrap or escape build new strings. Display escaping decodes UTF-8 to
 * judge whole characters but writes its escapes byte by byte, and the version for several lines
 * splits at line ends and hands each piece to the single-line one.
 */
#include "console/text.h"

#include <utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace coxpct::text {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

std::string_view without_trailing_blanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? text.substr(0, 0) : text.substr(0, last + 1);
}

std::string_view without_surrounding_blanks(std::string_view text) {
  const std::string_view kept = without_trailing_blanks(text);
  // On an empty or all-blank text the search gives npos, which substr would reject by throwing;
  // the min turns it into an empty view.
  return kept.substr(std::min(kept.find_first_not_of(' '), kept.size()));
}

std::string right_aligned(std::string_view text, int width, Overflow overflow) {
  const int n = static_cast<int>(text.size());
  if (n < width) return std::string(static_cast<std::size_t>(width - n), ' ') + std::string(text);
  if (overflow == Overflow::kKeepWhole) return std::string(text);
  // Without this return a width of zero or less could put the start past the end of the text.
  // Otherwise the last `width` characters stay: "12345" in 3 gives "345".
  if (width <= 0) return {};
  return std::string(text.substr(static_cast<std::size_t>(n - width)));
}

namespace {

// Characters that act on the terminal or reorder what it shows.
bool is_control(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

void append_escaped(std::string& shown, std::string_view::const_iterator from,
                    std::string_view::const_iterator to) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (; from != to; ++from) {
    const auto byte = static_cast<unsigned char>(*from);
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0x0F];
  }
}

}  // namespace

std::string terminal_safe(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  auto at = text.begin();
  while (at != text.end()) {
    // Everything before `invalid` is well-formed, which the unchecked decoding below relies on.
    const auto invalid = utf8::find_invalid(at, text.end());
    while (at != invalid) {
      const auto start = at;
      if (is_control(utf8::unchecked::next(at))) {
        append_escaped(shown, start, at);
      } else {
        shown.append(start, at);
      }
    }
    if (at != text.end()) {
      // Only one byte is escaped before the search resumes, so valid text right after a broken
      // sequence is kept and the loop always advances.
      append_escaped(shown, at, at + 1);
      ++at;
    }
  }
  return shown;
}

std::string terminal_safe_lines(std::string_view text) {
  std::string shown;
  // The split comes first because terminal_safe would turn a line end into \x0A.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    shown += terminal_safe(text.substr(start, end - start));
    if (end < text.size()) shown += '\n';
    start = end + 1;
  }
  return shown;
}

std::string valid_utf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  return valid;
}

std::string shortened(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // The text is longer than `bytes` here, so text[end] exists. Cutting 61 C3 A9 to 2 bytes finds
  // A9, steps back to 1 and keeps "a".
  std::size_t end = bytes;
  // Not inside a character: its continuation bytes (10xxxxxx) go with it.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "\xE2\x80\xA6";  // U+2026, the ellipsis
}

std::string wrapped(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t line = 0;  // characters on the current line
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t blank = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, blank - start);
    start = blank + 1;
    if (word.empty()) continue;
    // The 1 is the joining blank: at width 5, "aa bb" fits exactly and a following "cc" starts a
    // new line.
    if (line > 0 && line + 1 + word.size() > width) {
      out += '\n';
      line = 0;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += word.size();
  }
  return out;
}

std::string markup_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as forbidden
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        const bool forbidden = byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
        out += forbidden ? '?' : c;
      }
    }
  }
  return out;
}

}  // namespace coxpct::text
