// Edit-descriptor writers over exact decimal expansions.
#include "printer/edit_descriptors.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace coxpct::printer::detail {
namespace {

// |value| = 0.digits × 10^exponent, digits without leading or trailing
// zeros; zero has no digits.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;

  bool is_zero() const { return digits.empty(); }
  int digit(int i) const {  // i-th digit after "0.", 0 past the end
    return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] - '0' : 0;
  }
};

// A non-negative integer in base 10^9, least significant limb first.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint32_t value) { limbs_.push_back(value); }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  std::string decimal() const {
    std::string text = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limbs_[i]);
      text += std::string(9 - part.size(), '0') + part;
    }
    return text;
  }

 private:
  static constexpr std::uint64_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

// Every finite float is m·2^e with m < 2^24; for e < 0 it equals
// m·5^(-e)·10^e, so its decimal expansion is finite and exact.
Decimal exact_decimal(float value) {
  Decimal result;
  result.negative = std::signbit(value) && value != 0.0f;
  if (value == 0.0f) return result;
  int binary_exponent = 0;
  const double fraction = std::frexp(std::fabs(static_cast<double>(value)), &binary_exponent);
  const auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  int e = binary_exponent - 24;
  BigUnsigned n(mantissa);
  int decimal_shift = 0;
  for (; e > 0; --e) n.multiply(2);
  for (; e < 0; ++e) {
    n.multiply(5);
    --decimal_shift;
  }
  std::string digits = n.decimal();
  result.exponent = static_cast<int>(digits.size()) + decimal_shift;
  digits.erase(digits.find_last_not_of('0') + 1);
  result.digits = digits;
  return result;
}

// Keeps the first `keep` digits (keep may be 0 or negative), rounding half
// away from zero on the exact value.
Decimal round_to_digits(Decimal x, int keep) {
  if (x.is_zero() || keep >= static_cast<int>(x.digits.size())) return x;
  if (keep < 0) {
    x.digits.clear();
    return x;
  }
  const bool up = x.digit(keep) >= 5;
  x.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && x.digits[static_cast<std::size_t>(i)] == '9') {
      x.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      x.digits.insert(x.digits.begin(), '1');
      ++x.exponent;
    } else {
      ++x.digits[static_cast<std::size_t>(i)];
    }
  }
  x.digits.erase(x.digits.find_last_not_of('0') + 1);
  if (x.digits.empty()) x.exponent = 0;
  return x;
}

