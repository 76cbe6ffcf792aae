/*
 * Turns one pass into an SVG document held in a string and writes it to a file whose name carries
 * the pass number. The caption is wrapped and the time axis chosen first, because the page height
 * depends on the number of caption lines and each later coordinate on the axis. One frame then
 * maps times and probabilities to pixels for the grid, bands, curves, marks and ticks, so they
 * line up. The drawing helpers append elements to a shared buffer, and since SVG paints in
 * document order, the order of their calls decides what covers what. Figures a pass did not reach
 * are left out of the drawing or named as not available in the caption.
 */
#include "driver/plot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "driver/level.h"
#include "numeric/matrix_view.h"

namespace coxpct::driver {

namespace {

// ---- page layout (SVG user units = pixels at 100%) -----------------------

constexpr double kPageWidth = 900.0;
// SVG y grows downwards, so the bottom edge is the larger number. The 84 px on the left hold the
// tick labels and the rotated axis label.
constexpr PlotArea kArea{84.0, 84.0, 870.0, 500.0};
constexpr double kTitleBaseline = 32.0;
constexpr double kLegendBaseline = 62.0;
constexpr double kTickLabelDrop = 22.0;   // below the plot area
constexpr double kAxisLabelDrop = 50.0;
constexpr double kCaptionDrop = 84.0;     // first caption line
constexpr double kCaptionLeading = 19.0;
constexpr double kBottomMargin = 18.0;
constexpr std::size_t kCaptionColumns = 104;  // characters per caption line
constexpr double kCaptionIndent = 86.0;       // the width of "Covariates: "
constexpr double kLegendCharWidth = 7.6;      // average advance at 13 px
// An upper bound for the step choice, not an exact count: nice_step rounds the step up, so there
// are usually fewer intervals than this.
constexpr int kTimeTickTarget = 8;
constexpr double kBandHalfWidth = 1.96;       // pointwise 95%

constexpr const char* kFontFamily = "DejaVu Sans, Helvetica, Arial, sans-serif";

// The id becomes the suffix of element ids such as "curve-1" and "band-2". One colour serves a
// group's band, curve, percentile mark and legend entry, so the legend cannot drift from the
// drawing.
struct GroupStyle {
  const char* label;
  const char* id;
  const char* colour;
};

// Two hues that stay apart for the common colour-vision deficiencies and in
// greyscale print.
constexpr std::array<GroupStyle, 2> kGroupStyles{{
    {"Group 1", "1", "#0072B2"},
    {"Group 2", "2", "#D55E00"},
}};

// ---- numbers as text: to_chars, so that no locale reaches the file ---------

std::string fixed(double value, int decimals) {
  // The largest double has 309 digits before the point in fixed notation, which leaves ample room
  // for a sign and the few decimals used here. to_chars writes no terminating zero, so the string
  // is cut at the returned pointer.
  char text[400];
  const auto printed = std::to_chars(text, text + sizeof text, value,
                                     std::chars_format::fixed, decimals);
  return std::string(text, printed.ptr);
}

// Call it only with a value that is not finite: a finite positive number would come out as "Inf".
std::string non_finite_name(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Inf" : "-Inf";
}

// A figure of the run in the caption, with the decimals the console shows.
std::string figure(float value, int decimals) {
  if (!std::isfinite(value)) return non_finite_name(value);
  return fixed(value, decimals);
}

// An unset figure reads "not available", while one that is set but NaN still reads "NaN", so the
// two cases stay distinct in the caption.
std::string figure(const std::optional<float>& value, int decimals) {
  return value ? figure(*value, decimals) : "not available";
}

// A value the user typed (covariate, p): its shortest exact spelling.
std::string shortest(float value) {
  if (!std::isfinite(value)) return non_finite_name(value);
  char text[64];
  // With no precision given, to_chars yields the fewest digits that read back as the same float.
  // The argument must stay a float: 0.1f prints as "0.1", but widened to double it would print as
  // 0.10000000149011612.
  const auto printed = std::to_chars(text, text + sizeof text, value);
  return std::string(text, printed.ptr);
}

// A hundredth of a pixel is fine enough for the page, and fixed notation keeps exponents out of
// the path data.
std::string coordinate(double value) { return fixed(value, 2); }

// ---- scales -----------------------------------------------------------------

double clamp_unit(double s) { return std::min(1.0, std::max(0.0, s)); }

// 1, 2 or 5 times a power of ten, at least span / target.
double nice_step(double span, int target) {
  // The span must be positive, since its logarithm is taken; choose_time_axis sees to that. For a
  // span of 37 and a target of 8, raw is 4.625, magnitude 1 and the step 5. For a span of 100, raw
  // is 12.5, magnitude 10, fraction 1.25 and the step 20.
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

// choose_time_axis makes both ends whole multiples of step with hi above lo. The tick loops and
// the division in Frame::x rely on this.
struct TimeAxis {
  double lo = 0.0;
  double hi = 1.0;
  double step = 0.2;
};

// A time that is not finite is passed over, because a single infinity would make the span infinite
// and leave no usable step.
void widen_to(double t, double& lo, double& hi) {
  if (!std::isfinite(t)) return;
  lo = std::min(lo, t);
  hi = std::max(hi, t);
}

// From time 0 (or the earliest time, if one lies before 0) to the next tick
// at or after the last event time or percentile time of either group.
TimeAxis choose_time_axis(const PassRecord& pass) {
  // Starting both ends at 0 is what keeps time 0 on the axis even when every event comes later.
  double lo = 0.0;
  double hi = 0.0;
  for (const GroupRecord* group : {&pass.group1, &pass.group2}) {
    for (float t : group->event_times) widen_to(t, lo, hi);
    if (group->percentile_time) widen_to(*group->percentile_time, lo, hi);
  }
  // With no usable time, or with all of them at 0, the span would be zero. A span of one gives the
  // axis 0 to 1 in steps of 0.2.
  if (!(hi > lo)) hi = lo + 1.0;
  TimeAxis axis;
  axis.step = nice_step(hi - lo, kTimeTickTarget);
  // Rounding outwards to whole steps keeps every finite time inside the axis: a latest time of 37
  // with step 5 gives 0 to 40.
  axis.lo = std::floor(lo / axis.step) * axis.step;
  axis.hi = std::ceil(hi / axis.step) * axis.step;
  return axis;
}

// Just enough decimals to show the step: 0.05 has a logarithm of about -1.3, floored to -2, so two
// decimals; 20 gives a negative count, raised to 0. The small addend keeps a power of ten whose
// logarithm lands a hair below a whole number from gaining a decimal.
int tick_decimals(double step) {
  return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

std::string tick_label(double value, double step) {
  if (std::fabs(value) < step * 1e-6) value = 0.0;  // no "-0.0"
  // Long labels would run into each other, so large steps switch to at most six significant
  // digits, as in "2e+06". Zero is always on the axis, so each tick is a small multiple of the
  // step and no two labels round to the same text.
  if (step >= 1e6) {
    char text[64];
    const auto printed = std::to_chars(text, text + sizeof text, value,
                                       std::chars_format::general, 6);
    return std::string(text, printed.ptr);
  }
  return fixed(value, tick_decimals(step));
}

// Maps times and probabilities into the plot area. Every result is clamped
// to the area, so no input can place a mark outside it.
struct Frame {
  PlotArea area;
  TimeAxis time;

  double x(double t) const {
    // On an axis from 0 to 40, time 10 is a quarter of the way: 84 + 0.25 * 786 = 280.5.
    const double fraction = (t - time.lo) / (time.hi - time.lo);
    const double at = area.left + fraction * (area.right - area.left);
    if (std::isnan(at)) return area.left;
    return std::min(area.right, std::max(area.left, at));
  }
  // The scale is flipped, so probability 1 lies on the top edge and 0 on the bottom one: 0.75 maps
  // to 500 - 0.75 * 416 = 188. The clamp also cuts band limits that run above 1 or below 0.
  double y(double s) const {
    if (std::isnan(s)) return area.bottom;
    return area.bottom - clamp_unit(s) * (area.bottom - area.top);
  }
};

// ---- SVG pieces -----------------------------------------------------------------

class PathData {
 public:
  // The commands are upper case, hence absolute. The horizontal and vertical ones continue from
  // the current point, so each subpath has to begin with a move.
  void move(double x, double y) { d_ += "M" + coordinate(x) + "," + coordinate(y); }
  void horizontal(double x) { d_ += "H" + coordinate(x); }
  void vertical(double y) { d_ += "V" + coordinate(y); }
  void close() { d_ += "Z"; }
  const std::string& text() const { return d_; }

 private:
  std::string d_;
};

// Elements are only ever appended, and a later one is painted over an earlier one.
struct Svg {
  std::string text;

  void line(const std::string& element) { text += element + "\n"; }
};

// The result begins with a blank, so calls can be chained straight after a tag name. The value is
// escaped and cannot end the quotes early; the name is written as it is.
std::string attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + xml_escape(value) + "\"";
}

// Only the content is escaped. The extra attributes go in unchanged, so they must be well-formed
// and, unless empty, begin with a blank.
std::string text_element(double x, double y, std::string_view content,
                         const std::string& extra_attributes) {
  return "<text" + attribute("x", coordinate(x)) + attribute("y", coordinate(y)) +
         extra_attributes + ">" + xml_escape(content) + "</text>";
}

// Index 0 is the value before the first event. An index past the end gives NaN, which the curve
// and the band treat as a gap, so a short vector leaves a break rather than a bad read.
float survival_at(const GroupRecord& group, int i) {
  const auto index = static_cast<std::size_t>(i);
  return index < group.survival.size() ? group.survival[index]
                                       : std::numeric_limits<float>::quiet_NaN();
}

float variance_at(const GroupRecord& group, int i) {
  if (i == 0) return 0.0f;  // SURV(0) = 1 is not estimated
  // The view counts from 1, so svar(i) is element i - 1 of the vector. A group without variances
  // gives NaN for each i from 1 up, and so gets no band.
  const Vec1<const float> svar = vec1(group.variance);
  return i <= svar.size() ? svar(i) : std::numeric_limits<float>::quiet_NaN();
}

// The curve holds SURV(i-1) up to UE(i) and drops there. A time that is not
// finite has no place on the axis and a value that is NaN no height: the
// curve breaks there and starts again at the next point that has both.
double curve_start(const GroupRecord& group) {
  // The first finite event time decides: one of 3 starts the curve at 0, one of -2 starts it at
  // -2.
  for (float t : group.event_times) {
    if (std::isfinite(t)) return std::min(0.0, static_cast<double>(t));
  }
  return 0.0;
}

std::string curve_path(const GroupRecord& group, const Frame& frame) {
  PathData d;
  // Event times 2 and 5 with survival 0.9 and 0.7 give a move to (0, 1), then across to 2, down to
  // 0.9, across to 5 and down to 0.7. With no event times the path is this move alone, which
  // paints nothing.
  d.move(frame.x(curve_start(group)), frame.y(1.0));
  bool drawing = true;
  const Vec1<const float> ue = vec1(group.event_times);
  for (int i = 1; i <= ue.size(); ++i) {
    const double t = ue(i);
    const double s = survival_at(group, i);
    if (!std::isfinite(t)) {
      drawing = false;
      continue;
    }
    // The step is drawn before the height is tested: the curve is known to hold its old value up
    // to this time, even when the value it drops to is NaN.
    if (drawing) d.horizontal(frame.x(t));
    if (std::isnan(s)) {
      drawing = false;
      continue;
    }
    if (drawing) {
      d.vertical(frame.y(s));
    } else {
      // After a gap the pen is set down at this point without a joining line, so the plot does not
      // suggest values for the stretch that is missing.
      d.move(frame.x(t), frame.y(s));
      drawing = true;
    }
  }
  return d.text();
}

// One rectangle per step, S(i) -/+ 1.96 sqrt(SVAR(i)) between UE(i) and
// UE(i+1), all in one path so that the shading has no seams.
std::string band_path(const GroupRecord& group, const Frame& frame) {
  PathData d;
  double from = curve_start(group);
  const Vec1<const float> ue = vec1(group.event_times);
  // Step i runs from UE(i) to UE(i+1), where the start of the curve stands in for UE(0). The last
  // variance is never drawn, because no step follows the last event.
  for (int i = 0; i < ue.size(); ++i) {
    const double to = ue(i + 1);
    const double s = survival_at(group, i);
    const double v = variance_at(group, i);
    // The first step has variance 0 and therefore no shading. A time that is not finite drops both
    // steps that touch it, as it is the end of one and the start of the next.
    const bool drawable = std::isfinite(from) && std::isfinite(to) && !std::isnan(s) &&
                          !std::isnan(v) && v > 0.0;
    if (drawable) {
      // For survival 0.9 and variance 0.0025 the half width is 1.96 * 0.05 = 0.098, so the band
      // runs from 0.802 to 0.998.
      const double half = kBandHalfWidth * std::sqrt(v);
      const double x0 = frame.x(from), x1 = frame.x(to);
      const double y_hi = frame.y(s + half), y_lo = frame.y(s - half);
      // Clamping or coinciding times can flatten a rectangle to nothing, and such a step adds no
      // subpath. The upper survival limit has the smaller y, hence the direction of the second
      // test.
      if (x1 > x0 && y_lo > y_hi) {
        d.move(x0, y_hi);
        d.horizontal(x1);
        d.vertical(y_lo);
        d.horizontal(x0);
        d.close();
      }
    }
    // This must also happen when the step was skipped, or the next rectangle would start one event
    // too early.
    from = to;
  }
  return d.text();
}

// Spelled from the same call that places the level line, so the text and the line cannot disagree.
std::string level_of(const PassRecord& pass) {
  return shortest(survival_level(pass.p));
}

double level_value(const PassRecord& pass) {
  return survival_level(pass.p);
}

void draw_background_and_grid(Svg& svg, const Frame& frame) {
  const PlotArea& a = frame.area;
  svg.line("<rect" + attribute("id", "plot-area") + attribute("x", coordinate(a.left)) +
           attribute("y", coordinate(a.top)) + attribute("width", coordinate(a.right - a.left)) +
           attribute("height", coordinate(a.bottom - a.top)) +
           " fill=\"#ffffff\" stroke=\"none\"/>");
  std::string grid;
  // Only 0.2 to 0.8 are drawn here; the lines at 0 and 1 would coincide with the border that
  // draw_axes adds.
  for (int k = 1; k < 5; ++k) {
    const double y = frame.y(0.2 * k);
    grid += "<line x1=\"" + coordinate(a.left) + "\" y1=\"" + coordinate(y) + "\" x2=\"" +
            coordinate(a.right) + "\" y2=\"" + coordinate(y) + "\"/>";
  }
  const TimeAxis& t = frame.time;
  // Both ends are whole multiples of the step, but the division can come out slightly off, so it
  // is rounded. Counting in whole ticks also avoids the error that repeated adding of the step
  // would build up, which could lose the last tick.
  const long first = std::lround(t.lo / t.step), last = std::lround(t.hi / t.step);
  for (long k = first + 1; k < last; ++k) {
    const double x = frame.x(k * t.step);
    grid += "<line x1=\"" + coordinate(x) + "\" y1=\"" + coordinate(a.top) + "\" x2=\"" +
            coordinate(x) + "\" y2=\"" + coordinate(a.bottom) + "\"/>";
  }
  svg.line("<g id=\"grid\" stroke=\"#e4e4e4\" stroke-width=\"1\">" + grid + "</g>");
}

void draw_group_band(Svg& svg, const GroupRecord& group, const GroupStyle& style,
                     const Frame& frame) {
  // The fill is mostly transparent, so both bands stay visible where they overlap. Without
  // variances the path data are empty and the element paints nothing, though its id is still in
  // the document.
  svg.line("<path" + attribute("id", std::string("band-") + style.id) +
           attribute("class", "band") + attribute("fill", style.colour) +
           " fill-opacity=\"0.16\" stroke=\"none\"" + attribute("d", band_path(group, frame)) +
           "/>");
}

void draw_level(Svg& svg, const PassRecord& pass, const Frame& frame) {
  const double level = level_value(pass);
  if (!std::isfinite(level)) return;
  const double y = frame.y(level);
  svg.line("<line" + attribute("id", "level") + attribute("x1", coordinate(frame.area.left)) +
           attribute("y1", coordinate(y)) + attribute("x2", coordinate(frame.area.right)) +
           attribute("y2", coordinate(y)) +
           " stroke=\"#444444\" stroke-width=\"1.2\" stroke-dasharray=\"7 5\"/>");
}

void draw_group_curve(Svg& svg, const GroupRecord& group, const GroupStyle& style,
                      const Frame& frame) {
  svg.line("<path" + attribute("id", std::string("curve-") + style.id) +
           attribute("class", "curve") + " fill=\"none\"" + attribute("stroke", style.colour) +
           " stroke-width=\"2.2\" stroke-linejoin=\"miter\"" +
           attribute("d", curve_path(group, frame)) + "/>");
}

// The percentile time sits where the curve crosses the level; a dotted drop
// to the time axis lets the reader take it off the axis.
void draw_percentile_mark(Svg& svg, const PassRecord& pass, const GroupRecord& group,
                          const GroupStyle& style, const Frame& frame) {
  const double level = level_value(pass);
  // A mark needs both a time and a height. A pass that ended before this group's percentile simply
  // has none.
  if (!group.percentile_time || !std::isfinite(*group.percentile_time) ||
      !std::isfinite(level)) {
    return;
  }
  const double x = frame.x(*group.percentile_time), y = frame.y(level);
  svg.line("<line" + attribute("class", "percentile-drop") + attribute("x1", coordinate(x)) +
           attribute("y1", coordinate(y)) + attribute("x2", coordinate(x)) +
           attribute("y2", coordinate(frame.area.bottom)) + attribute("stroke", style.colour) +
           " stroke-width=\"1.2\" stroke-dasharray=\"2 3\"/>");
  // The circle follows the dotted line because its white fill has to cover the line's upper end
  // and the curve beneath it.
  svg.line("<circle" + attribute("id", std::string("percentile-") + style.id) +
           attribute("class", "percentile") + attribute("cx", coordinate(x)) +
           attribute("cy", coordinate(y)) + " r=\"5\" fill=\"#ffffff\"" +
           attribute("stroke", style.colour) + " stroke-width=\"2.2\"/>");
}

void draw_axes(Svg& svg, const Frame& frame) {
  const PlotArea& a = frame.area;
  // This border has no fill: it is painted after the curves and would otherwise hide them.
  svg.line("<rect x=\"" + coordinate(a.left) + "\" y=\"" + coordinate(a.top) + "\" width=\"" +
           coordinate(a.right - a.left) + "\" height=\"" + coordinate(a.bottom - a.top) +
           "\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"/>");
  std::string ticks, labels;
  // Unlike the grid, the ticks include both ends, 0 and 1.
  for (int k = 0; k <= 5; ++k) {
    const double s = 0.2 * k;
    const double y = frame.y(s);
    ticks += "<line x1=\"" + coordinate(a.left - 5) + "\" y1=\"" + coordinate(y) + "\" x2=\"" +
             coordinate(a.left) + "\" y2=\"" + coordinate(y) + "\"/>";
    // Text is placed by its baseline, so it is lowered by 4.5 px to centre the digits on the tick.
    labels += text_element(a.left - 9, y + 4.5, fixed(s, 1), " text-anchor=\"end\"");
  }
  const TimeAxis& t = frame.time;
  const long first = std::lround(t.lo / t.step), last = std::lround(t.hi / t.step);
  for (long k = first; k <= last; ++k) {
    const double x = frame.x(k * t.step);
    ticks += "<line x1=\"" + coordinate(x) + "\" y1=\"" + coordinate(a.bottom) + "\" x2=\"" +
             coordinate(x) + "\" y2=\"" + coordinate(a.bottom + 5) + "\"/>";
    labels += text_element(x, a.bottom + kTickLabelDrop, tick_label(k * t.step, t.step),
                           " text-anchor=\"middle\"");
  }
  svg.line("<g id=\"ticks\" stroke=\"#333333\" stroke-width=\"1\">" + ticks + "</g>");
  svg.line("<g id=\"tick-labels\" font-size=\"13\" fill=\"#222222\">" + labels + "</g>");
  const double middle_x = (a.left + a.right) / 2, middle_y = (a.top + a.bottom) / 2;
  svg.line(text_element(middle_x, a.bottom + kAxisLabelDrop, "Time",
                        " id=\"x-label\" text-anchor=\"middle\" font-size=\"15\""));
  const double label_x = a.left - 52;
  // The rotation is about the text's own anchor point; about the page origin, the default, the
  // label would leave its place.
  svg.line(text_element(label_x, middle_y, "Survival probability",
                        " id=\"y-label\" text-anchor=\"middle\" font-size=\"15\" transform=\"rotate(-90 " +
                            coordinate(label_x) + " " + coordinate(middle_y) + ")\""));
}

// Above the plot area, in one row, so that it never hides a curve.
void draw_legend(Svg& svg, const PassRecord& pass) {
  std::string items;
  double x = kArea.left;
  const double y = kLegendBaseline;
  const double mid = y - 4.5;
  // One entry is a 26 px sample, a 7 px gap, the label's estimated width and 22 px before the
  // next. "Group 1" takes 26 + 7 + 53.2 + 22 = 108.2 px, so the second group starts at x = 192.2.
  const auto advance = [&x](std::string_view label) {
    x += 26 + 7 + static_cast<double>(label.size()) * kLegendCharWidth + 22;
  };
  for (const GroupStyle& style : kGroupStyles) {
    items += "<rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(mid - 7) +
             "\" width=\"26\" height=\"14\"" + attribute("fill", style.colour) +
             " fill-opacity=\"0.16\"/>";
    items += "<line x1=\"" + coordinate(x) + "\" y1=\"" + coordinate(mid) + "\" x2=\"" +
             coordinate(x + 26) + "\" y2=\"" + coordinate(mid) + "\"" +
             attribute("stroke", style.colour) + " stroke-width=\"2.2\"/>";
    items += text_element(x + 33, y, style.label, "");
    advance(style.label);
  }
  const std::string band_label = "shading: pointwise 95% bands";
  items += text_element(x, y, band_label, " fill=\"#555555\"");
  // This entry has no sample in front, so the step leaves out the 33 px that advance would add.
  x += static_cast<double>(band_label.size()) * kLegendCharWidth + 22;
  const std::string level_label = "level 1 \u2212 p = " + level_of(pass);
  items += "<line x1=\"" + coordinate(x) + "\" y1=\"" + coordinate(mid) + "\" x2=\"" +
           coordinate(x + 26) + "\" y2=\"" + coordinate(mid) +
           "\" stroke=\"#444444\" stroke-width=\"1.2\" stroke-dasharray=\"7 5\"/>";
  items += text_element(x + 33, y, level_label, "");
  advance("level 1 - p = " + level_of(pass));  // counted in characters, not UTF-8 bytes
  items += "<circle cx=\"" + coordinate(x + 13) + "\" cy=\"" + coordinate(mid) +
           "\" r=\"5\" fill=\"#ffffff\" stroke=\"#444444\" stroke-width=\"2\"/>";
  items += text_element(x + 33, y, "percentile time", "");
  svg.line("<g id=\"legend\" font-size=\"13\" fill=\"#222222\">" + items + "</g>");
}

struct CaptionLine {
  std::string text;
  bool continued = false;  // drawn indented under the first item
};

// Items joined with ", " into lines of at most kCaptionColumns characters;
// an item never splits.
std::vector<CaptionLine> wrap_items(const std::string& head,
                                    const std::vector<std::string>& items) {
  std::vector<CaptionLine> lines{{head, false}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string piece = items[i] + (i + 1 < items.size() ? "," : "");
    std::string& current = lines.back().text;
    // The head ends in a blank, so the first item follows it directly. It also stays there however
    // long it is, which keeps the head from standing alone on a line.
    const bool first_on_line = current.empty() || current.back() == ' ';
    const std::string joined = current + (first_on_line ? "" : " ") + piece;
    // The comma counts towards the width and stays on the line it ends. With "Covariates: " and z1
    // to z9 each at 0.5 the line has 101 characters; a final "z10 = 0.5" would make it 111 and so
    // opens a continued line.
    if (joined.size() > kCaptionColumns && !first_on_line) {
      lines.push_back({piece, true});
    } else {
      current = joined;
    }
  }
  return lines;
}

std::string interval_text(const std::optional<IntervalRecord>& interval) {
  if (!interval) return "not available";
  return "(" + figure(interval->lower, 4) + ", " + figure(interval->upper, 4) + ")";
}

// There are always at least three lines: one or more for the covariates, one for p and the
// percentile times, one for the difference. render_svg relies on this when it subtracts one from
// the count.
std::vector<CaptionLine> caption_lines(const PassRecord& pass) {
  std::vector<std::string> covariates;
  for (std::size_t k = 0; k < pass.covariates.size(); ++k) {
    covariates.push_back("z" + std::to_string(k + 1) + " = " + shortest(pass.covariates[k]));
  }
  if (covariates.empty()) covariates.push_back("none");
  std::vector<CaptionLine> lines = wrap_items("Covariates: ", covariates);
  lines.push_back({"p = " + shortest(pass.p) + ", level 1 \u2212 p = " + level_of(pass) +
                       "; percentile times: group 1 = " +
                       figure(pass.group1.percentile_time, 4) +
                       ", group 2 = " + figure(pass.group2.percentile_time, 4),
                   false});
  lines.push_back({"Difference (group 1 \u2212 group 2) = " + figure(pass.difference, 4) +
                       "; 95% CI " + interval_text(pass.ci95) + "; 90% CI " +
                       interval_text(pass.ci90),
                   false});
  return lines;
}

// SVG collapses runs of blanks, so a continued line is indented by its x.
void draw_caption(Svg& svg, const std::vector<CaptionLine>& lines) {
  std::string texts;
  double y = kArea.bottom + kCaptionDrop;
  for (const CaptionLine& line : lines) {
    const double x = kArea.left + (line.continued ? kCaptionIndent : 0.0);
    texts += text_element(x, y, line.text, "");
    y += kCaptionLeading;
  }
  svg.line("<g id=\"caption\" font-size=\"13\" fill=\"#222222\">" + texts + "</g>");
}

// A record still at the default number 0 gets a title without a pass.
std::string title_of(const PassRecord& pass) {
  std::string title = "Adjusted survival curves";
  if (pass.number > 0) title += ", pass " + std::to_string(pass.number);
  return title;
}

}  // namespace

PlotArea plot_area() { return kArea; }

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for control characters. The cast keeps them whole, which the minus signs in the
        // caption and the legend need.
        const auto byte = static_cast<unsigned char>(c);
        // XML 1.0 does not allow these control characters even as references, so they are replaced
        // rather than escaped. Tab, line feed and carriage return are allowed and stay.
        const bool forbidden = byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
        out += forbidden ? '?' : c;
      }
    }
  }
  return out;
}

