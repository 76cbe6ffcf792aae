// The matrix printer's layout: the pure pieces (label kinds, line breaking,
// triangles, blocks, wrapping, line composition) and whole tables compared
// byte for byte with what the console shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/text.h"
#include "errors/errors.h"
#include "printer/formats.h"
#include "printer/layout.h"
#include "printer/printer.h"
#include "tests/support/console_capture.h"
#include "tests/support/records.h"

namespace coxpct::printer {
namespace {

// Console text of the given records, each followed by a line end.
using coxpct::testing::records;

// Pairs with widths_of so that a test can check the wording of the lines and their widths apart.
// The text carries no indent: a continuation line gives "of the model" here, while its width
// counts the indent too.
std::vector<std::string> texts_of(const TextLines& lines) {
  std::vector<std::string> texts;
  for (const TextLine& line : lines) texts.push_back(line.text);
  return texts;
}

// The width of a line is its text length plus the indent of a continuation line, so "of the
// model", 12 characters under an indent of 3, gives 15. It is the room a line takes on the page,
// which is why the limit on widths is tested on it and not on the text.
std::vector<int> widths_of(const TextLines& lines) {
  std::vector<int> widths;
  for (const TextLine& line : lines) widths.push_back(line.width);
  return widths;
}

using Strings = std::vector<std::string>;

// ---- Label kinds ----------------------------------------------------------

TEST(LabelKinds, KeywordsIgnoreCaseAndTrailingBlanksButNotLeadingOnes) {
  struct Case {
    std::string_view label;
    std::string_view keyword;
    bool matches;
  };
  // Trailing blanks and case are ignored, but the rest must match in full: neither a prefix such
  // as NUMB nor a longer word such as NUMBERS counts. A leading blank makes a label ordinary text,
  // so a caller can print the word NONE itself by writing " NONE".
  const Case cases[] = {
      {"NONE", "NONE", true},          {"none      ", "NONE", true},
      {"NoNe", "NONE", true},          {" NONE", "NONE", false},
      {"NONEX", "NONE", false},        {"", "NONE", false},
      {"NUMBER    ", "NUMBER", true},  {"number", "NUMBER", true},
      {"NUMB", "NUMBER", false},       {"NUMBERS", "NUMBER", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_keyword(c.label, c.keyword), c.matches)
        << "'" << c.label << "' vs " << c.keyword;
  }
}

// The first element alone decides here, and a keyword is recognised with the same freedom in case
// and trailing blanks as in matches_keyword. An empty list has no first element to look at and
// counts as given labels.
TEST(LabelKinds, RowLabelKindFromTheFirstElement) {
  EXPECT_EQ(row_label_kind({"none"}), RowLabelKind::none);
  EXPECT_EQ(row_label_kind({"Number  "}), RowLabelKind::numbers);
  EXPECT_EQ(row_label_kind({"Log-likelihood"}), RowLabelKind::given);
  EXPECT_EQ(row_label_kind({}), RowLabelKind::given);
}

TEST(LabelKinds, ColumnLabelKindFromTheFirstTwoElements) {
  struct Case {
    Labels collab;
    int ncol;
    ColumnLabelKind kind;
  };
  // A keyword in the first element settles the kind. Otherwise the first element is a heading for
  // the row labels, and a keyword in the second element tells what stands over the columns. With
  // zero columns the second element is not read as a keyword: the same two labels give
  // heading_only for one column and given for none. A list with a single ordinary label is given
  // as well.
  const Case cases[] = {
      {{"NONE"}, 3, ColumnLabelKind::none},
      {{"NUMBER"}, 3, ColumnLabelKind::numbers},
      {{"", "%/Coefficient"}, 3, ColumnLabelKind::given},
      {{"Row/Column", "NUMBER"}, 3, ColumnLabelKind::heading_and_numbers},
      {{" Component", "none"}, 1, ColumnLabelKind::heading_only},
      {{" Component", "NONE"}, 0, ColumnLabelKind::given},
      {{"Heading"}, 2, ColumnLabelKind::given},
  };
  for (const Case& c : cases) {
    // Indexing element 0 needs at least one label in each case, so an empty list cannot be added
    // to this table without changing the message.
    EXPECT_EQ(column_label_kind(c.collab, c.ncol), c.kind)
        << "'" << c.collab[0] << "' with " << c.ncol << " columns";
  }
}

// ---- Breaking texts into lines --------------------------------------------

TEST(SplitIntoLines, LineBreakCodes) {
  struct Case {
    std::string_view text;
    Strings lines;
  };
  // The texts are far shorter than the 68 characters (78 less a slack of 10) at which a line
  // counts as full, so the codes alone decide the breaks. A code ends the line before it: a
  // leading code leaves an empty first line, two in a row leave an empty line between, and a code
  // followed by nothing or by blanks adds no line. A wholly blank text gives no lines, whereas
  // "%/" gives one empty line.
  const Case cases[] = {
      {"%/", {""}},
      {"%/Coefficient Statistics%/", {"", "Coefficient Statistics"}},
      {"Standard%/error", {"Standard", "error"}},
      {"abc%/%/def", {"abc", "", "def"}},
      {"abc%/   %/def", {"abc", "", "def"}},
      {"%/Influence", {"", "Influence"}},
      {"Trailing code%/   ", {"Trailing code"}},
      {"   ", {}},
      {"", {}},
      {" Component", {" Component"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts_of(split_into_lines(c.text, 78, 0, 10)), c.lines)
        << "'" << c.text << "'";
  }
}

// The indent of 3 is added only where a later line has text: "abc" takes 3 + 3 = 6 and "de" 2 + 3
// = 5. The empty first line and the blank third one stay at 0, so that they cannot widen a label
// column.
TEST(SplitIntoLines, EmptyAndBlankLinesHaveWidthZero) {
  EXPECT_EQ(widths_of(split_into_lines("%/abc%/  %/de", 78, 3, 10)),
            (std::vector<int>{0, 6, 0, 5}));
}

TEST(SplitIntoLines, RowLabelBreaksAtTheFirstBlankAfterThirteenCharacters) {
  // Defaults for a matrix with several columns: width 19, slack 6, indent 3.
  const TextLines lines =
      split_into_lines("Log-likelihood of the model", 19, 3, 6);
  // The line counts as full after 19 - 6 = 13 characters, and the first blank beyond that is the
  // one after the 14 characters of "Log-likelihood". The hyphen at position 4 comes too early to
  // matter. The blank at the break is dropped, and the second line is 12 + 3 = 15 wide.
  EXPECT_EQ(texts_of(lines), (Strings{"Log-likelihood", "of the model"}));
  EXPECT_EQ(widths_of(lines), (std::vector<int>{14, 15}));
}

// With no blank between character 13 and the full width of 19, the hyphen at position 15 takes its
// place. It is kept and opens the next line, unlike a blank, which is dropped. In the second text
// the colon and the bracket do not end a word, so the line is cut at 19 characters: 13 + 2 + 4,
// leaving 7 for the next line.
TEST(SplitIntoLines, WordsWithoutBlanksBreakBeforeAPunctuationCharacter) {
  EXPECT_EQ(texts_of(split_into_lines("aaaaaaaaaaaaaa-bbbbbbbbbb", 19, 3, 6)),
            (Strings{"aaaaaaaaaaaaaa", "-bbbbbbbbbb"}));
  // Colons and brackets belong to words.
  EXPECT_EQ(texts_of(split_into_lines("aaaaaaaaaaaaa:[bbbbbbbbbbb", 19, 3, 6)),
            (Strings{"aaaaaaaaaaaaa:[bbbb", "bbbbbbb"}));
}

// The last resort, when the text offers neither a code, a blank nor punctuation: 19 characters on
// the first line, then the remaining 7, whose width is 7 + 3 = 10 with the indent.
TEST(SplitIntoLines, ALongWordIsCutAtTheFullWidth) {
  const TextLines lines =
      split_into_lines("abcdefghijklmnopqrstuvwxyz", 19, 3, 6);
  EXPECT_EQ(texts_of(lines), (Strings{"abcdefghijklmnopqrs", "tuvwxyz"}));
  EXPECT_EQ(widths_of(lines), (std::vector<int>{19, 10}));
}

// The blank at position 14 comes first and would be a valid break, but the code at position 16
// still falls within the 19 characters of the line. Breaking at the blank would leave "b" alone on
// a line of its own.
TEST(SplitIntoLines, ABreakCodeWithinTheSlackWinsOverABlank) {
  EXPECT_EQ(texts_of(split_into_lines("aaaaaaaaaaaaa b%/cccccccccccccc", 19, 0, 6)),
            (Strings{"aaaaaaaaaaaaa b", "cccccccccccccc"}));
}

TEST(SplitIntoLines, TheRestIsKeptWhenItFitsTheFullWidth) {
  // Full after 13 characters, but all 19 fit.
  EXPECT_EQ(texts_of(split_into_lines("aaaaaaaaaaaaaaaaaaa", 19, 0, 6)),
            (Strings{"aaaaaaaaaaaaaaaaaaa"}));
}

// The same rule with the settings of a title: 78 - 10 = 68 characters must be passed before a
// blank is taken. The blank stands at position 71, so the first line keeps "yy" and is 70
// characters long.
TEST(SplitIntoLines, TitleBreaksAtTheFirstBlankAfterSixtyEightCharacters) {
  const std::string first(68, 'x');
  const std::string title = first + "yy zz" + std::string(20, 'w');
  const TextLines lines = split_into_lines(title, 78, 0, 10);
  EXPECT_EQ(texts_of(lines), (Strings{first + "yy", "zz" + std::string(20, 'w')}));
}

TEST(SplitIntoLines, NoLineIsWiderThanTheWidth) {
  const std::string text =
      "The quick brown fox jumps over the lazy dog; pack my box with five "
      "dozen liquor jugs%/and a second paragraph-with-hyphens-and-no-blanks";
  // Runs one text holding blanks, punctuation, hyphens and a break code through many pairs of
  // width and slack. The indent of 3 is included in line.width, so a continuation line must give
  // up three characters of text to pass.
  for (int width = 8; width <= 40; ++width) {
    for (int slack = 1; slack <= width / 2; ++slack) {
      for (const TextLine& line : split_into_lines(text, width, 3, slack)) {
        EXPECT_LE(line.width, width) << width << "/" << slack;
      }
    }
  }
}

// The indent of 10 leaves no room at all in a line of width 1. At least one character must still
// be taken for each line, or the split would make no progress through the text and would not end.
// The widths are not checked here, since they cannot keep to the limit.
TEST(SplitIntoLines, AnIndentAsWideAsTheLineStillMovesOn) {
  const TextLines lines = split_into_lines("abcdef", 1, 10, 0);
  EXPECT_EQ(texts_of(lines), (Strings{"a", "b", "c", "d", "e", "f"}));
}

// The values on both sides of a power of ten, such as 99 and 100, are where a count of digits is
// most easily off by one.
TEST(DecimalDigits, CountsDigits) {
  EXPECT_EQ(decimal_digits(1), 1);
  EXPECT_EQ(decimal_digits(9), 1);
  EXPECT_EQ(decimal_digits(10), 2);
  EXPECT_EQ(decimal_digits(99), 2);
  EXPECT_EQ(decimal_digits(100), 3);
  EXPECT_EQ(decimal_digits(2000), 4);
}

// ---- Triangles and blocks -------------------------------------------------

TEST(Triangle, ElementsPrintedPerOption) {
  struct Case {
    int itring;
    bool below, diagonal, above;
  };
  // The sign picks the side and the size tells whether the diagonal goes with it: 1 is the upper
  // triangle with its diagonal, 2 the part strictly above, -1 and -2 the same below, and 0 the
  // whole matrix. The elements tried are (3,2), (2,2) and (2,3), with the row first.
  const Case cases[] = {{0, true, true, true},
                        {1, false, true, true},
                        {2, false, false, true},
                        {-1, true, true, false},
                        {-2, true, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(in_triangle(3, 2, c.itring), c.below) << c.itring;
    EXPECT_EQ(in_triangle(2, 2, c.itring), c.diagonal) << c.itring;
    EXPECT_EQ(in_triangle(2, 3, c.itring), c.above) << c.itring;
  }
}

TEST(Triangle, TrimmingOfBlocks) {
  struct Case {
    int itring;
    BlockRange block;
    bool skipped;
    BlockRange printed;
  };
  // A BlockRange lists first row, last row, first column, last column. Under option 2 the block of
  // rows 1 to 4 and columns 1 to 2 holds one printed element, (1,2), and so shrinks to {1, 1, 2,
  // 2}. Under -1, rows 1 to 4 of columns 3 to 4 lose rows 1 and 2, which lie wholly above the
  // diagonal.
  const Case cases[] = {
      {0, {3, 4, 1, 2}, false, {3, 4, 1, 2}},
      {1, {1, 4, 1, 2}, false, {1, 2, 1, 2}},
      {1, {3, 4, 1, 2}, true, {}},
      {1, {2, 4, 3, 4}, false, {2, 4, 3, 4}},
      {2, {1, 4, 1, 2}, false, {1, 1, 2, 2}},
      {2, {2, 4, 1, 2}, true, {}},
      {-1, {1, 2, 3, 4}, true, {}},
      {-1, {1, 4, 3, 4}, false, {3, 4, 3, 4}},
      {-2, {1, 3, 3, 4}, true, {}},
      {-2, {1, 4, 1, 2}, false, {2, 4, 1, 2}},
  };
  for (const Case& c : cases) {
    const TrimmedBlock t = trim_to_triangle(c.block, c.itring);
    EXPECT_EQ(t.skipped, c.skipped) << c.itring;
    // The range of a skipped block stands for nothing, so it is not compared; the empty braces in
    // the table only fill the place.
    if (c.skipped) continue;
    EXPECT_EQ(t.range.r1, c.printed.r1) << c.itring;
    EXPECT_EQ(t.range.r2, c.printed.r2) << c.itring;
    EXPECT_EQ(t.range.c1, c.printed.c1) << c.itring;
    EXPECT_EQ(t.range.c2, c.printed.c2) << c.itring;
  }
}

// Trimming follows from the triangle rule: over every block of a 5 x 5
// matrix, a kept block is the bounding box of its printed elements, and a
// block is skipped exactly when none of them is printed.
TEST(Triangle, TrimmingIsTheBoundingBoxOfThePrintedElements) {
  // Takes in_triangle as the reference and finds each box by brute force: 15 row ranges times 15
  // column ranges for five options, 1125 blocks in all. A change to the rule in in_triangle must
  // therefore be matched in trim_to_triangle, or this test fails.
  for (int itring = -2; itring <= 2; ++itring) {
    for (int r1 = 1; r1 <= 5; ++r1) {
      for (int r2 = r1; r2 <= 5; ++r2) {
        for (int c1 = 1; c1 <= 5; ++c1) {
          for (int c2 = c1; c2 <= 5; ++c2) {
            // Starts as an empty box, its first row and column beyond the matrix and its last ones
            // before it, so that the first printed element sets all four bounds through min and
            // max.
            BlockRange box{6, 0, 6, 0};
            for (int i = r1; i <= r2; ++i) {
              for (int j = c1; j <= c2; ++j) {
                if (!in_triangle(i, j, itring)) continue;
                box = {std::min(box.r1, i), std::max(box.r2, i), std::min(box.c1, j),
                       std::max(box.c2, j)};
              }
            }
            const TrimmedBlock t = trim_to_triangle({r1, r2, c1, c2}, itring);
            // Rows count from 1, so a last row still at 0 means that no element of the block was
            // printed.
            const bool none = box.r2 == 0;
            SCOPED_TRACE(::testing::Message() << "ITRING " << itring << " rows " << r1 << ".."
                                            << r2 << " columns " << c1 << ".." << c2);
            // An assertion that ends the test, because the bounds below mean something only when
            // both sides agree on whether the block is kept.
            ASSERT_EQ(t.skipped, none);
            if (none) continue;
            EXPECT_EQ(t.range.r1, box.r1);
            EXPECT_EQ(t.range.r2, box.r2);
            EXPECT_EQ(t.range.c1, box.c1);
            EXPECT_EQ(t.range.c2, box.c2);
          }
        }
      }
    }
  }
}

TEST(ColumnBlocks, ColumnsAreTakenWhileTheyFitThePage) {
  // Each column costs its width of 10 plus the gap of 2. A seventh would bring the block to 1 + 7
  // * 12 = 85, beyond the page of 78.
  const std::vector<int> cw(8, 10);
  // Row labels of width 1: 1 + 6 * 12 = 73 fits 78, a seventh would not.
  const ColumnBlock first = fit_column_block(cw, 1, 1, 2, 78);
  EXPECT_EQ(first.c2, 6);
  EXPECT_EQ(first.width, 73);
  // The next block starts at the column after the last one taken. Only columns 7 and 8 remain, so
  // the block ends with the matrix and not with the page: 1 + 2 * 12 = 25. Its width is its own
  // and does not repeat the 73 of the first.
  const ColumnBlock second = fit_column_block(cw, 7, 1, 2, 78);
  EXPECT_EQ(second.c2, 8);
  EXPECT_EQ(second.width, 25);
  // Without row labels there is no gap before the first column.
  EXPECT_EQ(fit_column_block(cw, 1, 0, 2, 34).width, 34);
  // A column wider than the page is still taken on its own.
  EXPECT_EQ(fit_column_block({50, 50}, 1, 0, 2, 40).c2, 1);
}

TEST(WrapColumns, ContinuationLinesIndentOneTwoThreeFourZero) {
  // Forty columns of width 6 with labels of width 3, a gap of 2 and a page of 40. Four columns
  // with the indent of 4 end at 3 + 2 + 4 + 4 * 8 - 2 = 39, while a fifth would run past the page
  // even without an indent. That makes ten lines.
  const std::vector<int> cw(40, 6);
  const WrappedColumns wrapped = wrap_columns(cw, 3, 2, 40);
  std::vector<int> indents;
  int next = 1;
  for (const LayoutLine& line : wrapped.lines) {
    indents.push_back(line.indent);
    // Each line must begin right after the last column of the line before, so no column is dropped
    // or printed twice. Together with the check that next ends at 41, this covers the 40 columns.
    EXPECT_EQ(line.first_col, next);
    next = line.last_col + 1;
    // Each column is counted with a gap of 2, although the first gap has already been added after
    // the label; the final 2 is taken off for that one gap too many.
    const int end = 3 + 2 + line.indent +
                    (line.last_col - line.first_col + 1) * 8 - 2;
    EXPECT_LE(end, 40);
    EXPECT_LE(end, wrapped.width);
  }
  EXPECT_EQ(next, 41);
  // Four columns a line: the widest indent, 4, is kept free on every line.
  EXPECT_EQ(indents, (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
}

TEST(WrapColumns, AllColumnsOnOneLineWhenTheyFit) {
  // With a label width of 0 there is no gap before the first column: 6 + 2 + 6 + 2 + 6 = 22. One
  // line is enough, and no room for an indent is added to the width.
  const WrappedColumns wrapped = wrap_columns({6, 6, 6}, 0, 2, 78);
  ASSERT_EQ(wrapped.lines.size(), 1u);
  EXPECT_EQ(wrapped.width, 22);
}

TEST(Centring, ShiftsByCentreLessHalfTheLength) {
  // Half the length is rounded down: 15 / 2 = 7, and 11 - 7 = 4 blanks. When the centre lies left
  // of half the text, as with 1 - 2 = -1, the text is left unshifted and not cut.
  EXPECT_EQ(centred("Covariate Means", 11), "    Covariate Means");
  EXPECT_EQ(centred("abcd", 2), "abcd");
  EXPECT_EQ(centred("abcd", 1), "abcd");
  // The centre is half the table width, rounded down, 57 / 2 = 28 and 22 / 2 = 11, unless the
  // first argument asks for the page, which gives 78 / 2 = 39. The numbers are those of tables
  // printed further down: a title of 22 characters over a table 57 wide is the coefficient table,
  // and 15 over 22 the covariate means.
  EXPECT_EQ(centre_column(false, 78, 22, 57), 28);
  EXPECT_EQ(centre_column(false, 78, 15, 22), 11);
  EXPECT_EQ(centre_column(true, 78, 15, 22), 39);
}

// ---- Line composition -----------------------------------------------------

Table numbered_table() {
  // The smallest table with numbers on both sides. A composed line is 13 wide: 1 for the label and
  // 2 + 4 for each of the two columns.
  Table t;
  t.row_kind = RowLabelKind::numbers;
  t.column_kind = ColumnLabelKind::numbers;
  t.row_label_width = 1;
  t.field_widths = {4, 4};
  t.column_widths = {4, 4};
  // One empty entry for each column, so that the label list matches the column count although the
  // headings are numbers.
  t.column_labels.assign(2, {});
  return t;
}

TEST(Composition, HeadingAndDataLinesOfANumberedBlock) {
  const Table t = numbered_table();
  const LineLayout layout = single_line_layout(1, 2);
  EXPECT_EQ(compose_heading_lines(t, layout, 13), (Strings{"      1     2"}));
  // The callback gets the row and the column, both counted from 1, and must return text as wide as
  // the field: row 2, column 1 gives 21, padded to four characters. The composed lines do not have
  // the leading blank that the console records below show.
  const FieldOf field = [](int i, int j) {
    return text::right_aligned(std::to_string(10 * i + j), 4, text::Overflow::kCutOnLeft);
  };
  EXPECT_EQ(compose_row_lines(t, layout, 13, false, 2, field),
            (Strings{"2    21    22"}));
}

TEST(Composition, FieldsOutsideTheTriangleAreBlank) {
  Table t = numbered_table();
  // Row 2 of the upper triangle lacks column 1. The callback offers "xxxx" for every element, so
  // the blanks must come from the composition itself, which keeps the full width and thereby the
  // place of column 2.
  t.itring = 1;
  const FieldOf field = [](int, int) { return std::string("xxxx"); };
  EXPECT_EQ(compose_row_lines(t, single_line_layout(1, 2), 13, false, 2, field),
            (Strings{"2        xxxx"}));
}

// ---- Whole tables on the console ------------------------------------------

class PrinterConsole : public ::testing::Test {
 protected:
  // Printer options outlive the call that sets them, so they are restored both before a test, in
  // case something else left them changed, and after it, for whatever runs next in the same
  // process.
  void SetUp() override { restore_default_options(); }
  void TearDown() override { restore_default_options(); }

  static void set_page_width(int width) { PGOPT(-1, width); }
  // Scope 0: the setting governs exactly the next printer call.
  static void set_for_next_call(int option, int value) {
    // A negative option number sets the option and a positive one reads it back into the second
    // argument. The last argument is the scope.
    WROPT(-option, value, 0);
  }

  // Collects the output of all printer calls in a test, one after the other. A test that prints
  // several tables either compares them as one text or calls clear between them.
  testing::ConsoleCapture console;
};

// The three worked layouts.

TEST_F(PrinterConsole, LogLikelihoodLine) {
  const float value[] = {-123.4567f};
  std::vector<std::string> cwork(1);
  // The title "%/" gives one empty line, and the trailing blanks of the label do not count towards
  // its width. The record is 1 + 14 + 2 + 18 = 35 characters long; the four blanks at its end
  // belong to the field, where G editing leaves the place of an exponent.
  W2RRL("%/", 1, 1, value, 1, 0, "(g18.7)", {"Log-likelihood           "},
        {"NONE"}, cwork);
  EXPECT_EQ(console.text(), records({
                                "  ",
                                " Log-likelihood       -123.4567    ",
                            }));
}

TEST_F(PrinterConsole, CovariateMeans) {
  const float means[] = {0.5f, 12.25f, -3.0f};
  // A single row gets numbered columns but no row label. The table is 3 * 6 + 2 * 2 = 22 wide, so
  // the title is centred on 11 and shifted by 11 - 7 = 4, after the blank that starts each record.
  WRRRN("Covariate Means", 1, 3, means, 1, 0);
  EXPECT_EQ(console.text(), records({
                                "  ",
                                "     Covariate Means",
                                "      1       2       3",
                                "   0.50   12.25   -3.00",
                            }));
}

// The first element belongs to the row labels and the others to the columns in turn. Headings are
// filled from the top line down, so the code in front of "Coefficient" is what puts it on the
// second line, level with "error".
const Labels kCoefficientHeadings = {"", "%/Coefficient", "Standard%/error",
                                     "Asymptotic%/z-statistic",
                                     "Asymptotic%/p-value"};

TEST_F(PrinterConsole, CoefficientStatistics) {
  // Column-major, two rows.
  const float coef[] = {0.4567f, -1.234f, 0.1234f, 0.5678f,
                        3.701f,  -2.173f, 0.0002146f, 0.02977f};
  std::vector<std::string> cwork(4);
  // The four columns share three decimals here, which is why 0.0002146 prints as 0.000. The title
  // is centred on 57 / 2 = 28 and so moves by 28 - 11 = 17 blanks; its leading code gives the
  // blank line and its trailing one adds nothing.
  W2RRL("%/Coefficient Statistics%/", 2, 4, coef, 2, 0, "(w12.4)",
        {"NUMBER"}, kCoefficientHeadings, cwork);
  EXPECT_EQ(console.text(),
            records({
                "  ",
                "                  Coefficient Statistics",
                "                      Standard    Asymptotic    Asymptotic",
                "     Coefficient         error   z-statistic       p-value",
                " 1         0.457         0.123         3.701         0.000",
                " 2        -1.234         0.568        -2.173         0.030",
            }));
}

// A column-major n x m matrix whose element (i, j) is i + j/10.
std::vector<float> tenths(int n, int m) {
  std::vector<float> a(static_cast<std::size_t>(n * m));
  for (int j = 1; j <= m; ++j) {
    for (int i = 1; i <= n; ++i) {
      // Column-major order puts element (2,3) of a matrix with three rows at index 2 * 3 + 1 = 7,
      // with the value 2.3. A misplaced element thus shows its own row and column in the output.
      a[static_cast<std::size_t>((j - 1) * n + i - 1)] = i + j / 10.0f;
    }
  }
  return a;
}

TEST_F(PrinterConsole, WideMatrixInColumnBlocksWithTheTitleOnlyOnce) {
  const std::vector<float> a = tenths(3, 8);
  std::vector<std::string> cwork(8);
  // Six columns give 1 + 6 * 12 = 73, and a seventh does not fit the page of 78. The title is
  // centred on the first block alone, 73 / 2 - 11 / 2 = 31 blanks. Row labels and column numbers
  // are repeated for the second block, after one blank line.
  W2RRL("Wide Matrix", 3, 8, a.data(), 3, 0, "(f10.3)", {"NUMBER"},
        {"NUMBER"}, cwork);
  // The second block is narrower than the first, which was wider than the
  // title: it is centred on itself, that is not shifted.
  EXPECT_EQ(console.text(), records({
                                "                                Wide Matrix",
                                "             1           2           3           4           5           6",
                                " 1       1.100       1.200       1.300       1.400       1.500       1.600",
                                " 2       2.100       2.200       2.300       2.400       2.500       2.600",
                                " 3       3.100       3.200       3.300       3.400       3.500       3.600",
                                "  ",
                                "             7           8",
                                " 1       1.700       1.800",
                                " 2       2.700       2.800",
                                " 3       3.700       3.800",
                            }));
}

// A 4 x 4 matrix in blocks of two rows and two columns (page width 20).
void triangle_print(int itring) {
  // Two columns take 1 + 2 * (2 + 6) = 17 of the 20 characters, and a third would need 25, so the
  // page width alone makes the column blocks.
  int width = 20;
  PGOPT(-1, width);
  int rows_per_block = 2;
  // Scope 0 covers one printer call only, so this must be set anew each time the function runs,
  // and right before the print.
  WROPT(-2, rows_per_block, 0);
  std::vector<float> a(16);
  for (int j = 1; j <= 4; ++j) {
    for (int i = 1; i <= 4; ++i) {
      // The value names its place: 32.0 is row 3, column 2.
      a[static_cast<std::size_t>((j - 1) * 4 + i - 1)] = 10.0f * i + j;
    }
  }
  std::vector<std::string> cwork(4);
  W2RRL("Tri", 4, 4, a.data(), 4, itring, "(f6.1)", {"NUMBER"}, {"NUMBER"},
        cwork);
}

// One row a triangle option: the blocks it prints. Trimmed blocks keep the
// width of the block they came from; a block wholly outside the triangle is
// left out, and one blank line separates the blocks that are printed.
TEST_F(PrinterConsole, TriangleOptionsInBlocks) {
  struct Case {
    int itring;
    const char* what;
    std::vector<std::string> lines;
  };
  // Blocks run across the columns first and then down to the next rows. Under option 2 the first
  // block shrinks to element (1,2), its line still padded to the full 17 characters; the block of
  // rows 3 to 4 and columns 1 to 2 vanishes with its heading and its separating blank line; and
  // the last one shrinks to element (3,4).
  const Case cases[] = {
      {0, "the whole matrix in four blocks",
       {"        Tri", "         1       2", " 1    11.0    12.0", " 2    21.0    22.0", "  ",
        "         3       4", " 1    13.0    14.0", " 2    23.0    24.0", "  ",
        "         1       2", " 3    31.0    32.0", " 4    41.0    42.0", "  ",
        "         3       4", " 3    33.0    34.0", " 4    43.0    44.0"}},
      {1, "the upper triangle skips the block below it",
       {"        Tri", "         1       2", " 1    11.0    12.0", " 2            22.0", "  ",
        "         3       4", " 1    13.0    14.0", " 2    23.0    24.0", "  ",
        "         3       4", " 3    33.0    34.0", " 4            44.0"}},
      {2, "the strict upper triangle trims rows and columns",
       {"        Tri", "         2        ", " 1    12.0        ", "  ",
        "         3       4", " 1    13.0    14.0", " 2    23.0    24.0", "  ",
        "         4        ", " 3    34.0        "}},
      {-1, "the lower triangle skips the block above it",
       {"        Tri", "         1       2", " 1    11.0        ", " 2    21.0    22.0", "  ",
        "         1       2", " 3    31.0    32.0", " 4    41.0    42.0", "  ",
        "         3       4", " 3    33.0        ", " 4    43.0    44.0"}},
      {-2, "the strict lower triangle trims rows and columns",
       {"        Tri", "         1        ", " 2    21.0        ", "  ",
        "         1       2", " 3    31.0    32.0", " 4    41.0    42.0", "  ",
        "         3        ", " 4    43.0        "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture keeps growing, so without this each case after the first would also be compared
    // with the tables before it.
    console.clear();
    triangle_print(c.itring);
    EXPECT_EQ(console.text(), records(c.lines));
  }
}

void print_with_long_row_label() {
  const float a[] = {1.5f, 2.5f, 3.25f, 4.75f};
  std::vector<std::string> cwork(2);
  // The long label passes 13 characters within "label" and breaks at the blank after it, giving a
  // label column 15 wide. The rest, "that is long", is indented by 3 and also ends at 15. Both
  // tests below use this print and differ only in the line that holds the values.
  W2RRL("Labels", 2, 2, a, 2, 0, "(f8.2)",
        {"First row label that is long", "Second"}, {"NUMBER"}, cwork);
}

TEST_F(PrinterConsole, MultiLineRowLabelPutsValuesOnItsLastLine) {
  print_with_long_row_label();
  EXPECT_EQ(console.text(), records({
                                "               Labels",
                                "                         1         2",
                                " First row label                    ",
                                "    that is long      1.50      3.25",
                                " Second               2.50      4.75",
                            }));
}

TEST_F(PrinterConsole, OptionSixteenPutsValuesOnTheFirstLabelLine) {
  // Must come directly before the print, since another printer call in between would use up the
  // setting. The values move to the first line of the label, and the continuation line is filled
  // with blanks to the same width.
  set_for_next_call(16, 1);
  print_with_long_row_label();
  EXPECT_EQ(console.text(), records({
                                "               Labels",
                                "                         1         2",
                                " First row label      1.50      3.25",
                                "    that is long                    ",
                                " Second               2.50      4.75",
                            }));
}

TEST_F(PrinterConsole, ColumnLabelWithALineBreakCode) {
  const float a[] = {1.5f, 2.5f, 3.25f, 4.75f, 5, 6};
  std::vector<std::string> cwork(3);
  // "Obs" heads the row numbers and widens their column to 3. "Influence" is 9 characters long and
  // so widens its column beyond the 8 of the format, while the other two stay at 8. "Single" has
  // one line and stays on top, with blanks below it.
  W2RRL("", 2, 3, a, 2, 0, "(f8.2)", {"NUMBER"},
        {"Obs", "%/Influence", "Two%/lines", "Single"}, cwork);
  EXPECT_EQ(console.text(), records({
                                " Obs                  Two    Single",
                                "      Influence     lines          ",
                                "   1       1.50      3.25      5.00",
                                "   2       2.50      4.75      6.00",
                            }));
}

TEST_F(PrinterConsole, NoRowsAndNoColumnLabelsPrintTheTitleOnly) {
  std::vector<std::string> cwork(3);
  // With zero rows no element is read, so a null matrix is accepted; the leading dimension must
  // still be at least 1. The title is printed even though no table follows.
  W2RRL("Only The Title", 0, 3, nullptr, 1, 0, "(f8.2)", {"NONE"}, {"NONE"},
        cwork);
  // An iteration line of the fit report is the title of an empty matrix:
  // it is printed as it is, leading blanks included.
  WRIRL("  Q-N      0                                        -12.34", 0, 0,
        nullptr, 1, 0, "(I1)", {"NONE"}, {"NONE"});
  EXPECT_EQ(console.text(), records({
                                " Only The Title",
                                "   Q-N      0                                        -12.34",
                            }));
}

TEST_F(PrinterConsole, DefaultLabelsFollowTheShape) {
  const float a[] = {1.5f, -2.25f, 3};
  // The shape chooses the labels: several rows bring row numbers and several columns bring column
  // numbers. So the 3 x 1 matrix has only row numbers, the 1 x 1 matrix has neither, and the 2 x 2
  // matrix has both.
  WRRRN("Column", 3, 1, a, 3, 0);
  WRRRN("Single", 1, 1, a, 1, 0);
  const int m[] = {1, -20, 300, 4};
  WRIRN("Integers", 2, 2, m, 2, 0);
  EXPECT_EQ(console.text(), records({
                                "  ",
                                "  Column",
                                " 1   1.500",
                                " 2  -2.250",
                                " 3   3.000",
                                "  ",
                                " Single",
                                "  1.500",
                                "  ",
                                "   Integers",
                                "       1     2",
                                " 1     1   300",
                                " 2   -20     4",
                            }));
}

TEST_F(PrinterConsole, OptionFourteenHeadsTheRowLabels) {
  const float a[] = {1.5f, -2.25f, 3, 4};
  // The heading depends on the number of columns: "Row/Column" beside the column numbers when
  // there are several, " Component" alone when there is one. Both are 10 characters long, the
  // second because of its leading blank, so the row numbers are right-justified in a column of 10.
  // The option is set again for the second call because it lasts for one.
  set_for_next_call(14, 1);
  WRRRN("", 2, 2, a, 2, 0);
  set_for_next_call(14, 1);
  WRRRN("", 2, 1, a, 2, 0);
  // With option 15 at 1 this table starts directly with its column numbers, without the blank line
  // that opens the two tables before it.
  set_for_next_call(15, 1);
  WRRRN("", 1, 2, a, 1, 0);
  EXPECT_EQ(console.text(), records({
                                "  ",
                                " Row/Column       1       2",
                                "          1   1.500   3.000",
                                "          2  -2.250   4.000",
                                "  ",
                                "  Component        ",
                                "          1   1.500",
                                "          2  -2.250",
                                "      1       2",
                                "  1.500  -2.250",
                            }));
}

TEST_F(PrinterConsole, OptionOneCentresEveryLineOnThePage) {
  // The centre is now 78 / 2 = 39 for title and table alike: the title moves by 39 - 7 = 32 blanks
  // and the 22 characters of the table by 39 - 11 = 28.
  set_for_next_call(1, 1);
  const float means[] = {0.5f, 12.25f, -3.0f};
  WRRRN("Covariate Means", 1, 3, means, 1, 0);
  EXPECT_EQ(console.text(), records({
                                "  ",
                                "                                 Covariate Means",
                                "                                  1       2       3",
                                "                               0.50   12.25   -3.00",
                            }));
}

TEST_F(PrinterConsole, WrapModeContinuesRowsOnIndentedLines) {
  // Zero rows per block selects wrapping: the table stays in one piece and each row runs on over
  // several lines. Seven columns take 1 + 7 * 10 = 71 characters and an eighth would need 81, so
  // columns 8 to 12 go to a second line, indented by one and padded to 71. The column numbers wrap
  // in the same way as the data.
  set_for_next_call(2, 0);
  std::vector<float> a(24);
  for (int j = 1; j <= 12; ++j) {
    for (int i = 1; i <= 2; ++i) {
      a[static_cast<std::size_t>((j - 1) * 2 + i - 1)] = i * 100.0f + j;
    }
  }
  std::vector<std::string> cwork(12);
  W2RRL("Wrapped", 2, 12, a.data(), 2, 0, "(f8.1)", {"NUMBER"}, {"NUMBER"},
        cwork);
  EXPECT_EQ(console.text(), records({
                                "                                 Wrapped",
                                "           1         2         3         4         5         6         7",
                                "            8         9        10        11        12                   ",
                                " 1     101.0     102.0     103.0     104.0     105.0     106.0     107.0",
                                "        108.0     109.0     110.0     111.0     112.0                   ",
                                " 2     201.0     202.0     203.0     204.0     205.0     206.0     207.0",
                                "        208.0     209.0     210.0     211.0     212.0                   ",
                            }));
}

TEST_F(PrinterConsole, RowBlocksOfThreeRows) {
  // Ten rows make blocks of 3, 3, 3 and 1. The column numbers are repeated over each block but the
  // title is not, and the row labels are two wide throughout because of row 10, even in blocks
  // with one-digit numbers.
  set_for_next_call(2, 3);
  std::vector<int> m(20);
  for (int k = 0; k < 20; ++k) m[static_cast<std::size_t>(k)] = k;
  WRIRL("Ten Rows", 10, 2, m.data(), 10, 0, "", {"NUMBER"}, {"NUMBER"});
  EXPECT_EQ(console.text(), records({
                                "   Ten Rows",
                                "       1    2",
                                "  1    0   10",
                                "  2    1   11",
                                "  3    2   12",
                                "  ",
                                "       1    2",
                                "  4    3   13",
                                "  5    4   14",
                                "  6    5   15",
                                "  ",
                                "       1    2",
                                "  7    6   16",
                                "  8    7   17",
                                "  9    8   18",
                                "  ",
                                "       1    2",
                                " 10    9   19",
                            }));
}

TEST_F(PrinterConsole, ASettingForOneCallLastsOneCall) {
  const float a[] = {1.5f, 2.5f};
  std::vector<std::string> cwork(2);
  // Option 7 is the gap between columns: four blanks in the first table, and the default of two
  // again in the second, which is printed by the same call.
  set_for_next_call(7, 4);
  W2RRL("", 1, 2, a, 1, 0, "(f4.1)", {"NONE"}, {"NONE"}, cwork);
  W2RRL("", 1, 2, a, 1, 0, "(f4.1)", {"NONE"}, {"NONE"}, cwork);
  EXPECT_EQ(console.text(), records({"  1.5     2.5", "  1.5   2.5"}));
  // Starts at a value other than the expected 2, so the check passes only if the call really
  // writes the setting back.
  int gap = 0;
  WROPT(7, gap, 0);
  EXPECT_EQ(gap, 2);
}

TEST_F(PrinterConsole, AutomaticColumnsAmongOthersGetTheirFormatInCwork) {
  // Column 2 under W10.3: 1.5 and 2.5 need one decimal only.
  const float a[] = {1.25f, 2.75f, 1.5f, 2.5f};
  // Starts empty on purpose: the call must size it to one entry for each column. The size is
  // asserted before the entry is read, and the blank inside "(0PF10. 1)" is part of the expected
  // text.
  std::vector<std::string> cwork;
  W2RRL("", 2, 2, a, 2, 0, "(f6.2, w10.3)", {"NONE"}, {"NONE"}, cwork);
  ASSERT_EQ(cwork.size(), 2u);
  EXPECT_EQ(cwork[1], "(0PF10. 1)");
  EXPECT_EQ(console.text(), records({
                                "   1.25         1.5",
                                "   2.75         2.5",
                            }));
}

// ---- Errors ---------------------------------------------------------------

// Errors are neither printed nor stopping: the code reaches the caller.
class PrinterArgumentChecks : public PrinterConsole {
 protected:
  // The base set-up restores the printer options first; the two zeros then switch off printing and
  // stopping for errors of type 5, the type that N1RTY reports below.
  void SetUp() override {
    PrinterConsole::SetUp();
    int print = 0;
    int stop = 0;
    E1ATTR(5, print, stop);
  }
};

TEST_F(PrinterArgumentChecks, EachCheckHasItsCode) {
  struct Case {
    int nrow, ncol, ld, itring, code;
  };
  // In order: a negative row count, a leading dimension below 1, more rows than the leading
  // dimension, a negative column count, and a triangle option outside -2 to 2. Each case breaks
  // one rule only, so its code does not depend on the order of the checks.
  const Case cases[] = {
      {-1, 1, 1, 0, 1}, {1, 1, 0, 0, 2}, {3, 1, 2, 0, 3},
      {1, -1, 1, 0, 4}, {1, 1, 1, 3, 5}, {1, 1, 1, -3, 5},
  };
  const float a[4] = {};
  const int m[4] = {};
  std::vector<std::string> cwork(2);
  for (const Case& c : cases) {
    W2RRL("T", c.nrow, c.ncol, a, c.ld, c.itring, "(f8.2)", {"NONE"},
          {"NONE"}, cwork);
    // Type and code describe the latest call, so they are read before the next printer routine
    // runs.
    EXPECT_EQ(N1RTY(1), 5);
    EXPECT_EQ(N1RCD(1), c.code) << "W2RRL " << c.nrow << " " << c.ncol;
    WRIRL("T", c.nrow, c.ncol, m, c.ld, c.itring, "(i3)", {"NONE"}, {"NONE"});
    EXPECT_EQ(N1RCD(1), c.code) << "WRIRL " << c.nrow << " " << c.ncol;
    WRRRN("T", c.nrow, c.ncol, a, c.ld, c.itring);
    EXPECT_EQ(N1RCD(1), c.code) << "WRRRN " << c.nrow << " " << c.ncol;
    WRIRN("T", c.nrow, c.ncol, m, c.ld, c.itring);
    EXPECT_EQ(N1RCD(1), c.code) << "WRIRN " << c.nrow << " " << c.ncol;
  }
  // Not even the blank line that WRRRN puts before a table may appear, so the arguments must be
  // checked before anything is written.
  EXPECT_EQ(console.text(), "");
}

TEST_F(PrinterArgumentChecks, RowsBeyondTheLeadingDimensionPassWithoutColumns) {
  const int m[2] = {};
  // Three rows exceed the leading dimension of 2, which is code 3 for a matrix with columns.
  // Without columns no element is addressed, so the check does not apply and the row numbers are
  // printed by themselves.
  WRIRL("", 3, 0, m, 2, 0, "(i3)", {"NUMBER"}, {"NONE"});
  EXPECT_EQ(N1RTY(1), 0);
  EXPECT_EQ(console.text(), records({" 1", " 2", " 3"}));
}

TEST_F(PrinterArgumentChecks, PageWidthErrors) {
  struct Case {
    int page_width;
    std::string_view fmt;
    int code;
  };
  // On the same page of 20, the field of width 18 gives code 36 and the field of width 10 gives
  // code 37. The widths 29 and 30 stand on either side of the limit for this label and format, and
  // 300 is above the largest page allowed.
  const Case cases[] = {{20, "(f10.3)", 37}, {20, "(g18.7)", 36},
                        {300, "(f10.3)", 38}, {29, "(f10.3)", 37},
                        {30, "(f10.3)", 0}};
  const float value[] = {1.5f};
  std::vector<std::string> cwork(1);
  for (const Case& c : cases) {
    set_page_width(c.page_width);
    W2RRL("T", 1, 1, value, 1, 0, c.fmt, {"Log-likelihood"}, {"NONE"}, cwork);
    EXPECT_EQ(N1RCD(1), c.code) << c.page_width << " " << c.fmt;
  }
  // Only the call that fits printed anything: 2 + 14 + 10 + 4 = 30.
  EXPECT_EQ(console.text(),
            records({"              T", " Log-likelihood       1.500"}));
}

TEST_F(PrinterConsole, PageWidthMessagesNameTheRequiredWidth) {
  // The page width is not bound to one call, so this setting also serves the second print below,
  // whose message names 20 again.
  set_page_width(20);
  const float value[] = {1.5f};
  std::vector<std::string> cwork(1);
  EXPECT_PROGRAM_STOP(W2RRL("T", 1, 1, value, 1, 0, "(f10.3)", {"Log-likelihood"},
                     {"NONE"}, cwork));
  // Called directly, W2RRL reports the error without a traceback, in contrast to the call through
  // WRRRN in the next test.
  EXPECT_EQ(console.text(),
            records({
                " ",
                " *** TERMINAL ERROR 37 from W2RRL.  A page width of 20 was "
                "retrieved via ZEDU",
                " ***          routine PGOPT.  The page width must be "
                "increased to at least 29 ",
                " ***          by a call to PGOPT.",
            }));
  // The stop left W2RRL on the error stack; start afresh.
  console.clear();
  errors::reset_state();
  EXPECT_PROGRAM_STOP(W2RRL("T", 1, 1, value, 1, 0, "(g18.7)", {"Log-likelihood"},
                     {"NONE"}, cwork));
  EXPECT_EQ(console.text(),
            records({
                " ",
                " *** TERMINAL ERROR 36 from W2RRL.  A page width of 20 was "
                "retrieved via ZEDU",
                " ***          routine PGOPT.  The format FMT contains a field "
                "width of 18.  ",
                " ***          Either the largest field width in FMT must be "
                "decreased or the ",
                " ***          page width increased to at least 37 by a call to "
                "PGOPT.",
            }));
}

TEST_F(PrinterConsole, PageWiderThanTheLineBufferIsRefused) {
  // The largest width accepted is 255. Setting 300 is not refused by PGOPT itself; the error
  // arises when a printer routine reads the width.
  set_page_width(300);
  const float value[] = {1.5f};
  EXPECT_PROGRAM_STOP(WRRRN("T", 1, 1, value, 1, 0));
  // WRRRN has written its blank line before W2RRL finds the page too wide;
  // the message comes from W2RRL, called by WRRRN, hence the traceback.
  EXPECT_EQ(console.text(),
            records({
                "  ",
                " ",
                " *** TERMINAL ERROR 38 from W2RRL.  A page width of 300 was "
                "retrieved via",
                " ***          ZEDU routine PGOPT.  The page width must be "
                "reset to no greater ",
                " ***          than 255 by a call to PGOPT.",
                "     Here is a traceback of subprogram calls in reverse order:",
                "     Routine name                    Error type  Error code",
                "     ------------                    ----------  ----------",
                "     W2RRL                                5          38    "
                "(Called internally)",
                "     WRRRN                                0           0",
                "     USER                                 0           0",
            }));
}

}  // namespace
}  // namespace coxpct::printer
