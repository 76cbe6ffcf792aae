// The printed layout of messages and tracebacks, compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/errors.h"
#include "error_test_support.h"
#include "tests/support/console_capture.h"
#include "tests/support/records.h"

namespace coxpct {
namespace {

using testing::ConsoleCapture;
using testing::lines;

// Terminal errors are printed the moment they are issued; the stop comes
// only when the routine returns, so these tests never pop.
class Layout : public ::testing::Test {
 protected:
  void SetUp() override { E1PSH("PHGLM "); }
  // As a member, the capture is built before SetUp runs, so it is already in place when PHGLM is
  // pushed. The push puts the tests at level 2, directly above USER, where messages print without
  // a traceback.
  ConsoleCapture capture_;
};

// A warning at level 2 is held back until E1POP, so the text is compared only after the return.
TEST_F(Layout, WarningOnOneLineOf77Characters) {
  E1MES(ErrorType::kWarning, 2, "Too many iterations.  Convergence assumed.");
  E1POP("PHGLM ");
  const std::string line =
      " *** WARNING  ERROR 2 from PHGLM.  Too many iterations.  Convergence assumed.";
  // 32 characters up to the end of the routine name, 3 for ".  " and 42 of text make 77, one short
  // of the full line of 78.
  EXPECT_EQ(line.size(), 77u);
  EXPECT_EQ(capture_.text(), lines({" ", line}));
}

// Type 6 is printed as soon as it is issued, so no pop is needed here. "in" ends at column 75 and
// " the" would end at 79, so the line breaks between them. The outer routines show 0 and 0 in the
// traceback because an outcome reaches a caller only when the inner routine returns.
TEST_F(Layout, TypeSixAtLevelFourWithContinuationAndTraceback) {
  E1PSH("P2GLM ");
  E1PSH("P3GLM ");
  E1MES(ErrorType::kImmediateWarning, 3,
        "One or more groups have been detected in the failure times.  "
        "Additional strata have been formed.");
  EXPECT_EQ(capture_.text(),
            lines({
                " ",
                " *** WARNING  ERROR 3 from P3GLM.  One or more groups have been detected in",
                " ***          the failure times.  Additional strata have been formed.",
                "     Here is a traceback of subprogram calls in reverse order:",
                "     Routine name                    Error type  Error code",
                "     ------------                    ----------  ----------",
                "     P3GLM                                6           3    (Called internally)",
                "     P2GLM                                0           0    (Called internally)",
                "     PHGLM                                0           0",
                "     USER                                 0           0",
            }));
}

// The header " 1 from PHGLM" leaves 46 characters of text on the first line.
TEST_F(Layout, TextOfExactlyTheRoomFitsOnTheFirstLine) {
  // The 46 characters of room include the leading ".  ", so 43 remain for the caller's text, and
  // this sentence has exactly 43.
  E1MES(ErrorType::kTerminal, 1, "The quick brown fox jumps over the lazy dog");
  const std::string line =
      " *** TERMINAL ERROR 1 from PHGLM.  The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(line.size(), 78u);
  EXPECT_EQ(capture_.text(), lines({" ", line}));
}

TEST_F(Layout, OneCharacterMoreMovesTheLastWord) {
  // With 44 characters the line would need 79 columns. The whole word "dogs" moves, not just its
  // last letter, and the blank before it is dropped.
  E1MES(ErrorType::kTerminal, 1, "The quick brown fox jumps over the lazy dogs");
  EXPECT_EQ(capture_.text(),
            lines({" ",
                   " *** TERMINAL ERROR 1 from PHGLM.  The quick brown fox jumps over the lazy",
                   " ***          dogs"}));
}

// The text always begins ".  ", so the first line breaks after the full
// stop; continuation lines are cut at 64 characters and lose nothing.
TEST_F(Layout, TextWithoutBlanksIsCutHard) {
  // 150 digits without a blank give two full continuation lines of 64 and a last one of 22. The
  // prefix of a continuation line takes 14 columns, so a full one is again 78 wide.
  std::string digits;
  for (int i = 0; i < 15; ++i) digits += "0123456789";
  E1MES(ErrorType::kTerminal, 1, digits);
  // The first line keeps one of the two blanks after the full stop; the second is the wrap point
  // and disappears.
  EXPECT_EQ(capture_.text(),
            lines({" ", " *** TERMINAL ERROR 1 from PHGLM. ",
                   " ***          " + digits.substr(0, 64),
                   " ***          " + digits.substr(64, 64),
                   " ***          " + digits.substr(128)}));
}

// One row a text: where its lines break at blanks and at line-break codes.
TEST_F(Layout, WrapPointsAndLineBreakCodes) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> lines;
  };
  // In the first row "and" ends at column 77 and both blanks after it vanish. In the second row
  // "given" is followed by a blank that is the 64th character of its line: that blank stays, and
  // only the next one is dropped. In the last row "the" is moved down by the wrap, and the
  // line-break code then ends its line after three letters.
  const Case cases[] = {
      {"two blanks at the first wrap point",
       "Rows with equal times keep their order and  so do the censored rows.",
       {" ", " *** TERMINAL ERROR 1 from PHGLM.  Rows with equal times keep their order and",
        " ***          so do the censored rows."}},
      {"two blanks at a continuation wrap point",
       "Rows with equal times keep their order and "
       "censored rows leave the risk set before the failures at a given  time.",
       {" ", " *** TERMINAL ERROR 1 from PHGLM.  Rows with equal times keep their order and",
        " ***          censored rows leave the risk set before the failures at a given ",
        " ***          time."}},
      {"a line-break code starts a new line", "First part.%/Second part.",
       {" ", " *** TERMINAL ERROR 1 from PHGLM.  First part.", " ***          Second part."}},
      {"no blank is skipped after a line-break code", "One.%/ two.%/  three.",
       {" ", " *** TERMINAL ERROR 1 from PHGLM.  One.", " ***           two.",
        " ***            three."}},
      {"a line-break code beyond the first line",
       "Rows with equal times keep their order and the%/censored rows leave first.",
       {" ", " *** TERMINAL ERROR 1 from PHGLM.  Rows with equal times keep their order and",
        " ***          the", " ***          censored rows leave first."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one capture and one routine level, so the output of the row before has to be
    // dropped first. Terminal errors can be repeated here because nothing returns from PHGLM.
    capture_.clear();
    E1MES(ErrorType::kTerminal, 1, c.text);
    // The expected lines are held in a vector, which lines() cannot take, hence the call to
    // records().
    EXPECT_EQ(capture_.text(), testing::records(c.lines));
  }
}

// The first E1SHOW prints the waiting warning and uses it up. The capture is not cleared in
// between, so finding the same text after the second E1SHOW and after the pop proves that nothing
// was added.
TEST_F(Layout, MessageIsPrintedOnceWhenShownTwice) {
  E1MES(ErrorType::kWarning, 4, "Shown once.");
  E1SHOW();
  E1SHOW();
  EXPECT_EQ(capture_.text(), lines({" ", " *** WARNING  ERROR 4 from PHGLM.  Shown once."}));
  E1POP("PHGLM ");  // the message was consumed: the return prints nothing
  EXPECT_EQ(capture_.text(), lines({" ", " *** WARNING  ERROR 4 from PHGLM.  Shown once."}));
}

// The code takes as many columns as it has digits, so the second digit lengthens the header and
// leaves one character less for the text.
TEST_F(Layout, CodeOfTwoDigits) {
  E1MES(ErrorType::kTerminal, 12, "Text.");
  EXPECT_EQ(capture_.text(), lines({" ", " *** TERMINAL ERROR 12 from PHGLM.  Text."}));
}

TEST_F(Layout, EveryTypeName) {
  // Names are padded to eight characters, which keeps " ERROR" in the same column. Types 3 and 6
  // share one name, and so do types 4 and 7.
  const char* names[] = {"NOTE    ", "ALERT   ", "WARNING ", "FATAL   ",
                         "TERMINAL", "WARNING ", "FATAL   "};
  for (int type = 1; type <= 7; ++type) {
    capture_.clear();
    // Print value 0 holds back even the types that would otherwise print at once, and -1 leaves
    // the stop setting as it is.
    testing::set_attributes(type, 0, -1);  // keep the message pending: shown by hand below
    E1MES(static_cast<ErrorType>(type), 1, "Text.");
    E1SHOW();
    EXPECT_EQ(capture_.text(),
              lines({" ", std::string(" *** ") + names[type - 1] + " ERROR 1 from PHGLM.  Text."}))
        << type;
    // Type 0 resets the recorded type and code, so each pass starts with no outcome left from the
    // type before.
    E1MES(ErrorType::kNone, 0, " ");
  }
}

// A name without blanks is shown with all its 32 characters; the header is
// then 40 characters long and leaves 19 for the text.
TEST_F(Layout, NameOfThirtyTwoCharacters) {
  E1PSH("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH");  // cut to 32 characters
  // After the header and ".  " there is room for 16 characters. "Full name in the" is exactly 16
  // long, yet "the" moves on: a word that ends in the last column stays there when it ends the
  // text, as in TextOfExactlyTheRoomFitsOnTheFirstLine, but not when more text follows.
  E1MES(ErrorType::kTerminal, 1, "Full name in the header and the text moves on.");
  EXPECT_EQ(capture_.text(),
            lines({" ",
                   " *** TERMINAL ERROR 1 from ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF.  Full name in",
                   " ***          the header and the text moves on.",
                   "     Here is a traceback of subprogram calls in reverse order:",
                   "     Routine name                    Error type  Error code",
                   "     ------------                    ----------  ----------",
                   "     ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF     5           1    (Called internally)",
                   "     PHGLM                                0           0",
                   "     USER                                 0           0"}));
}

TEST(LayoutHeader, LowerCaseSecondLetterKeepsTheName) {
  ConsoleCapture capture;
  // The two names differ only in the case of letters after the first. With a capital second letter
  // the first letter is raised; with a small one the name is printed as it was given.
  E1PSH("cHFAC ");
  E1MES(ErrorType::kTerminal, 1, "Raised.");
  E1PSH("chfac ");
  E1MES(ErrorType::kTerminal, 2, "Kept.");
  // The second message is issued at level 3 and brings a traceback, so the header lines are
  // searched for instead of comparing the whole output. The newline in each pattern checks that
  // the text ends there.
  const std::string text = capture.text();
  EXPECT_NE(text.find(" *** TERMINAL ERROR 1 from CHFAC.  Raised.\n"), std::string::npos);
  EXPECT_NE(text.find(" *** TERMINAL ERROR 2 from chfac.  Kept.\n"), std::string::npos);
}

TEST(LayoutTraceback, LevelTwoHasNoTracebackLevelThreeHasOne) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1MES(ErrorType::kTerminal, 1, "At level two.");
  EXPECT_EQ(capture.text(), lines({" ", " *** TERMINAL ERROR 1 from PHGLM.  At level two."}));
  // Only the captured text is cleared. PHGLM keeps its recorded type 5 and code 1, which is why
  // its row in the second traceback is not zero. That row has no "(Called internally)" because
  // PHGLM was called from USER.
  capture.clear();
  E1PSH("CHFAC ");
  E1MES(ErrorType::kTerminal, 2, "At level three.");
  EXPECT_EQ(capture.text(),
            lines({" ", " *** TERMINAL ERROR 2 from CHFAC.  At level three.",
                   "     Here is a traceback of subprogram calls in reverse order:",
                   "     Routine name                    Error type  Error code",
                   "     ------------                    ----------  ----------",
                   "     CHFAC                                5           2    (Called internally)",
                   "     PHGLM                                5           1",
                   "     USER                                 0           0"}));
}

TEST(LayoutTraceback, LargeNumbersAreShownInFull) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("CHFAC ");
  // A code wider than its usual column is neither cut nor replaced; the rest of the row moves to
  // the right.
  E1MES(ErrorType::kTerminal, 12345678, "Wide code.");
  EXPECT_EQ(capture.text(),
            lines({" ", " *** TERMINAL ERROR 12345678 from CHFAC.  Wide code.",
                   "     Here is a traceback of subprogram calls in reverse order:",
                   "     Routine name                    Error type  Error code",
                   "     ------------                    ----------  ----------",
                   "     CHFAC                                5      12345678    (Called internally)",
                   "     PHGLM                                0           0",
                   "     USER                                 0           0"}));
}

// The warning is raised in P3GLM but carries the name PHGLM, because it is printed only when the
// routine called from USER returns.
TEST(LayoutDeferred, PrintedUnderTheUserCalledRoutineWithoutTraceback) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("P2GLM ");
  E1PSH("P3GLM ");
  E1MES(ErrorType::kWarning, 2, "Too many iterations.  Convergence assumed.");
  E1POP("P3GLM ");
  E1POP("P2GLM ");
  // The two inner returns print nothing: they hand the waiting message up to the caller. No
  // traceback follows later, since by then the stack is back at level 2.
  EXPECT_EQ(capture.text(), "");
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** WARNING  ERROR 2 from PHGLM.  Too many iterations.  Convergence assumed."}));
}

}  // namespace
}  // namespace coxpct
