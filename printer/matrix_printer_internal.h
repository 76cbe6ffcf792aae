// Shared by the matrix printers' entry points and the part that spreads a
// laid-out table over column blocks, row blocks and pages.
#pragma once

#include <array>
#include <string>

#include "printer/formats.h"
#include "printer/layout.h"
#include "printer/line_writer.h"

namespace coxpct::printer {

// A private copy of the sixteen options, taken at the start of a call.
struct PrintOptions {
  std::array<int, kPrinterOptionCount + 1> value{};  // value[k] is option k; value[0] unused
  int operator[](PrinterOption option) const {
    return value[static_cast<std::size_t>(option_number(option))];
  }
  // The width and slack options: 0 asks for the printer's own choice.
  int or_own_choice(PrinterOption option, int own_choice) const {
    const int given = (*this)[option];
    return given != 0 ? given : own_choice;
  }
};

PrintOptions read_current_options();

// The printed fields of a matrix. The real printer chooses the automatic
// formats of W and V columns for each block before printing it.
class CellSource {
 public:
  virtual ~CellSource() = default;
  // Rows r1..r2 of columns c1..c2 are about to be printed; false when a
  // format could not be chosen (the error layer has said why).
  virtual bool prepare_block(int r1, int r2, int c1, int c2) = 0;
  // Element (i, j) in exactly FW(j) characters.
  virtual std::string field(int i, int j) const = 0;
};

// Everything one call has settled before it prints.
struct CallLayout {
  Table table;
  TextLines title;
  int title_width = 0;
  int page_width = 78;
  int nrow = 0;
  int ncol = 0;
  PrintOptions options;
};

// Prints the table in column blocks and row blocks, or wrapped, on pages
// when paging is on.
void print_table(const CallLayout& layout, CellSource& cells,
                 LineWriter& out);

}  // namespace coxpct::printer
