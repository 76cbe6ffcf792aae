// FMTVAL: one real value rendered into a 40-character field, with the
// printed forms of not-a-number and the infinities chosen by option 4.
#include <cmath>
#include <optional>
#include <string>

#include "printer/descriptor_syntax.h"
#include "printer/edit_descriptors.h"
#include "printer/formats.h"
#include "printer/printer.h"

namespace coxpct {
namespace printer {
namespace {

constexpr std::size_t kFieldLength = 40;
constexpr double kLargestInteger = 2147483647.0;

// A caller may write any numbers into a descriptor. The writers build the
// whole w-character field before its first 40 characters are kept, so the
// numbers are bounded first. Every text the writers can build under digit
// counts, scale factors and exponent widths up to kLargestDigits is shorter
// than kWidestField - 40, so a wider field shows only leading blanks either
// way and can be narrowed without changing what is shown. Larger digit
// counts, scales or exponent widths cannot be shown in any field.
constexpr int kLargestDigits = 1000;
constexpr int kWidestField = 4000;

bool showable(const detail::Descriptor& d) {
  return d.digits <= kLargestDigits && d.exponent_digits <= kLargestDigits &&
         d.scale <= kLargestDigits && d.scale >= -kLargestDigits;
}

int bounded_width(int width) { return width > kWidestField ? kWidestField : width; }

std::string filled(char c) { return std::string(kFieldLength, c); }

// The w characters of a field at the start of 40.
std::string padded(const std::string& field) {
  std::string result = field.substr(0, kFieldLength);
  result.resize(kFieldLength, ' ');
  return result;
}

// A text ending at position w; a field narrower than the text cannot show
// it, so it shows asterisks like any other value that does not fit.
std::string ending_at_width(std::string_view text, int width) {
  if (width < static_cast<int>(text.size())) {
    return padded(std::string(static_cast<std::size_t>(width < 0 ? 0 : width), '*'));
  }
  std::string field(static_cast<std::size_t>(width) - text.size(), ' ');
  field += text;
  return padded(field);
}

std::string not_a_number_field(int width) {
  switch (current_option(PrinterOption::kNonFiniteForm)) {
    case 0:
      return filled('.');
    case 2:
      return ending_at_width("NaN", width);
    default:
      return filled(' ');
  }
}

std::string infinity_field(bool negative, int width) {
  if (current_option(PrinterOption::kNonFiniteForm) <= 1) return filled(negative ? '-' : '+');
  if (!negative || width < 4) return ending_at_width("Inf", width);
  return ending_at_width("-Inf", width);
}

std::optional<detail::Descriptor> bounded_descriptor(std::string_view text) {
  std::optional<detail::Descriptor> d = detail::read_descriptor(text);
  if (d) d->width = bounded_width(d->width);
  return d;
}

std::string value_field(float value, std::string_view vfmt) {
  const int width = bounded_width(descriptor_field_width(vfmt));
  if (std::isnan(value)) return not_a_number_field(width);
  if (std::isinf(value)) return infinity_field(value < 0.0f, width);

  const std::optional<detail::Descriptor> d = bounded_descriptor(vfmt);
  if (!d || d->width < 1) return filled(' ');
  if (!showable(*d)) return filled('*');
  if (d->letter == 'I') {
    // Reals shown as integers are truncated toward zero.
    if (std::fabs(static_cast<double>(value)) > kLargestInteger) return filled('*');
    return padded(detail::write_integer(static_cast<long long>(std::trunc(value)), *d));
  }
  return padded(detail::write_real(value, *d));
}

}  // namespace

std::string render_integer(int value, std::string_view descriptor) {
  const std::optional<detail::Descriptor> d = bounded_descriptor(descriptor);
  if (!d || d->width < 1) return filled(' ');
  if (!showable(*d)) return filled('*');
  return padded(detail::write_integer(value, *d));
}

}  // namespace printer

void FMTVAL(std::string& field, float value, std::string_view vfmt) {
  field = printer::value_field(value, vfmt);
}

}  // namespace coxpct
