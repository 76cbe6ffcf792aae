// The kernels check their arguments with the one checker of the error layer,
// stopping at the first failure; the tolerance check is theirs.
#pragma once

#include "errors/argument_checks.h"
#include "errors/errors.h"

namespace coxpct::linalg {

// Checks that end at the first failure, from first_code on.
inline ArgumentChecks kernel_checks(int first_code = 1) {
  return ArgumentChecks(AfterFailure::kSkipTheRest, first_code);
}

// 0 <= tol <= 1, written with the value of TOL.
template <class Real>
ArgumentChecks& check_tolerance(ArgumentChecks& checks, Real tol) {
  return checks.require(tol >= Real(0) && tol <= Real(1),
                        "TOL = %(R1).  TOL must be between 0.0 and 1.0, inclusive.",
                        [tol] { E1PRMR(1, tol); });
}

}  // namespace coxpct::linalg
