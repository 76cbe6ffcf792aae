// The four matrix printers: argument checks, default labels, the format in
// use, and the layout of one call (label kinds, broken titles and labels,
// widths and the page-width checks). The spreading over blocks and pages is
// in matrix_printer_pages.cpp, the pure line layout in layout.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "errors/argument_checks.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "printer/formats.h"
#include "printer/matrix_printer_internal.h"
#include "printer/printer.h"

namespace coxpct {
namespace printer {

// Slot k of the result holds option k. A positive option number reads the current value, whereas
// the line writer stores its count with -3.
PrintOptions read_current_options() {
  PrintOptions options;
  for (int k = 1; k <= kPrinterOptionCount; ++k) {
    int value = 0;
    WROPT(k, value, 0);
    options.value[static_cast<std::size_t>(k)] = value;
  }
  return options;
}

namespace {

// The text of error 38 spells out this limit as 255, so the two must change together.
constexpr int kMaxPageWidth = kLineBufferLength;

bool error_recorded() { return N1RTY(0) != 0; }

// ---- Argument checks ------------------------------------------------------

struct ArgumentNames {
  // The names are handed to the checks together with the values, which lets the real and the
  // integer printers share one set of checks.
  std::string_view rows;
  std::string_view leading_dimension;
  std::string_view cols;
};
constexpr ArgumentNames kRealNames{"NRA", "LDA", "NCA"};
constexpr ArgumentNames kIntegerNames{"NRMAT", "LDMAT", "NCMAT"};

// Codes 1 to 5 in argument order; code 3 belongs to the rows-within-LD check
// even when it is skipped, so every check keeps its code.
void check_matrix_arguments(const ArgumentNames& names, int nrow, int ncol,
                            int ld, int itring) {
  ArgumentChecks checks;
  checks.at_least(names.rows, nrow, 0).at_least(names.leading_dimension, ld, 1);
  // Rows are compared with the leading dimension only when there are columns and ld is itself at
  // least 1. With nrow 5 and ld 3 the comparison is made for ncol 2 but not for ncol 0.
  if (ncol != 0 && ld >= 1) {
    checks.not_above(names.rows, nrow, names.leading_dimension, ld);
  } else {
    checks.skip();
  }
  checks.at_least(names.cols, ncol, 0).in_range("ITRING", itring, -2, 2);
}

// ---- Layout of one call ---------------------------------------------------

struct MatrixRequest {
  // The title is a view and the label lists are references, so the caller's objects must outlive
  // the request. It is built as a temporary in the call of lay_out_call and not kept.
  std::string_view title;
  int nrow;
  int ncol;
  int itring;
  const Labels& rowlab;
  const Labels& collab;
};

struct LabelLimits {
  int row_width;
  int row_slack;
};

// The printer's own width is two thirds of the page for a single column and a quarter otherwise:
// 52 or 19 on a page of 78. Its own slack is a third of the width in use, here 17 or 6, also when
// that width came from the option.
LabelLimits row_label_limits(const PrintOptions& opt, int page_width,
                             int ncol) {
  const int width = opt.or_own_choice(PrinterOption::kRowLabelWidth,
                                      ncol == 1 ? 2 * page_width / 3 : page_width / 4);
  const int slack = opt.or_own_choice(PrinterOption::kRowLabelSlack, width / 3);
  return {width, slack};
}

// The printer's own limit is one and a half field widths, kept between 15 and 40: a field of 8
// gives 15, one of 12 gives 18 and one of 30 gives 40.
int column_label_limit(const PrintOptions& opt, int field_width) {
  return opt.or_own_choice(PrinterOption::kColumnLabelWidth,
                           std::min(40, std::max(15, field_width + field_width / 2)));
}

// The widest a column can be, for the page-width check.
int column_bound(const PrintOptions& opt, ColumnLabelKind kind, int ncol,
                 int fw_max) {
  switch (kind) {
    case ColumnLabelKind::none:
    case ColumnLabelKind::heading_only:
      return fw_max;
    case ColumnLabelKind::numbers:
    case ColumnLabelKind::heading_and_numbers:
      // The last column number has the most digits, so ncol stands for all of them: 1000 columns
      // with fields of 3 give a bound of 4.
      return std::max(decimal_digits(ncol), fw_max);
    case ColumnLabelKind::given:
      break;
  }
  if (opt[PrinterOption::kColumnLabelWidth] == 0) return column_label_limit(opt, fw_max);
  // A label width set by option may be narrower than the widest field, in which case the field
  // decides: 10 against a field of 12 gives 12.
  return std::max(opt[PrinterOption::kColumnLabelWidth], fw_max);
}

// Breaks the corner and the given row labels into lines and takes the widest line, or the digits
// of the largest row number, as the width of the label area. Both label kinds in t must be set
// beforehand, as they decide what is broken and measured.
void lay_out_row_labels(const MatrixRequest& req, const PrintOptions& opt,
                        int page_width, Table& t) {
  const LabelLimits limits = row_label_limits(opt, page_width, req.ncol);
  int width = 0;
  if (corner_heads_row_labels(t.column_kind)) {
    t.corner = split_into_lines(label_at(req.collab, 0), limits.row_width, 0,
                                limits.row_slack);
    width = widest_width(t.corner);
  }
  if (t.row_kind == RowLabelKind::numbers) {
    // The largest number sets the width, so 120 rows need 3 positions. With no rows the formula
    // yields -1 and the width of the corner stands.
    width = std::max(width, decimal_digits(req.nrow));
  } else if (t.row_kind == RowLabelKind::given) {
    for (int i = 1; i <= req.nrow; ++i) {
      t.row_labels.push_back(split_into_lines(label_at(req.rowlab, i - 1), limits.row_width,
                                              opt[PrinterOption::kRowLabelIndent],
                                              limits.row_slack));
      width = std::max(width, widest_width(t.row_labels.back()));
    }
  }
  t.row_label_width = width;
}

// Sets the width of each column to the larger of its field and its heading. The column kind in t
// must be known by now, and field_widths must have an entry for each of the ncol columns.
void lay_out_columns(const MatrixRequest& req, const PrintOptions& opt,
                     const std::vector<int>& field_widths, Table& t) {
  t.field_widths = field_widths;
  t.column_widths.clear();
  // There is one entry per column whatever the label kind; the entries stay empty unless labels
  // were given.
  t.column_labels.assign(static_cast<std::size_t>(req.ncol), TextLines{});
  for (int j = 1; j <= req.ncol; ++j) {
    const int fw = field_widths[static_cast<std::size_t>(j - 1)];
    int cw = fw;
    if (t.column_kind == ColumnLabelKind::numbers ||
        t.column_kind == ColumnLabelKind::heading_and_numbers) {
      // Each column is measured by its own number: column 9 needs one digit, column 10 needs two.
      cw = std::max(fw, decimal_digits(j));
    } else if (t.column_kind == ColumnLabelKind::given) {
      const int limit = column_label_limit(opt, fw);
      const int slack = opt.or_own_choice(PrinterOption::kColumnLabelSlack, limit / 3);
      TextLines& lines = t.column_labels[static_cast<std::size_t>(j - 1)];
      // Element 0 of the list is the corner, so column j takes element j. A missing label counts
      // as blank, gets no lines and leaves the column as wide as its field.
      lines = split_into_lines(label_at(req.collab, j), limit, 0, slack);
      cw = std::max(fw, widest_width(lines));
    }
    t.column_widths.push_back(cw);
  }
}

// The row-label area and the widest column must fit the page, and the page
// must fit the line buffer.
bool page_width_suffices(const PrintOptions& opt, int page_width, int fw_max,
                         int row_label_width, int bound) {
  // A gap of 2, a label area of 6 and a bound of 15 require 27 positions, so a page of 26 is
  // refused.
  const int required = opt[PrinterOption::kColumnGap] + row_label_width + bound + 4;
  if (page_width < required) {
    // The numbers 1 to 3 are those the message texts refer to as %(I1) to %(I3). They are set
    // before either message is issued, although the first one does not use the field width.
    E1PRMI(1, page_width);
    E1PRMI(2, required);
    E1PRMI(3, fw_max);
    // The message blames the format only from a field width of 12 upwards; below that it asks for
    // a wider page alone.
    if (fw_max < 12) {
      E1MES(ErrorType::kTerminal, 37,
            "A page width of %(I1) was retrieved via ZEDU routine PGOPT.  The "
            "page width must be increased to at least %(I2) by a call to "
            "PGOPT.");
    } else {
      E1MES(ErrorType::kTerminal, 36,
            "A page width of %(I1) was retrieved via ZEDU routine PGOPT.  The "
            "format FMT contains a field width of %(I3).  Either the largest "
            "field width in FMT must be decreased or the page width increased "
            "to at least %(I2) by a call to PGOPT.");
    }
    return false;
  }
  if (page_width > kMaxPageWidth) {
    E1PRMI(1, page_width);
    E1MES(ErrorType::kTerminal, 38,
          "A page width of %(I1) was retrieved via ZEDU routine PGOPT.  The "
          "page width must be reset to no greater than 255 by a call to "
          "PGOPT.");
    return false;
  }
  return true;
}

// Settles everything the call prints from; false after a page-width error.
bool lay_out_call(const MatrixRequest& req, const PrintOptions& opt,
                  int page_width, int fw_max,
                  const std::vector<int>& field_widths, CallLayout& out) {
  out.options = opt;
  out.page_width = page_width;
  out.nrow = req.nrow;
  out.ncol = req.ncol;
  Table& t = out.table;
  t.gap = opt[PrinterOption::kColumnGap];
  t.row_label_indent = opt[PrinterOption::kRowLabelIndent];
  t.values_on_first_label_line = opt[PrinterOption::kValuesOnFirstLabelLine] != 0;
  t.itring = req.itring;
  // The label kinds are settled first because the two layout steps below choose by them what to
  // break and measure.
  t.row_kind = row_label_kind(req.rowlab);
  t.column_kind = column_label_kind(req.collab, req.ncol);
  // A blank title leaves the list of title lines empty.
  if (!is_blank(req.title)) {
    out.title = split_into_lines(req.title, page_width, 0, opt[PrinterOption::kTitleSlack]);
  }
  out.title_width = widest_width(out.title);
  lay_out_row_labels(req, opt, page_width, t);
  lay_out_columns(req, opt, field_widths, t);
  // The page check comes last because it needs the finished width of the row-label area. When it
  // fails, the layout is already filled in, but the callers return without printing it.
  const int bound = column_bound(opt, t.column_kind, req.ncol, fw_max);
  return page_width_suffices(opt, page_width, fw_max, t.row_label_width,
                             bound);
}

struct Page {
  int width = 78;
  int length = 60;
};

Page current_page() {
  Page page;
  PGOPT(1, page.width);
  PGOPT(2, page.length);
  return page;
}

// Option 3 as this call uses it: a line count that has reached the page
// length means a new page.
int lines_on_page(const PrintOptions& opt, const Page& page) {
  // On a page of 60 lines a count of 60 or 75 becomes 0, while 59 is kept. Zero and negative
  // values pass unchanged, among them -2, which turns paging off.
  const int count = opt[PrinterOption::kPaging];
  return count > 0 && count >= page.length ? 0 : count;
}

// The writer lasts for this one call. With paging on, its count outlives it in option 3.
void print_laid_out(const CallLayout& layout, CellSource& cells,
                    const Page& page) {
  LineWriter out(lines_on_page(layout.options, page), page.length,
                 page.width);
  print_table(layout, cells, out);
}

// Returns exactly ncol descriptors, so element j - 1 can be used for column j without a further
// check.
std::vector<std::string> column_descriptors(std::string_view format,
                                            int ncol) {
  std::vector<std::string> descriptors;
  for (int j = 1; j <= ncol; ++j) {
    descriptors.push_back(column_descriptor(format, j));
  }
  return descriptors;
}

std::vector<int> field_widths_of(const std::vector<std::string>& descriptors) {
  std::vector<int> widths;
  for (const std::string& d : descriptors) {
    widths.push_back(descriptor_field_width(d));
  }
  return widths;
}

// Cuts the field or fills it with blanks on the right to exactly width characters, as line
// composition expects. "1.25" becomes "1.2" at width 3 and gets two blanks at width 6; a negative
// width gives an empty string.
std::string first_characters(const std::string& field, int width) {
  std::string shown = field.substr(0, static_cast<std::size_t>(std::max(width, 0)));
  shown.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return shown;
}

// ---- The real printer -----------------------------------------------------

// The format a real matrix is printed with.
struct RealFormat {
  std::string text;   // the caller's format, or the automatic one
  int fw_max = -1;
  std::string whole;  // one automatic format for every element, if any
};

// Settles the format in two stages: first the text, chosen from the matrix if the caller's is
// blank, then its widest field. If the analysis finds a single automatic descriptor, one format
// for the whole matrix is chosen as well.
RealFormat settle_real_format(std::string_view fmt, int nra, int nca,
                              const float* a, int lda, int itring) {
  // An out-of-range ITRING has been reported already; the format chosen
  // meanwhile is never used.
  const int scan_itring = itring >= -2 && itring <= 2 ? itring : 0;
  RealFormat format;
  if (is_blank(fmt)) {
    choose_blank_format(format.text, nra, nca, a, lda, scan_itring);
  } else {
    format.text = std::string(fmt);
  }
  // Without a text there is nothing to analyse, and fw_max stays at -1.
  if (format.text.empty()) return format;
  bool single_automatic = false;
  analyse_real_format(format.text, format.fw_max, single_automatic);
  if (single_automatic) {
    choose_matrix_format(format.whole, column_descriptor(format.text, 1), nra,
                         nca, a, lda, scan_itring);
  }
  return format;
}

// Supplies the fields of a real matrix. Formats for automatic columns are chosen per block, so
// prepare_block must have run for a block before field is asked for its columns. A format for the
// whole matrix, where there is one, takes the place of every descriptor.
class RealCells final : public CellSource {
 public:
  RealCells(ColMajor<const float> a, int itring, std::string whole,
            std::vector<std::string> descriptors,
            std::vector<std::string>& cwork)
      : a_(a),
        itring_(itring),
        whole_(std::move(whole)),
        descriptors_(std::move(descriptors)),
        widths_(field_widths_of(descriptors_)),
        cwork_(cwork) {}

