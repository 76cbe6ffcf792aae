// Word wrapping, as --help lays out its closing lines; text from the data
// as a terminal is to show it, and values cut short for messages.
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

TEST(TerminalSafe, WritesEveryByteThatActsOnTheTerminalAsHex) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text", "karno=60, age 62", "karno=60, age 62"},
      {"UTF-8 letters stay", "\xC3\xA2ge \xE6\x97\xA5", "\xC3\xA2ge \xE6\x97\xA5"},
      {"clear screen", "a\x1B[2J", "a\\x1B[2J"},
      {"window title", "\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {"clipboard write", "\x1B]52;c;aGk=\x07", "\\x1B]52;c;aGk=\\x07"},
      {"NUL, tab, line ends", std::string("a\0b\tc\nd\re", 9), "a\\x00b\\x09c\\x0Ad\\x0De"},
      {"DEL", "a\x7F", "a\\x7F"},
      {"C1 control in UTF-8", "a\xC2\x9B" "2J", "a\\xC2\\x9B2J"},
      {"a lone C1 byte", "a\x9B" "2J", "a\\x9B2J"},
      {"right-to-left override", "abc\xE2\x80\xAE" "def", "abc\\xE2\\x80\\xAEdef"},
      {"isolate", "\xE2\x81\xA6x", "\\xE2\\x81\\xA6x"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"cut sequence at the end", "ab\xE2\x80", "ab\\xE2\\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_safe(c.text), c.shown) << c.name;
    EXPECT_EQ(terminal_safe(c.shown), c.shown) << c.name << ": shown twice";
  }
}

TEST(TerminalSafe, KeepsTheLineEndsOfAMessageOfSeveralLines) {
  EXPECT_EQ(terminal_safe_lines("bad \x1B[2J\nRun with --help.\n"), "bad \\x1B[2J\nRun with --help.\n");
  EXPECT_EQ(terminal_safe_lines("one\x07"), "one\\x07");
  EXPECT_EQ(terminal_safe_lines(""), "");
}

TEST(Shortened, CutsAtACharacterBoundaryAndSaysSo) {
  EXPECT_EQ(shortened(std::string(80, 'x')), std::string(80, 'x'));
  EXPECT_EQ(shortened(std::string(81, 'x')), std::string(80, 'x') + "\xE2\x80\xA6");
  EXPECT_EQ(shortened(std::string(100000000, 'x')).size(), 83u);
  // The third character's bytes are 3..5: a cut at 4 keeps the first two.
  EXPECT_EQ(shortened("ab\xE6\x97\xA5" "cd", 4), "ab\xE2\x80\xA6");
  EXPECT_EQ(shortened("ab\xE6\x97\xA5" "cd", 5), "ab\xE6\x97\xA5\xE2\x80\xA6");
}

}  // namespace
}  // namespace coxpct::text
