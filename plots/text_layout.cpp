/*
 * Measures UTF-8 text from tables of character widths, with no renderer, and wraps or cuts it to a
 * width in pixels. decode turns bytes into code points, advance looks up each one's width and
 * width() adds them up; the wrapping and shortening functions try ever longer pieces against that
 * measure. Cuts fall between whole characters, and a malformed byte counts as one replacement
 * character, so text that is not valid UTF-8 can be measured too. The tables are only read and no
 * state is kept between calls.
 */
#include "plots/text_layout.h"

#include <algorithm>
#include <set>

#include "plots/font_metrics.h"

namespace coxpct::plots::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr const char* kEllipsis = "\u2026";

const fonts::Face& face_of(const Font& font) { return font.bold ? fonts::kBold : fonts::kRegular; }

// The runs must be sorted by `first` and not overlap: the search finds the first run that starts
// after the code, so the one before it is the only candidate. A code before the first run, or in a
// gap between runs, counts as a full em.
int advance(const fonts::Face& face, char32_t code) {
  const fonts::CodeRun* end = face.runs + face.run_count;
  const fonts::CodeRun* run = std::upper_bound(
      face.runs, end, code, [](char32_t c, const fonts::CodeRun& r) { return c < r.first; });
  if (run == face.runs) return face.units_per_em;
  --run;
  if (code > run->last) return face.units_per_em;
  return face.widths[run->offset + (code - run->first)];
}

// The length of the UTF-8 character that starts at `at`, and its code
// point; 1 and U+FFFD for a byte that starts none.
std::size_t decode(std::string_view s, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char lead = byte(0);
  // The high bits of the lead byte give the length: 110 starts two bytes, 1110 three and 11110
  // four. A stray continuation byte matches none and gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                       : (lead >> 3) == 0x1E                ? 4
                                                            : 0;
  if (length == 0 || at + length > s.size()) {
    code = kReplacement;
    return 1;
  }
  // The mask keeps the lead byte's payload bits, 0x0F for three bytes. E2 80 A6 starts as 2,
  // becomes 0x80 and then 0x2026.
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) {
      // Skips one byte, not the expected length, so a valid character right after a broken one is
      // still read. The result is at least 1, so loops over the text advance.
      code = kReplacement;
      return 1;
    }
    code = (code << 6) | (byte(k) & 0x3F);
  }
  return length;
}

// The byte offsets at which the characters of `s` start, and its length.
std::vector<std::size_t> character_starts(std::string_view s) {
  // Holds one entry more than there are characters, so character k lies between entries k and k +
  // 1. An "a", an ellipsis and a "b" give 0, 1, 4, 5; an empty text gives just 0.
  std::vector<std::size_t> starts;
  char32_t code = 0;
  for (std::size_t at = 0; at < s.size(); at += decode(s, at, code)) starts.push_back(at);
  starts.push_back(s.size());
  return starts;
}

// The longest run of whole characters from the start of `word` that fits.
std::size_t fitting_prefix(std::string_view word, const Font& font, double room) {
  const std::vector<std::size_t> starts = character_starts(word);
  // Taken even when it is wider than the room: with a cut of 0, the loop in wrap would never
  // shorten the word and never end.
  std::size_t fits = starts[1 < starts.size() ? 1 : 0];  // at least one character
  for (std::size_t k = 1; k < starts.size(); ++k) {
    if (width(word.substr(0, starts[k]), font) > room) break;
    fits = starts[k];
  }
  return fits;
}

// Splits at plain spaces alone and drops empty pieces, so runs of spaces collapse. A no-break
// space stays inside its word, which keeps "karno = 60" written with them on one line.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

bool all_distinct(const std::vector<std::string>& labels) {
  return std::set<std::string>(labels.begin(), labels.end()).size() == labels.size();
}

bool all_fit(const std::vector<std::string>& labels, const Font& font, double max_width) {
  return std::all_of(labels.begin(), labels.end(),
                     [&](const std::string& l) { return width(l, font) <= max_width; });
}

// The text cut at its start: an ellipsis and the longest ending that fits.
std::string shortened_at_start(std::string_view s, const Font& font, double max_width) {
  if (width(s, font) <= max_width) return std::string(s);
  const std::vector<std::size_t> starts = character_starts(s);
  std::string best = kEllipsis;
  // Walks from the last character back to the first; the test reads k before lowering it, so the
  // unsigned index is not used after passing zero.
  for (std::size_t k = starts.size() - 1; k-- > 0;) {
    const std::string candidate = kEllipsis + std::string(s.substr(starts[k]));
    if (width(candidate, font) > max_width) break;
    best = candidate;
  }
  return best;
}

// The number of characters the labels share at their start.
std::size_t shared_start(const std::vector<std::u32string>& labels) {
  // Counts characters, not bytes, and stops where a label ends or differs: "arm A" and "arm B"
  // share 4. Needs at least one label, or the loop would not end; shortened_apart returns early
  // for an empty list.
  std::size_t n = 0;
  for (;;) {
    for (const std::u32string& l : labels) {
      if (n >= l.size() || l[n] != labels.front()[n]) return n;
    }
    ++n;
  }
}

