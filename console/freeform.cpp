#include "console/freeform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "console/console.h"
#include "console/decimal.h"
#include "console/exit_status.h"
#include "console/stop.h"
#include "console/text.h"

namespace coxpct::console {
namespace {

// ---- Free-form output -------------------------------------------------------

constexpr int kRealFieldWidth = 15;
constexpr int kFixedPartWidth = 11;
constexpr int kSignificantDigits = 7;
constexpr int kLineWidth = 80;
// A free-form field is never cut: a text wider than it widens it.
constexpr auto kKeepWhole = text::Overflow::kKeepWhole;

std::string fixed_form(bool negative, const Decimal& rounded) {
  // 0.1 <= |value| < 10^7: seven significant digits, exponent 0..7.
  const auto integer_count = static_cast<std::size_t>(rounded.exponent);
  std::string integer = integer_count == 0 ? "0" : rounded.digits.substr(0, integer_count);
  std::string text = (negative ? "-" : "") + integer + "." + rounded.digits.substr(integer_count);
  return text::right_aligned(text, kFixedPartWidth, kKeepWhole) + "    ";
}

std::string exponent_form(bool negative, const Decimal& rounded) {
  const int e = rounded.exponent;
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
  std::string text = (negative ? "-" : "") + std::string("0.") + rounded.digits + exponent;
  return text::right_aligned(text, kRealFieldWidth, kKeepWhole);
}

class ListWriter {
 public:
  void add(const ListItem& item) {
    if (item.kind == ListItem::Kind::kReal) {
      add_number(real_field(item.value));
    } else {
      add_text(item.text);
    }
  }

  void finish() { write_record(line_); }

 private:
  void add_number(const std::string& field) {
    if (!fits(field.size())) new_line();
    line_ += field;
    last_was_number_ = true;
  }

  void add_text(std::string_view text) {
    const std::size_t gap = last_was_number_ ? 1 : 0;
    if (!fits(gap + text.size()) && has_items()) {
      new_line();
    } else if (gap == 1) {
      line_ += ' ';
    }
    // A text longer than a whole line continues on the next lines.
    while (!fits(text.size())) {
      const std::size_t room = kLineWidth - line_.size();
      line_ += text.substr(0, room);
      text.remove_prefix(room);
      new_line();
    }
    line_ += text;
    last_was_number_ = false;
  }

  bool fits(std::size_t width) const { return line_.size() + width <= kLineWidth; }
  bool has_items() const { return line_.size() > 1; }

  void new_line() {
    write_record(line_);
    line_ = " ";
    last_was_number_ = false;
  }

