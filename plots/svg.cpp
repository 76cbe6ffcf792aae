/*
 * Builds SVG documents as plain text: numbers are printed without a locale, elements are joined as
 * strings, and a Document gathers them line by line. For an axis, axis_around takes its step from
 * nice_step, Scale turns values into page positions and tick_label prints the ticks to suit the
 * step. Text content and attribute values are escaped here, but extra_attributes goes in as it
 * stands, so callers build it with attribute() or from literals. text_lines, heading and legend
 * return the baseline of their last row, from which the next block can be placed. document_head
 * leaves the svg element open for the caller to close.
 */
#include "plots/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "console/text.h"
#include "plots/text_layout.h"

namespace coxpct::plots::svg {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans, Helvetica, Arial, sans-serif";

// The decimals that show one digit of the step: 0.2 has a log10 of -0.7, floored to -1, so one
// decimal; 20 gives -1, raised to 0. The 1e-9 keeps a power of ten whose logarithm lands just
// under a whole number from gaining a decimal.
int tick_decimals(double step) {
  return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

}  // namespace

std::string fixed(double value, int decimals) {
  // The largest double has 309 digits before the point, so with a sign and the point there is
  // still room for 89 decimals.
  char text[400];
  const auto printed = std::to_chars(text, text + sizeof text, value,
                                     std::chars_format::fixed, decimals);
  return std::string(text, printed.ptr);
}

std::string non_finite_name(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Inf" : "-Inf";
}

namespace {

// Kept a template so that a float is not widened first: 0.1f prints as 0.1, but as a double it
// would print as 0.10000000149011612.
template <class Real>
std::string shortest_text(Real value) {
  if (!std::isfinite(value)) return non_finite_name(value);
  char text[64];
  const auto printed = std::to_chars(text, text + sizeof text, value);
  return std::string(text, printed.ptr);
}

}  // namespace

std::string shortest(float value) { return shortest_text(value); }

std::string shortest(double value) { return shortest_text(value); }

std::string coordinate(double value) { return fixed(value, 2); }

std::string path_number(double value) {
  // fixed() leaves two decimals, so the point stops the stripping before it reaches the whole
  // digits: 100.00 becomes "100." and then 100.
  std::string text = fixed(value, 2);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A small negative such as -0.001 rounds to -0.00 and is stripped to "-0".
  return text == "-0" ? "0" : text;
}

// Ticks are counted in whole steps from zero. lo is a multiple of step up to rounding error, so
// the quotient may come out as 2.9999999; lround gives 3 where a cast would give 2.
long Axis::first_tick() const { return std::lround(lo / step); }
long Axis::last_tick() const { return std::lround(hi / step); }

// Rounds span / target up to a readable number, so about `target` steps or fewer cover the span. A
// span of 730 with target 6 gives raw 121.7, magnitude 100 and fraction 1.217, hence a step of
// 200. Both arguments must be positive for the logarithm.
double nice_step(double span, int target) {
  const double raw = span / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / magnitude;
  // The slack keeps 0.5 / 0.1 = 5.000000000000001 at 5.
  const double slack = 1.0 + 1e-9;
  const double nice = fraction <= slack         ? 1.0
                      : fraction <= 2.0 * slack ? 2.0
                      : fraction <= 5.0 * slack ? 5.0
                                                : 10.0;
  return nice * magnitude;
}

// The ends are moved outwards to whole steps, which can add a step or so beyond the target. For 3
// to 47 with target 5, raw is 8.8, the step 10 and the axis 0 to 50. The negated test also widens
// a reversed range, which would otherwise hand nice_step a negative span.
Axis axis_around(double lo, double hi, int target) {
  if (!(hi > lo)) hi = lo + 1.0;
  Axis axis;
  axis.step = nice_step(hi - lo, target);
  axis.lo = std::floor(lo / axis.step) * axis.step;
  axis.hi = std::ceil(hi / axis.step) * axis.step;
  return axis;
}

std::string tick_label(double value, double step) {
  if (std::fabs(value) < step * 1e-6) value = 0.0;  // no "-0.0"
  // With steps this large six significant digits replace the written-out number, so 2000000 is
  // labelled 2e+06.
  if (step >= 1e6) {
    char text[64];
    const auto printed = std::to_chars(text, text + sizeof text, value,
                                       std::chars_format::general, 6);
    return std::string(text, printed.ptr);
  }
  return fixed(value, tick_decimals(step));
}

// Works in both directions, since the clamp sorts the two ends itself. With axis 0 to 1, from 400
// and to 100, the value 0.25 lands at 325, and 1.2 would land at 40 but is held at 100.
double Scale::operator()(double value) const {
  const double fraction = (value - axis.lo) / (axis.hi - axis.lo);
  const double at = from + fraction * (to - from);
  // Must come before the clamp: comparisons with NaN are false, so the clamp would return the
  // smaller end, which is `to` on an axis drawn upwards.
  if (std::isnan(at)) return from;
  return std::min(std::max(from, to), std::max(std::min(from, to), at));
}

// Capital letters are SVG's absolute commands, so the rounding of one point does not carry over to
// the next.
void PathData::move(double x, double y) { d_ += "M" + path_number(x) + "," + path_number(y); }
void PathData::line(double x, double y) { d_ += "L" + path_number(x) + "," + path_number(y); }
void PathData::horizontal(double x) { d_ += "H" + path_number(x); }
void PathData::vertical(double y) { d_ += "V" + path_number(y); }
void PathData::close() { d_ += "Z"; }

// An XML document is UTF-8 throughout: names from the data that are not
// would make it one no reader takes.
std::string xml_escape(std::string_view raw) {
  return coxpct::text::markup_escaped(coxpct::text::valid_utf8(raw));
}

// The leading space lets attributes be appended straight after a tag name or one another.
std::string attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + xml_escape(value) + "\"";
}

