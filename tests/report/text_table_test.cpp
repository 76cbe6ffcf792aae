// The aligned text table: columns as wide as their widest entry, never cut.
#include <gtest/gtest.h>

#include "report/text_table.h"

namespace coxpct::report {
namespace {

using Lines = std::vector<std::string>;

TEST(RenderTable, ColumnsWidenToTheirWidestEntry) {
  // Columns given without an alignment are set to the right, as the expected lines show.
  const std::vector<TableColumn> columns{{"p", Align::kLeft}, {"time"}, {"difference"}};
  // The time column is 11 wide because of "1234567.125", so "3.269" gets 6 blanks in front, after
  // the 2 that separate columns.
  EXPECT_EQ(render_table(columns, {{"0.5", "3.269", "1.29"}, {"0.25", "1234567.125", "-0.09211"}}),
            (Lines{"p            time  difference",
                   "0.5         3.269        1.29",
                   "0.25  1234567.125    -0.09211"}));
}

TEST(RenderTable, ValuesWiderThanAnyUsualFieldStayWhole) {
  const std::string wide = "-1.2345678901234567e+300";
  const Lines lines = render_table({{"x"}}, {{wide}, {"1"}});
  EXPECT_EQ(lines[1], wide);
  // The wide value sets the width for the whole column, so "1" is pushed to its last character.
  EXPECT_EQ(lines[2], std::string(wide.size() - 1, ' ') + "1");
  for (const std::string& line : lines) EXPECT_EQ(line.find('*'), std::string::npos);
}

TEST(RenderTable, ShortRowsArePaddedAndLinesEndWithoutBlanks) {
  const std::vector<TableColumn> columns{{"name", Align::kLeft}, {"why", Align::kLeft}};
  // Cells a row lacks count as empty, and the blanks they would leave at the end are dropped:
  // {"a"} gives "a" and a row with no cells gives an empty line.
  EXPECT_EQ(render_table(columns, {{"a"}, {"bb", "none"}, {}}), (Lines{"name  why", "a", "bb    none", ""}));
}

TEST(RenderTable, CountsCharactersNotBytes) {
  // The escapes are the two UTF-8 bytes of one letter, so the name has four bytes but is three
  // wide. Padding by bytes would put its "1" one place too far left.
  const std::vector<TableColumn> columns{{"covariate", Align::kLeft}, {"coef"}};
  EXPECT_EQ(render_table(columns, {{"\xC3\xA2ge", "1"}, {"dose", "22"}}),
            (Lines{"covariate  coef", "\xC3\xA2ge           1", "dose         22"}));
  EXPECT_EQ(display_width("\xC3\xA2ge"), 3u);
}

TEST(RenderTable, NoRowsGivesTheHeadings) {
  EXPECT_EQ(render_table({{"a"}, {"bcd"}}, {}), (Lines{"a  bcd"}));
}

}  // namespace
}  // namespace coxpct::report
