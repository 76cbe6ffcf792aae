// Helpers shared by the error layer's tests: a look inside the state, and
// expected console text written one line per argument.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "errors/error_state.h"
#include "errors/errors.h"
#include "tests/support/records.h"

namespace coxpct::testing {

inline std::string pending_message() {
  return std::string(errors::detail::state().message.view());
}

inline std::string parameter_store() {
  const auto& store = errors::detail::state().store;
  return std::string(store.text, static_cast<std::size_t>(store.used));
}

inline int store_fill_count() { return errors::detail::state().store.fill_count(); }

inline int current_level() { return errors::detail::state().level; }

// E1ATTR with values, for the settings a test makes.
inline void set_attributes(int type, int print, int stop) { E1ATTR(type, print, stop); }

inline std::string lines(std::initializer_list<std::string_view> records) {
  return records_of(records);
}

}  // namespace coxpct::testing