std::string asterisks(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// Right-justifies `text` in w positions; when it is too wide, the optional
// zero before the point goes first, then the field becomes asterisks.
std::string fit(std::string text, int width) {
  const int length = static_cast<int>(text.size());
  if (length > width) {
    const std::size_t zero = text.find("0.");
    const bool optional_zero = zero != std::string::npos && (zero == 0 || text[zero - 1] == '-');
    if (!optional_zero || length - 1 > width) return asterisks(width);
    text.erase(zero, 1);
  }
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Digits of |x| before the point ("0" when there are none) and `decimals`
// after it, x already rounded to those decimals.
std::string fixed_digits(const Decimal& x, int decimals) {
  std::string whole;
  for (int i = 0; i < x.exponent; ++i) whole += static_cast<char>('0' + x.digit(i));
  if (whole.empty()) whole = "0";
  std::string text = whole;
  text += '.';
  for (int i = 0; i < decimals; ++i) text += static_cast<char>('0' + x.digit(x.exponent + i));
  return text;
}

std::string write_fixed(Decimal x, int scale, int width, int decimals) {
  if (!x.is_zero()) x.exponent += scale;
  const Decimal rounded = round_to_digits(x, x.exponent + decimals);
  return fit((x.negative ? "-" : "") + fixed_digits(rounded, decimals), width);
}

// The exponent part: a letter and a sign with two digits, three digits and
// no letter beyond 99, or exactly e digits for Ew.dEe.
bool exponent_text(int exponent, char letter, int exponent_digits, std::string& text) {
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const char sign = exponent < 0 ? '-' : '+';
  std::string digits = std::to_string(magnitude);
  if (exponent_digits < 0) {
    if (magnitude > 999) return false;
    if (magnitude > 99) {
      text = std::string(1, sign) + digits;
      return true;
    }
    exponent_digits = 2;
  }
  if (static_cast<int>(digits.size()) > exponent_digits) return false;
  text = std::string(1, letter) + sign +
         std::string(static_cast<std::size_t>(exponent_digits) - digits.size(), '0') + digits;
  return true;
}

std::string write_exponent(const Decimal& x, const Descriptor& d, char letter) {
  const int k = d.scale;
  const int decimals = d.digits < 0 ? 0 : d.digits;
  // kP with k <= 0 shows |k| zeros after the point and d + k significant
  // digits; with 0 < k < d + 2, k digits before the point.
  const int significant = k <= 0 ? decimals + k : decimals + 1;
  if (significant < 1 || (k > 0 && k > decimals + 1)) return asterisks(d.width);
  const Decimal rounded = round_to_digits(x, significant);

  std::string mantissa;
  int shown_exponent = 0;
  if (k <= 0) {
    mantissa = "0." + std::string(static_cast<std::size_t>(-k), '0');
    for (int i = 0; i < significant; ++i) mantissa += static_cast<char>('0' + rounded.digit(i));
    if (!rounded.is_zero()) shown_exponent = rounded.exponent - k;
  } else if (rounded.is_zero()) {
    mantissa = "0." + std::string(static_cast<std::size_t>(decimals - k + 1), '0');
  } else {
    for (int i = 0; i < k; ++i) mantissa += static_cast<char>('0' + rounded.digit(i));
    mantissa += '.';
    for (int i = k; i < significant; ++i) mantissa += static_cast<char>('0' + rounded.digit(i));
    shown_exponent = rounded.exponent - k;
  }
  std::string exponent;
  if (!exponent_text(shown_exponent, letter, d.exponent_digits, exponent)) {
    return asterisks(d.width);
  }
  return fit((x.negative ? "-" : "") + mantissa + exponent, d.width);
}

// Fixed-point with d significant digits for 0.1 <= |x| < 10^d (after
// rounding to d significant digits), followed by the blanks the exponent
// would take; the exponent form otherwise. The scale factor applies only to
// the exponent form.
std::string write_general(const Decimal& x, const Descriptor& d) {
  const int decimals = d.digits < 0 ? 0 : d.digits;
  const int trailing = d.exponent_digits < 0 ? 4 : d.exponent_digits + 2;
  const int fixed_width = d.width - trailing;
  const std::string blanks(static_cast<std::size_t>(trailing > 0 ? trailing : 0), ' ');
  if (x.is_zero()) {
    if (fixed_width < 1) return asterisks(d.width);
    const std::string field = write_fixed(x, 0, fixed_width, decimals > 0 ? decimals - 1 : 0);
    return field.front() == '*' ? asterisks(d.width) : field + blanks;
  }
  const Decimal rounded = round_to_digits(x, decimals);
  if (decimals >= 1 && rounded.exponent >= 0 && rounded.exponent <= decimals) {
    if (fixed_width < 1) return asterisks(d.width);
    const std::string field = write_fixed(x, 0, fixed_width, decimals - rounded.exponent);
    return field.front() == '*' ? asterisks(d.width) : field + blanks;
  }
  return write_exponent(x, d, 'E');
}

}  // namespace

std::string write_integer(long long value, const Descriptor& d) {
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  const int minimum = d.digits < 0 ? 1 : d.digits;
  if (static_cast<int>(digits.size()) < minimum) {
    digits.insert(0, static_cast<std::size_t>(minimum) - digits.size(), '0');
  }
  std::string text = (value < 0 ? "-" : "") + digits;
  if (static_cast<int>(text.size()) > d.width) return asterisks(d.width);
  return std::string(static_cast<std::size_t>(d.width) - text.size(), ' ') + text;
}

std::string write_real(float value, const Descriptor& d) {
  const Decimal x = exact_decimal(value);
  switch (d.letter) {
    case 'F':
      return write_fixed(x, d.scale, d.width, d.digits < 0 ? 0 : d.digits);
    case 'E':
    case 'D':
      return write_exponent(x, d, d.letter);
    case 'G':
      return write_general(x, d);
    default:
      return std::string(static_cast<std::size_t>(d.width), ' ');
  }
}

}  // namespace coxpct::printer::detail
