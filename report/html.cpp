/*
 * Builds an HTML page and the fragments that go into it. Tables and SVG pictures are turned into
 * markup by separate functions, and page wraps a finished body with the head and the style sheet.
 * Table texts are escaped as they enter the markup, and a picture is carried inside its img tag as
 * a data address, so it needs no file of its own.
 */
#include "report/html.h"

#include <cstdio>

#include "console/text.h"

namespace coxpct::report::html {
namespace {

// Readable on a screen, and in print one picture to a page at most, never
// split, tables kept to the page width.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; color: #222; margin: 2em auto;
       max-width: 960px; padding: 0 1em; line-height: 1.4; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.25em; margin-top: 1.6em; border-bottom: 1px solid #ccc; }
h3 { font-size: 1.05em; margin-bottom: 0.3em; }
table { border-collapse: collapse; margin: 0.5em 0 1em; font-size: 0.85em; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; vertical-align: top; }
th { background: #f3f3f3; }
td.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
p.warning { color: #8a3b00; margin: 0.2em 0; font-size: 0.9em; }
figure { margin: 1.5em 0; break-inside: avoid; page-break-inside: avoid; }
figure img { width: 100%; max-width: 900px; height: auto; display: block; }
figcaption { font-size: 0.85em; color: #555; }
@media print {
  body { margin: 0; max-width: none; }
  h2 { break-after: avoid; page-break-after: avoid; }
  figure { break-before: auto; }
}
)";

// Characters of an address that need no escape, less those HTML or a
// data address would read otherwise.
bool plain(unsigned char c) {
  // Left out of the list are %, which starts an escape, #, which would start a fragment and cut
  // the picture short, and & and the double quote, which HTML reads inside the attribute. Bytes
  // above 127 fail every test, so they are escaped too.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.~!$'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string escaped(std::string_view text) { return coxpct::text::markup_escaped(text); }

std::string table(const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows) {
  std::string out = "<table>\n<thead><tr>";
  for (const TableColumn& c : columns) out += "<th>" + escaped(c.heading) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const TableRow& row : rows) {
    out += "<tr>";
    // The columns set the cell count: a short row is filled up with empty cells, and cells past
    // the last column are dropped.
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const std::string cell = k < row.size() ? escaped(row[k]) : std::string();
      out += columns[k].align == Align::kRight ? "<td class=\"number\">" + cell + "</td>"
                                               : "<td>" + cell + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

std::string svg_image(std::string_view svg, std::string_view alt) {
  std::string address = "data:image/svg+xml;charset=utf-8,";
  address.reserve(address.size() + svg.size() + svg.size() / 4);
  for (char c : svg) {
    // Where char is signed, a UTF-8 byte such as C3 would be negative and format as FFFFFFC3; as
    // unsigned it gives %C3.
    const auto byte = static_cast<unsigned char>(c);
    if (plain(byte)) {
      address += c;
    } else {
      // Room for the %, two hex digits and the closing null.
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", byte);
      address += code;
    }
  }
  return "<img src=\"" + address + "\" alt=\"" + escaped(alt) + "\">";
}

std::string page(std::string_view title, std::string_view body) {
  // title is plain text and is escaped here, while body goes in as it stands, so it must already
  // be markup with its texts escaped.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         escaped(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" +
         std::string(body) + "</body>\n</html>\n";
}

}  // namespace coxpct::report::html
