// The routine-name stack, the recorded outcomes and the attribute tables.
#include <gtest/gtest.h>

#include <string>

#include "errors/errors.h"
#include "error_test_support.h"
#include "tests/support/console_capture.h"

namespace coxpct {
namespace {

using testing::ConsoleCapture;
using testing::current_level;
using testing::lines;
using testing::set_attributes;

TEST(Stack, FortyNineNamesOnTopOfUserReachLevelFifty) {
  ConsoleCapture capture;
  // USER occupies level 1, so i is the level each push reaches, and 49 pushes lead to 50. The
  // names have to be popped in reverse order, because each pop must match the name on top.
  for (int i = 2; i <= 50; ++i) E1PSH("R" + std::to_string(i) + " ");
  EXPECT_EQ(current_level(), 50);
  for (int i = 50; i >= 2; --i) E1POP("R" + std::to_string(i) + " ");
  EXPECT_EQ(current_level(), 1);
  EXPECT_EQ(capture.text(), "");
}

TEST(Stack, PushBeyondFiftyLevelsStops) {
  ConsoleCapture capture;
  for (int i = 2; i <= 50; ++i) E1PSH("R" + std::to_string(i) + " ");
  // R51 never gets onto the stack, so the error is reported and recorded under R50, the routine on
  // top.
  EXPECT_PROGRAM_STOP(E1PSH("R51 "));
  const std::string text = capture.text();
  // The traceback lists all 50 levels, so only the message before it is compared in full. The two
  // searches below then check its innermost and outermost rows.
  EXPECT_EQ(text.substr(0, text.find("     Here is")),
            lines({" ",
                   " *** TERMINAL ERROR 1 from R50.  Error condition in E1PSH.  Push would cause",
                   " ***          stack level to exceed 50. "}));
  EXPECT_NE(text.find("     R50                                  5           1    (Called internally)\n"),
            std::string::npos);
  EXPECT_NE(text.find("     USER                                 0           0\n"), std::string::npos);
}

TEST(Stack, NamesAreComparedBlankPadded) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  // Names may be passed with or without trailing blanks, in the push and in the pop independently.
  // The last pop uses 5 letters and 27 blanks, exactly the 32 characters a name can hold.
  E1POP("PHGLM");
  E1PSH("PHGLM");
  E1POP("PHGLM                                ");  // blanks past the 32 too
  E1PSH("PHGLM ");
  E1POP(std::string("PHGLM") + std::string(27, ' '));
  EXPECT_EQ(current_level(), 1);
  EXPECT_EQ(capture.text(), "");
}

TEST(Stack, PopWithAnotherNameStops) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  // Names are compared with regard to case. The error is reported under the name on the stack,
  // while the text shows the name that was passed.
  EXPECT_PROGRAM_STOP(E1POP("phglm "));
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** TERMINAL ERROR 2 from PHGLM.  Error condition in E1POP.  phglm does not",
                   " ***          match the name PHGLM in the stack."}));
}

TEST(Stack, PopAtLevelOneStopsUnderTheNameE1POP) {
  ConsoleCapture capture;
  // Only USER is left, and the header names E1POP instead of it. An empty stack is code 1, a name
  // that does not match is code 2.
  EXPECT_PROGRAM_STOP(E1POP("PHGLM "));
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** TERMINAL ERROR 1 from E1POP.  Error condition in E1POP.  Cannot pop from",
                   " ***          PHGLM because stack is empty."}));
}

// ---- outcomes of called routines ----------------------------------------

TEST(Outcome, MinusOneBeforeAnyCallZeroAfterASilentOne) {
  ConsoleCapture capture;
  // Option 1 asks about the routine called last, option 0 about the current one. -1 means that
  // nothing has been called yet, which differs from the 0 left by a call without errors.
  EXPECT_EQ(N1RTY(1), -1);
  EXPECT_EQ(N1RCD(1), -1);
  E1PSH("PHGLM ");
  E1POP("PHGLM ");
  EXPECT_EQ(N1RTY(1), 0);
  EXPECT_EQ(N1RCD(1), 0);
  EXPECT_EQ(N1RTY(0), 0);
  EXPECT_EQ(N1RCD(0), 0);
}

