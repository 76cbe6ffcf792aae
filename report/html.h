// The pieces of a self-contained HTML page, as pure functions: escaped
// text, tables, pictures inline as data addresses, and the page with its
// style sheet for the screen and for print. Nothing is fetched: no
// scripts, no fonts, no style sheets or pictures from elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/text_table.h"

namespace coxpct::report::html {

// &, <, >, " and ' as entities, forbidden controls as '?'.
std::string escaped(std::string_view text);

// A <table> with a heading row and a row per entry, each cell escaped;
// right-aligned columns are set in tabular figures.
std::string table(const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows);

// An SVG document as an <img> whose address holds it, percent-encoded.
std::string svg_image(std::string_view svg, std::string_view alt);

// The whole page: `body` under a <title> and the page's style.
std::string page(std::string_view title, std::string_view body);

}  // namespace coxpct::report::html
