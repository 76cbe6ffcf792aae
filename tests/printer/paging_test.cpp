// Paging of the matrix printer: page breaks (the record "1"), the count of
// lines on the page kept in option 3 from one call to the next, titles
// repeated on continuation pages (option 5), pages too short for a title,
// its headings and one row, and wrap mode on pages.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "printer/formats.h"
#include "printer/printer.h"
#include "tests/support/console_capture.h"
#include "tests/support/records.h"

namespace coxpct::printer {
namespace {

using coxpct::testing::records;

// A column-major n x m matrix whose element (i, j) is i + j/10.
std::vector<float> tenths(int n, int m) {
  // Storage goes down each column in turn, so element (i, j) sits at (j - 1) * n + i - 1. In a 25
  // x 2 matrix, element (1, 2) is at index 25 and holds 1.2. Printed values therefore show which
  // row and column they came from.
  std::vector<float> a(static_cast<std::size_t>(n * m));
  for (int j = 1; j <= m; ++j) {
    for (int i = 1; i <= n; ++i) {
      // From column 10 on, j / 10 carries into the units. Element (1, 10) is 2.0 and element (1,
      // 12) is 2.2, which is why row 1 of the wrapped table ends in values that look like row 2.
      a[static_cast<std::size_t>((j - 1) * n + i - 1)] = i + j / 10.0f;
    }
  }
  return a;
}

// Runs printer calls against captured console text. The options and the page size live in the
// printer, not in the fixture, so they outlive a test. Restoring the defaults on both sides keeps
// a page length or line count from leaking into the next test.
class Paging : public ::testing::Test {
 protected:
  void SetUp() override { restore_default_options(); }
  void TearDown() override { restore_default_options(); }

  // A negative option number stores and a positive one retrieves, so -2 sets the page length.
  static void set_page_length(int length) { PGOPT(-2, length); }
  // Scope 1 makes the value survive the reset that ends a printer call. It also governs the very
  // next call, as the tests that set option 3 this way and at once get a page break show.
  static void set_permanently(int option, int value) {
    WROPT(-option, value, 1);
  }
  // Reads option 3 from the current table, the one printer calls update. The result is a count
  // only while paging is on permanently. Otherwise the reset has put the permanent value back, and
  // this may return a mode such as -2.
  static int lines_on_page() {
    int count = 0;
    WROPT(3, count, 0);
    return count;
  }
  // A 25 x 2 table, one page and a bit with a page length of 20, followed
  // by two small tables that share the rest of the page.
  void print_three_tables() {
    // The order matters, because each call begins where the one before it stopped. The count is
    // recorded after every call, so a wrong total can be traced to the table that caused it.
    const std::vector<float> a = tenths(25, 2);
    std::vector<std::string> cwork(2);
    W2RRL("Paged Table", 25, 2, a.data(), 25, 0, "(f6.1)", {"NUMBER"},
          {"NUMBER"}, cwork);
    counts.push_back(lines_on_page());
    const std::vector<float> b = tenths(1, 3);
    WRRRN("Next", 1, 3, b.data(), 1, 0);
    counts.push_back(lines_on_page());
    const std::vector<float> d = tenths(12, 1);
    WRRRN("Third", 12, 1, d.data(), 12, 0);
    counts.push_back(lines_on_page());
  }

