/*
 * Works out where each piece of a printed matrix goes and builds its heading and row lines as
 * strings. Titles and labels are first broken into lines, blocks are trimmed to the wanted
 * triangle, and the column widths decide either how many columns fit side by side or how a row
 * wraps. The resulting line layout, together with a table of widths and label lines, then drives
 * the composing of headings and rows, which step through the columns in the same way so that they
 * line up. Rows and columns are counted from 1 throughout, and nothing is kept between calls.
 */
#include "printer/layout.h"

#include <algorithm>
#include <cmath>

#include "console/text.h"
#include "printer/formats.h"

namespace coxpct::printer {

// ---- Labels ---------------------------------------------------------------

bool is_blank(std::string_view text) {
  // An empty text counts as blank.
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Keywords are upper case; a label matches whatever its case and trailing
// blanks.
bool matches_keyword(std::string_view label, std::string_view keyword) {
  return text::equals_ignoring_case(text::without_trailing_blanks(label), keyword);
}

// An index outside the list gives an empty view instead of an error, so callers can ask for labels
// that were not supplied. The view points into `labels` and lasts no longer than that list.
std::string_view label_at(const Labels& labels, int index) {
  if (index < 0 || index >= static_cast<int>(labels.size())) return {};
  return labels[static_cast<std::size_t>(index)];
}

// For the other kinds the first entry is the keyword itself, so there is no text to put over the
// row labels.
bool corner_heads_row_labels(ColumnLabelKind kind) {
  return kind == ColumnLabelKind::given ||
         kind == ColumnLabelKind::heading_only ||
         kind == ColumnLabelKind::heading_and_numbers;
}

// Only the first entry can be a keyword. An empty list gives an empty first label, matches neither
// word and counts as given.
RowLabelKind row_label_kind(const Labels& rowlab) {
  const std::string_view first = label_at(rowlab, 0);
  if (matches_keyword(first, "NONE")) return RowLabelKind::none;
  if (matches_keyword(first, "NUMBER")) return RowLabelKind::numbers;
  return RowLabelKind::given;
}

// The first entry is either a keyword for all columns or the heading of the row labels. Only in
// the second case can the next entry be a keyword: {"Row", "NUMBER"} means the heading "Row" over
// numbered columns. Without columns the second entry is not looked at.
ColumnLabelKind column_label_kind(const Labels& collab, int ncol) {
  const std::string_view first = label_at(collab, 0);
  if (matches_keyword(first, "NONE")) return ColumnLabelKind::none;
  if (matches_keyword(first, "NUMBER")) return ColumnLabelKind::numbers;
  if (ncol >= 1) {
    const std::string_view second = label_at(collab, 1);
    if (matches_keyword(second, "NONE")) return ColumnLabelKind::heading_only;
    if (matches_keyword(second, "NUMBER")) {
      return ColumnLabelKind::heading_and_numbers;
    }
  }
  return ColumnLabelKind::given;
}

// ---- Breaking a title or label into lines ---------------------------------

namespace {

// Positions are counted from 1, as the line-breaking rules count them, so
// the scan below reads like them; `at` is the only place that converts.
class Text {
 public:
  // Trailing blanks are left out of `last_`, so they neither widen a line nor cause another one.
  // The text is only viewed and must outlive this object.
  explicit Text(std::string_view text)
      : text_(text),
        last_(static_cast<int>(text::without_trailing_blanks(text).size())) {}
  int last() const { return last_; }
  char at(int pos) const { return text_[static_cast<std::size_t>(pos - 1)]; }
  // The length test comes first because it keeps the look at the following character within the
  // text.
  bool break_code_at(int pos) const {
    return pos + 1 <= last_ && at(pos) == '%' && at(pos + 1) == '/';
  }
  // A line may end before it starts, as when a break code stands at its very beginning; that gives
  // an empty slice.
  std::string_view slice(int first, int last) const {
    if (last < first) return {};
    return text_.substr(static_cast<std::size_t>(first - 1),
                        static_cast<std::size_t>(last - first + 1));
  }

 private:
  std::string_view text_;
  int last_;
};

// Where a line ends: its last position, where the next line starts, and
// whether it is the text's last line.
struct LineEnd {
  int last = 0;
  int next = 0;
  bool final = false;
};

// These characters are not split from what precedes them when a line has no blank to break at. The
// cast is needed because isalnum is undefined for negative char values.
bool is_word_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == ':' ||
         c == '[';
}

// In "AB%/CD" the code at position 3 ends the line at 2 and starts the next at 5, so the code
// itself is not printed. A code that closes the text makes the line final, and no empty line
// follows it.
LineEnd at_break_code(const Text& t, int pos) {
  return {pos - 1, pos + 2, pos + 1 == t.last()};
}

// The line is full at `i`: look a little further for a natural break.
LineEnd break_full_line(const Text& t, int p, int indent, int i, int width,
                        int slack) {
  // The order is one of preference: a break code within reach, then the whole remainder if it
  // fits, then a blank, then a character that is not part of a word, and last a cut inside the
  // word.
  const int reach = std::min(t.last(), i + slack);
  for (int k = i; k < reach; ++k) {
    if (t.break_code_at(k)) return at_break_code(t, k);
  }
  if (t.last() - p + 1 + indent <= width) return {t.last(), 0, true};
  // The blank is dropped, as the next line starts after it. Position `reach` is included because
  // the line stops just before the blank. In "ALPHA BETA" with width 8, slack 3 and no indent, the
  // search starts at 6, finds the blank there and ends the line after "ALPHA".
  for (int k = i; k <= reach; ++k) {
    if (t.at(k) == ' ') return {k - 1, k + 1, false};
  }
  // One position less than above, because here the character at the break is kept: it opens the
  // next line, or is the last one of a line cut inside a word.
  const int stop = std::min(t.last(), i + slack - 1);
  for (int k = i; k <= stop; ++k) {
    if (!is_word_character(t.at(k))) return {k - 1, k, false};
  }
  return {stop, stop + 1, false};
}

LineEnd find_line_end(const Text& t, int p, int indent, int width, int slack) {
  for (int i = p;; ++i) {
    // Tested before the full mark, so a remainder that ends earlier is taken whole. A break code
    // needs two characters and cannot start at the last position, so none is missed.
    if (i == t.last()) return {t.last(), 0, true};
    if (t.break_code_at(i)) return at_break_code(t, i);
    // The line counts as full `slack` positions before its real width, which leaves that stretch
    // for finding a better break. The indent uses up part of the width.
    const bool full = i >= p - indent + width - slack;
    if (full) return break_full_line(t, p, indent, i, width, slack);
  }
}

TextLine make_line(std::string_view chars, int indent) {
  // A blank piece still becomes an entry, so an empty line asked for by two break codes in a row
  // keeps its place.
  if (is_blank(chars)) return {};
  return {std::string(chars), indent, static_cast<int>(chars.size()) + indent};
}

}  // namespace

TextLines split_into_lines(std::string_view text, int width, int indent,
                           int slack) {
  const Text t(text);
  TextLines lines;
  int p = 1;
  int line_indent = 0;
  // A blank or empty text has no last position and gives no lines at all; otherwise the loop ends
  // with the final line.
  while (t.last() > 0) {
    LineEnd end = find_line_end(t, p, line_indent, width, slack);
    // A page too narrow for the indent would otherwise never move on: every
    // line takes at least one character.
    if (!end.final && end.next <= p) end = {p, p + 1, p == t.last()};
    lines.push_back(make_line(t.slice(p, end.last), line_indent));
    if (end.final) break;
    p = end.next;
    // The first line starts at the margin and only its continuations are indented.
    line_indent = indent;
  }
  return lines;
}

int widest_width(const TextLines& lines) {
  // An empty list has width 0.
  int widest = 0;
  for (const TextLine& line : lines) widest = std::max(widest, line.width);
  return widest;
}

int decimal_digits(int n) {
  // The small addend lifts exact powers of ten clear of rounding in the logarithm: 10 becomes
  // 10.01 and gives 2 digits, while 9 becomes 9.01 and still gives 1.
  return static_cast<int>(std::log10(std::max(n, 0) + 0.01) + 1.0);
}

// ---- Triangles and blocks -------------------------------------------------

// The triangle rule itself; every other question about triangles is
// answered from it.
void triangle_rows(int itring, int j, int first, int last, int& lo, int& hi) {
  // An empty result is expressed as lo > hi. For the upper triangle without its diagonal, column 1
  // of rows 1 to 5 gives 1 to 0. An option other than the four below leaves the range whole.
  lo = first;
  hi = last;
  switch (itring) {
    case 1:
      hi = std::min(j, last);
      break;
    case 2:
      hi = std::min(j - 1, last);
      break;
    case -1:
      lo = std::max(j, first);
      break;
    case -2:
      lo = std::max(j + 1, first);
      break;
    default:
      break;
  }
}

namespace {

// The rule seen along a row: the columns of row i that itring prints are
// the rows of column i under the mirrored option.
int mirrored(int itring) { return itring >= -2 && itring <= 2 ? -itring : 0; }

struct Element {
  int i;
  int j;
};

// The element of a block nearest its triangle: the top-right corner for the
// upper triangles, the bottom-left one for the lower. Its row and column
// print the most of the block, and the block prints nothing when it lies
// outside the triangle.
Element corner_nearest_triangle(const BlockRange& b, int itring) {
  // The corner's row and column are used separately by the trimming, so this choice fixes both the
  // rows and the columns that remain.
  if (itring == 1 || itring == 2) return {b.r1, b.c2};
  if (itring == -1 || itring == -2) return {b.r2, b.c1};
  return {b.r1, b.c1};
}

}  // namespace

// Asks for the printed rows of column j within the single row i; the element belongs to the
// triangle when that range is not empty.
bool in_triangle(int i, int j, int itring) {
  int lo = 0;
  int hi = 0;
  triangle_rows(itring, j, i, i, lo, hi);
  return lo <= hi;
}

TrimmedBlock trim_to_triangle(const BlockRange& b, int itring) {
  // With option 1, rows 4 to 10 and columns 2 to 6, the corner is (4, 6). Column 6 limits the rows
  // to 4 to 6, and row 4 limits the columns to 4 to 6.
  const Element corner = corner_nearest_triangle(b, itring);
  TrimmedBlock trimmed;
  triangle_rows(itring, corner.j, b.r1, b.r2, trimmed.range.r1, trimmed.range.r2);
  triangle_rows(mirrored(itring), corner.i, b.c1, b.c2, trimmed.range.c1, trimmed.range.c2);
  // When this is set the trimmed range may be reversed, as rows 7 to 6 would be for rows 7 to 10
  // of the example above, so it must be looked at before the range is used.
  trimmed.skipped = !in_triangle(corner.i, corner.j, itring);
  return trimmed;
}

ColumnBlock fit_column_block(const std::vector<int>& column_widths, int c1,
                             int row_label_width, int gap, int page_width) {
  const int ncol = static_cast<int>(column_widths.size());
  // Without row labels the start is minus one gap, which cancels the gap added before the first
  // column.
  int x = row_label_width > 0 ? row_label_width : -gap;
  int c2 = c1 - 1;
  for (int j = c1; j <= ncol; ++j) {
    const int end = x + gap + column_widths[static_cast<std::size_t>(j - 1)];
    // The first column is taken even if it is wider than the page, so a caller that goes on at c2
    // + 1 always moves forward. With gap 2, no labels, page width 25 and three columns of 10, the
    // ends are 10, 22 and 34, so two columns are taken.
    if (end > page_width && j > c1) break;
    x = end;
    c2 = j;
  }
  return {c1, c2, std::max(x, 0)};
}

// ---- Line layouts ---------------------------------------------------------

LineLayout single_line_layout(int c1, int c2) { return {{0, c1, c2}}; }

namespace {

// Where the first field starts. The gap belongs only after a row label, so it goes when there is
// none.
int first_column_position(int row_label_width, int gap) {
  return row_label_width > 0 ? row_label_width + gap : 0;
}

}  // namespace

WrappedColumns wrap_columns(const std::vector<int>& column_widths,
                            int row_label_width, int gap, int page_width) {
  const int ncol = static_cast<int>(column_widths.size());
  const int start = row_label_width > 0 ? row_label_width : -gap;
  // Continuation lines are indented by up to four positions, and that room is kept free on every
  // line. How much is needed is known only after wrapping, so the row is laid out again whenever a
  // deeper indent turns up. It grows to 4 at most, which bounds the passes at five.
  int reserved = 0;
  for (;;) {
    WrappedColumns result{{{0, 1, 0}}, std::max(start, 0)};
    int x = start;
    int d = 0;
    bool restart = false;
    for (int j = 1; j <= ncol && !restart; ++j) {
      const int cw = column_widths[static_cast<std::size_t>(j - 1)];
      LayoutLine& line = result.lines.back();
      // A column too wide for the page still gets a line of its own, because an empty line takes
      // it without a test. An indented line may end d positions further right, so all lines have
      // the same room for their columns.
      if (!line.empty() && x + gap + cw > page_width - reserved + d) {
        // The indent goes 1, 2, 3, 4 and then back to 0. With gap 2, no labels, page width 22 and
        // three columns of 10, the reserve grows to 2 and each column ends on its own line, with
        // indents 0, 1 and 2.
        d = (d + 1) % 5;
        if (d > reserved) {
          // A deeper indent than reserved so far: reserve it on every line
          // and lay the row out again.
          reserved = d;
          restart = true;
          continue;
        }
        // This may move the stored lines, so the reference `line` must not be used after it.
        result.lines.push_back({d, j, j});
        x = first_column_position(row_label_width, gap) + d + cw;
      } else {
        x += gap + cw;
        line.last_col = j;
      }
      result.width = std::max(result.width, x);
    }
    if (!restart) return result;
  }
}

namespace {

// A line of `width` blanks into which the pieces are placed.
class LineBuffer {
 public:
  // The width is only a starting size: put lengthens the line when a piece runs past its end.
  explicit LineBuffer(int width) : line_(static_cast<std::size_t>(std::max(width, 0)), ' ') {}
  void put(int pos, std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
      const std::size_t at = static_cast<std::size_t>(pos) + k;
      if (at >= line_.size()) line_.resize(at + 1, ' ');
      line_[at] = text[k];
    }
  }
  // Moves the text out, so the buffer is not to be used afterwards.
  std::string take() { return std::move(line_); }

