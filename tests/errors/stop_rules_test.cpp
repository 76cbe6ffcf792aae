// When messages are printed and when the program stops.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "errors/argument_checks.h"
#include "errors/errors.h"
#include "error_test_support.h"
#include "console/console.h"
#include "console/exit_status.h"
#include "tests/support/console_capture.h"

namespace coxpct {
namespace {

using testing::ConsoleCapture;
using testing::lines;
using testing::set_attributes;

TEST(StopRules, TerminalErrorStopsWhenTheIssuingRoutineReturns) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("CHFAC ");
  E1PRMI(1, 0);
  E1MES(ErrorType::kTerminal, 2, "N = %(I1).  N must be positive.");
  const std::string printed = capture.text();  // printed at once ...
  EXPECT_EQ(printed,
            lines({" ", " *** TERMINAL ERROR 2 from CHFAC.  N = 0.  N must be positive.",
                   "     Here is a traceback of subprogram calls in reverse order:",
                   "     Routine name                    Error type  Error code",
                   "     ------------                    ----------  ----------",
                   "     CHFAC                                5           2    (Called internally)",
                   "     PHGLM                                0           0",
                   "     USER                                 0           0"}));
  EXPECT_PROGRAM_STOP(E1POP("CHFAC "));  // ... and stops here
  EXPECT_EQ(capture.text(), printed);
}

// One row a type: what the routine at the bottom of the stack records, the
// attribute the row changes first, what is printed when it is issued, and
// whether the run stops when the routine the program called returns; if it
// goes on, the type and code that routine passes to the program.
TEST(StopRules, WhatEachTypeDoesOnTheWayUp) {
  struct Attribute {
    int type;
    int print;
    int stop;
  };
  struct Case {
    const char* what;
    std::optional<Attribute> attribute;
    std::vector<const char*> below;  // the routines PHGLM called, outermost first
    ErrorType type;
    int code;
    const char* text;
    const char* printed_at_once;  // nullptr: nothing is printed when issued
    bool stops;
    int type_after;
    int code_after;
  };
  const Case cases[] = {
      {"a terminal error with its stop switched off goes up", Attribute{5, -1, 0}, {"CHFAC "},
       ErrorType::kTerminal, 2, "Bad argument.",
       " *** TERMINAL ERROR 2 from CHFAC.  Bad argument.", false, 5, 2},
      {"type six is printed at once and never stops by default", std::nullopt, {"P3GLM "},
       ErrorType::kImmediateWarning, 3, "Additional strata have been formed.",
       " *** WARNING  ERROR 3 from P3GLM.  Additional strata", false, 6, 3},
      {"type six stops at the user-called return when its stop is on", Attribute{6, -1, 1},
       {"P3GLM "}, ErrorType::kImmediateWarning, 3, "Additional strata have been formed.",
       " *** WARNING  ERROR 3 from P3GLM.  Additional strata", true, 0, 0},
      {"type seven stops at the user-called return", std::nullopt, {"P2GLM ", "P3GLM "},
       ErrorType::kImmediateFatal, 4, "Fatal at once.",
       " *** FATAL    ERROR 4 from P3GLM.  Fatal at once.\n", true, 0, 0},
      {"an alert is neither printed nor stopping by default", std::nullopt, {},
       ErrorType::kAlert, 1, "An alert.", nullptr, false, 2, 1},
      {"a warning without a code is passed up but prints nothing", std::nullopt, {"P3GLM "},
       ErrorType::kWarning, 0, "No code, no text.", nullptr, false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleCapture capture;
    if (c.attribute) set_attributes(c.attribute->type, c.attribute->print, c.attribute->stop);
    E1PSH("PHGLM ");
    for (const char* name : c.below) E1PSH(name);
    E1MES(c.type, c.code, c.text);
    if (c.printed_at_once == nullptr) {
      EXPECT_EQ(capture.text(), "");
    } else {
      EXPECT_NE(capture.text().find(c.printed_at_once), std::string::npos) << capture.text();
    }
    const std::string printed = capture.text();
    for (auto name = c.below.rbegin(); name != c.below.rend(); ++name) E1POP(*name);
    if (c.stops) {
      EXPECT_PROGRAM_STOP(E1POP("PHGLM "));
      continue;
    }
    E1POP("PHGLM ");
    EXPECT_EQ(capture.text(), printed);  // nothing more on the way up
    EXPECT_EQ(N1RTY(1), c.type_after);
    EXPECT_EQ(N1RCD(1), c.code_after);
  }
}

TEST(StopRules, FatalErrorStopsWhenTheLevelTwoRoutineReturns) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("P2GLM ");
  E1PSH("P3GLM ");
  E1MES(ErrorType::kFatal, 7, "The data cannot be fitted.");
  E1POP("P3GLM ");
  E1POP("P2GLM ");
  EXPECT_EQ(capture.text(), "");
  EXPECT_PROGRAM_STOP(E1POP("PHGLM "));
  EXPECT_EQ(capture.text(),
            lines({" ", " *** FATAL    ERROR 7 from PHGLM.  The data cannot be fitted."}));
}

TEST(StopRules, WarningIsPrintedAtTheReturnAndTheRunGoesOn) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("P3GLM ");
  E1MES(ErrorType::kWarning, 2, "Too many iterations.  Convergence assumed.");
  E1POP("P3GLM ");
  EXPECT_EQ(capture.text(), "");
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** WARNING  ERROR 2 from PHGLM.  Too many iterations.  Convergence assumed."}));
  EXPECT_EQ(N1RTY(1), 3);
  EXPECT_EQ(N1RCD(1), 2);
  E1PSH("PHGLM ");  // the next call starts clean
  E1POP("PHGLM ");
  EXPECT_EQ(N1RTY(1), 0);
}

