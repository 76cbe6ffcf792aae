#include "errors/argument_checks.h"

#include "errors/errors.h"

namespace coxpct {

ArgumentChecks& ArgumentChecks::at_least(std::string_view name, int value, int lower) {
  return integer_check(name, value, lower, false, 0);
}

ArgumentChecks& ArgumentChecks::in_range(std::string_view name, int value, int lower, int upper) {
  return integer_check(name, value, lower, upper >= lower, upper);
}

ArgumentChecks& ArgumentChecks::integer_check(std::string_view name, int value, int lower,
                                              bool bounded_above, int upper) {
  if (skipping()) return *this;
  if (value < lower || (bounded_above && value > upper)) {
    E1PRML(1, name);
    E1PRMI(1, value);
    E1PRMI(2, lower);
    if (bounded_above) {
      E1PRMI(3, upper);
      fail("%(L1) = %(I1).  %(L1) must be greater than or equal to %(I2) and less than or equal "
           "to %(I3).");
    } else {
      fail("%(L1) = %(I1).  %(L1) must be greater than or equal to %(I2).");
    }
  }
  ++code_;
  return *this;
}

ArgumentChecks& ArgumentChecks::not_above(std::string_view name, int value,
                                          std::string_view limit_name, int limit) {
  if (skipping()) return *this;
  if (value > limit) {
    E1PRML(1, name);
    E1PRMI(1, value);
    E1PRML(2, limit_name);
    E1PRMI(2, limit);
    fail("%(L1) = %(I1) and %(L2) = %(I2).  %(L1) must be less than or equal to %(L2).");
  }
  ++code_;
  return *this;
}

ArgumentChecks& ArgumentChecks::skip(int count) {
  if (!skipping()) code_ += count;
  return *this;
}

void ArgumentChecks::fail(std::string_view text) {
  E1MES(ErrorType::kTerminal, code_, text);
  failed_ = true;
}

}  // namespace coxpct