 private:
  std::string line_;
};

int column_width(const Table& t, int j) {
  return t.column_widths[static_cast<std::size_t>(j - 1)];
}

int field_width(const Table& t, int j) {
  return t.field_widths[static_cast<std::size_t>(j - 1)];
}

bool numbers_head_columns(const Table& t) {
  return t.column_kind == ColumnLabelKind::numbers ||
         t.column_kind == ColumnLabelKind::heading_and_numbers;
}

const TextLines& label_lines_of_column(const Table& t, int j) {
  return t.column_labels[static_cast<std::size_t>(j - 1)];
}

// Heading lines taken by the columns of one layout line.
int heading_lines_of(const Table& t, const LayoutLine& line) {
  // The tallest label decides; shorter ones leave blanks below them. A kind with only a heading
  // for the row labels needs no lines here.
  if (line.empty()) return 0;
  if (numbers_head_columns(t)) return 1;
  if (t.column_kind != ColumnLabelKind::given) return 0;
  std::size_t tallest = 0;
  for (int j = line.first_col; j <= line.last_col; ++j) {
    tallest = std::max(tallest, label_lines_of_column(t, j).size());
  }
  return static_cast<int>(tallest);
}

void put_left_aligned(LineBuffer& buf, int pos, const TextLine& line) {
  if (line.width > 0) buf.put(pos + line.indent, line.text);
}

void put_right_aligned(LineBuffer& buf, int pos, int width,
                       std::string_view text) {
  buf.put(pos, text::right_aligned(text, width, text::Overflow::kCutOnLeft));
}

std::string column_heading(const Table& t, int j, int sub_line) {
  // A number stands on the first heading line only. For a given label just the text is returned,
  // without its indent, because column headings are right-aligned.
  if (numbers_head_columns(t)) {
    return sub_line == 0 ? std::to_string(j) : std::string();
  }
  if (t.column_kind != ColumnLabelKind::given) return {};
  const TextLines& lines = label_lines_of_column(t, j);
  if (sub_line >= static_cast<int>(lines.size())) return {};
  return lines[static_cast<std::size_t>(sub_line)].text;
}

}  // namespace

