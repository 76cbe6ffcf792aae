// The real type of an instance of the engine and of the estimation routines:
// float for the console, which stores 32-bit reals and evaluates each
// formula in double, and double for the named-column mode, which stores and
// evaluates in double throughout. store<Real> is the one rounding point of
// a stored result; Machine<Real> gives the constants of the type where a
// tolerance or guard stands for its rounding or its range.
#pragma once

#include <limits>
#include <type_traits>

namespace coxpct {

// A result evaluated in double, as it is stored: rounded once to float in
// the single-precision instance, unchanged in the double one.
template <class Real>
constexpr Real store(double x) {
  return static_cast<Real>(x);
}

// For float these are the single-precision AMACH(1), AMACH(2) and
// AMACH(4): the smallest normalised value, the largest finite value and
// the relative spacing 2^-23.
template <class Real>
struct Machine {
  static constexpr Real smallest = std::numeric_limits<Real>::min();
  static constexpr Real largest = std::numeric_limits<Real>::max();
  static constexpr Real epsilon = std::numeric_limits<Real>::epsilon();
};

// T in a parameter that takes no part in deducing it: a routine over the
// real type, deduced from its record, then accepts the mutable view of a
// matrix where it reads a const one.
template <class T>
struct NonDeducedOf {
  using type = T;
};
template <class T>
using NonDeduced = typename NonDeducedOf<T>::type;

// Whether an instance is the console's single-precision one, for the few
// things only the console does (its printed report, its rounding of the
// row-order sums).
template <class Real>
inline constexpr bool kSingle = std::is_same_v<Real, float>;

}  // namespace coxpct