  bool prepare_block(int r1, int r2, int c1, int c2) override {
    // Set before anything else, because format_in_force counts its position in cwork_ from this
    // column.
    block_c1_ = c1;
    if (!whole_.empty()) return true;
    for (int j = c1; j <= c2; ++j) {
      if (!is_automatic_descriptor(descriptor(j))) continue;
      // Slots are numbered from the start of the block: in a block that begins at column 5, column
      // 7 uses slot 2. The next block uses the same slots again, so the formats hold for one block
      // at a time.
      const std::size_t k = static_cast<std::size_t>(j - c1);
      if (cwork_.size() <= k) cwork_.resize(k + 1);
      // Rows r1 to r2 are passed on as the range for the choice, so a column can get another
      // format in another block of rows.
      choose_column_format(cwork_[k], descriptor(j), a_.data(), a_.ld(), j, r1,
                           r2, itring_);
      // Stops at the first column that leaves an error; the slots of later columns are not
      // updated.
      if (error_recorded()) return false;
    }
    return true;
  }

  std::string field(int i, int j) const override {
    const std::string& format = format_in_force(j);
    // The width comes from the column's descriptor, not from the format chosen for the block,
    // because the layout was measured with the descriptors.
    const int width = widths_[static_cast<std::size_t>(j - 1)];
    // A column with no format yet still fills its place with blanks, which keeps the columns after
    // it aligned.
    if (format.empty()) return std::string(static_cast<std::size_t>(width), ' ');
    std::string rendered;
    FMTVAL(rendered, a_(i, j), format);
    return first_characters(rendered, width);
  }