TEST(StopRules, LastMessageBeforePrintingIsTheOneShown) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("P3GLM ");
  E1MES(ErrorType::kWarning, 1, "First warning.");
  E1MES(ErrorType::kWarning, 2, "Second warning.");
  E1POP("P3GLM ");
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(), lines({" ", " *** WARNING  ERROR 2 from PHGLM.  Second warning."}));
}

// The type-7 flag raised deep down stops the run even when a later
// warning replaced what was passed up.
TEST(StopRules, TypeSevenFlagSurvivesALaterWarning) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("P3GLM ");
  E1MES(ErrorType::kImmediateFatal, 4, "Fatal at once.");
  E1POP("P3GLM ");
  E1MES(ErrorType::kImmediateWarning, 1, "Then a type six.");
  EXPECT_PROGRAM_STOP(E1POP("PHGLM "));
}

TEST(StopRules, FlagsAreClearedByTheQuery) {
  ConsoleCapture capture;
  set_attributes(6, -1, 1);
  E1PSH("PHGLM ");
  E1MES(ErrorType::kImmediateWarning, 1, "Type six.");
  EXPECT_PROGRAM_STOP(E1POP("PHGLM "));
  errors::reset_state();
  set_attributes(6, -1, 1);
  E1PSH("PHGLM ");
  E1MES(ErrorType::kImmediateWarning, 1, "Type six.");
  set_attributes(6, -1, 0);
  E1POP("PHGLM ");  // the query reads the stop entry now: 0
  set_attributes(6, -1, 1);
  E1PSH("PHGLM ");
  E1MES(ErrorType::kImmediateWarning, 0, " ");  // recorded, but code 0 issues no message: no flag
  E1POP("PHGLM ");
  EXPECT_EQ(N1RTY(1), 6);
}

