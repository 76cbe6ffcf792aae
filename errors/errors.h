// The error layer: a stack of routine names, the error type and code of
// every level, one pending message with numbered parameters, and the print
// and stop tables that decide what reaches the console and what ends the
// program. Every routine of the engine and the printer reports through it.
//
// Calling discipline of a reporting routine:
//   const ErrorScope scope("NAME ");  // E1PSH now, E1POP on every way out
//   ...  E1PRMI(1, value); E1MES(ErrorType::kTerminal, code, "text %(I1)");
#pragma once

#include <exception>
#include <string_view>

namespace coxpct {

// The types of error a routine records. The numbers are those of the print
// and stop tables (E1ATTR) and of N1RTY.
enum class ErrorType : int {
  kKeepType = -1,  // E1MES sets the code and the message; the type stays
  kNone = 0,       // E1MES clears the recorded error and the message
  kNote = 1,
  kAlert = 2,
  kWarning = 3,
  kFatal = 4,
  kTerminal = 5,
  // Printed when issued, like a terminal error; whether they end the run is
  // decided when the routine the program called returns.
  kImmediateWarning = 6,
  kImmediateFatal = 7,
};

// The number of a type, as N1RTY reports types and E1ATTR takes them.
constexpr int type_number(ErrorType type) { return static_cast<int>(type); }

void E1PSH(std::string_view name);
void E1POP(std::string_view name);

// A routine's level of the error stack for as long as the routine runs:
// E1PSH when it starts, E1POP when it ends, whichever way it returns. The
// return reports what the routine recorded and may stop the run, so the
// destructor may raise the Stop; while a Stop passes through it does
// nothing, and the stack stays as it was at the stop. `name` must outlive
// the scope (the routines pass literals).
class ErrorScope {
 public:
  explicit ErrorScope(std::string_view name);
  ~ErrorScope() noexcept(false);
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;

 private:
  std::string_view name_;
  int stops_passing_;
};

void E1PRMI(int n, int value);
// A real parameter: a float as the console has always written it
// ("1.500000E+00"), a double in full, as the shortest text that reads back
// as the same value ("1.5E+00").
void E1PRMR(int n, float value);
void E1PRMR(int n, double value);
void E1PRML(int n, std::string_view text);

void E1MES(ErrorType type, int code, std::string_view text);

int N1RTY(int option);
int N1RCD(int option);

void E1ATTR(int type, int& ipatt, int& isatt);

// Gives one error type other print and stop attributes for as long as it
// lives, and puts the ones it found back at its end.
class ErrorAttributesScope {
 public:
  ErrorAttributesScope(ErrorType type, int print, int stop) : type_(type_number(type)) {
    E1ATTR(-type_, saved_print_, saved_stop_);
    E1ATTR(type_, print, stop);
  }
  ~ErrorAttributesScope() { E1ATTR(type_, saved_print_, saved_stop_); }
  ErrorAttributesScope(const ErrorAttributesScope&) = delete;
  ErrorAttributesScope& operator=(const ErrorAttributesScope&) = delete;

 private:
  int type_;
  int saved_print_ = 0;
  int saved_stop_ = 0;
};

// Unit numbers: 1 input, 2 standard output, 3 error messages. A negative
// selector stores, a positive one retrieves.
void UMACH(int n, int& unit);

void E1SHOW();

namespace errors {

// "Stop the program" raises a Stop (console/stop.h) with kStopStatus
// (console/exit_status.h) once the message has been printed; the error
// state is left as it was at the stop.

// Puts the whole error state back to its start values (tests only).
void reset_state();

}  // namespace errors
}  // namespace coxpct
