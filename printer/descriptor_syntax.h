// The pieces of format text that the analysis, the column descriptors, the
// automatic formats and the rendering share: splitting a format into its
// items, and reading the numbers of one edit descriptor.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coxpct::printer::detail {

// A format cut into items the way the analysis reads it.
struct SplitFormat {
  int last_non_blank = 1;        // 1-based; 1 for an all-blank text
  bool opens_with_paren = false; // first non-blank character is "("
  bool closed = false;           // the item list ended at a ")"
  std::vector<std::string_view> items;  // as written, between separators
};

SplitFormat split_format(std::string_view fmt);

// The item with its blanks removed and its letters in upper case.
std::string normalise(std::string_view text);

// Position of the first character of `text` that is one of `letters`.
std::size_t find_letter(std::string_view text, std::string_view letters);

inline constexpr std::string_view kDescriptorLetters = "DEFGIVW";

// Reads a non-empty run of digits; larger values saturate (they fail every
// range check anyway).
bool read_unsigned(std::string_view text, int& value);
// Reads an optionally signed integer.
bool read_signed(std::string_view text, int& value);

// The repeat count of a normalised item: 1 when absent; nullopt when it is
// not a number. `rest` receives the item without its repeat count (a scale
// factor stays in it).
std::optional<int> repeat_count(const std::string& item, std::string& rest);

// One edit descriptor with its numbers, read from a descriptor text such as
// "(1PE12.5)", "(0PF 6. 2)", "(I 5)" or "(G18.7E3)".
struct Descriptor {
  char letter = 0;
  int scale = 0;            // kP
  int width = 0;            // w
  int digits = -1;          // d, m or s; -1 when absent
  int exponent_digits = -1; // e of Ew.dEe; -1 when absent
};

std::optional<Descriptor> read_descriptor(std::string_view text);

}  // namespace coxpct::printer::detail
