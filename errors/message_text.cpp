// The parameter store and the building of a message from its template.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "console/text.h"
#include "errors/error_state.h"

namespace coxpct::errors::detail {
namespace {

constexpr int kKeyLength = 4;  // "*I1*"

bool is_parameter_letter(char c) {
  const char u = text::ascii_upper(c);
  return u == 'I' || u == 'R' || u == 'L';
}

bool is_parameter_digit(char c) { return c >= '1' && c <= '9'; }

// One entry of the store, located by its first character.
struct Entry {
  char letter;
  int number;
  std::string_view text;
  int next;  // index just past the entry
};

// The store is only ever written by store_parameter, so its entries parse;
// the checks keep a damaged store from being read past its end.
bool read_entry(const ParameterStore& store, int at, Entry& entry) {
  if (at + kKeyLength > store.used) return false;
  const char* key = store.text + at;
  entry.letter = key[1];
  entry.number = key[2] - '0';
  int pos = at + kKeyLength;
  int length = 0;
  while (pos < store.used && store.text[pos] >= '0' && store.text[pos] <= '9') {
    length = length * 10 + (store.text[pos] - '0');
    ++pos;
  }
  if (pos >= store.used || store.text[pos] != '%') return false;
  ++pos;
  if (pos + length > store.used) return false;
  entry.text = std::string_view(store.text + pos, static_cast<std::size_t>(length));
  entry.next = pos + length;
  return true;
}

}  // namespace

void empty_parameter_store(ParameterStore& store) { store.used = 0; }

void store_parameter(ParameterStore& store, char letter, int number,
                     std::string_view text) {
  const int length = static_cast<int>(text.size());
  if (store.fill_count() + length + 8 > kStoreCapacity) return;
  char length_digits[4];
  auto [end, ec] = std::to_chars(length_digits, length_digits + 3, length);
  (void)ec;
  const int digits = static_cast<int>(end - length_digits);
  char* out = store.text + store.used;
  out[0] = '*';
  out[1] = letter;
  out[2] = char('0' + number);
  out[3] = '*';
  std::memcpy(out + kKeyLength, length_digits, static_cast<std::size_t>(digits));
  out[kKeyLength + digits] = '%';
  if (!text.empty()) std::memcpy(out + kKeyLength + digits + 1, text.data(), text.size());
  store.used += kKeyLength + digits + 1 + length;
}

bool find_parameter(const ParameterStore& store, char letter, int number,
                    std::string_view& text) {
  Entry entry{};
  for (int at = 0; read_entry(store, at, entry); at = entry.next) {
    if (text::ascii_upper(entry.letter) == text::ascii_upper(letter) && entry.number == number) {
      text = entry.text;
      return true;
    }
  }
  return false;
}

void build_message(std::string_view text, const ParameterStore& store,
                   PendingMessage& message) {
  if (text.size() > static_cast<std::size_t>(kMessageCapacity)) {
    text = text.substr(0, kMessageCapacity);
  }
  const int n = static_cast<int>(text.size());
  int length = 0;
  auto append = [&](std::string_view piece) {
    const int room = kMessageCapacity - length;
    const int take = std::min(room, static_cast<int>(piece.size()));
    if (take <= 0) return;  // an empty piece may have no data at all
    std::memcpy(message.text + length, piece.data(), static_cast<std::size_t>(take));
    length += take;
  };
  append(".  ");
  // A placeholder needs its five characters, so none starts in the last four.
  for (int i = 0; i < n && length < kMessageCapacity; ++i) {
    if (i + 4 < n && text[i] == '%' && text[i + 1] == '(' &&
        is_parameter_letter(text[i + 2]) && is_parameter_digit(text[i + 3]) &&
        text[i + 4] == ')') {
      std::string_view value;
      if (find_parameter(store, text[i + 2], text[i + 3] - '0', value)) {
        append(value);
        i += 4;
        continue;
      }
    }
    append(text.substr(static_cast<std::size_t>(i), 1));
  }
  message.length = length;
}

namespace {

// Not-a-number and the infinities are spelled as the matrix printer shows
// them by default: NaN, Inf, -Inf. Returns the length, 0 for a finite value.
int format_special_value(double value, char* out) {
  if (std::isnan(value)) {
    std::memcpy(out, "NaN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    if (value > 0) {
      std::memcpy(out, "Inf", 3);
      return 3;
    }
    std::memcpy(out, "-Inf", 4);
    return 4;
  }
  return 0;
}

// The exponent's letter as the messages write it.
int with_capital_exponent(char* out, char* end) {
  for (char* c = out; c != end; ++c) {
    if (*c == 'e') *c = 'E';
  }
  return static_cast<int>(end - out);
}

}  // namespace

// Written by hand rather than through printf so that no locale can change
// the decimal point.
int format_real_parameter(float value, char* out) {
  if (const int length = format_special_value(value, out)) {
    return length;
  }
  if (value == 0.0f) {  // negative zero too: the exponent form has no -0
    std::memcpy(out, "0.000000E+00", 12);
    return 12;
  }
  auto [end, ec] = std::to_chars(out, out + 16, static_cast<double>(value),
                                 std::chars_format::scientific, 6);
  (void)ec;
  return with_capital_exponent(out, end);
}

int format_real_parameter(double value, char* out) {
  if (const int length = format_special_value(value, out)) {
    return length;
  }
  if (value == 0.0) {  // as the single-precision text: no -0
    std::memcpy(out, "0E+00", 5);
    return 5;
  }
  auto [end, ec] = std::to_chars(out, out + kLongestDoubleParameter, value,
                                 std::chars_format::scientific);
  (void)ec;
  return with_capital_exponent(out, end);
}

}  // namespace coxpct::errors::detail
