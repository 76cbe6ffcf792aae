// The error stack, the recording of errors and the stop rules.
#include "errors/errors.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "errors/error_state.h"
#include "console/console.h"
#include "console/exit_status.h"
#include "console/stop.h"
#include "console/text.h"

namespace coxpct {
namespace errors {
namespace detail {
namespace {

// Longer names are cut at 32 characters and shorter ones filled with blanks, so the whole field is
// defined and same_name can compare its full width.
void put_name(Level& level, std::string_view name) {
  const std::size_t take = std::min(name.size(), std::size_t{kNameWidth});
  if (take > 0) std::memcpy(level.name, name.data(), take);  // empty: data() may be null
  std::memset(level.name + take, ' ', kNameWidth - take);
}

void start_values(ErrorState& s) {
  s.level = 1;
  for (int i = 1; i <= kLevelSlots; ++i) {
    Level& level = s.levels[i];
    put_name(level, i == 1 ? "USER" : "");
    level.type = i == 1 ? 0 : -1;
    level.code = i == 1 ? 0 : -1;
    // E1PSH refills only name, type and code, so slot 2 keeps this flag whichever routine occupies
    // it.
    level.user_called = i == 2;
  }
  s.levels[0] = s.levels[1];  // never read; keeps the slot defined
  s.message.length = 0;
  empty_parameter_store(s.store);
  for (int type = 0; type <= kTypeCount; ++type) {
    s.print_table[type] = kDefaultPrint[type];
    s.stop_table[type] = kDefaultStop[type];
  }
  s.type6_issued = false;
  s.type7_issued = false;
  s.units[0] = 0;
  s.units[1] = 5;  // input
  s.units[2] = 6;  // standard output
  s.units[3] = 6;  // error messages: the same console
}

ErrorState make_state() {
  ErrorState s{};
  start_values(s);
  return s;
}

// Blank-padded comparison: trailing blanks never matter, case does.
bool same_name(const Level& level, std::string_view name) {
  // Cut as put_name cuts, so a name of more than 32 characters still matches the entry its push
  // stored.
  if (name.size() > std::size_t{kNameWidth}) name = name.substr(0, kNameWidth);
  for (int i = 0; i < kNameWidth; ++i) {
    const char given =
        static_cast<std::size_t>(i) < name.size() ? name[static_cast<std::size_t>(i)] : ' ';
    if (given != level.name[i]) return false;
  }
  return true;
}

// Sets the pending message to a text that is shown exactly as written.
void set_message_as_written(std::string_view text) {
  PendingMessage& message = state().message;
  const std::size_t take = std::min(text.size(), std::size_t{kMessageCapacity});
  if (take > 0) std::memcpy(message.text, text.data(), take);  // empty: data() may be null
  message.length = static_cast<int>(take);
}

// The answer to "does a type-6 or type-7 message end the program now?";
// reading the flags clears them.
int pending_stop(ErrorState& s) {
  int answer = 0;
  if (s.type6_issued) {
    answer = s.stop_table[6];
    s.type6_issued = false;
  }
  // When both types were issued, the type-7 table entry replaces the type-6 one as the answer.
  if (s.type7_issued) {
    answer = s.stop_table[7];
    s.type7_issued = false;
  }
  return answer;
}

// What a returning routine's recorded error causes: passing it up, the
// message and the stop.
void report_on_return(ErrorState& s, int level) {
  const Level& here = s.levels[level];
  const int type = here.type;
  if (type == 0) return;
  // A note (type 1) stays at its own level; types 2 to 7 are copied to the caller, whose own
  // return repeats the step. A type 4 recorded at level 4 thus moves to level 3 and then level 2,
  // where user_called lets it print and stop, unless something clears it on the way.
  if (type >= 2 && type <= kTypeCount) {
    s.levels[level - 1].type = type;
    s.levels[level - 1].code = here.code;
  }
  if (type >= 1 && type <= 4) {
    if (!here.user_called) return;
    if (s.print_table[type] == 1) show_pending_message();
    if (s.stop_table[type] == 1) stop_program();
    return;
  }
  if (type >= 5 && type <= kTypeCount) {
    // E1MES has usually shown and cleared the message by now. One is still pending here if, say,
    // printing of the type was off at E1MES and switched on later.
    if (s.print_table[type] == 1) show_pending_message();
    if (type == 5) {
      if (s.stop_table[5] == 1) stop_program();
      return;
    }
    // user_called must be tested first: pending_stop clears the flags, so asking at a deeper level
    // would lose the answer before level 2 returns.
    if (here.user_called && pending_stop(s) != 0) stop_program();
  }
}

// The misuse of an option of N1RTY or N1RCD: printed whatever the tables
// say, and the program ends.
[[noreturn]] void reject_option(std::string_view text) {
  ErrorState& s = state();
  set_message_as_written(text);
  // Set before the message is shown, because the printed header takes type and code from the
  // current level.
  s.levels[s.level].type = 5;
  s.levels[s.level].code = 1;
  show_pending_message();
  stop_program();
}

// What N1RTY and N1RCD read: the current level (option 0) or the routine it
// called last (option 1).
int recorded(int option, int Level::*field, std::string_view rejection) {
  const ErrorState& s = state();
  if (option == 0) return s.levels[s.level].*field;
  // The level never exceeds kMaxLevel, so the slot above it still lies inside the array.
  if (option == 1) return s.levels[s.level + 1].*field;
  reject_option(rejection);
}

bool valid_attribute(int value) { return value >= -1 && value <= 2; }

void apply_attribute(int* table, const int* defaults, int type, int value) {
  // -1 leaves the entry alone, 2 restores its default, and 0 or 1 is stored as given.
  if (value == -1) return;
  table[type] = value == 2 ? defaults[type] : value;
}

void write_index_failure(int n) {
  // Widened before the sign changes, since -2147483648 has no positive counterpart in int.
  const long long magnitude = n < 0 ? -static_cast<long long>(n) : n;
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
  (void)ec;
  const int count = static_cast<int>(end - digits);
  char line[64] = " ***          1, 2, or 3.  IABS(N) = ";
  std::size_t size = std::strlen(line);
  // Right-justifies in six places: 7 gets five blanks in front. A longer number is written in
  // full; ten digits and the period bring the line to 48 of its 64 characters.
  for (int i = count; i < 6; ++i) line[size++] = ' ';
  std::memcpy(line + size, digits, static_cast<std::size_t>(count));
  size += static_cast<std::size_t>(count);
  line[size++] = '.';
  console::write_record(" ");
  console::write_record(" *** TERMINAL ERROR 5 from UMACH.  The absolute");
  console::write_record(" ***          value of the index variable must be");
  console::write_record(std::string_view(line, size));
  console::write_record(" ");
}

}  // namespace

ErrorState& state() {
  static ErrorState s = make_state();
  return s;
}

void stop_program() { throw Stop(kStopStatus); }

std::string_view level_name(const Level& level) {
  return {level.name, static_cast<std::size_t>(kNameWidth)};
}

}  // namespace detail

void reset_state() { detail::start_values(detail::state()); }

}  // namespace errors

namespace detail = errors::detail;
using detail::ErrorState;
using detail::kMaxLevel;
using detail::kTypeCount;
using detail::state;
using detail::stop_program;

void E1PSH(std::string_view name) {
  ErrorState& s = state();
  // Tested before the push, so the error is recorded against the routine already at level 50 and
  // the refused name never enters the stack.
  if (s.level >= kMaxLevel) {
    E1PRMI(1, kMaxLevel);
    E1MES(ErrorType::kTerminal, 1,
          "Error condition in E1PSH.  Push would cause stack level to exceed "
          "%(I1). ");
    stop_program();
  }
  ++s.level;
  detail::Level& level = s.levels[s.level];
  detail::put_name(level, name);
  level.type = 0;
  level.code = 0;
}

// Out of line: the scopes stand in the kernels, whose loops must not pay for
// what the push and the pop are made of.
ErrorScope::ErrorScope(std::string_view name)
    : name_(name), stops_passing_(std::uncaught_exceptions()) {
  // If this raises a Stop, the object was never completed and its destructor does not run, so no
  // unmatched pop follows.
  E1PSH(name_);
}

ErrorScope::~ErrorScope() noexcept(false) {
  // A Stop crossing the scope raises the count above the saved one and the pop is skipped.
  // Comparing counts, not just testing for an exception, lets a scope opened during unwinding
  // still pop on its normal return.
  if (std::uncaught_exceptions() == stops_passing_) E1POP(name_);
}

void E1POP(std::string_view name) {
  ErrorState& s = state();
  if (s.level <= 1) {
    // Gives the message a level of its own, so its header names E1POP instead of the user program.
    E1PSH("E1POP ");
    E1PRML(1, name);
    E1MES(ErrorType::kTerminal, 1,
          "Error condition in E1POP.  Cannot pop from %(L1) because stack is "
          "empty.");
    stop_program();
  }
  const int level = s.level;
  if (!detail::same_name(s.levels[level], name)) {
    E1PRML(1, name);
    E1PRML(2, detail::level_name(s.levels[level]));
    E1MES(ErrorType::kTerminal, 2,
          "Error condition in E1POP.  %(L1) does not match the name %(L2) in "
          "the stack.");
    stop_program();
  }
  // Must come before the level goes down, because show_pending_message reads name, type and code
  // from the current level. A Stop raised here leaves the routine on the stack.
  detail::report_on_return(s, level);
  if (level < kMaxLevel) {
    // The returning routine's own slot keeps its type and code for N1RTY(1) and N1RCD(1). The slot
    // above is marked, so the next routine at this level reads -1 until it calls something itself.
    s.levels[level + 1].type = -1;
    s.levels[level + 1].code = -1;
  }
  --s.level;
}

void E1PRMI(int n, int value) {
  // The key holds the number as a single digit. Storing the same number twice appends a second
  // entry, but lookup takes the first, so the earlier value stands until E1MES empties the store.
  if (n < 1 || n > 9) return;
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  detail::store_parameter(
      state().store, 'I', n, {digits, static_cast<std::size_t>(end - digits)});
}

namespace {

template <class Real>
void store_real_parameter(int n, Real value) {
  if (n < 1 || n > 9) return;
  char text[detail::kLongestDoubleParameter];
  const int length = detail::format_real_parameter(value, text);
  detail::store_parameter(state().store, 'R', n,
                          {text, static_cast<std::size_t>(length)});
}

}  // namespace

void E1PRMR(int n, float value) { store_real_parameter(n, value); }

void E1PRMR(int n, double value) { store_real_parameter(n, value); }

void E1PRML(int n, std::string_view text) {
  // Bounds first: the magnitude of the most negative int is no int.
  if (n < -9 || n > 9 || n == 0) return;
  const int number = n < 0 ? -n : n;
  text = text.substr(0, std::min(text.size(),
                                 std::size_t{detail::kLongestStringParameter}));
  std::string_view kept = text;
  // A positive number drops trailing blanks and turns a blank text into one blank; a negative
  // number keeps the text as given.
  if (n > 0) {
    kept = text::without_trailing_blanks(text);
    if (kept.empty()) kept = " ";
  }
  // Room is judged on the text as given, before its trailing blanks go.
  detail::ParameterStore& store = state().store;
  // With 263 characters in use, a 30-character text is refused (263 + 30 + 8 = 301) even if
  // trimming would leave two. The message then shows the placeholder itself.
  if (store.fill_count() + static_cast<int>(text.size()) + 8 >
      detail::kStoreCapacity) {
    return;
  }
  detail::store_parameter(store, 'L', number, kept);
}

void E1MES(ErrorType kind, int code, std::string_view text) {
  const int type = type_number(kind);
  ErrorState& s = state();
  detail::Level& here = s.levels[s.level];
  // The enum's underlying type is int, so a cast can deliver a number outside the named types.
  if (type < -1 || type > kTypeCount) {
    detail::set_message_as_written(
        ".  Error from E1MES.  Illegal error type specified.");
    here.type = type;
    detail::show_pending_message();
    stop_program();
  }
  if (type != -1) here.type = type;
  if (code >= 0) here.code = code;
  // Clearing also drops parameters stored for a message that will not be built.
  if (type == 0 || code == 0) {
    s.message.length = 0;
    detail::empty_parameter_store(s.store);
    return;
  }
  // An empty or single-blank text keeps the message already pending, which can then be shown under
  // the new type and code.
  if (!text.empty() && text != " ") {
    detail::build_message(text, s.store, s.message);
  }
  // The type now in force, so a call with kKeepType is treated by the type recorded earlier.
  const int recorded = here.type;
  if (recorded == 6) s.type6_issued = true;
  if (recorded == 7) s.type7_issued = true;
  if (recorded >= 5 && recorded <= kTypeCount && s.print_table[recorded] == 1) {
    detail::show_pending_message();
  }
  // Types 1 to 4 remain pending with their values already filled in, so the next message starts
  // with an empty store.
  detail::empty_parameter_store(s.store);
}

int N1RTY(int option) {
  return detail::recorded(option, &detail::Level::type,
                          ".  The argument passed to N1RTY must be 0 or 1.");
}

int N1RCD(int option) {
  return detail::recorded(option, &detail::Level::code,
                          ".  The argument passed to N1RCD must be 0 or 1.");
}

void E1ATTR(int type, int& ipatt, int& isatt) {
  ErrorState& s = state();
  if (type < -kTypeCount || type > kTypeCount) return;
  if (type < 0) {
    ipatt = s.print_table[-type];
    isatt = s.stop_table[-type];
    return;
  }
  bool valid = true;
  // Both values are checked before either table changes, so a bad one leaves both tables
  // untouched. The error lands on the caller's level, as E1ATTR pushes none.
  if (!detail::valid_attribute(ipatt)) {
    E1PRMI(1, ipatt);
    E1MES(ErrorType::kTerminal, 1,
          "Invalid value specified for print table attribute.  IPATT must be "
          "-1, 0, 1, or 2.  IPATT = %(I1)");
    valid = false;
  }
  if (!detail::valid_attribute(isatt)) {
    E1PRMI(1, isatt);
    E1MES(ErrorType::kTerminal, 1,
          "Invalid value specified for stop table attribute.  ISATT must be "
          "-1, 0, 1, or 2.  ISATT = %(I1)");
    valid = false;
  }
  if (!valid) return;
  // Type 0 addresses every type: E1ATTR(0, 2, -1) with those values in variables restores all
  // print defaults and leaves the stop table alone.
  const int first = type == 0 ? 1 : type;
  const int last = type == 0 ? kTypeCount : type;
  for (int t = first; t <= last; ++t) {
    detail::apply_attribute(s.print_table, detail::kDefaultPrint, t, ipatt);
    detail::apply_attribute(s.stop_table, detail::kDefaultStop, t, isatt);
  }
}

void UMACH(int n, int& unit) {
  if (n == 0 || n < -3 || n > 3) {
    detail::write_index_failure(n);
    stop_program();
  }
  // The range check above keeps the index within 1 to 3, so slot 0 is never reached.
  int& stored = state().units[n < 0 ? -n : n];
  if (n < 0) {
    stored = unit;
  } else {
    unit = stored;
  }
}

void E1SHOW() { detail::show_pending_message(); }

}  // namespace coxpct
