// The analysis of a caller's format: every faulty item is reported with its
// own code and the analysis goes on with the next item; only a format too
// short to hold an item, or one whose list never closes, ends it at once.
#include <string>
#include <string_view>

#include "errors/errors.h"
#include "printer/descriptor_syntax.h"
#include "printer/formats.h"

namespace coxpct::printer {
namespace {

using detail::find_letter;
using detail::kDescriptorLetters;
using detail::normalise;
using detail::read_signed;
using detail::read_unsigned;

// The item as the caller wrote it fills %(L1), blanks included.
void report_item(int code, std::string_view written, std::string_view text) {
  // The item's text is handed over first because the message built by E1MES refers to it as %(L1).
  E1PRML(-1, written);
  E1MES(ErrorType::kTerminal, code, text);
}

// Used where the text also names the descriptor as %(L2). The one-character view points at the
// parameter `letter`, so it is good only until this function returns.
void report_letter_item(int code, std::string_view written, char letter,
                        std::string_view text) {
  E1PRML(-1, written);
  E1PRML(2, std::string_view(&letter, 1));
  E1MES(ErrorType::kTerminal, code, text);
}

// These texts are named because more than one place reports them. A bad width character is code 11
// in all four validators, a bad fraction character is 18 for both the exponent and the F items,
// and a bad digit count character is 13 for V, W and I. The texts for a short format and a null
// item go out under different codes in the two analyses: 35 and 34 for real formats, 16 and 15 for
// integer ones.
constexpr std::string_view kBadRepeatCharacter =
    "The following format in FMT contains an invalid character for the repeat "
    "specification: '%(L1)'";
constexpr std::string_view kZeroRepeat =
    "The following format in FMT contains an invalid repeat specification: "
    "'%(L1)'";
constexpr std::string_view kBadWidthCharacter =
    "The following format in FMT contains an invalid character for the field "
    "width: '%(L1)'";
constexpr std::string_view kBadSignificantCharacter =
    "The following format in FMT contains an invalid character for the number "
    "of significant digits: '%(L1)'";
constexpr std::string_view kBadFractionCharacter =
    "The following format in FMT contains an invalid character for the number "
    "of digits in the fractional part: '%(L1)'";
constexpr std::string_view kInvalidFormat = "FMT is an invalid FORTRAN format: '%(L1)'";
constexpr std::string_view kNoLeftParen =
    "The first non-blank position of FMT must be a left parenthesis.";
constexpr std::string_view kNoRightParen =
    "The last non-blank position of FMT must be a right parenthesis.";
constexpr std::string_view kNullItem = "A null string is encountered in FMT: '%(L1)'";

// The parts of one normalised item around its descriptor letter.
struct ItemParts {
  // Can be empty although a "P" was written, as when the "P" comes first; `has_scale` tells that
  // case from an item without any "P".
  std::string_view scale;  // text before "P" (E, D, G and F only)
  bool has_scale = false;
  std::string_view repeat;
  std::string_view body;   // after the letter
};

// Splits "1P3E12.4" at the E into scale "1", repeat "3" and body "12.4". When `scalable` is false
// a "P" is not looked for and stays in the repeat text, where the repeat check has to deal with
// it. The parts are views into `item`, so the normalised string must outlive them.
ItemParts cut_item(std::string_view item, std::size_t letter, bool scalable) {
  ItemParts parts;
  std::string_view prefix = item.substr(0, letter);
  const std::size_t p = prefix.find('P');
  if (scalable && p != std::string_view::npos) {
    parts.has_scale = true;
    parts.scale = prefix.substr(0, p);
    prefix = prefix.substr(p + 1);
  }
  parts.repeat = prefix;
  parts.body = item.substr(letter + 1);
  return parts;
}

// Reads the repeat count (1 when absent); false after reporting a faulty one.
bool read_repeat(std::string_view repeat, std::string_view written, int& count) {
  count = 1;
  if (repeat.empty()) return true;
  // The characters are checked before the value, so the zero test below only ever sees a count
  // that was really read.
  if (!read_unsigned(repeat, count)) {
    report_item(8, written, kBadRepeatCharacter);
    return false;
  }
  if (count == 0) {
    report_item(9, written, kZeroRepeat);
    return false;
  }
  return true;
}

// The numbers after the letter: w, then after "." a second number, then for
// E, D and G an optional exponent part.
struct Numbers {
  // Needed beside `second`, which is empty both for "10" and for "10.".
  bool has_dot = false;
  std::string_view width;
  std::string_view second;
  bool has_exponent = false;
  std::string_view exponent;
};

// With an exponent allowed, "12.4E3" gives width "12", second "4" and exponent "3". The E is
// searched for only after the dot. Without permission it stays inside `second`, so that the number
// reader sees it. A body without a dot becomes the width as a whole, and it is left to each
// validator whether that is acceptable.
Numbers cut_numbers(std::string_view body, bool exponent_allowed) {
  Numbers n;
  const std::size_t dot = body.find('.');
  n.width = body.substr(0, dot);
  if (dot == std::string_view::npos) return n;
  n.has_dot = true;
  std::string_view rest = body.substr(dot + 1);
  const std::size_t e = exponent_allowed ? rest.find('E') : std::string_view::npos;
  n.second = rest.substr(0, e);
  if (e != std::string_view::npos) {
    n.has_exponent = true;
    n.exponent = rest.substr(e + 1);
  }
  return n;
}

// Both bounds are included.
bool in_range(int value, int lower, int upper) { return value >= lower && value <= upper; }

// Each validator reports the first failure of its item and returns the
// field width of a valid item, or -1.

int validate_exponent_item(const ItemParts& parts, std::string_view written, char letter) {
  // The dot is compulsory here, and the checks run from left to right: width, fraction, exponent.
  // Each later range depends on the width having passed, so the order matters beyond the choice of
  // message.
  const Numbers n = cut_numbers(parts.body, true);
  if (!n.has_dot) {
    report_letter_item(22, written, letter,
                       "FMT contains the following invalid %(L2) format: '%(L1)'");
    return -1;
  }
  int w = 0;
  if (!read_unsigned(n.width, w)) {
    report_item(11, written, kBadWidthCharacter);
    return -1;
  }
  // The lower bound of 8 also keeps the upper limit w - 7 of the next range from falling below 1.
  if (!in_range(w, 8, 40)) {
    report_letter_item(23, written, letter,
                       "The following format in FMT contains an invalid field width "
                       "for the %(L2) format: '%(L1)'");
    return -1;
  }
  int d = 0;
  if (!read_unsigned(n.second, d)) {
    report_item(18, written, kBadFractionCharacter);
    return -1;
  }
  // A width of 12 allows 0 to 5 fractional digits, so "E12.5" passes and "E12.6" is reported with
  // code 26.
  if (!in_range(d, 0, w - 7)) {
    report_letter_item(26, written, letter,
                       "FMT contains an invalid number of digits for the fractional part "
                       "for the following %(L2) format: '%(L1)'");
    return -1;
  }
  // The exponent part may be left out. When it is written it must be at least 1, but it has no
  // upper limit here and does not change the width returned.
  if (!n.has_exponent) return w;
  int e = 0;
  if (!read_unsigned(n.exponent, e)) {
    report_item(24, written,
                "The following format contains an invalid character for the number "
                "of digits for the exponent: '%(L1)'");
    return -1;
  }
  if (e < 1) {
    report_item(25, written,
                "The following format in FMT contains an invalid number of digits "
                "for the exponent: '%(L1)'");
    return -1;
  }
  return w;
}

int validate_fixed_item(const ItemParts& parts, std::string_view written) {
  // No exponent is split off, so an E after the dot remains in the fraction text.
  const Numbers n = cut_numbers(parts.body, false);
  if (!n.has_dot) {
    report_item(16, written, "FMT contains the following invalid F format: '%(L1)'");
    return -1;
  }
  int w = 0;
  if (!read_unsigned(n.width, w)) {
    report_item(11, written, kBadWidthCharacter);
    return -1;
  }
  if (!in_range(w, 2, 40)) {
    report_item(17, written,
                "The following format in FMT contains an invalid field width for an F "
                "format: '%(L1)'");
    return -1;
  }
  int d = 0;
  if (!read_unsigned(n.second, d)) {
    report_item(18, written, kBadFractionCharacter);
    return -1;
  }
  // Two positions of the field are kept back: "F10.8" passes and "F10.9" gives code 19. The
  // narrowest item accepted is "F2.0".
  if (!in_range(d, 0, w - 2)) {
    report_item(19, written,
                "The following format in FMT contains an invalid number of digits in "
                "the fractional part for an F format: '%(L1)'");
    return -1;
  }
  return w;
}

int validate_automatic_item(const ItemParts& parts, std::string_view written) {
  // V and W share all rules, codes and texts, so the letter itself is not passed in.
  const Numbers n = cut_numbers(parts.body, false);
  if (!n.has_dot) {
    report_item(10, written,
                "The following format in FMT contains an invalid V or W format: '%(L1)'");
    return -1;
  }
  int w = 0;
  if (!read_unsigned(n.width, w)) {
    report_item(11, written, kBadWidthCharacter);
    return -1;
  }
  if (!in_range(w, 3, 40)) {
    report_item(12, written,
                "The following format in FMT contains an invalid field width for a V "
                "or W format: '%(L1)'");
    return -1;
  }
  int s = 0;
  if (!read_unsigned(n.second, s)) {
    report_item(13, written, kBadSignificantCharacter);
    return -1;
  }
  // The digit count may be 0 and is at most w - 2, so "W10.8" passes and "W10.9" gives code 14.
  if (!in_range(s, 0, w - 2)) {
    report_item(14, written,
                "The following format in FMT contains an invalid number of significant "
                "digits for a V or W format: '%(L1)'");
    return -1;
  }
  return w;
}

// The I item differs between the printers only in two codes and texts.
struct IntegerItemCodes {
  int width_range;
  std::string_view width_range_text;
  int digits_range;
  std::string_view digits_range_text;
};

constexpr IntegerItemCodes kRealPrinterI{
    20,
    "The following format in FMT contains an invalid field width for an I format: "
    "'%(L1)'",
    21,
    "The following format in FMT contains an invalid number of digits (including "
    "leading zeros) to be printed for an I format: '%(L1)'"};

constexpr IntegerItemCodes kIntegerPrinterI{
    10,
    "The following format in FMT contains an invalid field width for an I format: "
    "'%(L1)'",
    12,
    "The following format in FMT contains an invalid number of significant digits "
    "for an I format: '%(L1)'"};

int validate_integer_item(const ItemParts& parts, std::string_view written,
                          const IntegerItemCodes& codes) {
  // Unlike the other validators this one accepts a body without a dot: "I5" returns 5 as soon as
  // the width has passed.
  const Numbers n = cut_numbers(parts.body, false);
  int w = 0;
  if (!read_unsigned(n.width, w)) {
    report_item(11, written, kBadWidthCharacter);
    return -1;
  }
  if (!in_range(w, 1, 40)) {
    report_item(codes.width_range, written, codes.width_range_text);
    return -1;
  }
  if (!n.has_dot) return w;
  int m = 0;
  if (!read_unsigned(n.second, m)) {
    report_item(13, written, kBadSignificantCharacter);
    return -1;
  }
  // The digit count may fill the whole field, so "I5.5" is valid and "I5.6" is not.
  if (!in_range(m, 0, w)) {
    report_item(codes.digits_range, written, codes.digits_range_text);
    return -1;
  }
  return w;
}

// Repeat count first, then the scale factor, then the numbers.
int validate_real_item(const std::string& item, std::size_t letter, std::string_view written) {
  // The letter decides whether a "P" is a scale factor. In an I, V or W item it is left in the
  // repeat text instead of being cut off.
  const char kind = item[letter];
  const bool scalable = kind == 'E' || kind == 'D' || kind == 'G' || kind == 'F';
  const ItemParts parts = cut_item(item, letter, scalable);
  int repeat = 1;
  if (!read_repeat(parts.repeat, written, repeat)) return -1;
  int scale = 0;
  // Only the form of the scale factor is checked; its value is not used afterwards and has no
  // range test.
  if (parts.has_scale && !read_signed(parts.scale, scale)) {
    report_item(15, written,
                "The following format in FMT contains an invalid character for the "
                "scale factor: '%(L1)'");
    return -1;
  }
  // The default branch takes every letter not named above, which is how V and W get here. A letter
  // added to the descriptor letters would be checked as a V or W item unless it gets its own case.
  switch (kind) {
    case 'E':
    case 'D':
    case 'G':
      return validate_exponent_item(parts, written, kind);
    case 'F':
      return validate_fixed_item(parts, written);
    case 'I':
      return validate_integer_item(parts, written, kRealPrinterI);
    default:
      return validate_automatic_item(parts, written);
  }
}

// A faulty item brings -1, and `fw_max` starts at -1, so failed items can be passed in without a
// test and a format with no valid item ends with -1.
void raise(int& fw_max, int width) {
  if (width > fw_max) fw_max = width;
}

}  // namespace

void analyse_real_format(std::string_view fmt, int& fw_max, bool& single_auto) {
  // Both results are set before anything can return, so a caller gets defined values after an
  // error too.
  fw_max = -1;
  single_auto = false;
  const detail::SplitFormat split = detail::split_format(fmt);
  // The shortest format that holds an item, such as "(I5)", takes four positions. Anything shorter
  // is reported as a whole, cut at its last non-blank character.
  if (split.last_non_blank < 4) {
    E1PRML(-1, fmt.substr(0, static_cast<std::size_t>(split.last_non_blank)));
    E1MES(ErrorType::kTerminal, 35, kInvalidFormat);
    return;
  }
  // A missing parenthesis is reported but does not stop the items from being checked, so one call
  // can show the caller several errors.
  if (!split.opens_with_paren) E1MES(ErrorType::kTerminal, 6, kNoLeftParen);

  // An unclosed list does not count as a single item, which keeps `single_auto` false for it.
  const bool one_item = split.closed && split.items.size() == 1;
  for (std::string_view written : split.items) {
    const std::string item = normalise(written);
    if (item.empty()) {
      report_item(34, written, kNullItem);
      continue;
    }
    const std::size_t auto_letter = find_letter(item, "VW");
    // A lone V or W item is handled here and not in validate_real_item because its repeat count is
    // needed afterwards, and that function does not hand it out.
    if (one_item && auto_letter != std::string::npos) {
      int repeat = 1;
      const ItemParts parts = cut_item(item, auto_letter, false);
      if (!read_repeat(parts.repeat, written, repeat)) continue;
      const int width = validate_automatic_item(parts, written);
      raise(fw_max, width);
      // "(W10.4)" and "(1W10.4)" set this to true. "(2W10.4)" leaves it false though its width 10
      // still counts, and an invalid item has width -1 and leaves it false as well.
      single_auto = width > 0 && repeat == 1;
      continue;
    }
    const std::size_t letter = find_letter(item, kDescriptorLetters);
    if (letter == std::string::npos) {
      report_item(33, written,
                  "An invalid character is in FMT:  '%(L1)'  Only D, E, F, G, I, V and W "
                  "edit descriptors are allowed in this routine.");
      continue;
    }
    raise(fw_max, validate_real_item(item, letter, written));
  }
  // Reported last, so it follows the messages about single items.
  if (!split.closed) E1MES(ErrorType::kTerminal, 7, kNoRightParen);
}

void analyse_integer_format(std::string_view fmt, int& fw_max) {
  // Goes through the same steps as the real analysis, with its own codes and without the case of a
  // single automatic item.
  fw_max = -1;
  const detail::SplitFormat split = detail::split_format(fmt);
  if (split.last_non_blank < 4) {
    E1PRML(-1, fmt.substr(0, static_cast<std::size_t>(split.last_non_blank)));
    E1MES(ErrorType::kTerminal, 16, kInvalidFormat);
    return;
  }
  if (!split.opens_with_paren) E1MES(ErrorType::kTerminal, 6, kNoLeftParen);

  for (std::string_view written : split.items) {
    const std::string item = normalise(written);
    if (item.empty()) {
      report_item(15, written, kNullItem);
      continue;
    }
    const std::size_t letter = find_letter(item, kDescriptorLetters);
    // A letter that is valid in a real format is treated like no letter at all: both give code 14.
    if (letter == std::string::npos || item[letter] != 'I') {
      report_item(14, written,
                  "An invalid character is in FMT:  '%(L1)'  Only an I edit descriptor is "
                  "allowed in this routine.");
      continue;
    }
    const ItemParts parts = cut_item(item, letter, false);
    int repeat = 1;
    if (!read_repeat(parts.repeat, written, repeat)) continue;
    raise(fw_max, validate_integer_item(parts, written, kIntegerPrinterI));
  }
  if (!split.closed) E1MES(ErrorType::kTerminal, 7, kNoRightParen);
}

std::string column_descriptor(std::string_view fmt, int j) {
  struct Entry {
    std::string text;
    int repeat;
  };
  // Each entry stands for `repeat` neighbouring columns, so a large repeat count costs no memory.
  // The format is not checked here and nothing is reported.
  std::vector<Entry> entries;
  long long columns = 0;
  for (std::string_view written : detail::split_format(fmt).items) {
    const std::string item = normalise(written);
    std::string rest;
    const std::optional<int> repeat = detail::repeat_count(item, rest);
    // An absent count, or one below 1, is taken as 1. Every entry thus covers at least one column,
    // and the divisor below cannot be zero once there is an entry.
    const int count = repeat.value_or(1) < 1 ? 1 : repeat.value_or(1);
    entries.push_back({"(" + rest + ")", count});
    columns += count;
  }
  // Must come before the remainder, which would divide by zero without any items.
  if (entries.empty()) return "()";
  // Takes j to a zero-based place within one cycle. For "(2F10.3,I5)" a cycle has 3 columns: j = 3
  // gives place 2, which passes over the two F columns and lands on "(I5)", while j = 4 gives
  // place 0 and starts again at "(F10.3)".
  long long position = (static_cast<long long>(j < 1 ? 1 : j) - 1) % columns;
  for (const Entry& entry : entries) {
    if (position < entry.repeat) return entry.text.substr(0, 20);
    position -= entry.repeat;
  }
  // The place is smaller than the sum of all repeats, so the loop has already returned; this line
  // gives the function a result on every path.
  return entries.back().text.substr(0, 20);
}

int descriptor_field_width(std::string_view descriptor) {
  const std::string text = normalise(descriptor);
  const std::size_t letter = find_letter(text, kDescriptorLetters);
  if (letter == std::string::npos) return 0;
  // The digits run from the letter to the first dot or closing parenthesis: in "(W12.4)" that is
  // "12". If neither is found, the rest of the text is taken.
  const std::size_t end = text.find_first_of(".)", letter + 1);
  int width = 0;
  if (!read_unsigned(std::string_view(text).substr(letter + 1, end == std::string::npos
                                                                    ? std::string::npos
                                                                    : end - letter - 1),
                     width)) {
    // No letter and an unreadable number both give 0, without a message, so 0 means that no width
    // is known.
    return 0;
  }
  return width;
}

bool is_automatic_descriptor(std::string_view descriptor) {
  // Normalising first lets a descriptor with blanks or in lower case be compared with capital
  // letters.
  const std::string text = normalise(descriptor);
  const std::size_t letter = find_letter(text, kDescriptorLetters);
  return letter != std::string::npos && (text[letter] == 'V' || text[letter] == 'W');
}

}  // namespace coxpct::printer
