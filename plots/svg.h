// The pieces both pictures are drawn from: numbers written without a
// locale, linear axes with readable ticks, a scale that keeps every mark
// inside its area, path data, and escaped text and attributes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace coxpct::plots::svg {

// The rectangle of the data, in SVG user units.
struct Area {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

// value with `decimals` decimals, through to_chars (no locale).
std::string fixed(double value, int decimals);
// "NaN", "Inf" or "-Inf".
std::string non_finite_name(double value);
// A value the user typed, or one the named-column mode formed: its shortest
// exact spelling in its own type, or its non-finite name.
std::string shortest(float value);
std::string shortest(double value);
// A coordinate: two decimals.
std::string coordinate(double value);
// A coordinate of path data: two decimals at most, trailing zeros dropped
// (84, 280.5, 288.67), which keeps the paths of large curves short.
std::string path_number(double value);

// From lo to hi in steps of step, lo and hi on the steps.
struct Axis {
  double lo = 0.0;
  double hi = 1.0;
  double step = 0.2;

  long first_tick() const;
  long last_tick() const;
};

// 1, 2 or 5 times a power of ten, at least span / target.
double nice_step(double span, int target);
// An axis that holds [lo, hi] (finite; an empty span is widened by one)
// with about `target` steps.
Axis axis_around(double lo, double hi, int target);
// The label of tick value on an axis with step `step`.
std::string tick_label(double value, double step);

// Maps an axis onto [from, to] of the page (to may be below from). Every
// result lies in the range: a NaN goes to `from`, values beyond the axis to
// its ends.
struct Scale {
  Axis axis;
  double from = 0.0;
  double to = 1.0;

  double operator()(double value) const;
};

class PathData {
 public:
  void move(double x, double y);
  void line(double x, double y);
  void horizontal(double x);
  void vertical(double y);
  void close();
  const std::string& text() const { return d_; }

 private:
  std::string d_;
};

// The document as it grows, one element a line.
struct Document {
  std::string text;

  void line(const std::string& element) { text += element + "\n"; }
};

// Text with &, <, >, " and ' replaced by entities, control characters
// that XML forbids replaced by '?', and bytes that are not UTF-8 by U+FFFD.
std::string xml_escape(std::string_view text);

// ` name="value"`, the value escaped.
std::string attribute(const char* name, const std::string& value);
std::string text_element(double x, double y, std::string_view content,
                         const std::string& extra_attributes);
std::string line_element(double x1, double y1, double x2, double y2,
                         const std::string& extra_attributes);

// The opening of a document of the given size, with its <title>, and a
// white page.
std::string document_head(double width, double height, std::string_view title);

// Lines of text one under the other from `baseline` at `x`, each a <text>
// element with `extra_attributes`; the baseline of the last line.
double text_lines(Document& doc, const std::vector<std::string>& lines, double x, double baseline,
                  double leading, const std::string& extra_attributes);

// The title (bold, 18 px) and under it the subtitle (14 px), each wrapped
// to the width from `left` to the right margin, in groups "title" and
// "subtitle"; the baseline of the subtitle's last line.
double heading(Document& doc, const std::string& title, const std::string& subtitle, double left);

// One entry of a legend: its key (a band's shading with its line, a dashed
// line, an open circle, or none) and its label.
struct LegendKey {
  enum class Kind { kBandAndLine, kDashedLine, kCircle, kNone };
  Kind kind = Kind::kNone;
  std::string colour;  // of the key; of a label with no key, its text
  std::string label;
};

// The legend at 13 px in rows from `left` to `right`, each entry as wide as
// its measured label, a row starting at `baseline` and the next ones
// kLegendLeading below; the baseline of its last row.
double legend(Document& doc, const std::vector<LegendKey>& keys, double left, double right,
              double baseline);

// The page both pictures share (SVG user units = pixels at 100%): its width,
// the baselines of the title and the legend above the plot area, the drops
// of the tick labels and the axis label below it, the caption's leading and
// the margin under the last line.
namespace page {
constexpr double kWidth = 900.0;
constexpr double kTitleBaseline = 32.0;
constexpr double kLegendBaseline = 62.0;
constexpr double kTickLabelDrop = 22.0;
constexpr double kAxisLabelDrop = 50.0;
constexpr double kCaptionLeading = 19.0;
constexpr double kBottomMargin = 18.0;
constexpr double kRightMargin = 16.0;   // of the texts
constexpr double kTitleSize = 18.0;
constexpr double kTitleLeading = 23.0;
constexpr double kSubtitleSize = 14.0;
constexpr double kSubtitleLeading = 19.0;
constexpr double kLegendSize = 13.0;
constexpr double kLegendLeading = 22.0;
constexpr double kCaptionSize = 13.0;
}  // namespace page

}  // namespace coxpct::plots::svg
