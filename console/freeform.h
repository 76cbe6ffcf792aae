// Free-form console and file input and free-form output lines.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace coxpct::console {

// ---- Output ---------------------------------------------------------------

// One item of a free-form output statement: a text (written without quotes)
// or a real number (a 15-character field).
struct ListItem {
  enum class Kind { kText, kReal };
  Kind kind;
  std::string text;
  float value = 0.0f;

  static ListItem Text(std::string_view t) { return {Kind::kText, std::string(t), 0.0f}; }
  static ListItem Real(float v) { return {Kind::kReal, std::string(), v}; }
};

// Writes one free-form output statement: records of at most 80 characters,
// each starting with a blank.
void write_list(const std::vector<ListItem>& items);

// Text as a report shows it: control and non-ASCII bytes written as \xHH,
// so that a file name or a value read from a file cannot send terminal
// control sequences to the console or split a record.
std::string escaped(std::string_view text);

// The 15-character free-form field of a real number.
std::string real_field(float value);

// ---- Input ----------------------------------------------------------------

// Where one value of a free-form read goes. A real may also give its value
// as read before it is rounded to single precision, in double (`exact`),
// for a caller that must know what the rounding lost.
struct InputTarget {
  int* integer = nullptr;
  float* real = nullptr;
  double* exact = nullptr;
  InputTarget(int& i) : integer(&i) {}    // NOLINT: targets read naturally
  InputTarget(float& r) : real(&r) {}     // NOLINT
  InputTarget(float& r, double& e) : real(&r), exact(&e) {}
};

// A free-form input stream (the console or the data file) named for the
// reports of the input layer.
class FreeFormInput {
 public:
  FreeFormInput(std::istream& in, std::string source_name);

  // One free-form read of the listed values. Values are separated by blanks,
  // commas or line ends; the rest of the last line read is discarded (when
  // the next read starts); a slash ends the list and leaves the remaining
  // targets unchanged. Input that is not a number of the required kind, a
  // value longer than kMaxTokenLength characters, a line longer than
  // kMaxLineLength, or an end of input, is reported and raises a Stop
  // with kInputFailureStatus (exit_status.h); nothing half-read is stored.
  void read(const std::vector<InputTarget>& targets);

  const std::string& source_name() const { return source_name_; }

  // No number needs more characters than this; a longer one is refused
  // before it is held whole.
  static constexpr std::size_t kMaxTokenLength = 4096;
  // Far more than the largest data file on one line; a stream without line
  // ends (a device, a binary file) is refused after this many characters.
  static constexpr std::size_t kMaxLineLength = std::size_t{1} << 26;

  // One value read, held until the whole read has succeeded.
  struct Value {
    int integer = 0;
    float real = 0.0f;
    double exact = 0.0;  // a real as read, for a target that asks for it
  };

 private:
  enum class Scan { kToken, kLineEnd, kSlash, kInputEnd, kTokenTooLong, kLineTooLong };
  // The values of one read up to its last target or a slash; unreadable
  // input stops the run.
  std::vector<Value> read_values(const std::vector<InputTarget>& targets);
  // The token as the target's kind, the value after `read` of `wanted`.
  Value parsed_value(const InputTarget& target, const std::string& token, std::size_t read,
                     std::size_t wanted) const;
  Scan next_token(std::string& token);
  bool discard_rest_of_line();
  // The reports of the input layer, each ending the run.
  [[noreturn]] void stop_on_long_line(const std::string& item) const;
  [[noreturn]] void stop_on_bad_token(const std::string& item, const std::string& token,
                                      const std::string& what) const;

  std::istream& in_;
  std::string source_name_;
  int line_number_ = 0;         // lines begun so far, for the reports
  bool inside_line_ = false;    // the line end of line_number_ not yet taken
  std::size_t line_length_ = 0;  // characters of that line taken so far
};

}  // namespace coxpct::console