TEST(StopRules, NoteIsPrintedOnlyWhenTheUserCalledRoutineIssuedIt) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1MES(ErrorType::kNote, 1, "A note.");
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(), "");  // not printed by default

  set_attributes(1, 1, -1);
  E1PSH("PHGLM ");
  E1PSH("P3GLM ");
  E1MES(ErrorType::kNote, 2, "A note from below.");
  E1POP("P3GLM ");
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(), "");

  E1PSH("PHGLM ");
  E1MES(ErrorType::kNote, 3, "A note of its own.");
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(), lines({" ", " *** NOTE     ERROR 3 from PHGLM.  A note of its own."}));
}

TEST(StopRules, NothingIsPrintedWithAllPrintingSwitchedOff) {
  ConsoleCapture capture;
  set_attributes(0, 0, -1);
  E1PSH("PHGLM ");
  E1PSH("P3GLM ");
  E1MES(ErrorType::kImmediateWarning, 1, "Quiet.");
  E1MES(ErrorType::kWarning, 2, "Quiet too.");
  E1POP("P3GLM ");
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(), "");
  E1PSH("PHGLM ");
  E1MES(ErrorType::kTerminal, 1, "Still stops.");
  EXPECT_PROGRAM_STOP(E1POP("PHGLM "));
  EXPECT_EQ(capture.text(), "");
}

// A routine that must survive a called routine's fatal error switches the
// fatal attributes off around the call and clears what came back.
TEST(StopRules, FatalErrorOfACalledRoutineCanBeAbsorbed) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  {
    const ErrorAttributesScope quiet_fatal_errors(ErrorType::kFatal, 0, 0);
    E1PSH("CHFAC ");
    E1MES(ErrorType::kFatal, 1, "Not positive definite.");
    E1POP("CHFAC ");
    EXPECT_EQ(N1RTY(1), 4);
    E1MES(ErrorType::kNone, 0, " ");
  }
  int print = 0;
  int stop = 0;
  E1ATTR(-4, print, stop);  // the defaults are back
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 1);
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(), "");
  EXPECT_EQ(N1RTY(1), 0);
}

TEST(StopRules, DeferredMessageCarriesTheCodeThatArrived) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1PSH("P3GLM ");
  E1MES(ErrorType::kWarning, 2, "Step halving failed.");
  E1POP("P3GLM ");
  E1MES(ErrorType::kKeepType, 9, " ");
  E1POP("PHGLM ");
  EXPECT_EQ(capture.text(), lines({" ", " *** WARNING  ERROR 9 from PHGLM.  Step halving failed."}));
}

// Library code never ends the process: the stop is a Stop carrying the stop
// status, raised after the message, with the stack as it was at the stop.
TEST(StopRules, AStopCarriesTheStopStatusAndLeavesTheStackAsItWas) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  E1MES(ErrorType::kTerminal, 1, "Terminal.");
  try {
    E1POP("PHGLM ");
    ADD_FAILURE() << "no stop";
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.exit_status(), kStopStatus);
  }
  EXPECT_EQ(capture.text(), lines({" ", " *** TERMINAL ERROR 1 from PHGLM.  Terminal."}));
  EXPECT_EQ(testing::current_level(), 2);
  // After a reset the layer works as at the start.
  errors::reset_state();
  EXPECT_EQ(testing::current_level(), 1);
  E1PSH("PHGLM ");
  E1POP("PHGLM ");
  EXPECT_EQ(testing::current_level(), 1);
}

// ---- the argument checker ---------------------------------------------------

TEST(IntegerCheck, LowerBoundOnly) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  ArgumentChecks checks;
  checks.at_least("NROW", 5, 1);
  EXPECT_EQ(checks.code(), 2);
  EXPECT_EQ(capture.text(), "");
  checks.at_least("NCOL", 0, 1);
  EXPECT_EQ(checks.code(), 3);
  EXPECT_FALSE(checks.passed());
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** TERMINAL ERROR 2 from PHGLM.  NCOL = 0.  NCOL must be greater than or",
                   " ***          equal to 1."}));
  EXPECT_EQ(N1RCD(0), 2);
}

