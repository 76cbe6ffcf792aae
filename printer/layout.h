// The pure layout of the matrix printer: label kinds, the breaking of
// titles and labels into lines, widths, column blocks, triangles, wrapping
// and the composition of heading and data lines. Nothing here writes to the
// console; every function returns values or strings, so a table can be laid
// out and checked without printing it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer.h"

namespace coxpct::printer {

// The printer composes every line in a buffer of this length.
inline constexpr int kLineBufferLength = 255;

// ---- Labels ---------------------------------------------------------------

enum class RowLabelKind { none, numbers, given };

// The kinds are numbered 0 to 4, the numbers the printer's label rules use.
enum class ColumnLabelKind {
  none = 0,
  numbers = 1,
  given = 2,
  heading_only = 3,
  heading_and_numbers = 4,
};

bool is_blank(std::string_view text);

// Case-insensitive comparison with "NONE" or "NUMBER"; trailing blanks do
// not matter, leading ones do.
bool matches_keyword(std::string_view label, std::string_view keyword);

// Element `index` (0-based) of a label list; a missing element is blank.
std::string_view label_at(const Labels& labels, int index);

RowLabelKind row_label_kind(const Labels& rowlab);

// Whether COLLAB[0] heads the row labels (the corner above them): for given
// column labels and for the heading forms.
bool corner_heads_row_labels(ColumnLabelKind kind);

ColumnLabelKind column_label_kind(const Labels& collab, int ncol);

// ---- Breaking a title or label into lines ---------------------------------

// One line of a broken text: its characters, the indent it is printed with
// and its width (characters plus indent). A line that is empty or all blank
// has no text and width 0.
struct TextLine {
  std::string text;
  int indent = 0;
  int width = 0;
};
using TextLines = std::vector<TextLine>;

// Breaks `text` into lines of at most `width` positions: at "%/", or once a
// line holds width - slack positions, at a "%/" or blank within the next
// `slack` characters, else before a character that cannot belong to a word.
// Continuation lines are indented by `indent`. An all-blank text has no
// lines.
TextLines split_into_lines(std::string_view text, int width, int indent,
                           int slack);

int widest_width(const TextLines& lines);

// Number of decimal digits of n >= 1 (for n = 0 the formula gives -1, which
// never widens anything).
int decimal_digits(int n);

// ---- Triangles and blocks -------------------------------------------------

// Whether element (i, j) is printed under triangle option itring.
bool in_triangle(int i, int j, int itring);

struct BlockRange {
  int r1 = 1;
  int r2 = 0;
  int c1 = 1;
  int c2 = 0;
};

// The rows and columns of a block that are printed under itring, or
// skipped = true when the block lies wholly outside the triangle.
struct TrimmedBlock {
  BlockRange range;
  bool skipped = false;
};
TrimmedBlock trim_to_triangle(const BlockRange& block, int itring);

// Columns c1..c2 that fit the page side by side after the row-label area;
// width is the width of the block's lines. At least one column is taken
// whenever c1 <= column_widths.size(), so the caller always makes progress.
struct ColumnBlock {
  int c1 = 1;
  int c2 = 0;
  int width = 0;
};
ColumnBlock fit_column_block(const std::vector<int>& column_widths, int c1,
                             int row_label_width, int gap, int page_width);

// ---- Line layouts ---------------------------------------------------------

// One line of a row's values: columns first_col..last_col, shifted right by
// `indent` positions (wrap mode indents continuation lines).
struct LayoutLine {
  int indent = 0;
  int first_col = 1;
  int last_col = 0;
  bool empty() const { return last_col < first_col; }
};
using LineLayout = std::vector<LayoutLine>;

// A block's single line holding columns c1..c2.
LineLayout single_line_layout(int c1, int c2);

// Wrap mode: all columns of a row over as many lines as needed, each
// continuation line indented by 1, 2, 3, 4, 0, 1, ... positions, the widest
// indent being reserved at the right margin of every line.
struct WrappedColumns {
  LineLayout lines;
  int width = 0;
};
WrappedColumns wrap_columns(const std::vector<int>& column_widths,
                            int row_label_width, int gap, int page_width);

// Everything line composition needs to know about one printer call.
struct Table {
  int gap = 2;
  int row_label_width = 0;
  int row_label_indent = 3;
  bool values_on_first_label_line = false;
  int itring = 0;
  RowLabelKind row_kind = RowLabelKind::none;
  ColumnLabelKind column_kind = ColumnLabelKind::none;
  TextLines corner;                      // COLLAB[0], above the row labels
  std::vector<TextLines> column_labels;  // element j-1: COLLAB[j] (kind 2)
  std::vector<TextLines> row_labels;     // element i-1: ROWLAB[i-1] (given)
  std::vector<int> field_widths;         // element j-1: FW(j)
  std::vector<int> column_widths;        // element j-1: CW(j)
};

// Whether the block's columns get heading lines at all.
bool wants_heading_lines(const Table& table, const LineLayout& layout);

// The heading lines of a block whose lines are `width` long (uncentred).
std::vector<std::string> compose_heading_lines(const Table& table,
                                               const LineLayout& layout,
                                               int width);

// The field of element (i, j): exactly FW(j) characters.
using FieldOf = std::function<std::string(int i, int j)>;

// The lines of row i (uncentred, `width` long). In wrap mode the values
// always start on the first row-label line.
std::vector<std::string> compose_row_lines(const Table& table,
                                           const LineLayout& layout,
                                           int width, bool wrap_mode, int i,
                                           const FieldOf& field_of);

// Number of lines row i takes, without composing them.
int row_line_count(const Table& table, const LineLayout& layout,
                   bool wrap_mode, int i);

// ---- Centring -------------------------------------------------------------

// Column about which a block's lines are centred.
int centre_column(bool centre_on_page, int page_width, int title_width,
                  int block_width);

// `line` shifted right so that it is centred on `centre`; a line too wide
// to shift starts in the first position.
std::string centred(std::string_view line, int centre);


}  // namespace coxpct::printer
