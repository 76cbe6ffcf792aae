#include "plots/difference_plot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace coxpct::plots {

using svg::attribute;
using svg::coordinate;
using svg::line_element;
using svg::text_element;
namespace page = svg::page;

namespace {

constexpr PlotArea kArea{84.0, 84.0, 870.0, 460.0};
constexpr double kCaptionDrop = 84.0;
constexpr int kDifferenceTickTarget = 6;
constexpr const char* kColour = "#009E73";

bool placed(const DifferencePoint& point) {
  return std::isfinite(point.p) && std::isfinite(point.difference);
}

// An open side reaches the edge: -Inf below, +Inf above, never the other.
bool has_interval(const DifferencePoint& point) {
  const bool lower = std::isfinite(point.lower) || point.lower == -HUGE_VALF;
  const bool upper = std::isfinite(point.upper) || point.upper == HUGE_VALF;
  return placed(point) && lower && upper;
}

bool any_open_side(const std::vector<DifferencePoint>& ordered) {
  for (const DifferencePoint& point : ordered) {
    if (has_interval(point) && (std::isinf(point.lower) || std::isinf(point.upper))) return true;
  }
  return false;
}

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
  double lo = 0.0, hi = 0.0;
  for (const DifferencePoint& point : ordered) {
    for (float value : {point.difference, point.lower, point.upper}) {
      if (!std::isfinite(value)) continue;
      lo = std::min(lo, static_cast<double>(value));
      hi = std::max(hi, static_cast<double>(value));
    }
  }
  return svg::axis_around(lo, hi, kDifferenceTickTarget);
}

struct Frame {
  svg::Scale x;
  svg::Scale y;
};

// The band of each run of points that all have both limits: along the
// upper limits and back along the lower ones.
std::string band_path(const std::vector<DifferencePoint>& ordered, const Frame& frame) {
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
    for (std::size_t i = end + 1; i-- > start;) d.line(frame.x(ordered[i].p), frame.y(ordered[i].lower));
    d.close();
    start = end + 1;
  }
  return d.text();
}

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

void draw_grid_and_axes(svg::Document& doc, const Frame& frame, const PlotLabels& labels) {
  const PlotArea& a = kArea;
  doc.line("<rect" + attribute("id", "plot-area") + attribute("x", coordinate(a.left)) +
           attribute("y", coordinate(a.top)) + attribute("width", coordinate(a.right - a.left)) +
           attribute("height", coordinate(a.bottom - a.top)) +
           " fill=\"#ffffff\" stroke=\"#333333\" stroke-width=\"1\"/>");
  std::string grid, ticks, tick_labels;
  const svg::Axis& p = frame.x.axis;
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
    tick_labels += text_element(a.left - 9, y + 4.5, svg::tick_label(k * d.step, d.step),
                                " text-anchor=\"end\"");
  }
  doc.line("<g id=\"grid\" stroke=\"#e4e4e4\" stroke-width=\"1\">" + grid + "</g>");
  doc.line("<g id=\"ticks\" stroke=\"#333333\" stroke-width=\"1\">" + ticks + "</g>");
  doc.line("<g id=\"tick-labels\" font-size=\"13\" fill=\"#222222\">" + tick_labels + "</g>");
  const double zero = frame.y(0.0);
  doc.line(line_element(a.left, zero, a.right, zero,
                        attribute("id", "zero") +
                            " stroke=\"#444444\" stroke-width=\"1.2\" stroke-dasharray=\"7 5\""));
  const double middle_x = (a.left + a.right) / 2, middle_y = (a.top + a.bottom) / 2;
  doc.line(text_element(middle_x, a.bottom + page::kAxisLabelDrop,
                        "p (each group's curve falls to 1 \u2212 p at its percentile time)",
                        " id=\"x-label\" text-anchor=\"middle\" font-size=\"15\""));
  const std::string unit = labels.time_unit.empty() ? "" : " (" + labels.time_unit + ")";
  const double label_x = a.left - 56;
  doc.line(text_element(label_x, middle_y, "Difference of percentile times" + unit,
                        " id=\"y-label\" text-anchor=\"middle\" font-size=\"15\" transform=\"rotate(-90 " +
                            coordinate(label_x) + " " + coordinate(middle_y) + ")\""));
}

void draw_legend(svg::Document& doc, const PlotLabels& labels) {
  const double x = kArea.left, y = page::kLegendBaseline, mid = y - 4.5;
  const std::string what = labels.groups[0] + " \u2212 " + labels.groups[1];
  std::string items;
  items += "<rect" + attribute("x", coordinate(x)) + attribute("y", coordinate(mid - 7)) +
           " width=\"26\" height=\"14\"" + attribute("fill", kColour) + " fill-opacity=\"0.18\"/>";
  items += line_element(x, mid, x + 26, mid, attribute("stroke", kColour) + " stroke-width=\"2.2\"");
  items += text_element(x + 33, y, "difference " + what + ", shading: pointwise 95% interval", "");
  doc.line("<g id=\"legend\" font-size=\"13\" fill=\"#222222\">" + items + "</g>");
}

const char* const kCaption[] = {
    "Each point is the difference of the two percentile times at one p, with its 95% interval.",
    "The band joins the intervals of neighbouring p values: it is pointwise, not a band that",
    "holds for all p at once.",
};

const char* const kOpenSideCaption[] = {
    "Where the band reaches the edge of the picture the interval has no limit on that side (not",
    "reached): a group's curve ends before the test rejects.",
};

}  // namespace

std::string render_difference_svg(const std::vector<DifferencePoint>& points,
                                  const PlotLabels& labels) {
  const std::vector<DifferencePoint> ordered = in_order_of_p(points);
  const Frame frame{svg::Scale{svg::Axis{0.0, 1.0, 0.1}, kArea.left, kArea.right},
                    svg::Scale{difference_axis(ordered), kArea.bottom, kArea.top}};
  std::vector<const char*> caption(std::begin(kCaption), std::end(kCaption));
  if (any_open_side(ordered)) {
    caption.insert(caption.end(), std::begin(kOpenSideCaption), std::end(kOpenSideCaption));
  }
  const std::size_t caption_lines = caption.size();
  const double height = kArea.bottom + kCaptionDrop +
                        page::kCaptionLeading * static_cast<double>(caption_lines - 1) + page::kBottomMargin;
  const std::string title = "Difference of percentile times against p: " + labels.groups[0] +
                            " \u2212 " + labels.groups[1];
  svg::Document doc;
  doc.text = svg::document_head(page::kWidth, height, title);
  doc.line(text_element(kArea.left, page::kTitleBaseline, title,
                        " id=\"title\" font-size=\"18\" font-weight=\"bold\" fill=\"#111111\""));
  draw_legend(doc, labels);
  draw_grid_and_axes(doc, frame, labels);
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
  std::string texts;
  double y = kArea.bottom + kCaptionDrop;
  for (const char* line : caption) {
    texts += text_element(kArea.left, y, line, "");
    y += page::kCaptionLeading;
  }
  doc.line("<g id=\"caption\" font-size=\"13\" fill=\"#222222\">" + texts + "</g>");
  doc.line("</svg>");
  return doc.text;
}

}  // namespace coxpct::plots