TEST(IntegerCheck, BothBounds) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  ArgumentChecks checks(AfterFailure::kCheckTheRest, 4);
  checks.in_range("IPRINT", 0, 0, 2).in_range("IPRINT", 2, 0, 2);
  EXPECT_EQ(capture.text(), "");
  EXPECT_TRUE(checks.passed());
  checks.in_range("ITIE", 3, 0, 1);
  EXPECT_EQ(checks.code(), 7);
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** TERMINAL ERROR 6 from PHGLM.  ITIE = 3.  ITIE must be greater than or",
                   " ***          equal to 0 and less than or equal to 1."}));
  capture.clear();
  checks.in_range("ITIE", -1, 0, 1);
  EXPECT_EQ(checks.code(), 8);
  EXPECT_NE(capture.text().find(" *** TERMINAL ERROR 7 from PHGLM.  ITIE = -1.  ITIE"),
            std::string::npos);
}

TEST(IntegerCheck, EqualBoundsAllowOneValue) {
  ConsoleCapture capture;
  E1PSH("PHGLM ");
  ArgumentChecks checks;
  checks.in_range("LDX", 3, 3, 3);
  EXPECT_EQ(capture.text(), "");
  checks.in_range("LDX", 4, 3, 3);
  EXPECT_NE(capture.text().find("less than or equal to 3."), std::string::npos);
  EXPECT_EQ(checks.code(), 3);
}

// An upper bound below the lower one bounds nothing: it comes from an
// argument that failed its own check, and the engine goes on checking.
TEST(IntegerCheck, AnUpperBoundBelowTheLowerBoundsNothing) {
  ConsoleCapture capture;
  E1PSH("P2GLM ");
  ArgumentChecks checks;
  checks.in_range("IRT", 5, 1, 0);
  EXPECT_EQ(capture.text(), "");
  checks.in_range("IRT", 0, 1, 0);
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** TERMINAL ERROR 2 from P2GLM.  IRT = 0.  IRT must be greater than or",
                   " ***          equal to 1."}));
}

TEST(NamedLimitCheck, NamesBothArgumentsAndKeepsItsCode) {
  ConsoleCapture capture;
  E1PSH("WRRRN ");
  ArgumentChecks checks(AfterFailure::kCheckTheRest, 3);
  checks.not_above("NRA", 3, "LDA", 3);
  EXPECT_EQ(capture.text(), "");
  checks.not_above("NRA", 5, "LDA", 3);
  EXPECT_EQ(checks.code(), 5);
  EXPECT_EQ(capture.text(),
            lines({" ",
                   " *** TERMINAL ERROR 4 from WRRRN.  NRA = 5 and LDA = 3.  NRA must be less",
                   " ***          than or equal to LDA."}));
}

// The kernels stop at the first failure: later checks neither report nor
// take a code; the engine and the printer report every one.
TEST(ArgumentCheckOrder, KernelsStopAtTheFirstFailureOthersGoOn) {
  struct Case {
    AfterFailure after;
    int messages;
    int code_after;
  };
  const Case cases[] = {{AfterFailure::kSkipTheRest, 1, 2}, {AfterFailure::kCheckTheRest, 3, 5}};
  for (const Case& c : cases) {
    ConsoleCapture capture;
    E1PSH("CHFAC ");
    ArgumentChecks checks(c.after);
    checks.at_least("N", 0, 1)
        .in_range("LDA", 0, 1, 9)
        .require(false, "TOL = %(R1).", [] { E1PRMR(1, 2.0f); })
        .skip();
    std::size_t count = 0;
    const std::string text = capture.text();
    for (std::size_t at = text.find("TERMINAL ERROR"); at != std::string::npos;
         at = text.find("TERMINAL ERROR", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(c.messages)) << text;
    EXPECT_EQ(checks.code(), c.code_after);
    EXPECT_FALSE(checks.passed());
  }
}

}  // namespace
}  // namespace coxpct
