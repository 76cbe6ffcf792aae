// The error layer: a stack of routine names, the error type and code of
// every level, one pending message with numbered parameters, and the print
// and stop tables that decide what reaches the console and what ends the
// program. Every routine of the engine and the printer reports through it.
//
// Calling discipline of a reporting routine:
//   E1PSH("NAME ");  ...  E1PRMI(1, value); E1MES(type, code, "text %(I1)");
//   ...  E1POP("NAME ");            // on every way out
#pragma once

#include <string_view>

namespace coxpct {

void E1PSH(std::string_view name);
void E1POP(std::string_view name);

void E1PRMI(int n, int value);
void E1PRMR(int n, float value);
void E1PRML(int n, std::string_view text);

void E1MES(int type, int code, std::string_view text);

int N1RTY(int option);
int N1RCD(int option);

void E1ATTR(int type, int& ipatt, int& isatt);

// Unit numbers: 1 input, 2 standard output, 3 error messages. A negative
// selector stores, a positive one retrieves.
void UMACH(int n, int& unit);

void E1SHOW();

namespace errors {

// Exit status of a run ended by a terminal or fatal error. "Stop the
// program" raises a Stop (console/stop.h) with it once the message has been
// printed; the error state is left as it was at the stop.
inline constexpr int kStopStatus = 2;

// Puts the whole error state back to its start values (tests only).
void reset_state();

}  // namespace errors
}  // namespace coxpct
