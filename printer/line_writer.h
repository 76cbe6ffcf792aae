// The one writer of the matrix printer's lines. Every line becomes one
// console record that starts with a blank; with paging on, lines are counted
// against the page length, page breaks are the record "1", and the count is
// kept in the current value of option 3 so that the next call continues the
// page.
#pragma once

#include <string_view>

namespace coxpct::printer {

inline constexpr int kPagingOff = -2;

class LineWriter {
 public:
  // lines_on_page: the current value of option 3 (-2 = paging off).
  LineWriter(int lines_on_page, int page_length, int page_width);

  bool paging() const { return paging_; }
  int lines_used() const { return lines_; }
  int page_length() const { return page_length_; }
  int lines_left() const { return page_length_ - lines_; }

  // A page too short for a title, its headings and one row is treated as a
  // run of pages: the length in use grows for the rest of the call.
  void set_page_length(int length) { page_length_ = length; }

  void write_line(std::string_view line);
  void write_blank_line();
  void write_page_break();

 private:
  void before_line();
  void write_record(std::string_view line);
  void store_line_count() const;

  bool paging_;
  int lines_;
  int page_length_;
  int page_width_;
};

}  // namespace coxpct::printer