  std::string line_ = " ";
  bool last_was_number_ = false;
};

// ---- Free-form input --------------------------------------------------------

bool is_separator(char c) {
  return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view without_sign(std::string_view token) {
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
  return token;
}

enum class ParseError { kNone, kNotInteger, kIntegerRange, kNotReal, kRealRange };

ParseError parse_integer(std::string_view token, int& value) {
  const std::string_view digits = without_sign(token);
  if (digits.empty()) return ParseError::kNotInteger;
  for (char c : digits) {
    if (!is_digit(c)) return ParseError::kNotInteger;
  }
  // from_chars takes a minus sign but not a plus sign.
  const std::string_view number = token[0] == '+' ? digits : token;
  int parsed = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (result.ec == std::errc::result_out_of_range) return ParseError::kIntegerRange;
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
    return ParseError::kNotInteger;
  }
  value = parsed;
  return ParseError::kNone;
}

// A real: optional sign, digits with an optional point (at least one digit),
// and an optional exponent E or D (either case) with optional sign and digits.
// Returns the order of magnitude (|value| ~ 10^order) of a nonzero value, to
// tell an overflow from an underflow, and the text in the form from_chars
// reads.
struct RealSyntax {
  bool valid = false;
  bool zero = true;
  long long order = 0;
  std::string normalised;
};

RealSyntax real_syntax(std::string_view token) {
  RealSyntax s;
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    if (token[i] == '-') s.normalised += '-';
    ++i;
  }
  int mantissa_digits = 0;
  long long integer_significant = 0;   // significant digits before the point
  long long leading_fraction_zeros = 0;
  bool seen_point = false;
  bool seen_nonzero = false;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (is_digit(c)) {
      ++mantissa_digits;
      if (c != '0') seen_nonzero = true;
      if (!seen_point && seen_nonzero) ++integer_significant;
      if (seen_point && !seen_nonzero) ++leading_fraction_zeros;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
    s.normalised += c;
  }
  if (mantissa_digits == 0) return s;
  long long exponent = 0;
  if (i < token.size()) {
    const char letter = token[i];
    if (letter != 'e' && letter != 'E' && letter != 'd' && letter != 'D') return s;
    s.normalised += 'e';
    ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
      negative = token[i] == '-';
      s.normalised += token[i];
      ++i;
    }
    if (i == token.size()) return s;
    for (; i < token.size(); ++i) {
      if (!is_digit(token[i])) return s;
      s.normalised += token[i];
      if (exponent < 1000000000) exponent = exponent * 10 + (token[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  s.valid = true;
  s.zero = !seen_nonzero;
  s.order = (integer_significant > 0 ? integer_significant - 1 : -(leading_fraction_zeros + 1)) +
            exponent;
  return s;
}

// The value of a token parse_real has read, in double: what single
// precision rounded (0 for a value too small even for double).
double exact_value(std::string_view token) {
  if (text::equals_ignoring_case(without_sign(token), "nan")) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const std::string& text = real_syntax(token).normalised;
  double parsed = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  return result.ec == std::errc() ? parsed : 0.0;
}

ParseError parse_real(std::string_view token, float& value) {
  const std::string_view unsigned_part = without_sign(token);
  if (text::equals_ignoring_case(unsigned_part, "nan")) {
    value = std::numeric_limits<float>::quiet_NaN();
    return ParseError::kNone;
  }
  const RealSyntax syntax = real_syntax(token);
  if (!syntax.valid) return ParseError::kNotReal;
  const bool negative = token[0] == '-';
  const std::string& text = syntax.normalised;
  float parsed = 0.0f;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a single-precision real: it is read as zero.
    if (syntax.order < 0) {
      value = negative ? -0.0f : 0.0f;
      return ParseError::kNone;
    }
    return ParseError::kRealRange;
  }
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return ParseError::kNotReal;
  }
  if (std::isinf(parsed)) return ParseError::kRealRange;
  value = parsed;
  return ParseError::kNone;
}

std::string kind_of_error(ParseError error) {
  switch (error) {
    case ParseError::kNotInteger: return "is not an integer";
    case ParseError::kIntegerRange: return "is outside the range of an integer";
    case ParseError::kNotReal: return "is not a number";
    case ParseError::kRealRange: return "is too large for a real number";
    case ParseError::kNone: break;
  }
  return "";
}

// The token as the report shows it: cut to a readable length and escaped.
std::string shown_token(std::string_view token) {
  constexpr std::size_t kShown = 40;
  std::string shown = "\"" + escaped(token.substr(0, kShown));
  if (token.size() > kShown) shown += "...";
  return shown + "\"";
}

}  // namespace

// ---- Output -----------------------------------------------------------------

std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
      continue;
    }
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0x0F];
  }
  return shown;
}

namespace {

// The report of input that cannot be read, and the end of the run.
[[noreturn]] void stop_on_bad_input(const std::string& source_name, const std::string& what) {
  write_record(" ");
  write_record(" *** INPUT ERROR reading " + source_name + ": " + what);
  throw Stop(kInputFailureStatus);
}

}  // namespace

std::string real_field(float value) {
  const double v = value;
  if (auto shown = non_finite_text(v)) return text::right_aligned(*shown, kRealFieldWidth, kKeepWhole);
  if (v == 0.0) return text::right_aligned("0.000000", kFixedPartWidth, kKeepWhole) + "    ";
  const bool negative = v < 0.0;
  const Decimal rounded = round_to_digits(exact_decimal(std::fabs(v)), kSignificantDigits);
  // A carry (9999999.5 -> 10000000) leaves eight digits; the field has seven.
  Decimal seven = rounded;
  seven.digits.resize(kSignificantDigits);
  if (seven.exponent >= 0 && seven.exponent <= kSignificantDigits) return fixed_form(negative, seven);
  return exponent_form(negative, seven);
}

void write_list(const std::vector<ListItem>& items) {
  ListWriter writer;
  for (const ListItem& item : items) writer.add(item);
  writer.finish();
}

// ---- Input ------------------------------------------------------------------

FreeFormInput::FreeFormInput(std::istream& in, std::string source_name)
    : in_(in), source_name_(std::move(source_name)) {}