std::string text_element(double x, double y, std::string_view content,
                         const std::string& extra_attributes) {
  return "<text" + attribute("x", coordinate(x)) + attribute("y", coordinate(y)) +
         extra_attributes + ">" + xml_escape(content) + "</text>";
}

std::string line_element(double x1, double y1, double x2, double y2,
                         const std::string& extra_attributes) {
  return "<line" + attribute("x1", coordinate(x1)) + attribute("y1", coordinate(y1)) +
         attribute("x2", coordinate(x2)) + attribute("y2", coordinate(y2)) +
         extra_attributes + "/>";
}

std::string document_head(double width, double height, std::string_view title) {
  const std::string width_text = coordinate(width), height_text = coordinate(height);
  Document head;
  head.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  head.line("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"" +
            attribute("width", width_text) + attribute("height", height_text) +
            attribute("viewBox", "0 0 " + width_text + " " + height_text) +
            attribute("font-family", kFontFamily) + ">");
  head.line("<title>" + xml_escape(title) + "</title>");
  head.line("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>");
  return head.text;
}

double text_lines(Document& doc, const std::vector<std::string>& lines, double x, double baseline,
                  double leading, const std::string& extra_attributes) {
  double y = baseline;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // The leading goes in before each line but the first, so y ends on the last baseline drawn;
    // with no lines it stays at `baseline`.
    if (k > 0) y += leading;
    doc.line(text_element(x, y, lines[k], extra_attributes));
  }
  return y;
}

// The text is wrapped at the sizes and weight given to text::Font, while the groups below repeat
// them as literal attributes. The two must change together, or the lines no longer match their
// measured width.
double heading(Document& doc, const std::string& title, const std::string& subtitle, double left) {
  const double width = page::kWidth - page::kRightMargin - left;
  Document lines;
  double y = text_lines(lines, text::wrap(title, text::Font{page::kTitleSize, true}, width), left,
                        page::kTitleBaseline, page::kTitleLeading, "");
  doc.line("<g id=\"title\" font-size=\"18\" font-weight=\"bold\" fill=\"#111111\">\n" + lines.text + "</g>");
  lines.text.clear();
  // The subtitle follows the title's last line: its first baseline is 32 + 19 + 2 = 53 under a
  // one-line title, and 76 when the title takes two lines.
  y = text_lines(lines, text::wrap(subtitle, text::Font{page::kSubtitleSize}, width), left,
                 y + page::kSubtitleLeading + 2, page::kSubtitleLeading, "");
  doc.line("<g id=\"subtitle\" font-size=\"14\" fill=\"#333333\">\n" + lines.text + "</g>");
  return y;
}

namespace {

// Also written as the literal width of the shaded rectangle in legend_key; keep both equal.
constexpr double kKeyWidth = 26.0;
constexpr double kKeyGap = 7.0;     // between a key and its label
constexpr double kEntryGap = 22.0;  // between entries

// `mid` is the vertical centre of the key: the 14-high band starts 7 above it, and the circle sits
// halfway along the key's width.
std::string legend_key(const LegendKey& key, double x, double mid) {
  const std::string stroke = attribute("stroke", key.colour);
  switch (key.kind) {
    case LegendKey::Kind::kBandAndLine:
      return "<rect" + attribute("x", coordinate(x)) + attribute("y", coordinate(mid - 7)) +
             " width=\"26\" height=\"14\"" + attribute("fill", key.colour) +
             " fill-opacity=\"0.16\"/>" +
             line_element(x, mid, x + kKeyWidth, mid, stroke + " stroke-width=\"2.2\"");
    case LegendKey::Kind::kDashedLine:
      return line_element(x, mid, x + kKeyWidth, mid,
                          stroke + " stroke-width=\"1.2\" stroke-dasharray=\"7 5\"");
    case LegendKey::Kind::kCircle:
      return "<circle" + attribute("cx", coordinate(x + kKeyWidth / 2)) +
             attribute("cy", coordinate(mid)) + " r=\"5\" fill=\"#ffffff\"" + stroke +
             " stroke-width=\"2\"/>";
    case LegendKey::Kind::kNone:
      break;
  }
  return "";
}

}  // namespace

double legend(Document& doc, const std::vector<LegendKey>& keys, double left, double right,
              double baseline) {
  const text::Font font{page::kLegendSize};
  std::string items;
  double x = left;
  double y = baseline;
  for (const LegendKey& key : keys) {
    const bool keyed = key.kind != LegendKey::Kind::kNone;
    const double key_room = keyed ? kKeyWidth + kKeyGap : 0.0;
    // The room of a whole row, so that a long label is shortened to fit a row of its own.
    const double label_room = std::max(0.0, right - left - key_room);
    const std::string label = text::shortened(key.label, font, label_room);
    const double entry = key_room + text::width(label, font);
    // The first entry of a row is never moved down, which would leave an empty row. From 80 to
    // 884, entries 300 wide start at 80 and 402; a third at 724 would end at 1024, so it opens the
    // next row. The gap after an entry is not counted against the right edge.
    if (x > left && x + entry > right) {
      x = left;
      y += page::kLegendLeading;
    }
    // Lifts the key from the baseline to about the middle of the letters.
    items += legend_key(key, x, y - 4.5);
    items += text_element(x + key_room, y, label, keyed ? "" : attribute("fill", key.colour));
    x += entry + kEntryGap;
  }
  doc.line("<g id=\"legend\" font-size=\"13\" fill=\"#222222\">" + items + "</g>");
  return y;
}

}  // namespace coxpct::plots::svg