bool wants_heading_lines(const Table& t, const LineLayout& layout) {
  // Comes first so that a column kind of none suppresses the headings even when a corner text is
  // present. A corner text alone is enough otherwise, and the labels are searched only for columns
  // in this layout.
  if (t.column_kind == ColumnLabelKind::none) return false;
  if (numbers_head_columns(t) || !t.corner.empty()) return true;
  if (t.column_kind != ColumnLabelKind::given) return false;
  for (const LayoutLine& line : layout) {
    for (int j = line.first_col; j <= line.last_col; ++j) {
      if (!label_lines_of_column(t, j).empty()) return true;
    }
  }
  return false;
}

std::vector<std::string> compose_heading_lines(const Table& t,
                                               const LineLayout& layout,
                                               int width) {
  std::vector<std::string> lines;
  if (!wants_heading_lines(t, layout)) return lines;
  // Stands in for the corner when it is not to be shown. It must live as long as the reference
  // below, which binds to it without a copy.
  const TextLines none;
  const TextLines& corner = corner_heads_row_labels(t.column_kind) ? t.corner : none;
  std::size_t corner_line = 0;
  // Each new line takes the next corner line with it, so the corner text runs down from the top
  // beside the column headings. If it is longer than they are, its rest follows on lines of its
  // own.
  auto start_line = [&]() {
    LineBuffer buf(width);
    if (corner_line < corner.size()) put_left_aligned(buf, 0, corner[corner_line]);
    ++corner_line;
    return buf;
  };
  for (const LayoutLine& line : layout) {
    const int sub_lines = heading_lines_of(t, line);
    for (int h = 0; h < sub_lines; ++h) {
      LineBuffer buf = start_line();
      // Start and step must stay the same as in compose_row_lines, or headings and values would
      // drift apart.
      int x = first_column_position(t.row_label_width, t.gap) + line.indent;
      for (int j = line.first_col; j <= line.last_col; ++j) {
        put_right_aligned(buf, x, column_width(t, j), column_heading(t, j, h));
        x += column_width(t, j) + t.gap;
      }
      lines.push_back(buf.take());
    }
  }
  while (corner_line < corner.size()) lines.push_back(start_line().take());
  return lines;
}