TEST(Outcome, CalledRoutinesOwnTypeAndCode) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("CHFAC ");
  E1MES(ErrorType::kFatal, 3, "Matrix is not positive definite.");
  // The default stop setting for type 4 is 1, yet this return does not stop, because it leads back
  // to PHGLM and not to USER. It hands the type and code on to PHGLM.
  E1POP("CHFAC ");
  EXPECT_EQ(N1RTY(1), 4);
  EXPECT_EQ(N1RCD(1), 3);
  EXPECT_EQ(N1RTY(0), 4);  // passed up
  EXPECT_EQ(N1RCD(0), 3);

  // A silent call replaces the outcome read with option 1 but does not clear the error PHGLM
  // received from CHFAC earlier.
  E1PSH("GIRTS ");
  E1POP("GIRTS ");
  EXPECT_EQ(N1RTY(1), 0);  // the routine called last
  EXPECT_EQ(N1RTY(0), 4);
}

TEST(Outcome, PassingUpOverwritesWithoutRegardToSeverity) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("CHFAC ");
  E1MES(ErrorType::kFatal, 3, "Fatal.");
  E1POP("CHFAC ");
  E1PSH("GIRTS ");
  // An alert is type 2 and the fatal error before it type 4. The later one wins, so a caller that
  // needs the worst outcome must read it after each call.
  E1MES(ErrorType::kAlert, 1, "Alert.");
  E1POP("GIRTS ");
  EXPECT_EQ(N1RTY(0), 2);
  EXPECT_EQ(N1RCD(0), 1);
}

TEST(Outcome, NoteIsNotPassedUp) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("CHFAC ");
  // Type 1 can be read with option 1 after the return but leaves the caller's own type and code at
  // 0.
  E1MES(ErrorType::kNote, 2, "Note.");
  E1POP("CHFAC ");
  EXPECT_EQ(N1RTY(1), 1);
  EXPECT_EQ(N1RCD(1), 2);
  EXPECT_EQ(N1RTY(0), 0);
  EXPECT_EQ(N1RCD(0), 0);
}

TEST(Outcome, LevelAboveTheTopIsMarkedOnEveryReturn) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("CHFAC ");
  E1MES(ErrorType::kWarning, 1, "Warning.");
  E1POP("CHFAC ");
  // When PHGLM returns, the level above it is marked -1. Without that, the second PHGLM would find
  // the warning of a CHFAC that it never called.
  E1POP("PHGLM ");
  E1PSH("PHGLM ");
  EXPECT_EQ(N1RTY(1), -1);
  EXPECT_EQ(N1RCD(1), -1);
}

TEST(Outcome, PassedUpErrorCanBeCleared) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("CHFAC ");
  E1MES(ErrorType::kWarning, 1, "Warning.");
  E1POP("CHFAC ");
  // Type 0 drops the message handed up by CHFAC as well as the recorded type. PHGLM then returns
  // without printing and counts as free of errors.
  E1MES(ErrorType::kNone, 0, " ");
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(), "");
  EXPECT_EQ(N1RTY(1), 0);
}

struct OptionCase {
  int (*operation)(int);
  int option;
  const char* second_line;
};

// Both names have five letters, so both messages break at the same place: "0 or" ends at column 76
// and " 1." would need 79.
TEST(Outcome, OptionOtherThanZeroOrOneStops) {
  const OptionCase cases[] = {
      {N1RTY, 2, " ***          1."},
      {N1RTY, -1, " ***          1."},
      {N1RCD, 2, " ***          1."},
  };
  for (const OptionCase& c : cases) {
    ConsoleCapture capture;
    // Every row needs PHGLM at level 2 again; one level higher a traceback would follow the
    // message and the comparison would fail.
    E1PSH("PHGLM ");
    EXPECT_PROGRAM_STOP(c.operation(c.option));
    const std::string name = c.operation == N1RTY ? "N1RTY" : "N1RCD";
    EXPECT_EQ(capture.text(),
              lines({" ",
                     " *** TERMINAL ERROR 1 from PHGLM.  The argument passed to " + name +
                         " must be 0 or",
                     c.second_line}));
    // The state can still be read after the stop. Option 0 is valid, so these calls raise no new
    // error, and they show the misuse recorded against PHGLM.
    EXPECT_EQ(N1RTY(0), 5);
    EXPECT_EQ(N1RCD(0), 1);
  }
}

