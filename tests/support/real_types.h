// The two real types the curves and the comparison are instantiated for,
// for typed tests: float, the console's, and double, the named-column
// mode's. The names make a failing case say which instance failed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace coxpct::testing {

using RealTypes = ::testing::Types<float, double>;

struct RealTypeNames {
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, float> ? "float" : "double";
  }
};

}  // namespace coxpct::testing