std::string render_svg(const PassRecord& pass) {
  const Frame frame{kArea, choose_time_axis(pass)};
  const std::vector<CaptionLine> caption = caption_lines(pass);
  // This has to use the same offsets as draw_caption, or the last line would be cut off. Three
  // caption lines give 500 + 84 + 2 * 19 + 18 = 640.
  const double height = kArea.bottom + kCaptionDrop +
                        kCaptionLeading * static_cast<double>(caption.size() - 1) +
                        kBottomMargin;
  const std::string width_text = coordinate(kPageWidth), height_text = coordinate(height);

  Svg svg;
  svg.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  // The view box repeats the width and height, so one user unit is one pixel until the picture is
  // scaled.
  svg.line("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"" +
           attribute("width", width_text) + attribute("height", height_text) +
           attribute("viewBox", "0 0 " + width_text + " " + height_text) +
           attribute("font-family", kFontFamily) + ">");
  svg.line("<title>" + xml_escape(title_of(pass)) + "</title>");
  svg.line("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>");
  svg.line(text_element(kArea.left, kTitleBaseline, title_of(pass),
                        " id=\"title\" font-size=\"18\" font-weight=\"bold\" fill=\"#111111\""));
  // From here on the calls run from back to front: the white plot area and grid, the bands, the
  // level line, the curves, the marks, and last the border with its ticks. Moving the background
  // later would paint over the data.
  draw_legend(svg, pass);
  draw_background_and_grid(svg, frame);
  draw_group_band(svg, pass.group1, kGroupStyles[0], frame);
  draw_group_band(svg, pass.group2, kGroupStyles[1], frame);
  draw_level(svg, pass, frame);
  draw_group_curve(svg, pass.group1, kGroupStyles[0], frame);
  draw_group_curve(svg, pass.group2, kGroupStyles[1], frame);
  draw_percentile_mark(svg, pass, pass.group1, kGroupStyles[0], frame);
  draw_percentile_mark(svg, pass, pass.group2, kGroupStyles[1], frame);
  draw_axes(svg, frame);
  draw_caption(svg, caption);
  svg.line("</svg>");
  return svg.text;
}