TEST(Outcome, MisuseIsPrintedEvenWithPrintingSwitchedOff) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  // Type 0 addresses all seven types, so printing and stopping are both off. Misuse of N1RCD
  // prints and stops all the same.
  set_attributes(0, 0, 0);
  EXPECT_PROGRAM_STOP(N1RCD(7));
  EXPECT_NE(capture.text().find("The argument passed to N1RCD"), std::string::npos);
}

TEST(Outcome, IllegalErrorTypeIsShownAsUnknown) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1MES(ErrorType::kWarning, 4, "Earlier warning.");
  // The earlier code 4 remains in the header, since the 9 of the rejected call is not recorded,
  // but the illegal type 8 is. The text of the earlier warning is replaced.
  EXPECT_PROGRAM_STOP(E1MES(static_cast<ErrorType>(8), 9, "Never shown."));
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** UNKNOWN  ERROR 4 from PHGLM.  Error from E1MES.  Illegal error type",
                   " ***          specified."}));
  EXPECT_EQ(N1RTY(0), 8);
}

// ---- print and stop tables ----------------------------------------------

struct AttributeCase {
  int type;
  int print;
  int stop;
};

// A negative type reads its settings into the two arguments, a positive one stores them. The -9
// put in first is not a table value, so a read that wrote nothing would be noticed.
TEST(Attributes, DefaultTables) {
  ConsoleCapture capture;
  const AttributeCase defaults[] = {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 1, 1},
                                    {5, 1, 1}, {6, 1, 0}, {7, 1, 1}};
  for (const AttributeCase& c : defaults) {
    int print = -9;
    int stop = -9;
    E1ATTR(-c.type, print, stop);
    EXPECT_EQ(print, c.print) << c.type;
    EXPECT_EQ(stop, c.stop) << c.type;
  }
}

TEST(Attributes, TypesBeyondSevenLeaveTheArgumentsAlone) {
  ConsoleCapture capture;
  for (int type : {-8, 8, -100}) {
    int print = 42;
    int stop = 43;
    E1ATTR(type, print, stop);
    EXPECT_EQ(print, 42);
    EXPECT_EQ(stop, 43);
  }
  // 7 is no valid setting for either table and would be reported for types 1 to 7. Type 8 is
  // ignored before the values are looked at, so nothing is printed.
  int wrong = 7;
  E1ATTR(8, wrong, wrong);  // no check either
  EXPECT_EQ(capture.text(), "");
}

TEST(Attributes, AllTypesAtOnceAndRestoring) {
  ConsoleCapture capture;
  // The -1 leaves the stop table alone, so types 4, 5 and 7 must still show their default of 1.
  set_attributes(0, 0, -1);
  for (int type = 1; type <= 7; ++type) {
    int print = -9;
    int stop = -9;
    E1ATTR(-type, print, stop);
    EXPECT_EQ(print, 0) << type;
    EXPECT_EQ(stop, type == 4 || type == 5 || type == 7 ? 1 : 0) << type;
  }
  // Everything is set to 1 first so that restoring with 2 has a visible effect: the stop value of
  // type 3 and the print value of type 1 have to fall back to 0.
  set_attributes(0, 1, 1);
  set_attributes(0, 2, 2);
  int print = -9;
  int stop = -9;
  E1ATTR(-3, print, stop);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 0);
  E1ATTR(-1, print, stop);
  EXPECT_EQ(print, 0);
  EXPECT_EQ(stop, 0);
}

