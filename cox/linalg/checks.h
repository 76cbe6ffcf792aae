// Argument checks shared by the kernels: each check is one line, the
// running code advances by itself, and the first failure ends the checking.
#pragma once

#include <string_view>

#include "errors/errors.h"

namespace coxpct::linalg {

class ArgumentChecks {
 public:
  explicit ArgumentChecks(int first_code = 1) : code_(first_code) {}

  // value >= lower
  ArgumentChecks& at_least(std::string_view name, int value, int lower) {
    return in_range(name, value, lower, lower - 1);
  }
  // lower <= value <= upper
  ArgumentChecks& in_range(std::string_view name, int value, int lower,
                           int upper) {
    if (failed_) {
      return *this;
    }
    check_integer_argument(name, value, lower, upper, code_);
    failed_ = N1RTY(0) == 5;
    return *this;
  }
  // 0 <= tol <= 1, written with the value of TOL.
  ArgumentChecks& tolerance(float tol) {
    if (failed_) {
      return *this;
    }
    if (!(tol >= 0.0f && tol <= 1.0f)) {
      E1PRMR(1, tol);
      E1MES(5, code_, "TOL = %(R1).  TOL must be between 0.0 and 1.0, "
                      "inclusive.");
      failed_ = true;
    }
    ++code_;
    return *this;
  }

  bool passed() const { return !failed_; }
  // The code the next message of the routine gets.
  int next_code() const { return code_; }

 private:
  int code_;
  bool failed_ = false;
};

}  // namespace coxpct::linalg