namespace {

// The row-label lines of row i and the label line its values start on.
struct RowLabelPlan {
  TextLines labels;
  int values_from = 0;
};

RowLabelPlan plan_row_labels(const Table& t, bool wrap_mode, int i) {
  RowLabelPlan plan;
  switch (t.row_kind) {
    case RowLabelKind::none:
      break;
    case RowLabelKind::numbers: {
      const std::string number = std::to_string(i);
      plan.labels.push_back(
          {text::right_aligned(number, t.row_label_width, text::Overflow::kCutOnLeft), 0,
           t.row_label_width});
      break;
    }
    case RowLabelKind::given:
      // A row beyond the supplied labels is printed with an empty label.
      if (i - 1 < static_cast<int>(t.row_labels.size())) {
        plan.labels = t.row_labels[static_cast<std::size_t>(i - 1)];
      }
      break;
  }
  const int n = static_cast<int>(plan.labels.size());
  // Normally the values stand beside the last label line: three label lines give 2. In wrap mode,
  // or with the option set, they start on the first.
  if (!wrap_mode && !t.values_on_first_label_line) {
    plan.values_from = std::max(0, n - 1);
  }
  return plan;
}

int lines_of_plan(const RowLabelPlan& plan, const LineLayout& layout) {
  return std::max(static_cast<int>(plan.labels.size()),
                  plan.values_from + static_cast<int>(layout.size()));
}

}  // namespace

