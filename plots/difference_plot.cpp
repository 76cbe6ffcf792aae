/*
 * Draws the differences over p as one SVG text, from the top of the page down. The points are
 * first filtered and sorted by p, and every later step works on that ordered list. Heading,
 * legend, plot area and caption each take their vertical position from the one before, while the
 * left edge of the plot area depends on the difference axis, which must therefore be formed first.
 * The page height is known only once the caption is laid out, so the document head is made last
 * and put in front.
 */
#include "plots/difference_plot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plots/text_layout.h"

namespace coxpct::plots {

using svg::attribute;
using svg::coordinate;
using svg::line_element;
using svg::text_element;
namespace page = svg::page;

namespace {

// The sides of the plot area; its top lies under the heading.
constexpr PlotArea kArea{84.0, 0.0, 870.0, 0.0};
constexpr double kPlotHeight = 376.0;
constexpr double kLegendToPlot = 22.0;
constexpr double kCaptionDrop = 84.0;
constexpr int kDifferenceTickTarget = 6;
constexpr const char* kColour = "#009E73";

// A point without a finite p and difference has no place on the picture and is dropped before
// anything is drawn, its limits included.
bool placed(const DifferencePoint& point) {
  return std::isfinite(point.p) && std::isfinite(point.difference);
}

// An open side reaches the edge: -Inf below, +Inf above, never the other.
bool has_interval(const DifferencePoint& point) {
  const bool lower = std::isfinite(point.lower) || point.lower == -HUGE_VAL;
  const bool upper = std::isfinite(point.upper) || point.upper == HUGE_VAL;
  return placed(point) && lower && upper;
}

// Decides whether the caption explains the open sides. An infinite limit counts only when
// has_interval accepts the point: with a NaN on the other side no band is drawn there, so there is
// nothing to explain.
bool any_open_side(const std::vector<DifferencePoint>& ordered) {
  for (const DifferencePoint& point : ordered) {
    if (has_interval(point) && (std::isinf(point.lower) || std::isinf(point.upper))) return true;
  }
  return false;
}

// The band and the line join neighbours in this order, so p must ascend. Dropping NaN values first
// also keeps the comparison a valid ordering for the sort. Points with equal p stay in the order
// given.
std::vector<DifferencePoint> in_order_of_p(const std::vector<DifferencePoint>& points) {
  std::vector<DifferencePoint> ordered;
  for (const DifferencePoint& point : points) {
    if (placed(point)) ordered.push_back(point);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const DifferencePoint& a, const DifferencePoint& b) { return a.p < b.p; });
  return ordered;
}

// Every difference and limit, and 0, so that "no difference" is on the
// picture.
svg::Axis difference_axis(const std::vector<DifferencePoint>& ordered) {
  // Starting both ends at 0 keeps 0 within the range: a difference of -3 with limits -5 and -1
  // gives lo = -5 and hi = 0.
  double lo = 0.0, hi = 0.0;
  for (const DifferencePoint& point : ordered) {
    for (double value : {point.difference, point.lower, point.upper}) {
      // An infinite limit must not stretch the axis; the finite values alone set its range.
      if (!std::isfinite(value)) continue;
      lo = std::min(lo, value);
      hi = std::max(hi, value);
    }
  }
  return svg::axis_around(lo, hi, kDifferenceTickTarget);
}

// Maps a p and a difference to page coordinates; the grid, band, line and dots share one frame, so
// that they line up.
struct Frame {
  svg::Scale x;
  svg::Scale y;
};

constexpr double kTickLabelGap = 9.0;   // from the area to a tick label's end
constexpr double kAxisLabelGap = 6.0;   // from a tick label to the axis label's descent
constexpr double kAxisLabelSize = 15.0;

// Measures the same tick texts, at the same size, that draw_grid_and_axes writes. A change to the
// labels there has to be made here too, or the axis label may run into them.
double widest_tick_label(const svg::Axis& axis) {
  double widest = 0.0;
  for (long k = axis.first_tick(); k <= axis.last_tick(); ++k) {
    widest = std::max(widest, text::width(svg::tick_label(k * axis.step, axis.step),
                                          text::Font{page::kCaptionSize}));
  }
  return widest;
}

// The left of the plot area: room for the tick labels and the axis label
// beside them.
double plot_left(const svg::Axis& axis) {
  const text::Font label{kAxisLabelSize};
  // The axis label is turned by 90 degrees, so its ascent and descent take up horizontal room; the
  // last 8 is left free at the page's edge. The gaps add up to 9 + 6 + 8 = 23, so the usual 84 is
  // enough while the widest tick label and the axis label's height together need at most 61.
  return std::max(kArea.left, std::ceil(kTickLabelGap + widest_tick_label(axis) + kAxisLabelGap +
                                        text::ascent(label) + text::descent(label) + 8.0));
}

// The band of each run of points that all have both limits: along the
// upper limits and back along the lower ones.
std::string band_path(const std::vector<DifferencePoint>& ordered, const Frame& frame) {
  // A point without both limits ends a run. With five points of which the third has none, the path
  // holds two closed shapes, over points 1-2 and 4-5. Infinite limits go to the y scale as they
  // are, without being clamped here.
  svg::PathData d;
  std::size_t start = 0;
  while (start < ordered.size()) {
    if (!has_interval(ordered[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end + 1 < ordered.size() && has_interval(ordered[end + 1])) ++end;
    d.move(frame.x(ordered[start].p), frame.y(ordered[start].upper));
    for (std::size_t i = start + 1; i <= end; ++i) d.line(frame.x(ordered[i].p), frame.y(ordered[i].upper));
    // Counts down from end to start inclusive; testing before the decrement keeps the unsigned
    // index from wrapping when start is 0. A run of one point gives a shape without width.
    for (std::size_t i = end + 1; i-- > start;) d.line(frame.x(ordered[i].p), frame.y(ordered[i].lower));
    d.close();
    start = end + 1;
  }
  return d.text();
}

// Joins all ordered points, also across a gap in the band, since a point without limits still has
// its difference.
std::string difference_path(const std::vector<DifferencePoint>& ordered, const Frame& frame) {
  svg::PathData d;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const double x = frame.x(ordered[i].p), y = frame.y(ordered[i].difference);
    if (i == 0) {
      d.move(x, y);
    } else {
      d.line(x, y);
    }
  }
  return d.text();
}

void draw_grid_and_axes(svg::Document& doc, const Frame& frame, const PlotLabels& labels,
                        const PlotArea& a) {
  doc.line("<rect" + attribute("id", "plot-area") + attribute("x", coordinate(a.left)) +
           attribute("y", coordinate(a.top)) + attribute("width", coordinate(a.right - a.left)) +
           attribute("height", coordinate(a.bottom - a.top)) +
           " fill=\"#ffffff\" stroke=\"#333333\" stroke-width=\"1\"/>");
  std::string grid, ticks, tick_labels;
  const svg::Axis& p = frame.x.axis;
  // Ticks are whole multiples of the step, so rounding errors do not add up along the axis. The
  // first and last get a tick and a label but no grid line: at p = 0 and 1 it would lie on the
  // area's border.
  for (long k = p.first_tick(); k <= p.last_tick(); ++k) {
    const double x = frame.x(k * p.step);
    if (k > p.first_tick() && k < p.last_tick()) grid += line_element(x, a.top, x, a.bottom, "");
    ticks += line_element(x, a.bottom, x, a.bottom + 5, "");
    tick_labels += text_element(x, a.bottom + page::kTickLabelDrop, svg::tick_label(k * p.step, p.step),
                                " text-anchor=\"middle\"");
  }
  const svg::Axis& d = frame.y.axis;
  for (long k = d.first_tick(); k <= d.last_tick(); ++k) {
    const double y = frame.y(k * d.step);
    if (k > d.first_tick() && k < d.last_tick()) grid += line_element(a.left, y, a.right, y, "");
    ticks += line_element(a.left - 5, y, a.left, y, "");
    // SVG places text by its baseline and y grows downwards, so the 4.5 lowers the label to centre
    // it on its tick.
    tick_labels += text_element(a.left - kTickLabelGap, y + 4.5, svg::tick_label(k * d.step, d.step),
                                " text-anchor=\"end\"");
  }
  doc.line("<g id=\"grid\" stroke=\"#e4e4e4\" stroke-width=\"1\">" + grid + "</g>");
  doc.line("<g id=\"ticks\" stroke=\"#333333\" stroke-width=\"1\">" + ticks + "</g>");
  doc.line("<g id=\"tick-labels\" font-size=\"13\" fill=\"#222222\">" + tick_labels + "</g>");
  // Lies within the axis because difference_axis always takes 0 into its range.
  const double zero = frame.y(0.0);
  doc.line(line_element(a.left, zero, a.right, zero,
                        attribute("id", "zero") +
                            " stroke=\"#444444\" stroke-width=\"1.2\" stroke-dasharray=\"7 5\""));
  const double middle_x = (a.left + a.right) / 2, middle_y = (a.top + a.bottom) / 2;
  doc.line(text_element(middle_x, a.bottom + page::kAxisLabelDrop,
                        "p (each group's curve falls to 1 \u2212 p at its percentile time)",
                        " id=\"x-label\" text-anchor=\"middle\" font-size=\"15\""));
  const std::string unit = labels.time_unit.empty() ? "" : " (" + labels.time_unit + ")";
  // The axis label stands clear of the widest tick label.
  const double label_x = a.left - kTickLabelGap - widest_tick_label(d) - kAxisLabelGap -
                         text::descent(text::Font{kAxisLabelSize});
  doc.line(text_element(label_x, middle_y, "Difference of percentile times" + unit,
                        " id=\"y-label\" text-anchor=\"middle\" font-size=\"15\" transform=\"rotate(-90 " +
                            coordinate(label_x) + " " + coordinate(middle_y) + ")\""));
}

const char* const kCaption =
    "Each point is the difference of the two percentile times at one p, with its 95% interval. "
    "The band joins the intervals of neighbouring p values: it is pointwise, not a band that "
    "holds for all p at once.";

const char* const kOpenSideCaption =
    "Where the band reaches the edge of the picture the interval has no limit on that side (not "
    "reached): a group's curve ends before the test rejects.";

// How the curves were formed, as the curves' pictures say it.
std::string subtitle_of(const std::vector<double>& covariates, const PlotLabels& labels) {
  if (covariates.empty()) return "Product-limit (Kaplan\u2013Meier) estimates of the groups, no covariates";
  return "Each group's Cox model, its curve at " + covariate_set_text(covariates, labels);
}

}  // namespace

std::string render_difference_svg(const std::vector<DifferencePoint>& points,
                                  const PlotLabels& labels, const std::vector<double>& covariates) {
  const std::vector<DifferencePoint> ordered = in_order_of_p(points);
  // Heading, legend and caption keep this fixed left edge even when wide tick labels push the plot
  // area further right.
  const double left = kArea.left, width = page::kWidth - page::kRightMargin - left;
  const std::string title = "Difference of percentile times against p: " + labels.groups[0] +
                            " \u2212 " + labels.groups[1];
  svg::Document doc;
  double y = svg::heading(doc, title, subtitle_of(covariates, labels), left);
  // The title names the groups of the difference.
  y = svg::legend(doc,
                  {{svg::LegendKey::Kind::kBandAndLine, kColour,
                    "difference, shading: pointwise 95% interval"}},
                  left, page::kWidth - page::kRightMargin, y + page::kLegendLeading + 4);
  const svg::Axis difference = difference_axis(ordered);
  // With y as the legend returned it, the area runs from y + 22 to y + 398 and the caption starts
  // at y + 482, leaving room for the tick labels and the p label between them.
  const PlotArea area{plot_left(difference), y + kLegendToPlot, kArea.right,
                      y + kLegendToPlot + kPlotHeight};
  // The y scale is given bottom before top, because page coordinates grow downwards and larger
  // differences belong higher up.
  const Frame frame{svg::Scale{svg::Axis{0.0, 1.0, 0.1}, area.left, area.right},
                    svg::Scale{difference, area.bottom, area.top}};
  // Later elements cover earlier ones, so the order is grid, band, line, dots.
  draw_grid_and_axes(doc, frame, labels, area);
  doc.line("<path id=\"band\" class=\"band\"" + attribute("fill", kColour) +
           " fill-opacity=\"0.18\" stroke=\"none\"" + attribute("d", band_path(ordered, frame)) +
           "/>");
  doc.line("<path id=\"difference\" class=\"curve\" fill=\"none\"" + attribute("stroke", kColour) +
           " stroke-width=\"2.2\"" + attribute("d", difference_path(ordered, frame)) + "/>");
  std::string dots;
  for (const DifferencePoint& point : ordered) {
    dots += "<circle class=\"point\"" + attribute("cx", coordinate(frame.x(point.p))) +
            attribute("cy", coordinate(frame.y(point.difference))) + " r=\"3.5\"/>";
  }
  doc.line("<g id=\"points\"" + attribute("fill", kColour) + ">" + dots + "</g>");
  std::vector<std::string> caption = text::wrap(kCaption, text::Font{page::kCaptionSize}, width);
  if (any_open_side(ordered)) {
    for (std::string& line : text::wrap(kOpenSideCaption, text::Font{page::kCaptionSize}, width)) {
      caption.push_back(std::move(line));
    }
  }
  // The caption gets a document of its own so that its lines can be wrapped in one group, and so
  // that its last line's position can set the page height.
  svg::Document caption_doc;
  const double last = svg::text_lines(caption_doc, caption, left, area.bottom + kCaptionDrop,
                                      page::kCaptionLeading, "");
  doc.line("<g id=\"caption\" font-size=\"13\" fill=\"#222222\">\n" + caption_doc.text + "</g>");
  doc.line("</svg>");
  return svg::document_head(page::kWidth, last + page::kBottomMargin, title) + doc.text;
}

}  // namespace coxpct::plots