  testing::ConsoleCapture console;
  // Filled by print_three_tables, one entry per table. It must be cleared before the tables are
  // printed again in the same test.
  std::vector<int> counts;
};

// Option 3 keeps the count of lines on the page from one call to the next,
// so a page break falls inside the third table; option 5 repeats a table's
// title on its continuation pages, which takes a line of each.
TEST_F(Paging, PageLengthTwentyCarriesTheCountBetweenCallsWithAndWithoutTitlesRepeated) {
  // One setting of option 5, with the count expected after each of the three calls and the
  // complete console output.
  struct Case {
    const char* what;
    int repeat_title;  // option 5
    std::vector<int> counts;
    std::vector<std::string> lines;
  };
  // Without repeated titles, page one holds a title, a heading and 18 rows, which is 20 lines; the
  // record "1" is not counted. The other 7 rows and a heading leave 8. The second table adds a
  // blank line, title, heading and row, giving 12. The third adds a blank line, title and 6 rows
  // to reach 20, and its last 6 rows start the next page. Repeating titles costs one line per
  // continuation page, so the counts become 9, 13 and 8.
  const Case cases[] = {
      {"the table and the count continue between calls", 0, {8, 12, 6}, {
        "1",
        "     Paged Table",
        "          1       2",
        "  1     1.1     1.2",
        "  2     2.1     2.2",
        "  3     3.1     3.2",
        "  4     4.1     4.2",
        "  5     5.1     5.2",
        "  6     6.1     6.2",
        "  7     7.1     7.2",
        "  8     8.1     8.2",
        "  9     9.1     9.2",
        " 10    10.1    10.2",
        " 11    11.1    11.2",
        " 12    12.1    12.2",
        " 13    13.1    13.2",
        " 14    14.1    14.2",
        " 15    15.1    15.2",
        " 16    16.1    16.2",
        " 17    17.1    17.2",
        " 18    18.1    18.2",
        "1",
        "          1       2",
        " 19    19.1    19.2",
        " 20    20.1    20.2",
        " 21    21.1    21.2",
        " 22    22.1    22.2",
        " 23    23.1    23.2",
        " 24    24.1    24.2",
        " 25    25.1    25.2",
        "  ",
        "          Next",
        "      1       2       3",
        "  1.100   1.200   1.300",
        "  ",
        "    Third",
        "  1    1.10",
        "  2    2.10",
        "  3    3.10",
        "  4    4.10",
        "  5    5.10",
        "  6    6.10",
        "1",
        "  7    7.10",
        "  8    8.10",
        "  9    9.10",
        " 10   10.10",
        " 11   11.10",
        " 12   12.10",
      }},
      {"option five repeats the title on continuation pages", 1, {9, 13, 8}, {
        "1",
        "     Paged Table",
        "          1       2",
        "  1     1.1     1.2",
        "  2     2.1     2.2",
        "  3     3.1     3.2",
        "  4     4.1     4.2",
        "  5     5.1     5.2",
        "  6     6.1     6.2",
        "  7     7.1     7.2",
        "  8     8.1     8.2",
        "  9     9.1     9.2",
        " 10    10.1    10.2",
        " 11    11.1    11.2",
        " 12    12.1    12.2",
        " 13    13.1    13.2",
        " 14    14.1    14.2",
        " 15    15.1    15.2",
        " 16    16.1    16.2",
        " 17    17.1    17.2",
        " 18    18.1    18.2",
        "1",
        "     Paged Table",
        "          1       2",
        " 19    19.1    19.2",
        " 20    20.1    20.2",
        " 21    21.1    21.2",
        " 22    22.1    22.2",
        " 23    23.1    23.2",
        " 24    24.1    24.2",
        " 25    25.1    25.2",
        "  ",
        "          Next",
        "      1       2       3",
        "  1.100   1.200   1.300",
        "  ",
        "    Third",
        "  1    1.10",
        "  2    2.10",
        "  3    3.10",
        "  4    4.10",
        "  5    5.10",
        "1",
        "    Third",
        "  6    6.10",
        "  7    7.10",
        "  8    8.10",
        "  9    9.10",
        " 10   10.10",
        " 11   11.10",
        " 12   12.10",
      }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases share one fixture, so the line count left by the first must be dropped along with
    // its text and recorded counts. Otherwise the second case would continue a page already begun.
    restore_default_options();
    console.clear();
    counts.clear();
    set_page_length(20);
    // A permanent 0 starts the first table on a new page and makes the reset after each call keep
    // the line count. With a permanent -1 the count would be replaced, and the later tables could
    // not share a page.
    set_permanently(3, 0);
    set_permanently(5, c.repeat_title);
    print_three_tables();
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(console.text(), records(c.lines));
  }
}

TEST_F(Paging, MinusOneStartsEveryCallOnANewPage) {
  // The reset after each call copies -1 back into the current table, so the second call breaks the
  // page again although the first page is nearly empty.
  set_permanently(3, -1);
  const std::vector<float> b = tenths(1, 3);
  WRRRN("First", 1, 3, b.data(), 1, 0);
  WRRRN("Second", 1, 3, b.data(), 1, 0);
  // WRRRN writes no blank line at the top of a new page.
  EXPECT_EQ(console.text(), records({
                                "1",
                                "          First",
                                "      1       2       3",
                                "  1.100   1.200   1.300",
                                "1",
                                "         Second",
                                "      1       2       3",
                                "  1.100   1.200   1.300",
                            }));
}

TEST_F(Paging, ZeroForOneCallStartsThatCallOnANewPageOnly) {
  const std::vector<float> b = tenths(1, 2);
  std::vector<std::string> cwork(2);
  int new_page = 0;
  // Scope 0 changes only the current table. The first call breaks the page, and its closing reset
  // brings back the permanent -2, so the second call writes no "1".
  WROPT(-3, new_page, 0);
  // The empty title and the NONE labels leave just the data row, so each call accounts for one
  // record and the single page break is easy to see.
  W2RRL("", 1, 2, b.data(), 1, 0, "(f4.1)", {"NONE"}, {"NONE"}, cwork);
  W2RRL("", 1, 2, b.data(), 1, 0, "(f4.1)", {"NONE"}, {"NONE"}, cwork);
  EXPECT_EQ(console.text(), records({"1", "  1.1   1.2", "  1.1   1.2"}));
  EXPECT_EQ(lines_on_page(), -2);
}

TEST_F(Paging, APageTooShortForTitleHeadingsAndOneRowGrows) {
  // Three title lines, two heading lines and a first row of six label lines
  // need 11 lines: the page of 10 is treated as a page of 20.
  set_page_length(10);
  set_permanently(3, 0);
  const std::vector<float> a = tenths(3, 2);
  std::vector<std::string> cwork(2);
  // The first row label has five parts separated by "%/". Its first part is too wide for the label
  // column and wraps once more, which makes six lines. The row's numbers stand on the last of
  // them.
  W2RRL("Line one%/Line two%/Line three", 3, 2, a.data(), 3, 0, "(f6.1)",
        {"A row label that runs over%/several%/lines%/of%/text", "Two",
         "Three"},
        {"", "Col%/one", "Col%/two"}, cwork);
  EXPECT_EQ(console.text(), records({
                                "1",
                                "             Line one",
                                "             Line two",
                                "            Line three",
                                "                      Col     Col",
                                "                      one     two",
                                " A row label that                ",
                                "    runs over                    ",
                                "    several                      ",
                                "    lines                        ",
                                "    of                           ",
                                "    text              1.1     1.2",
                                " Two                  2.1     2.2",
                                " Three                3.1     3.2",
                            }));
  // Three title lines, two headings, six lines for the first row and one for each of the other two
  // make 13. That is more than the 10 requested, with no second page break.
  EXPECT_EQ(lines_on_page(), 13);
}

TEST_F(Paging, WrapModeFillsPagesWithWholeRows) {
  // The title and two heading lines take 3 of the 12 lines, and each row takes 2 because its 12
  // columns wrap as 7 and 5. Four rows bring the page to 11. A fifth would need 13, so the last
  // line stays unused rather than splitting the row.
  set_page_length(12);
  set_permanently(3, 0);
  set_permanently(5, 1);
  // In option 2, 0 selects wrap mode: a row's columns continue on the next line instead of in a
  // separate block further down.
  set_permanently(2, 0);
  const std::vector<float> a = tenths(6, 12);
  std::vector<std::string> cwork(12);
  W2RRL("Wrapped Pages", 6, 12, a.data(), 6, 0, "(f8.1)", {"NUMBER"},
        {"NUMBER"}, cwork);
  EXPECT_EQ(console.text(), records({
                                "1",
                                "                              Wrapped Pages",
                                "           1         2         3         4         5         6         7",
                                "            8         9        10        11        12                   ",
                                " 1       1.1       1.2       1.3       1.4       1.5       1.6       1.7",
                                "          1.8       1.9       2.0       2.1       2.2                   ",
                                " 2       2.1       2.2       2.3       2.4       2.5       2.6       2.7",
                                "          2.8       2.9       3.0       3.1       3.2                   ",
                                " 3       3.1       3.2       3.3       3.4       3.5       3.6       3.7",
                                "          3.8       3.9       4.0       4.1       4.2                   ",
                                " 4       4.1       4.2       4.3       4.4       4.5       4.6       4.7",
                                "          4.8       4.9       5.0       5.1       5.2                   ",
                                "1",
                                "                              Wrapped Pages",
                                "           1         2         3         4         5         6         7",
                                "            8         9        10        11        12                   ",
                                " 5       5.1       5.2       5.3       5.4       5.5       5.6       5.7",
                                "          5.8       5.9       6.0       6.1       6.2                   ",
                                " 6       6.1       6.2       6.3       6.4       6.5       6.6       6.7",
                                "          6.8       6.9       7.0       7.1       7.2                   ",
                            }));
}

// Lines between page breaks, page by page.
std::vector<int> page_sizes(const std::string& text) {
  std::vector<int> sizes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The whole line must equal "1". A row labelled 1 has blanks before it and is not taken for a
    // break. Lines ahead of the first break belong to no page here and are skipped.
    if (line == "1") {
      sizes.push_back(0);
    } else if (!sizes.empty()) {
      ++sizes.back();
    }
  }
  return sizes;
}

TEST_F(Paging, NoPageReceivesMoreLinesThanThePageLength) {
  set_page_length(15);
  set_permanently(3, 0);
  // rows_per_block is the value for option 2, where 0 means wrap mode. The shapes vary width,
  // title lines and itring so that breaks fall in different places.
  struct Shape {
    int rows, cols, rows_per_block, itring;
    const char* title;
  };
  const Shape shapes[] = {
      {30, 9, 1000000, 0, "Wide and long"},
      {17, 12, 4, 1, "%/Upper%/triangle"},
      {20, 3, 7, -2, "Lower"},
      {9, 14, 0, 0, "Wrapped%/twice"},
  };
  for (const Shape& s : shapes) {
    const std::vector<float> a = tenths(s.rows, s.cols);
    std::vector<std::string> cwork(static_cast<std::size_t>(s.cols));
    for (int repeat_title = 0; repeat_title <= 1; ++repeat_title) {
      console.clear();
      // Option 3 is permanently 0 here, so the count carries over from the previous table. Setting
      // it to 0 again starts every table on a new page, and page_sizes then sees all its lines.
      int new_page = 0;
      WROPT(-3, new_page, 0);
      // WROPT takes its value by reference because retrieval writes to it, so a member of the
      // const shape has to be copied first. Options 2 and 5 are set with scope 0 and must be set
      // again before each call.
      int rows_per_block = s.rows_per_block;
      WROPT(-2, rows_per_block, 0);
      WROPT(-5, repeat_title, 0);
      W2RRL(s.title, s.rows, s.cols, a.data(), s.rows, s.itring, "(f9.2)",
            {"NUMBER"}, {"NUMBER"}, cwork);
      const std::vector<int> sizes = page_sizes(console.text());
      // This has to be an ASSERT: with no page break found, sizes.back() below would read from an
      // empty vector.
      ASSERT_FALSE(sizes.empty()) << s.title;
      for (int size : sizes) EXPECT_LE(size, 15) << s.title;
      // Ties the printer's own bookkeeping to the output: the count kept in option 3 must equal
      // the lines really written on the last page.
      EXPECT_EQ(sizes.back(), lines_on_page()) << s.title;
    }
  }
}

}  // namespace
}  // namespace coxpct::printer