std::string plot_file_name(std::string_view requested, int pass_number) {
  const std::string suffix = "-" + std::to_string(pass_number);
  const auto slash = requested.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = requested.rfind('.');
  // The dot must lie beyond the first character of the file name. With pass 3, "out/plot.svg"
  // becomes "out/plot-3.svg", but "run.d/plot" becomes "run.d/plot-3" because its dot belongs to
  // the directory, and ".svg" becomes ".svg-3".
  const bool has_extension = dot != std::string_view::npos && dot > name_start;
  if (!has_extension) return std::string(requested) + suffix;
  return std::string(requested.substr(0, dot)) + suffix + std::string(requested.substr(dot));
}

FileWrite write_plot_file(std::string_view requested, const PassRecord& pass) {
  const std::string path = plot_file_name(requested, pass.number);
  std::string document;
  try {
    // The whole document is formed in memory before the file is touched, so a failure while
    // drawing leaves an earlier plot of that name as it was. The exception is turned into an error
    // in the result, the same way of reporting that the caller gets from the write.
    document = render_svg(pass);
  } catch (const std::exception& e) {
    FileWrite result;
    result.path = path;
    result.error = "cannot write " + path + ": " + e.what();
    return result;
  }
  return write_file_atomically(path, document);
}

}  // namespace coxpct::driver
