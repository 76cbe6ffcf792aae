// Small text operations shared by every layer: blank trimming, comparison
// with letter case ignored, right alignment in a field, word wrapping and
// the escapes of markup.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace coxpct::text {

// ASCII only: names, keywords and descriptors are plain ASCII, and the
// locale must not change how they compare.
char ascii_upper(char c);

bool equals_ignoring_case(std::string_view a, std::string_view b);

// `text` without its trailing blanks (empty when it is all blanks).
std::string_view without_trailing_blanks(std::string_view text);
// `text` without its blanks on either side: a field's value without its
// padding (empty when it is all blanks).
std::string_view without_surrounding_blanks(std::string_view text);

// What right alignment does with a text longer than its field.
enum class Overflow {
  kKeepWhole,   // the field grows: nothing of the text is lost
  kCutOnLeft,   // the field keeps its width: the rightmost characters stay
};

// `text` right-aligned in `width` positions.
std::string right_aligned(std::string_view text, int width, Overflow overflow);

// Text from a data file or a command line as a terminal is to show it:
// printable UTF-8 characters as they are; every byte of a control
// character (C0, DEL and C1), of a character that reorders the text on the
// screen (the bidirectional embeddings, overrides and isolates) and of a
// sequence that is not UTF-8 written as \xHH, as the console mode writes
// such bytes. No clear-screen, window title, clipboard write or NUL from
// the data reaches the terminal, and a line stays one line. Text already
// shown this way is unchanged.
std::string terminal_safe(std::string_view text);
// The same for a text of several lines: each line as terminal_safe shows
// it, the line ends kept.
std::string terminal_safe_lines(std::string_view text);

// `text` with each sequence that is not UTF-8 replaced by U+FFFD, the
// replacement character: text for a document that must be UTF-8 (the
// pictures' XML).
std::string valid_utf8(std::string_view text);

// `text` cut to at most `bytes` bytes, at a character boundary, with "…"
// after it when something was cut: a value of any length quoted in a
// message makes a message of a line or two.
inline constexpr std::size_t kQuotedBytes = 80;
std::string shortened(std::string_view text, std::size_t bytes = kQuotedBytes);

// Text for XML and HTML: &, <, >, " and ' replaced by entities, and the
// control characters that XML forbids replaced by '?'.
std::string markup_escaped(std::string_view text);

// `text` broken at blanks into lines of at most `width` characters, joined
// by line ends (a word longer than `width` keeps a line of its own).
std::string wrapped(std::string_view text, std::size_t width);

}  // namespace coxpct::text