 private:
  const std::string& descriptor(int j) const {
    return descriptors_[static_cast<std::size_t>(j - 1)];
  }
  // The matrix-wide format comes first, then a descriptor that is not automatic, then the choice
  // made for the block. The index into cwork_ must match the one in prepare_block.
  const std::string& format_in_force(int j) const {
    if (!whole_.empty()) return whole_;
    if (!is_automatic_descriptor(descriptor(j))) return descriptor(j);
    const std::size_t k = static_cast<std::size_t>(j - block_c1_);
    // Static because a reference to it is returned; a local string would be gone before the caller
    // could read it.
    static const std::string none;
    return k < cwork_.size() ? cwork_[k] : none;
  }

  ColMajor<const float> a_;
  int itring_;
  std::string whole_;
  std::vector<std::string> descriptors_;
  // Must stay declared after descriptors_: members are initialised in order of declaration, and
  // the widths are computed from that member once the constructor's parameter has been moved from.
  std::vector<int> widths_;
  // The caller's own list, which must outlive this object. It grows when a block needs more slots
  // and is not shrunk here.
  std::vector<std::string>& cwork_;
  int block_c1_ = 1;
};

void w2rrl_body(std::string_view title, int nra, int nca, const float* a,
                int lda, int itring, std::string_view fmt,
                const Labels& rowlab, const Labels& collab,
                std::vector<std::string>& cwork) {
  check_matrix_arguments(kRealNames, nra, nca, lda, itring);
  const RealFormat format = settle_real_format(fmt, nra, nca, a, lda, itring);
  // This one test covers the argument checks and the settling of the format.
  if (error_recorded()) return;
  const PrintOptions opt = read_current_options();
  const Page page = current_page();
  std::vector<std::string> descriptors = column_descriptors(format.text, nca);
  CallLayout layout;
  if (!lay_out_call({title, nra, nca, itring, rowlab, collab}, opt, page.width,
                    format.fw_max, field_widths_of(descriptors), layout)) {
    return;
  }
  // The descriptors are moved only now, after the layout has taken its field widths from them.
  RealCells cells(ColMajor<const float>{a, nra, nca, lda}, itring,
                  format.whole, std::move(descriptors), cwork);
  print_laid_out(layout, cells, page);
}

// ---- The integer printer --------------------------------------------------

class IntegerCells final : public CellSource {
 public:
  IntegerCells(ColMajor<const int> mat, std::vector<std::string> descriptors)
      : mat_(mat),
        descriptors_(std::move(descriptors)),
        widths_(field_widths_of(descriptors_)) {}
  // Integer descriptors are used as they stand, so a block needs no preparation.
  bool prepare_block(int, int, int, int) override { return true; }
  std::string field(int i, int j) const override {
    const std::size_t k = static_cast<std::size_t>(j - 1);
    return first_characters(render_integer(mat_(i, j), descriptors_[k]),
                            widths_[k]);
  }

