// Spreading a laid-out table over the page: column blocks that fit the page
// width, row blocks of option 2 rows, wrap mode (option 2 = 0), and paging
// (option 3 other than -2) with page breaks, the count of lines on the page
// and titles repeated on continuation pages (option 5).
#include <algorithm>
#include <string>
#include <vector>

#include "printer/matrix_printer_internal.h"

namespace coxpct::printer {
namespace {

class PagePrinter {
 public:
  PagePrinter(const CallLayout& layout, CellSource& cells, LineWriter& out)
      : l_(layout),
        t_(layout.table),
        cells_(cells),
        out_(out),
        title_pending_(!layout.title.empty()),
        title_due_(title_pending_),
        title_width_(layout.title_width) {}

  void run() {
    if (out_.paging() && out_.lines_used() < 1) start_new_page();
    if (wrap_mode()) {
      print_wrapped();
    } else {
      print_in_blocks();
    }
  }

 private:
  bool wrap_mode() const { return l_.options[PrinterOption::kRowsPerBlock] == 0; }
  bool repeat_title() const { return l_.options[PrinterOption::kRepeatTitle] == 1; }
  int title_lines() const { return static_cast<int>(l_.title.size()); }

  // The block's rows r1..r2 (already trimmed to the triangle) and its
  // columns c1..c2 as fitted, before trimming.
  struct Block {
    BlockRange range;
    int width = 0;
  };

  void print_in_blocks() {
    const bool title_only =
        t_.column_kind == ColumnLabelKind::none && l_.nrow == 0;
    const int rows_per_block = l_.options[PrinterOption::kRowsPerBlock];
    for (int r1 = 1;; ) {
      const int r2 = static_cast<int>(
          std::min<long long>(static_cast<long long>(r1) + rows_per_block - 1,
                              l_.nrow));
      for (int c1 = 1;; ) {
        const ColumnBlock columns =
            title_only ? no_columns(c1)
                       : fit_column_block(t_.column_widths, c1,
                                          t_.row_label_width, t_.gap,
                                          l_.page_width);
        const TrimmedBlock trimmed =
            trim_to_triangle({r1, r2, columns.c1, columns.c2}, t_.itring);
        if (!trimmed.skipped) {
          const Block block{{trimmed.range.r1, trimmed.range.r2, columns.c1,
                             columns.c2},
                            columns.width};
          if (!print_block(block)) return;
        }
        if (title_only) return;
        if (columns.c2 >= l_.ncol) break;
        c1 = columns.c2 + 1;
      }
      if (r2 >= l_.nrow) return;
      r1 = r2 + 1;
    }
  }

  ColumnBlock no_columns(int c1) const {
    const int x = t_.row_label_width > 0 ? t_.row_label_width : -t_.gap;
    return {c1, c1 - 1, std::max(x, 0)};
  }

  void print_wrapped() {
    const WrappedColumns wrapped =
        wrap_columns(t_.column_widths, t_.row_label_width, t_.gap,
                     l_.page_width);
    const TrimmedBlock trimmed =
        trim_to_triangle({1, l_.nrow, 1, l_.ncol}, t_.itring);
    if (trimmed.skipped) return;
    // Wrapped rows keep all their columns: only rows without a printed
    // element are left out.
    const Block block{{trimmed.range.r1, trimmed.range.r2, 1, l_.ncol},
                      wrapped.width};
    if (!cells_.prepare_block(block.range.r1, block.range.r2, 1, l_.ncol)) {
      return;
    }
    wrapped_lines_ = wrapped.lines;
    print_block(block);
  }

  // The line layout of rows r1..r2 of the block.
  LineLayout layout_of(const Block& b, int r1, int r2) const {
    if (wrap_mode()) return wrapped_lines_;
    const TrimmedBlock chunk =
        trim_to_triangle({r1, r2, b.range.c1, b.range.c2}, t_.itring);
    return single_line_layout(chunk.range.c1, chunk.range.c2);
  }

