// What one field of a data file holds: a number, a missing value, or text.
// Numbers are read the same way whatever the process's locale: a point is
// the decimal separator, an exponent may follow, a leading + is allowed.
#pragma once

#include <string>
#include <string_view>

namespace coxpct::dataset {

// An empty field, NA, NaN or "." in any case.
bool is_missing(std::string_view field);

struct Cell {
  enum class Kind {
    kNumber,      // a finite number, as the nearest double to its text
    kMissing,     // is_missing
    kOutOfRange,  // a number, but infinite or beyond the range of doubles
    kText,        // anything else
  };
  Kind kind = Kind::kText;
  double value = 0.0;
};

Cell read_cell(std::string_view field);

// A value of the group or event column, compared as people mean it: two
// numbers are the same value when they are equal (1, 1.0 and +1 are one
// group), two texts when they are spelled alike; a number is never a text.
class Value {
 public:
  explicit Value(std::string_view field);

  bool is_number() const { return is_number_; }
  const std::string& spelling() const { return spelling_; }
  double number() const { return number_; }

  friend bool operator==(const Value& a, const Value& b) {
    return a.is_number_ == b.is_number_ && (a.is_number_ ? a.number_ == b.number_ : a.spelling_ == b.spelling_);
  }
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }
  // Numbers in ascending order, then texts in byte order.
  friend bool operator<(const Value& a, const Value& b) {
    if (a.is_number_ != b.is_number_) return a.is_number_;
    return a.is_number_ ? a.number_ < b.number_ : a.spelling_ < b.spelling_;
  }

 private:
  std::string spelling_;
  bool is_number_ = false;
  double number_ = 0.0;
};

// Whether a field is this value, without building a Value for it.
bool field_is(std::string_view field, const Value& value);

}  // namespace coxpct::dataset
