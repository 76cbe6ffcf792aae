#include "plots/group_names.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace coxpct::plots {
namespace {

// Both forms in both modes: NAME1,NAME2 in order, VALUE=NAME by value; at
// the console a list that does not name the values 1 and 2 is still names
// in order, as it was before the values could be given.
TEST(GroupNames, NameTheGroupsInOrderOrByTheirValues) {
  struct Case {
    std::vector<std::string> items;
    std::array<std::string, 2> values;
    bool values_required;
    std::array<std::string, 2> names;  // from "Group 1", "Group 2"
    const char* refusal;               // null: accepted
  };
  const Case cases[] = {
      {{"Standard", "Test"}, {"1", "2"}, false, {"Standard", "Test"}, nullptr},
      {{"2=Test", "1=Standard"}, {"1", "2"}, false, {"Standard", "Test"}, nullptr},
      {{"2=Test"}, {"1", "2"}, false, {"Group 1", "Test"}, nullptr},
      {{"a=b", "c=d"}, {"1", "2"}, false, {"a=b", "c=d"}, nullptr},
      {{"Male", "Female"}, {"1", "2"}, true, {"Male", "Female"}, nullptr},
      {{"1=Male", "2=Female"}, {"1", "2"}, true, {"Male", "Female"}, nullptr},
      {{"f=Women", "m=Men"}, {"m", "f"}, true, {"Men", "Women"}, nullptr},
      {{"0=Male", "1=Female"}, {"1", "2"}, true, {"Group 1", "Group 2"},
       "--group-names \"0=Male\": \"0\" is not a value of the groups (\"1\", \"2\")"},
      {{"1=A", "1=B"}, {"1", "2"}, true, {"Group 1", "Group 2"},
       "--group-names names the group \"1\" twice"},
      {{"1="}, {"1", "2"}, true, {"Group 1", "Group 2"}, "--group-names \"1=\" gives no name"},
      {{"OnlyOne"}, {"1", "2"}, false, {"Group 1", "Group 2"},
       "--group-names takes NAME1,NAME2 (group 1 first) or VALUE=NAME,... with the groups' values "
       "(\"1\", \"2\")"},
      {{"a", "b", "c"}, {"1", "2"}, true, {"Group 1", "Group 2"},
       "--group-names takes NAME1,NAME2 (group 1 first) or VALUE=NAME,... with the groups' values "
       "(\"1\", \"2\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items[0]);
    std::array<std::string, 2> names{{"Group 1", "Group 2"}};
    const std::optional<std::string> refused = name_groups(c.items, c.values, c.values_required, names);
    if (c.refusal == nullptr) {
      EXPECT_FALSE(refused) << *refused;
    } else {
      ASSERT_TRUE(refused);
      EXPECT_EQ(*refused, c.refusal);
    }
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
}  // namespace coxpct::plots
