// The one way a routine checks its arguments: in their order, one line a
// check, each failure a terminal error under its fixed code. The running
// code advances by one with every check that is made, failed or not; a
// check a routine does not make either keeps its code (skip) or gives it to
// the next one, as the routine's codes are fixed.
#pragma once

#include <string_view>
#include <utility>

namespace coxpct {

// What the checks after a failed one do.
enum class AfterFailure {
  kCheckTheRest,  // every check is made and reports (the engine, the printer)
  kSkipTheRest,   // the first failure ends the checking (the kernels)
};

class ArgumentChecks {
 public:
  explicit ArgumentChecks(AfterFailure after = AfterFailure::kCheckTheRest, int first_code = 1)
      : after_(after), code_(first_code) {}

  // value >= lower: the one spelling of a check with no upper bound.
  ArgumentChecks& at_least(std::string_view name, int value, int lower) {
    return integer_check(name, value, lower, false, 0);
  }
  // lower <= value <= upper. An upper below lower bounds nothing (a bound
  // taken from an argument that has failed its own check).
  ArgumentChecks& in_range(std::string_view name, int value, int lower, int upper) {
    return integer_check(name, value, lower, upper >= lower, upper);
  }
  // value <= limit, both named in the message ("NRA = 5 and LDA = 3.  NRA
  // must be less than or equal to LDA.").
  ArgumentChecks& not_above(std::string_view name, int value, std::string_view limit_name,
                            int limit) {
    if (skipping()) return *this;
    if (value > limit) report_above(name, value, limit_name, limit);
    ++code_;
    return *this;
  }
  // A check with its own text: when ok is false, set_parameters() fills the
  // message's parameters and the message is issued under the code.
  template <class SetParameters>
  ArgumentChecks& require(bool ok, std::string_view text, SetParameters&& set_parameters) {
    if (skipping()) return *this;
    if (!ok) {
      std::forward<SetParameters>(set_parameters)();
      fail(text);
    }
    ++code_;
    return *this;
  }
  // Checks this call does not make, whose codes stay theirs.
  ArgumentChecks& skip(int count = 1) {
    if (!skipping()) code_ += count;
    return *this;
  }

  // The code the next check (or the routine's next message) gets.
  int code() const { return code_; }
  // No check has failed.
  bool passed() const { return !failed_; }

 private:
  bool skipping() const { return failed_ && after_ == AfterFailure::kSkipTheRest; }
  // The checks are inline, so that a kernel's checks cost a comparison each;
  // only the reports of failures are calls.
  ArgumentChecks& integer_check(std::string_view name, int value, int lower, bool bounded_above,
                                int upper) {
    if (skipping()) return *this;
    if (value < lower || (bounded_above && value > upper)) {
      report_integer(name, value, lower, bounded_above, upper);
    }
    ++code_;
    return *this;
  }
  void report_integer(std::string_view name, int value, int lower, bool bounded_above, int upper);
  void report_above(std::string_view name, int value, std::string_view limit_name, int limit);
  // Issues the terminal error under the current code.
  void fail(std::string_view text);

  AfterFailure after_;
  int code_;
  bool failed_ = false;
};

}  // namespace coxpct
