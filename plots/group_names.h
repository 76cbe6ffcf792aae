// The names the pictures give the two groups, from --group-names in
// either way in: "NAME1,NAME2" names group 1 and group 2 in order, and
// "VALUE=NAME,..." names the group whose value is VALUE (the group column's
// value in the named-column mode, 1 or 2 at the console); a group it does
// not name keeps its own label.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace coxpct::plots {

// Fills `names` from the items of --group-names and the two groups'
// values; why the items cannot name the groups, as a sentence, when they
// cannot. At the console, where every name was once taken as it stood, a
// list whose values are not the groups' is read as names in order; with
// `values_required` (the named-column mode) an item VALUE=NAME must name a
// value of the groups.
std::optional<std::string> name_groups(const std::vector<std::string>& items,
                                       const std::array<std::string, 2>& values, bool values_required,
                                       std::array<std::string, 2>& names);

}  // namespace coxpct::plots