 private:
  ColMajor<const int> mat_;
  std::vector<std::string> descriptors_;
  // Computed from descriptors_, so it must stay declared after it.
  std::vector<int> widths_;
};

void wrirl_body(std::string_view title, int nrmat, int ncmat, const int* mat,
                int ldmat, int itring, std::string_view fmt,
                const Labels& rowlab, const Labels& collab) {
  check_matrix_arguments(kIntegerNames, nrmat, ncmat, ldmat, itring);
  // The automatic format is chosen from the matrix with these dimensions, so bad arguments have to
  // end the call before that.
  if (error_recorded()) return;
  std::string format;
  int fw_max = -1;
  if (is_blank(fmt)) {
    format = automatic_integer_format(nrmat, ncmat, mat, ldmat, itring);
    // The automatic format serves all columns, so its field width is also the largest.
    fw_max = descriptor_field_width(format);
  } else {
    format = std::string(fmt);
    analyse_integer_format(format, fw_max);
  }
  // Tested again because the format has been worked on since the first test.
  if (error_recorded()) return;
  const PrintOptions opt = read_current_options();
  const Page page = current_page();
  std::vector<std::string> descriptors = column_descriptors(format, ncmat);
  CallLayout layout;
  if (!lay_out_call({title, nrmat, ncmat, itring, rowlab, collab}, opt,
                    page.width, fw_max, field_widths_of(descriptors),
                    layout)) {
    return;
  }
  IntegerCells cells(ColMajor<const int>{mat, nrmat, ncmat, ldmat},
                     std::move(descriptors));
  print_laid_out(layout, cells, page);
}

// ---- Default labels of WRRRN and WRIRN ------------------------------------

struct DefaultLabels {
  Labels rows;
  Labels cols;
};

// Picks the labels by shape. A 3 by 4 matrix gets row and column numbers, 1 by 4 only column
// numbers and 3 by 1 only row numbers; 1 by 1, or a dimension of 0, gets none. With a heading, its
// text comes first in the column list, as the corner above the row labels, and the keyword follows
// it.
DefaultLabels default_labels(int nrow, int ncol, bool heading_over_rows) {
  const bool many_rows = nrow >= 2;
  const bool many_cols = ncol >= 2;
  if (many_rows && many_cols) {
    return {{"NUMBER    "},
            heading_over_rows ? Labels{"Row/Column", "NUMBER    "}
                              : Labels{"NUMBER    "}};
  }
  if (nrow == 1 && many_cols) {
    return {{"NONE      "},
            heading_over_rows ? Labels{" Component", "NUMBER    "}
                              : Labels{"NUMBER    "}};
  }
  if (many_rows && ncol == 1) {
    return {{"NUMBER    "},
            heading_over_rows ? Labels{" Component", "NONE      "}
                              : Labels{"NONE      "}};
  }
  return {{"NONE      "}, {"NONE      "}};
}

// WRRRN and WRIRN set their matrix off by a blank line, except at the top
// of a new page or when option 15 asks for none.
void write_leading_blank_line() {
  const PrintOptions opt = read_current_options();
  const int paging = opt[PrinterOption::kPaging];
  // At -1 or 0 no line has been counted on the page yet. At -2, with paging off, the blank line is
  // still written.
  if (paging == -1 || paging == 0 || opt[PrinterOption::kNoBlankLineFirst] != 0) return;
  const Page page = current_page();
  // This short-lived writer stores its count in option 3 when paging is on, so the table printed
  // next counts on from the blank line.
  LineWriter out(lines_on_page(opt, page), page.length, page.width);
  out.write_blank_line();
}

// Call this only after the argument checks have passed, since it may write a line besides choosing
// the labels. Option 14 decides whether the row labels get a heading.
DefaultLabels prepare_default_print(int nrow, int ncol) {
  int heading_option = 0;
  WROPT(14, heading_option, 0);
  write_leading_blank_line();
  return default_labels(nrow, ncol, heading_option != 0);
}

void wrrrn_body(std::string_view title, int nra, int nca, const float* a,
                int lda, int itring) {
  // The printer called below checks again, but checking here ends a bad call before the leading
  // blank line is written.
  check_matrix_arguments(kRealNames, nra, nca, lda, itring);
  if (error_recorded()) return;
  const DefaultLabels labels = prepare_default_print(nra, nca);
  std::vector<std::string> cwork;
  // The blank format makes W2RRL choose one from the matrix; cwork is scratch space for this call.
  W2RRL(title, nra, nca, a, lda, itring, " ", labels.rows, labels.cols, cwork);
}

void wrirn_body(std::string_view title, int nrmat, int ncmat, const int* mat,
                int ldmat, int itring) {
  check_matrix_arguments(kIntegerNames, nrmat, ncmat, ldmat, itring);
  if (error_recorded()) return;
  const DefaultLabels labels = prepare_default_print(nrmat, ncmat);
  // As in the real case, the blank format asks for an automatic one.
  WRIRL(title, nrmat, ncmat, mat, ldmat, itring, " ", labels.rows,
        labels.cols);
}

}  // namespace
}  // namespace printer

void WRRRN(std::string_view title, int nra, int nca, const float* a, int lda,
           int itring) {
  const ErrorScope scope("WRRRN ");
  printer::wrrrn_body(title, nra, nca, a, lda, itring);
  // W2RRL has already reset the options if it was reached; this reset also covers a call that
  // ended at the argument checks.
  printer::reset_current_options();
}

void WRIRN(std::string_view title, int nrmat, int ncmat, const int* mat,
           int ldmat, int itring) {
  const ErrorScope scope("WRIRN ");
  printer::wrirn_body(title, nrmat, ncmat, mat, ldmat, itring);
  // Needed for the same reason as in WRRRN: the checks may end the call before WRIRL is reached.
  printer::reset_current_options();
}

void W2RRL(std::string_view title, int nra, int nca, const float* a, int lda,
           int itring, std::string_view fmt, const Labels& rowlab,
           const Labels& collab, std::vector<std::string>& cwork) {
  const ErrorScope scope("W2RRL ");
  printer::w2rrl_body(title, nra, nca, a, lda, itring, fmt, rowlab, collab,
                      cwork);
  // The early returns are all inside the body, so the options are reset after a failed call as
  // well as after a printed one.
  printer::reset_current_options();
}

void WRIRL(std::string_view title, int nrmat, int ncmat, const int* mat,
           int ldmat, int itring, std::string_view fmt, const Labels& rowlab,
           const Labels& collab) {
  const ErrorScope scope("WRIRL ");
  printer::wrirl_body(title, nrmat, ncmat, mat, ldmat, itring, fmt, rowlab,
                      collab);
  // Keep this outside the body, which has several early returns that would skip it.
  printer::reset_current_options();
}

}  // namespace coxpct