int row_line_count(const Table& t, const LineLayout& layout, bool wrap_mode,
                   int i) {
  // Uses the same plan as compose_row_lines, so the count agrees with the lines that are later
  // composed.
  return lines_of_plan(plan_row_labels(t, wrap_mode, i), layout);
}

std::vector<std::string> compose_row_lines(const Table& t,
                                           const LineLayout& layout, int width,
                                           bool wrap_mode, int i,
                                           const FieldOf& field_of) {
  const RowLabelPlan plan = plan_row_labels(t, wrap_mode, i);
  const int total = lines_of_plan(plan, layout);
  std::vector<std::string> lines;
  for (int k = 0; k < total; ++k) {
    LineBuffer buf(width);
    if (k < static_cast<int>(plan.labels.size())) {
      put_left_aligned(buf, 0, plan.labels[static_cast<std::size_t>(k)]);
    }
    // Negative while only label lines are being printed, and past the layout once labels outlast
    // the values; both leave the line without fields.
    const int layout_line = k - plan.values_from;
    if (layout_line >= 0 && layout_line < static_cast<int>(layout.size())) {
      const LayoutLine& line = layout[static_cast<std::size_t>(layout_line)];
      int x = first_column_position(t.row_label_width, t.gap) + line.indent;
      for (int j = line.first_col; j <= line.last_col; ++j) {
        // Puts the field at the right edge of a column that its heading has made wider.
        const int pad = column_width(t, j) - field_width(t, j);
        // An element outside the triangle is left blank and `field_of` is not called for it, but
        // the position still moves on so that later columns stay in place.
        if (in_triangle(i, j, t.itring)) buf.put(x + pad, field_of(i, j));
        x += column_width(t, j) + t.gap;
      }
    }
    lines.push_back(buf.take());
  }
  return lines;
}

// ---- Centring -------------------------------------------------------------

int centre_column(bool centre_on_page, int page_width, int title_width,
                  int block_width) {
  // One centre serves title and matrix alike: the middle of the page, or else the middle of the
  // wider of the two.
  if (centre_on_page) return page_width / 2;
  return std::max(title_width, block_width) / 2;
}

std::string centred(std::string_view line, int centre) {
  // A line of 20 characters around centre 40 is moved by 30 blanks. A line too long for the centre
  // stays at the left margin and is not cut.
  const int shift = centre - static_cast<int>(line.size()) / 2;
  if (shift < 1) return std::string(line);
  return std::string(static_cast<std::size_t>(shift), ' ') + std::string(line);
}

}  // namespace coxpct::printer