namespace {

// "item 3 of 5": the value that `read` values into a read of `wanted` is
// about to take.
std::string item_text(std::size_t read, std::size_t wanted) {
  return "item " + std::to_string(read + 1) + " of " + std::to_string(wanted);
}

// Only a complete read is stored.
void store(const std::vector<InputTarget>& targets,
           const std::vector<FreeFormInput::Value>& values) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (targets[k].integer != nullptr) {
      *targets[k].integer = values[k].integer;
    } else {
      *targets[k].real = values[k].real;
      if (targets[k].exact != nullptr) *targets[k].exact = values[k].exact;
    }
  }
}

}  // namespace

void FreeFormInput::read(const std::vector<InputTarget>& targets) {
  // A read of no values reads no line.
  if (targets.empty()) return;
  // Each read starts on a fresh line: the rest of the previous one is
  // discarded.
  if (!discard_rest_of_line()) stop_on_long_line(item_text(0, targets.size()));
  store(targets, read_values(targets));
}

std::vector<FreeFormInput::Value> FreeFormInput::read_values(
    const std::vector<InputTarget>& targets) {
  std::vector<Value> values;
  values.reserve(targets.size());
  std::string token;
  while (values.size() < targets.size()) {
    switch (next_token(token)) {
      case Scan::kLineEnd: break;
      case Scan::kSlash: return values;
      case Scan::kInputEnd:
        stop_on_bad_input(source_name_,
                          "end of input before " + item_text(values.size(), targets.size()) + ".");
      case Scan::kLineTooLong: stop_on_long_line(item_text(values.size(), targets.size()));
      case Scan::kTokenTooLong:
        stop_on_bad_token(item_text(values.size(), targets.size()), token,
                          "is longer than " + std::to_string(kMaxTokenLength) + " characters");
      case Scan::kToken:
        values.push_back(parsed_value(targets[values.size()], token, values.size(), targets.size()));
        break;
    }
  }
  return values;
}

FreeFormInput::Value FreeFormInput::parsed_value(const InputTarget& target,
                                                 const std::string& token, std::size_t read,
                                                 std::size_t wanted) const {
  Value value;
  const ParseError error = target.integer != nullptr ? parse_integer(token, value.integer)
                                                     : parse_real(token, value.real);
  if (error != ParseError::kNone) {
    stop_on_bad_token(item_text(read, wanted), token, kind_of_error(error));
  }
  if (target.exact != nullptr) value.exact = exact_value(token);
  return value;
}

void FreeFormInput::stop_on_long_line(const std::string& item) const {
  stop_on_bad_input(source_name_, "line " + std::to_string(line_number_) + " is longer than " +
                                      std::to_string(kMaxLineLength) + " characters, before " +
                                      item + ".");
}

void FreeFormInput::stop_on_bad_token(const std::string& item, const std::string& token,
                                      const std::string& what) const {
  stop_on_bad_input(source_name_, item + " (line " + std::to_string(line_number_) + "), " +
                                      shown_token(token) + ", " + what + ".");
}

// Characters are taken one at a time and only a token is kept, so that a
// file without line ends costs no more memory than its values. The line end
// or slash after a token stays in the stream for the next scan.
FreeFormInput::Scan FreeFormInput::next_token(std::string& token) {
  token.clear();
  std::streambuf* in = in_.rdbuf();
  if (!inside_line_) {
    if (in == nullptr || in->sgetc() == std::char_traits<char>::eof()) return Scan::kInputEnd;
    inside_line_ = true;
    line_length_ = 0;
    ++line_number_;
  }
  for (;;) {
    const int c = in->sgetc();
    if (c == std::char_traits<char>::eof() || c == '\n') {
      if (!token.empty()) return Scan::kToken;
      if (c == '\n') in->sbumpc();
      inside_line_ = false;
      return Scan::kLineEnd;
    }
    const char ch = std::char_traits<char>::to_char_type(c);
    if (ch == '/') return token.empty() ? Scan::kSlash : Scan::kToken;
    const bool separator = is_separator(ch);
    if (separator && !token.empty()) return Scan::kToken;
    if (!separator && token.size() == kMaxTokenLength) return Scan::kTokenTooLong;
    in->sbumpc();
    if (++line_length_ > kMaxLineLength) return Scan::kLineTooLong;
    if (!separator) token += ch;
  }
}

bool FreeFormInput::discard_rest_of_line() {
  std::streambuf* in = in_.rdbuf();
  while (inside_line_) {
    const int c = in->sbumpc();
    if (c == std::char_traits<char>::eof() || c == '\n') {
      inside_line_ = false;
    } else if (++line_length_ > kMaxLineLength) {
      return false;
    }
  }
  return true;
}

}  // namespace coxpct::console
