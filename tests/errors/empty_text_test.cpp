// Texts with no characters at all (an empty view may point nowhere) and
// parameter numbers at the ends of the int range: the layer stores and
// prints them like any other, and reads nothing it was not given.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

#include "errors/errors.h"
#include "tests/errors/error_test_support.h"
#include "tests/support/console_capture.h"

namespace coxpct {
namespace {

using coxpct::testing::ConsoleCapture;
using coxpct::testing::parameter_store;

TEST(EmptyTexts, AnEmptyNameIsPushedAndPoppedAsBlanks) {
  ConsoleCapture console;
  E1PSH(std::string_view());
  E1POP(std::string_view());
  EXPECT_EQ(N1RTY(0), 0);
  EXPECT_EQ(console.text(), "");
}

// What the layer prints for a view that points nowhere is what it prints
// for an empty text that points somewhere.
std::string shown_with(std::string_view empty) {
  ConsoleCapture console;
  E1PSH("ROUTN ");
  E1PRML(-1, empty);
  E1PRML(2, empty);
  E1MES(ErrorType::kWarning, 8, "A%(L1)B%(L2)C");
  E1MES(ErrorType::kWarning, 9, empty);
  E1SHOW();
  E1POP("ROUTN ");
  return console.text();
}

TEST(EmptyTexts, AnEmptyViewIsAnEmptyText) {
  const std::string shown = shown_with("");
  EXPECT_NE(shown.find(" *** WARNING  ERROR 9 from ROUTN.  AB C"), std::string::npos) << shown;
  EXPECT_EQ(shown_with(std::string_view()), shown);
}

TEST(EmptyTexts, ParameterNumbersOutsideOneToNineAreIgnored) {
  ConsoleCapture console;
  for (int n : {INT_MIN, INT_MIN + 1, -10, 0, 10, INT_MAX}) {
    E1PRML(n, "TEXT");
    E1PRMI(n, 5);
    E1PRMR(n, 1.5f);
  }
  EXPECT_EQ(parameter_store(), "");
}

}  // namespace
}  // namespace coxpct
