/*
 * Turns each line handed in into one console record that starts with a blank. With paging on, the
 * line is counted before it is written, a page break comes first when the count has reached the
 * page length, and the new count goes to option 3.
 */
#include "printer/line_writer.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "printer/layout.h"
#include "printer/printer.h"

namespace coxpct::printer {

LineWriter::LineWriter(int lines_on_page, int page_length, int page_width)
    : paging_(lines_on_page != kPagingOff),
      lines_(lines_on_page),
      page_length_(page_length),
      page_width_(std::min(page_width, kLineBufferLength)) {}

void LineWriter::write_line(std::string_view line) {
  before_line();
  write_record(line);
}

void LineWriter::write_blank_line() { write_line(" "); }

void LineWriter::write_page_break() {
  console::write_record("1");
  // With paging off the page-break record is still written, but option 3 keeps its value.
  if (!paging_) return;
  lines_ = 0;
  store_line_count();
}

void LineWriter::before_line() {
  if (!paging_) return;
  if (lines_ >= page_length_) write_page_break();
  lines_ = std::max(lines_, 0) + 1;
  store_line_count();
}

void LineWriter::write_record(std::string_view line) {
  // The layout keeps every line within the page; the cut only guards the
  // promise that no record is wider than the page.
  const std::string_view shown =
      line.substr(0, static_cast<std::size_t>(std::max(page_width_, 0)));
  std::string record;
  record.reserve(shown.size() + 1);
  record.push_back(' ');
  record.append(shown);
  console::write_record(record);
}

void LineWriter::store_line_count() const {
  int count = lines_;
  WROPT(-3, count, 0);
}

}  // namespace coxpct::printer
