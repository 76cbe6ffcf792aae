// Texts measured and laid out with the font metrics of the pictures
// (plots/font_metrics.h): widths, line boxes, wrapping to a width, and
// labels shortened to a width while they stay apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace coxpct::plots::text {

struct Font {
  double size = 13.0;  // pixels
  bool bold = false;
};

// The code points of UTF-8 text; a byte that does not start a well-formed
// character is one code point of its own (U+FFFD).
std::u32string code_points(std::string_view utf8);

// The advance width of the text in pixels.
double width(std::string_view utf8, const Font& font);

// The box of a line reaches from baseline - ascent to baseline + descent.
double ascent(const Font& font);
double descent(const Font& font);

// The words of `text` (split at blanks) in lines no wider than
// `max_width`; a word wider than that alone is split between characters,
// so that no line is wider. `first_width`, when positive, is the room of
// the first line.
std::vector<std::string> wrap(std::string_view text, const Font& font, double max_width,
                              double first_width = 0.0);

// `text` cut to at most `max_width` with an ellipsis at the cut, between
// characters; the text itself when it fits.
std::string shortened(std::string_view text, const Font& font, double max_width);

// Labels no wider than `max_width` that a reader can still tell apart:
// each label as it is when it fits; else the labels cut at their end, or at
// their start, or around the first character where they differ, whichever
// keeps them distinct, each cut marked by an ellipsis. When no such cut
// keeps them apart the labels are returned whole.
std::vector<std::string> shortened_apart(const std::vector<std::string>& labels, const Font& font,
                                         double max_width);

}  // namespace coxpct::plots::text
