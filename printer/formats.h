// Format strings of the matrix printer: the analysis of a caller's format,
// the edit descriptor of each column and the field width of a descriptor.
// (Options and page size are read and set through WROPT and PGOPT; the
// automatic formats and value rendering are FMTRR, FMTX and FMTVAL.)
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

}  // namespace coxpct::printer
