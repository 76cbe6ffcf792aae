/*
 * Gives the two groups their display names from the items of --group-names. Items that all contain
 * "=" are first read as VALUE=NAME pairs; otherwise, or when that reading fails and may be
 * dropped, exactly two items are taken as the names in group order. The result is empty on success
 * and the message on refusal, and the caller's names change only on success.
 */
#include "plots/group_names.h"

#include <algorithm>

namespace coxpct::plots {
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// One item without "=" makes the whole list plain names. An empty list is no match either, so it
// ends in the usage message.
bool every_item_names_a_value(const std::vector<std::string>& items) {
  return !items.empty() && std::all_of(items.begin(), items.end(), [](const std::string& item) {
    return item.find('=') != std::string::npos;
  });
}

// The group (0 or 1) whose value `value` is.
std::optional<std::size_t> group_of(const std::string& value, const std::array<std::string, 2>& values) {
  for (std::size_t g = 0; g < values.size(); ++g) {
    if (values[g] == value) return g;
  }
  return std::nullopt;
}

// The names of VALUE=NAME items, or why they do not name the groups.
std::optional<std::string> by_value(const std::vector<std::string>& items,
                                    const std::array<std::string, 2>& values,
                                    std::array<std::string, 2>& names) {
  // Works on a copy, so a refusal halfway leaves the names as they were, and a group that no item
  // mentions keeps its name.
  std::array<std::string, 2> named = names;
  std::array<bool, 2> seen{{false, false}};
  for (const std::string& item : items) {
    const std::size_t equals = item.find('=');
    // Splits at the first "=", which the caller has checked is there: "1=a=b" names group value
    // "1" as "a=b".
    const std::string value = item.substr(0, equals), name = item.substr(equals + 1);
    const std::optional<std::size_t> g = group_of(value, values);
    if (!g) {
      return "--group-names " + quoted(item) + ": " + quoted(value) +
             " is not a value of the groups (" + quoted(values[0]) + ", " + quoted(values[1]) + ")";
    }
    if (seen[*g]) return "--group-names names the group " + quoted(value) + " twice";
    if (name.empty()) return "--group-names " + quoted(item) + " gives no name";
    seen[*g] = true;
    named[*g] = name;
  }
  names = named;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> name_groups(const std::vector<std::string>& items,
                                       const std::array<std::string, 2>& values, bool values_required,
                                       std::array<std::string, 2>& names) {
  if (every_item_names_a_value(items)) {
    std::array<std::string, 2> named = names;
    const std::optional<std::string> refused = by_value(items, values, named);
    if (!refused) {
      names = named;
      return std::nullopt;
    }
    // Two names may themselves contain "=". With group values "0" and "1", the items "dose=5" and
    // "dose=10" match no value and become the names, unless values are required.
    if (values_required || items.size() != 2) return refused;
  }
  if (items.size() != 2) {
    return "--group-names takes NAME1,NAME2 (group 1 first) or VALUE=NAME,... with the groups' "
           "values (" + quoted(values[0]) + ", " + quoted(values[1]) + ")";
  }
  names = {items[0], items[1]};
  return std::nullopt;
}

}  // namespace coxpct::plots
