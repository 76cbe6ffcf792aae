// The one error state of the process and the pieces the operations share.
// Internal to errors/: other subsystems use errors/errors.h only.
#pragma once

#include <string_view>

#include "errors/errors.h"

namespace coxpct::errors::detail {

inline constexpr int kMaxLevel = 50;
// The level above the deepest possible routine still receives the -1 mark
// on return, so there is one more slot than levels.
inline constexpr int kLevelSlots = kMaxLevel + 1;
inline constexpr int kNameWidth = 32;
inline constexpr int kMessageCapacity = 1024;
inline constexpr int kStoreCapacity = 300;
inline constexpr int kTypeCount = 7;
inline constexpr int kLongestStringParameter = 255;

struct Level {
  char name[kNameWidth];  // blank padded
  int type;               // -1: no routine called here since the last return
  int code;
  bool user_called;       // level 2 only: the routine the program called
};

// Keyed texts "*I1*3%-12" one after the other, no gaps.
struct ParameterStore {
  char text[kStoreCapacity];
  int used;  // characters in use

  // The store's own count: the last position used, 1 when empty.
  int fill_count() const { return used == 0 ? 1 : used; }
};

struct PendingMessage {
  char text[kMessageCapacity];
  int length;

  std::string_view view() const {
    return {text, static_cast<std::size_t>(length)};
  }
};

struct ErrorState {
  int level;
  Level levels[kLevelSlots + 1];  // 1-based: levels[1] is the user program
  PendingMessage message;
  ParameterStore store;
  int print_table[kTypeCount + 1];  // 1-based by error type
  int stop_table[kTypeCount + 1];
  bool type6_issued;
  bool type7_issued;
  int units[4];  // 1-based by UMACH selector
};

inline constexpr int kDefaultPrint[kTypeCount + 1] = {0, 0, 0, 1, 1, 1, 1, 1};
inline constexpr int kDefaultStop[kTypeCount + 1] = {0, 0, 0, 0, 1, 1, 0, 1};

ErrorState& state();

// Raises a Stop with kStopStatus.
[[noreturn]] void stop_program();

std::string_view level_name(const Level& level);

// Parameter store and message building (message_text.cpp).
void empty_parameter_store(ParameterStore& store);
// Appends one entry; refused silently when it would not fit.
void store_parameter(ParameterStore& store, char letter, int number,
                     std::string_view text);
// Finds the first entry of letter/number, letter case ignored.
bool find_parameter(const ParameterStore& store, char letter, int number,
                    std::string_view& text);
// ".  " followed by text with its placeholders filled from store.
void build_message(std::string_view text, const ParameterStore& store,
                   PendingMessage& message);
// The text E1PRMR stores for a value, e.g. "1.500000E+00"; needs 16 chars.
int format_real_parameter(float value, char* out);
// For a double, the shortest text that reads back as the same double, e.g.
// "1.5E+00" or "-2.2250738585072014E-308"; needs kLongestDoubleParameter.
inline constexpr int kLongestDoubleParameter = 24;
int format_real_parameter(double value, char* out);

// Printing (message_show.cpp).
void show_pending_message();

}  // namespace coxpct::errors::detail
