/*
 * Reports failed argument checks: each report sets the numbered parameters that its message text
 * refers to, then fail issues the message as a terminal error and marks the checks as failed.
 */
#include "errors/argument_checks.h"

#include "errors/errors.h"

namespace coxpct {

void ArgumentChecks::report_integer(std::string_view name, int value, int lower,
                                    bool bounded_above, int upper) {
  E1PRML(1, name);
  E1PRMI(1, value);
  E1PRMI(2, lower);
  if (bounded_above) {
    // The third integer is set only for the text that uses it.
    E1PRMI(3, upper);
    fail("%(L1) = %(I1).  %(L1) must be greater than or equal to %(I2) and less than or equal "
         "to %(I3).");
  } else {
    fail("%(L1) = %(I1).  %(L1) must be greater than or equal to %(I2).");
  }
}

void ArgumentChecks::report_above(std::string_view name, int value, std::string_view limit_name,
                                  int limit) {
  E1PRML(1, name);
  E1PRMI(1, value);
  E1PRML(2, limit_name);
  E1PRMI(2, limit);
  fail("%(L1) = %(I1) and %(L2) = %(I2).  %(L1) must be less than or equal to %(L2).");
}

void ArgumentChecks::fail(std::string_view text) {
  // The code is not advanced here; the calling check does that afterwards.
  E1MES(ErrorType::kTerminal, code_, text);
  failed_ = true;
}

}  // namespace coxpct