TEST(Attributes, OneTypeOnly) {
  ConsoleCapture capture;
  set_attributes(4, 0, 0);
  int print = -9;
  int stop = -9;
  E1ATTR(-4, print, stop);
  EXPECT_EQ(print, 0);
  EXPECT_EQ(stop, 0);
  E1ATTR(-5, print, stop);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 1);
  // 2 brings the print value back to its default of 1, while -1 keeps the stop value at the 0 set
  // above, although the default for type 4 is 1.
  set_attributes(4, 2, -1);
  E1ATTR(-4, print, stop);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 0);
}

TEST(Attributes, InvalidValuesChangeNothingAndStopAtTheReturn) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  // Both values are wrong and each gets its own message. They are printed at once, but the stop
  // waits for the return from PHGLM.
  set_attributes(3, 3, -2);
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** TERMINAL ERROR 1 from PHGLM.  Invalid value specified for print table",
                   " ***          attribute.  IPATT must be -1, 0, 1, or 2.  IPATT = 3",
                   " ",
                   " *** TERMINAL ERROR 1 from PHGLM.  Invalid value specified for stop table",
                   " ***          attribute.  ISATT must be -1, 0, 1, or 2.  ISATT = -2"}));
  int print = -9;
  int stop = -9;
  E1ATTR(-3, print, stop);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 0);
  EXPECT_PROGRAM_STOP(E1POP("PHGLM "));
}

TEST(Attributes, OneInvalidValueIsEnoughToChangeNothing) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  // Print value 0 would be valid by itself, but it is not stored, because the stop value beside it
  // is rejected. Only the wrong value is reported.
  set_attributes(3, 0, 5);
  int print = -9;
  int stop = -9;
  E1ATTR(-3, print, stop);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 0);
  EXPECT_NE(capture.text().find("ISATT = 5"), std::string::npos);
  EXPECT_EQ(capture.text().find("IPATT ="), std::string::npos);
}

// ---- unit numbers ---------------------------------------------------------

TEST(Units, StartValuesStoringAndReading) {
  ConsoleCapture capture;
  int unit = 0;
  // A positive selector reads a unit number into the variable; a negative one stores the
  // variable's value, as -3 does below.
  UMACH(1, unit);
  EXPECT_EQ(unit, 5);
  UMACH(2, unit);
  EXPECT_EQ(unit, 6);
  UMACH(3, unit);
  EXPECT_EQ(unit, 6);
  unit = 9;
  UMACH(-3, unit);
  UMACH(3, unit);
  EXPECT_EQ(unit, 9);
  // Units 2 and 3 both start at 6 but are kept apart, so storing 9 for unit 3 does not change unit
  // 2.
  UMACH(2, unit);
  EXPECT_EQ(unit, 6);
  errors::reset_state();
  UMACH(3, unit);
  EXPECT_EQ(unit, 6);
}

// The message shows the absolute value, right-aligned, so -17 appears as 17. For the lowest int
// that value is 2147483648, which no int can hold, so the number is printed from a wider type.
TEST(Units, SelectorOutsideOneToThreeStops) {
  const struct {
    int n;
    const char* last;
  } cases[] = {{4, " ***          1, 2, or 3.  IABS(N) =      4."},
               {0, " ***          1, 2, or 3.  IABS(N) =      0."},
               {-17, " ***          1, 2, or 3.  IABS(N) =     17."},
               {-2147483647 - 1, " ***          1, 2, or 3.  IABS(N) = 2147483648."}};
  for (const auto& c : cases) {
    ConsoleCapture capture;
    int unit = 0;
    EXPECT_PROGRAM_STOP(UMACH(c.n, unit));
    // Nothing has been pushed, and the header names UMACH itself. This message has its own layout:
    // it breaks well before column 78 and ends with a blank line, which the other messages do not
    // have.
    EXPECT_EQ(capture.text(), lines({" ", " *** TERMINAL ERROR 5 from UMACH.  The absolute",
                                     " ***          value of the index variable must be",
                                     c.last, " "}));
  }
}

}  // namespace
}  // namespace coxpct