// The text from a few characters before character `from`, with an
// ellipsis on each side that was cut, as long as it fits.
std::string window_from(std::string_view s, std::size_t from, const Font& font, double max_width) {
  const std::vector<std::size_t> starts = character_starts(s);
  const std::size_t characters = starts.size() - 1;
  // Two shared characters are kept before the difference as context. The result is empty if not
  // even one character with its ellipses fits.
  const std::size_t first = from >= 2 ? from - 2 : 0;
  std::string best;
  for (std::size_t last = first + 1; last <= characters; ++last) {
    std::string candidate = (first > 0 ? kEllipsis : "") +
                            std::string(s.substr(starts[first], starts[last] - starts[first])) +
                            (last < characters ? kEllipsis : "");
    if (width(candidate, font) > max_width) break;
    best = std::move(candidate);
  }
  return best;
}

}  // namespace

std::u32string code_points(std::string_view utf8) {
  std::u32string codes;
  char32_t code = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    at += decode(utf8, at, code);
    codes.push_back(code);
  }
  return codes;
}

double width(std::string_view utf8, const Font& font) {
  const fonts::Face& face = face_of(font);
  // Summed in whole font units and scaled once, so no rounding builds up over a long text. At 1000
  // units per em, 1500 units in a 13 px font are 19.5 px. Kerning is not counted.
  long units = 0;
  for (char32_t code : code_points(utf8)) units += advance(face, code);
  return static_cast<double>(units) * font.size / face.units_per_em;
}

double ascent(const Font& font) {
  const fonts::Face& face = face_of(font);
  return face.ascent * font.size / face.units_per_em;
}

double descent(const Font& font) {
  const fonts::Face& face = face_of(font);
  return face.descent * font.size / face.units_per_em;
}

std::vector<std::string> wrap(std::string_view text, const Font& font, double max_width,
                              double first_width) {
  // Starts with one line, so an empty text gives one empty line, not none.
  std::vector<std::string> lines(1);
  // Asked anew at each use, since the limit changes from first_width to max_width once a second
  // line exists. A first_width of zero or less means no special first line.
  const auto room = [&] { return lines.size() == 1 && first_width > 0.0 ? first_width : max_width; };
  for (std::string word : words_of(text)) {
    std::string& line = lines.back();
    const std::string joined = line.empty() ? word : line + " " + word;
    if (width(joined, font) <= room()) {
      line = joined;
      continue;
    }
    // Adding a line can move the vector's storage, so `line` must not be used from here on; the
    // code below goes through lines.back().
    if (!line.empty()) lines.emplace_back();
    // A word wider than a whole line is cut into pieces that each fill one, and the rest stays
    // open for the words that follow. max_width must not be negative, or even the empty rest would
    // count as too wide.
    while (width(word, font) > room()) {
      const std::size_t cut = fitting_prefix(word, font, room());
      lines.back() = word.substr(0, cut);
      word.erase(0, cut);
      lines.emplace_back();
    }
    lines.back() = word;
  }
  return lines;
}

std::string shortened(std::string_view text, const Font& font, double max_width) {
  if (width(text, font) <= max_width) return std::string(text);
  const std::vector<std::size_t> starts = character_starts(text);
  std::string best = kEllipsis;
  // Stops before the full text, which is already too wide without an ellipsis. If no character
  // fits beside it, the ellipsis alone is returned, whatever its width.
  for (std::size_t k = 1; k + 1 < starts.size(); ++k) {
    const std::string candidate = std::string(text.substr(0, starts[k])) + kEllipsis;
    if (width(candidate, font) > max_width) break;
    best = candidate;
  }
  return best;
}

// Tries cuts in turn and takes the first that keeps the labels distinct: the end, then the start,
// then a window around the first difference. If none does, the labels come back whole and may
// exceed max_width, so the caller must measure the result. Labels with duplicates come back at
// once, as no cut could tell them apart.
std::vector<std::string> shortened_apart(const std::vector<std::string>& labels, const Font& font,
                                         double max_width) {
  if (all_fit(labels, font, max_width) || !all_distinct(labels)) return labels;
  std::vector<std::string> cut_end, cut_start, around;
  std::vector<std::u32string> codes;
  for (const std::string& l : labels) {
    cut_end.push_back(shortened(l, font, max_width));
    cut_start.push_back(shortened_at_start(l, font, max_width));
    codes.push_back(code_points(l));
  }
  if (all_distinct(cut_end)) return cut_end;
  if (all_distinct(cut_start)) return cut_start;
  // Serves labels that differ in the middle: "dose 10 mg daily" and "dose 20 mg daily" share 5
  // characters, so their windows start at character 3 and can show "e 10" and "e 20" between
  // ellipses.
  const std::size_t differ = shared_start(codes);
  for (const std::string& l : labels) {
    around.push_back(width(l, font) <= max_width ? l : window_from(l, differ, font, max_width));
  }
  if (all_distinct(around) && all_fit(around, font, max_width)) return around;
  return labels;
}

}  // namespace coxpct::plots::text
