// Word wrapping, as --help lays out its closing lines.
#include "console/text.h"

#include <gtest/gtest.h>

#include <string>

namespace coxpct::text {
namespace {

struct WrapCase {
  const char* text;
  std::size_t width;
  const char* wrapped;
};

TEST(Wrapped, BreaksAtBlanksWithinTheWidth) {
  const WrapCase cases[] = {
      {"", 10, ""},
      {"one", 10, "one"},
      {"one two three", 7, "one two\nthree"},
      {"one two three", 8, "one two\nthree"},
      {"one two three", 13, "one two three"},
      {"one  two", 20, "one two"},                // runs of blanks are one break
      {"unbreakable word", 5, "unbreakable\nword"},  // a long word keeps its own line
      {" lead and trail ", 9, "lead and\ntrail"},
  };
  for (const WrapCase& c : cases) {
    EXPECT_EQ(wrapped(c.text, c.width), c.wrapped) << '"' << c.text << "\" at " << c.width;
  }
}

}  // namespace
}  // namespace coxpct::text