  // Prints the block's rows, over several pages when paging needs it.
  // False when a column format could not be chosen.
  bool print_block(const Block& b) {
    const int last = b.range.r2;
    int r = b.range.r1;
    bool first_part = true;
    do {
      if (first_part && printed_any_) separate_blocks();
      const int e = out_.paging() ? last_row_on_page(b, r, last) : last;
      const LineLayout layout = layout_of(b, r, e);
      if (!wrap_mode() &&
          !cells_.prepare_block(r, e, b.range.c1, b.range.c2)) {
        return false;
      }
      print_part(layout, b.width, r, e);
      r = e + 1;
      first_part = false;
      // The row block was cut by the end of the page: its other rows follow
      // on the next page with the same columns.
      if (r <= last) start_new_page();
    } while (r <= last);
    return true;
  }

  // Paging: makes room for the title when due, the headings and the first
  // row, and returns the last row that fits the rest of the page.
  int last_row_on_page(const Block& b, int r, int last) {
    const LineLayout layout = layout_of(b, r, last);
    const int headings = static_cast<int>(
        compose_heading_lines(t_, layout, b.width).size());
    const int first_row =
        r <= last ? row_line_count(t_, layout, wrap_mode(), r) : 0;
    const int needed = std::max(first_row, 1) + title_lines() + headings;
    if (needed >= out_.page_length()) {
      const int length = out_.page_length();
      out_.set_page_length((needed / length + 1) * length);
    }
    auto title_here = [&] { return title_due_ ? title_lines() : 0; };
    if (out_.lines_used() + title_here() + headings + first_row >
        out_.page_length()) {
      start_new_page();
    }
    const int room = out_.lines_left() - title_here() - headings;
    int e = r - 1;
    int used = 0;
    while (e < last) {
      const int lines = row_line_count(t_, layout, wrap_mode(), e + 1);
      if (used + lines > room && e >= r) break;
      used += lines;
      ++e;
    }
    return e;
  }

  void separate_blocks() {
    if (out_.paging() && out_.lines_left() <= 0) {
      start_new_page();
    } else {
      out_.write_blank_line();
    }
  }

  void start_new_page() {
    out_.write_page_break();
    title_due_ = title_pending_ || repeat_title();
  }

  void print_part(const LineLayout& layout, int width, int r1, int r2) {
    const int centre = centre_column(l_.options[PrinterOption::kCentreOnPage] == 1, l_.page_width,
                                     title_width_, width);
    if (title_due_) print_title(centre, width);
    for (const std::string& line : compose_heading_lines(t_, layout, width)) {
      out_.write_line(centred(line, centre));
    }
    const FieldOf field_of = [this](int i, int j) { return cells_.field(i, j); };
    for (int i = r1; i <= r2; ++i) {
      for (const std::string& line :
           compose_row_lines(t_, layout, width, wrap_mode(), i, field_of)) {
        out_.write_line(centred(line, centre));
      }
    }
    printed_any_ = true;
  }

  void print_title(int centre, int width) {
    for (const TextLine& line : l_.title) {
      if (line.width == 0) {
        out_.write_blank_line();
      } else {
        out_.write_line(centred(line.text, centre));
      }
    }
    title_due_ = false;
    if (!title_pending_) return;
    title_pending_ = false;
    // Later blocks wider than the title are centred on themselves.
    if (width > title_width_) title_width_ = 1;
  }

  const CallLayout& l_;
  const Table& t_;
  CellSource& cells_;
  LineWriter& out_;
  LineLayout wrapped_lines_;
  bool title_pending_;
  bool title_due_;
  int title_width_;
  bool printed_any_ = false;
};

}  // namespace

void print_table(const CallLayout& layout, CellSource& cells,
                 LineWriter& out) {
  PagePrinter(layout, cells, out).run();
}

}  // namespace coxpct::printer
