// Small text operations shared by every layer: blank trimming, comparison
// with letter case ignored, right alignment in a field, word wrapping and
// the escapes of markup.
#pragma once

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

// Text for XML and HTML: &, <, >, " and ' replaced by entities, and the
// control characters that XML forbids replaced by '?'.
std::string markup_escaped(std::string_view text);

// `text` broken at blanks into lines of at most `width` characters, joined
// by line ends (a word longer than `width` keeps a line of its own).
std::string wrapped(std::string_view text, std::size_t width);

}  // namespace coxpct::text
