// Format strings of the matrix printer: the analysis of a caller's format,
// the edit descriptor of each column and the field width of a descriptor;
// the automatic formats behind a blank FMT and W or V items; integer
// fields; and the printers' unchecked access to the option and page tables
// (callers outside the printer use WROPT and PGOPT).
#pragma once

#include <string>
#include <string_view>

namespace coxpct::printer {

// Analyses a real format (D, E, F, G, I, V and W items). Every faulty item
// is reported through the error layer and the analysis goes on. fw_max is
// the largest field width among the items; single_auto tells whether the
// whole format is one W or V item with no repeat count (or a count of 1).
void analyse_real_format(std::string_view fmt, int& fw_max, bool& single_auto);

// Analyses an integer format (I items only), likewise.
void analyse_integer_format(std::string_view fmt, int& fw_max);

// The descriptor of column j >= 1: "(" + the item without its repeat count
// + ")", upper case, at most 20 characters; items cycle when the format has
// fewer than j columns.
std::string column_descriptor(std::string_view fmt, int j);

// The integer written after the descriptor letter, up to the "." or the
// closing parenthesis (blanks ignored).
int descriptor_field_width(std::string_view descriptor);

// True when the descriptor's letter is W or V (the printer's automatic
// descriptors), e.g. "(W12.4)" or a whole format "( v10.3 )".
bool is_automatic_descriptor(std::string_view descriptor);

// The format W2RRL uses for a blank FMT, chosen by option 6 (current
// table): a 10-character chosen format written into `chosen`. Reports
// FMTRR's argument errors; `chosen` is left unchanged on an error.
void choose_blank_format(std::string& chosen, int nra, int nca, const float* a,
                         int lda, int itring);

// One automatic format for the whole matrix under a single W or V item
// (`automatic` is that item's descriptor or the whole format text): FMTRR
// with NWIDTH = w and NSIG = s for W, -s for V. Honours itring.
void choose_matrix_format(std::string& chosen, std::string_view automatic,
                          int nra, int nca, const float* a, int lda,
                          int itring);

// The automatic format of column j of a column block whose rows are
// first_row..last_row, for a W or V descriptor among other items: FMTRR on
// the block's triangle rows of column j as a one-column matrix. Returns
// false, leaving `cwork_element` as it was, when the column has no such
// rows.
bool choose_column_format(std::string& cwork_element, std::string_view automatic,
                          const float* a, int lda, int j, int first_row,
                          int last_row, int itring);

// The blank-format template of WRIRL: "(I" + w in two characters + ")",
// w = int(log10(m) + 2), m the largest magnitude among the printed
// elements (triangle itring), at least 1.
std::string automatic_integer_format(int nrmat, int ncmat, const int* mat,
                                     int ldmat, int itring);

// An integer written with an I descriptor ("(I5)", "(I 5)", "(I6.3)"): the
// first w of 40 characters; w asterisks when it does not fit.
std::string render_integer(int value, std::string_view descriptor);

// |value| for an argument check; the most negative int, whose magnitude is
// no int, counts as the largest.
int clamped_magnitude(int value);

// Triangle rows of column j among rows first..last (may be empty: lo > hi).
void triangle_rows(int itring, int j, int first, int last, int& lo, int& hi);

// The sixteen options of WROPT, by the number IOPT gives them.
enum class PrinterOption : int {
  kCentreOnPage = 1,             // centre on half the page width
  kRowsPerBlock = 2,             // rows per row block; 0 = wrap mode
  kPaging = 3,                   // paging and lines used on the page
  kNonFiniteForm = 4,            // printed form of NaN and infinities
  kRepeatTitle = 5,              // title again on continuation pages
  kAutomaticFormat = 6,          // automatic format for a blank FMT
  kColumnGap = 7,                // blanks between columns
  kRowLabelWidth = 8,            // row-label width limit
  kRowLabelIndent = 9,           // indent of row-label continuations
  kRowLabelSlack = 10,           // row-label slack
  kColumnLabelWidth = 11,        // column-label width limit
  kColumnLabelSlack = 12,        // column-label slack
  kTitleSlack = 13,              // title slack
  kRowNumberHeading = 14,        // heading above default row labels
  kNoBlankLineFirst = 15,        // no blank line before the matrix
  kValuesOnFirstLabelLine = 16,  // values on the first row-label line
};
inline constexpr int kPrinterOptionCount = 16;

constexpr int option_number(PrinterOption option) { return static_cast<int>(option); }

// The option and page tables without the error stack.
int current_option(PrinterOption option);
void set_current_option(PrinterOption option, int value);
int permanent_option(PrinterOption option);
int page_width();
int page_length();
// The reset that ends every printer call (WROPT with IOPT = 0).
void reset_current_options();
// Both option tables and the page table back to their start values (tests).
void restore_default_options();

}  // namespace coxpct::printer
