#include "plots/plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "curves/level.h"
#include "numeric/matrix_view.h"
#include "console/text.h"
#include "numeric/real.h"

namespace coxpct::plots {

using svg::attribute;
using svg::coordinate;
using svg::fixed;
using svg::line_element;
using svg::shortest;
using svg::text_element;
namespace page = svg::page;

namespace {

// ---- page layout (SVG user units = pixels at 100%) -----------------------

constexpr PlotArea kArea{84.0, 84.0, 870.0, 500.0};
constexpr double kAtRiskHeadingDrop = 80.0;
constexpr double kAtRiskLeading = 18.0;
constexpr double kCaptionDrop = 150.0;     // first caption line
constexpr std::size_t kCaptionColumns = 104;  // characters per caption line
constexpr double kCaptionIndent = 86.0;       // the width of "Covariates: "
constexpr double kLegendCharWidth = 7.6;      // average advance at 13 px
constexpr std::size_t kAtRiskNameColumns = 9;  // fits the left margin at 12 px
constexpr int kTimeTickTarget = 8;
constexpr double kBandHalfWidth = 1.96;       // pointwise 95%
constexpr double kCensorMarkHalf = 5.0;
constexpr double kIntervalOffset = 4.0;       // each group's bar off the level line
constexpr double kIntervalCapHalf = 5.0;
constexpr double kArrowLength = 9.0;          // the head of an open bar

struct GroupStyle {
  const char* id;
  const char* colour;
};

// Two hues that stay apart for the common colour-vision deficiencies and in
// greyscale print.
constexpr GroupStyle kGroupStyles[2] = {{"1", "#0072B2"}, {"2", "#D55E00"}};

// One group of the pass with how it is drawn and named.
template <class Real>
struct Drawn {
  const outputs::GroupRecordOf<Real>& group;
  const intervals::GroupFiguresOf<Real>& figures;  // its percentile time and interval
  const GroupStyle& style;
  const std::string& name;
  int index;  // 0 or 1
};

template <class Real>
std::array<Drawn<Real>, 2> drawn_groups(const outputs::PassRecordOf<Real>& pass,
                                        const PlotLabels& labels) {
  return {{{pass.group(1), pass.figures.group(1), kGroupStyles[0], labels.groups[0], 0},
           {pass.group(2), pass.figures.group(2), kGroupStyles[1], labels.groups[1], 1}}};
}

// ---- numbers as text ----------------------------------------------------------

// A figure of the run in the caption: the console's with the four decimals
// it shows, the named-column mode's double in full (its shortest exact
// spelling), which no fixed number of decimals would keep at every scale.
std::string figure(float value) {
  if (!std::isfinite(value)) return svg::non_finite_name(value);
  return fixed(value, 4);
}

std::string figure(double value) { return shortest(value); }

template <class Real>
std::string figure(const std::optional<Real>& value) {
  return value ? figure(*value) : "not available";
}

// A percentage in at most four significant digits: 50, 75, 66.67.
std::string percent(double value) {
  if (!std::isfinite(value)) return svg::non_finite_name(value);
  char text[64];
  const auto printed = std::to_chars(text, text + sizeof text, value,
                                     std::chars_format::general, 4);
  return std::string(text, printed.ptr);
}

// ---- scales -----------------------------------------------------------------

void widen_to(double t, double& lo, double& hi) {
  if (!std::isfinite(t)) return;
  lo = std::min(lo, t);
  hi = std::max(hi, t);
}

// From time 0 (or the earliest time, if one lies before 0) to the next tick
// at or after the last event, censoring or percentile time of either group.
template <class Real>
svg::Axis choose_time_axis(const outputs::PassRecordOf<Real>& pass) {
  double lo = 0.0;
  double hi = 0.0;
  for (int g = 1; g <= 2; ++g) {
    for (Real t : pass.group(g).event_times) widen_to(t, lo, hi);
    for (Real t : pass.group(g).follow_up_times) widen_to(t, lo, hi);
    if (const std::optional<Real>& tp = pass.figures.group(g).time) widen_to(*tp, lo, hi);
  }
  return svg::axis_around(lo, hi, kTimeTickTarget);
}

// Maps times and probabilities into the plot area. Every result is clamped
// to the area, so no input can place a mark outside it.
struct Frame {
  PlotArea area;
  svg::Scale x;
  svg::Scale y;

  Frame(const PlotArea& a, const svg::Axis& time)
      : area(a), x{time, a.left, a.right}, y{svg::Axis{0.0, 1.0, 0.2}, a.bottom, a.top} {}

  // A NaN probability has no height: the bottom of the area.
  double y_of(double s) const { return std::isnan(s) ? area.bottom : y(s); }
  double inside_y(double y_value) const {
    return std::min(area.bottom, std::max(area.top, y_value));
  }
};

// ---- the curves -----------------------------------------------------------------

template <class Real>
Real survival_at(const outputs::GroupRecordOf<Real>& group, int i) {
  const auto index = static_cast<std::size_t>(i);
  return index < group.survival.size() ? group.survival[index]
                                       : std::numeric_limits<Real>::quiet_NaN();
}

template <class Real>
Real variance_at(const outputs::GroupRecordOf<Real>& group, int i) {
  if (i == 0) return 0;  // SURV(0) = 1 is not estimated
  const Vec1<const Real> svar = vec1(group.variance);
  return i <= svar.size() ? svar(i) : std::numeric_limits<Real>::quiet_NaN();
}

// The height of the curve at t: SURV(j) for the last event time UE(j) <= t.
template <class Real>
Real survival_after(const outputs::GroupRecordOf<Real>& group, double t) {
  // The event times ascend, so the step is the count of those up to t,
  // found by bisection: a group of 10^5 censored times and as many event
  // times would take minutes step by step. A NaN time is past no event.
  if (std::isnan(t)) return survival_at(group, 0);
  const auto past = std::upper_bound(group.event_times.begin(), group.event_times.end(), t,
                                     [](double time, Real event) { return time < event; });
  return survival_at(group, static_cast<int>(past - group.event_times.begin()));
}

template <class Real>
double last_follow_up(const outputs::GroupRecordOf<Real>& group) {
  double last = -std::numeric_limits<double>::infinity();
  for (Real t : group.follow_up_times) {
    if (std::isfinite(t)) last = std::max(last, static_cast<double>(t));
  }
  return last;
}

// The curve holds SURV(i-1) up to UE(i) and drops there. A time that is not
// finite has no place on the axis and a value that is NaN no height: the
// curve breaks there and starts again at the next point that has both.
template <class Real>
double curve_start(const outputs::GroupRecordOf<Real>& group) {
  for (Real t : group.event_times) {
    if (std::isfinite(t)) return std::min(0.0, static_cast<double>(t));
  }
  return 0.0;
}

// The curve goes on flat after the last event time to the last time a
// subject was followed.
template <class Real>
std::string curve_path(const outputs::GroupRecordOf<Real>& group, const Frame& frame) {
  svg::PathData d;
  d.move(frame.x(curve_start(group)), frame.y_of(1.0));
  bool drawing = true;
  double last_time = curve_start(group);
  const Vec1<const Real> ue = vec1(group.event_times);
  for (int i = 1; i <= ue.size(); ++i) {
    const double t = ue(i);
    const double s = survival_at(group, i);
    if (!std::isfinite(t)) {
      drawing = false;
      continue;
    }
    last_time = t;
    if (drawing) d.horizontal(frame.x(t));
    if (std::isnan(s)) {
      drawing = false;
      continue;
    }
    if (drawing) {
      d.vertical(frame.y_of(s));
    } else {
      d.move(frame.x(t), frame.y_of(s));
      drawing = true;
    }
  }
  if (drawing && last_follow_up(group) > last_time) d.horizontal(frame.x(last_follow_up(group)));
  return d.text();
}

// One rectangle per step, S(i) -/+ 1.96 sqrt(SVAR(i)) between UE(i) and
// UE(i+1), all in one path so that the shading has no seams.
template <class Real>
std::string band_path(const outputs::GroupRecordOf<Real>& group, const Frame& frame) {
  svg::PathData d;
  double from = curve_start(group);
  const Vec1<const Real> ue = vec1(group.event_times);
  for (int i = 0; i < ue.size(); ++i) {
    const double to = ue(i + 1);
    const double s = survival_at(group, i);
    const double v = variance_at(group, i);
    const bool drawable = std::isfinite(from) && std::isfinite(to) && !std::isnan(s) &&
                          !std::isnan(v) && v > 0.0;
    if (drawable) {
      const double half = kBandHalfWidth * std::sqrt(v);
      const double x0 = frame.x(from), x1 = frame.x(to);
      const double y_hi = frame.y(s + half), y_lo = frame.y(s - half);
      if (x1 > x0 && y_lo > y_hi) {
        d.move(x0, y_hi);
        d.horizontal(x1);
        d.vertical(y_lo);
        d.horizontal(x0);
        d.close();
      }
    }
    from = to;
  }
  return d.text();
}

// A short upright tick on the curve at each censored time.
template <class Real>
std::string censor_path(const outputs::GroupRecordOf<Real>& group, const Frame& frame) {
  svg::PathData d;
  for (Real t : group.censored_times) {
    const double s = survival_after(group, t);
    if (!std::isfinite(t) || std::isnan(s)) continue;
    const double x = frame.x(t), y = frame.y(s);
    d.move(x, frame.inside_y(y - kCensorMarkHalf));
    d.vertical(frame.inside_y(y + kCensorMarkHalf));
  }
  return d.text();
}

template <class Real>
double level_value(const outputs::PassRecordOf<Real>& pass) {
  return curves::survival_level(pass.p);
}

template <class Real>
std::string level_of(const outputs::PassRecordOf<Real>& pass) {
  return shortest(curves::survival_level(pass.p));
}

// ---- the layers -------------------------------------------------------------------

void draw_background_and_grid(svg::Document& doc, const Frame& frame) {
  const PlotArea& a = frame.area;
  doc.line("<rect" + attribute("id", "plot-area") + attribute("x", coordinate(a.left)) +
           attribute("y", coordinate(a.top)) + attribute("width", coordinate(a.right - a.left)) +
           attribute("height", coordinate(a.bottom - a.top)) +
           " fill=\"#ffffff\" stroke=\"none\"/>");
  std::string grid;
  for (int k = 1; k < 5; ++k) {
    const double y = frame.y(0.2 * k);
    grid += line_element(a.left, y, a.right, y, "");
  }
  const svg::Axis& t = frame.x.axis;
  for (long k = t.first_tick() + 1; k < t.last_tick(); ++k) {
    const double x = frame.x(k * t.step);
    grid += line_element(x, a.top, x, a.bottom, "");
  }
  doc.line("<g id=\"grid\" stroke=\"#e4e4e4\" stroke-width=\"1\">" + grid + "</g>");
}

template <class Real>
void draw_group_band(svg::Document& doc, const Drawn<Real>& g, const Frame& frame) {
  doc.line("<path" + attribute("id", std::string("band-") + g.style.id) +
           attribute("class", "band") + attribute("fill", g.style.colour) +
           " fill-opacity=\"0.16\" stroke=\"none\"" + attribute("d", band_path(g.group, frame)) +
           "/>");
}

template <class Real>
void draw_level(svg::Document& doc, const outputs::PassRecordOf<Real>& pass, const Frame& frame) {
  const double level = level_value(pass);
  if (!std::isfinite(level)) return;
  const double y = frame.y(level);
  doc.line(line_element(frame.area.left, y, frame.area.right, y,
                        attribute("id", "level") +
                            " stroke=\"#444444\" stroke-width=\"1.2\" stroke-dasharray=\"7 5\""));
}

template <class Real>
void draw_group_curve(svg::Document& doc, const Drawn<Real>& g, const Frame& frame) {
  doc.line("<path" + attribute("id", std::string("curve-") + g.style.id) +
           attribute("class", "curve") + " fill=\"none\"" + attribute("stroke", g.style.colour) +
           " stroke-width=\"2.2\" stroke-linejoin=\"miter\"" +
           attribute("d", curve_path(g.group, frame)) + "/>");
}

template <class Real>
void draw_censor_marks(svg::Document& doc, const Drawn<Real>& g, const Frame& frame) {
  doc.line("<path" + attribute("id", std::string("censored-") + g.style.id) +
           attribute("class", "censored") + " fill=\"none\"" +
           attribute("stroke", g.style.colour) + " stroke-width=\"1.5\"" +
           attribute("d", censor_path(g.group, frame)) + "/>");
}

// The group's 95% interval for its percentile time, a bar just off the
// level line (group 1 above, group 2 below) with a cap at each end. An
// interval with no upper limit runs to the right edge of the area and ends
// there in an arrow head instead of a cap.
template <class Real>
void draw_percentile_interval(svg::Document& doc, const outputs::PassRecordOf<Real>& pass,
                              const Drawn<Real>& g, const Frame& frame) {
  const double level = level_value(pass);
  const std::optional<intervals::Limits<Real>>& ci = g.figures.interval.ci95;
  const bool open = ci && ci->open.upper;
  if (!ci || !std::isfinite(ci->lower) || !(open || std::isfinite(ci->upper)) ||
      !std::isfinite(level)) {
    return;
  }
  const double offset = g.index == 0 ? -kIntervalOffset : kIntervalOffset;
  const double y = frame.inside_y(frame.y(level) + offset);
  const double x0 = frame.x(ci->lower);
  const double x1 = open ? frame.area.right : frame.x(ci->upper);
  svg::PathData d;
  d.move(x0, y);
  d.horizontal(x1);
  d.move(x0, frame.inside_y(y - kIntervalCapHalf));
  d.vertical(frame.inside_y(y + kIntervalCapHalf));
  if (open) {
    const double back = std::max(frame.area.left, x1 - kArrowLength);
    d.move(back, frame.inside_y(y - kIntervalCapHalf));
    d.line(x1, y);
    d.line(back, frame.inside_y(y + kIntervalCapHalf));
  } else {
    d.move(x1, frame.inside_y(y - kIntervalCapHalf));
    d.vertical(frame.inside_y(y + kIntervalCapHalf));
  }
  doc.line("<path" + attribute("id", std::string("percentile-interval-") + g.style.id) +
           attribute("class", "percentile-interval") + " fill=\"none\"" +
           attribute("stroke", g.style.colour) + " stroke-width=\"2.5\"" +
           attribute("d", d.text()) + "/>");
}

// The percentile time sits where the curve crosses the level; a dotted drop
// to the time axis lets the reader take it off the axis.
template <class Real>
void draw_percentile_mark(svg::Document& doc, const outputs::PassRecordOf<Real>& pass,
                          const Drawn<Real>& g, const Frame& frame) {
  const double level = level_value(pass);
  const std::optional<Real>& tp = g.figures.time;
  if (!tp || !std::isfinite(*tp) || !std::isfinite(level)) return;
  const double x = frame.x(*tp), y = frame.y(level);
  doc.line(line_element(x, y, x, frame.area.bottom,
                        attribute("class", "percentile-drop") +
                            attribute("stroke", g.style.colour) +
                            " stroke-width=\"1.2\" stroke-dasharray=\"2 3\""));
  doc.line("<circle" + attribute("id", std::string("percentile-") + g.style.id) +
           attribute("class", "percentile") + attribute("cx", coordinate(x)) +
           attribute("cy", coordinate(y)) + " r=\"5\" fill=\"#ffffff\"" +
           attribute("stroke", g.style.colour) + " stroke-width=\"2.2\"/>");
}

void draw_axes(svg::Document& doc, const Frame& frame, const PlotLabels& labels) {
  const PlotArea& a = frame.area;
  doc.line("<rect x=\"" + coordinate(a.left) + "\" y=\"" + coordinate(a.top) + "\" width=\"" +
           coordinate(a.right - a.left) + "\" height=\"" + coordinate(a.bottom - a.top) +
           "\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"/>");
  std::string ticks, tick_labels;
  for (int k = 0; k <= 5; ++k) {
    const double s = 0.2 * k;
    const double y = frame.y(s);
    ticks += line_element(a.left - 5, y, a.left, y, "");
    tick_labels += text_element(a.left - 9, y + 4.5, fixed(s, 1), " text-anchor=\"end\"");
  }
  const svg::Axis& t = frame.x.axis;
  for (long k = t.first_tick(); k <= t.last_tick(); ++k) {
    const double x = frame.x(k * t.step);
    ticks += line_element(x, a.bottom, x, a.bottom + 5, "");
    tick_labels += text_element(x, a.bottom + page::kTickLabelDrop, svg::tick_label(k * t.step, t.step),
                                " text-anchor=\"middle\"");
  }
  doc.line("<g id=\"ticks\" stroke=\"#333333\" stroke-width=\"1\">" + ticks + "</g>");
  doc.line("<g id=\"tick-labels\" font-size=\"13\" fill=\"#222222\">" + tick_labels + "</g>");
  const double middle_x = (a.left + a.right) / 2, middle_y = (a.top + a.bottom) / 2;
  doc.line(text_element(middle_x, a.bottom + page::kAxisLabelDrop, labels.time_axis(),
                        " id=\"x-label\" text-anchor=\"middle\" font-size=\"15\""));
  const double label_x = a.left - 52;
  doc.line(text_element(label_x, middle_y, "Survival probability",
                        " id=\"y-label\" text-anchor=\"middle\" font-size=\"15\" transform=\"rotate(-90 " +
                            coordinate(label_x) + " " + coordinate(middle_y) + ")\""));
}

// At most kAtRiskNameColumns bytes with the ellipsis for what was cut, no
// character split.
std::string short_name(const std::string& name) {
  return name.size() <= kAtRiskNameColumns ? name : text::shortened(name, kAtRiskNameColumns - 1);
}

// Under the time axis, one row per group: how many of its subjects were
// still followed just before each tick time.
template <class Real>
void draw_at_risk_table(svg::Document& doc, const outputs::PassRecordOf<Real>& pass,
                        const PlotLabels& labels, const Frame& frame) {
  const PlotArea& a = frame.area;
  std::string rows;
  rows += text_element(a.left, a.bottom + kAtRiskHeadingDrop, "Number at risk",
                       " font-weight=\"bold\"");
  const svg::Axis& t = frame.x.axis;
  double y = a.bottom + kAtRiskHeadingDrop + kAtRiskLeading;
  for (const Drawn<Real>& g : drawn_groups(pass, labels)) {
    std::string counts;
    for (long k = t.first_tick(); k <= t.last_tick(); ++k) {
      const double time = k * t.step;
      counts += text_element(frame.x(time), y, std::to_string(at_risk_count(g.group.follow_up_times, time)),
                             " text-anchor=\"middle\"");
    }
    rows += "<g" + attribute("id", std::string("at-risk-") + g.style.id) + ">" +
            text_element(a.left - 20, y, short_name(g.name),
                         " text-anchor=\"end\"" + attribute("fill", g.style.colour)) +
            counts + "</g>";
    y += kAtRiskLeading;
  }
  doc.line("<g id=\"at-risk\" font-size=\"12\" fill=\"#222222\">" + rows + "</g>");
}

// Above the plot area, in one row, so that it never hides a curve.
template <class Real>
void draw_legend(svg::Document& doc, const outputs::PassRecordOf<Real>& pass,
                 const PlotLabels& labels) {
  std::string items;
  double x = kArea.left;
  const double y = page::kLegendBaseline;
  const double mid = y - 4.5;
  const auto advance = [&x](std::string_view label) {
    x += 26 + 7 + static_cast<double>(label.size()) * kLegendCharWidth + 22;
  };
  for (const Drawn<Real>& g : drawn_groups(pass, labels)) {
    items += "<rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(mid - 7) +
             "\" width=\"26\" height=\"14\"" + attribute("fill", g.style.colour) +
             " fill-opacity=\"0.16\"/>";
    items += line_element(x, mid, x + 26, mid,
                          attribute("stroke", g.style.colour) + " stroke-width=\"2.2\"");
    items += text_element(x + 33, y, g.name, "");
    advance(g.name);
  }
  const std::string band_label = "shading: pointwise 95% bands";
  items += text_element(x, y, band_label, " fill=\"#555555\"");
  x += static_cast<double>(band_label.size()) * kLegendCharWidth + 22;
  const std::string level_label = "level 1 \u2212 p = " + level_of(pass);
  items += line_element(x, mid, x + 26, mid,
                        " stroke=\"#444444\" stroke-width=\"1.2\" stroke-dasharray=\"7 5\"");
  items += text_element(x + 33, y, level_label, "");
  advance("level 1 - p = " + level_of(pass));  // counted in characters, not UTF-8 bytes
  items += "<circle cx=\"" + coordinate(x + 13) + "\" cy=\"" + coordinate(mid) +
           "\" r=\"5\" fill=\"#ffffff\" stroke=\"#444444\" stroke-width=\"2\"/>";
  items += text_element(x + 33, y, "percentile time", "");
  doc.line("<g id=\"legend\" font-size=\"13\" fill=\"#222222\">" + items + "</g>");
}

// ---- the caption --------------------------------------------------------------------

struct CaptionLine {
  std::string text;
  bool continued = false;  // drawn indented under the first item
};

// Pieces joined with `joint` into lines of at most kCaptionColumns
// characters after `head`; a piece never splits.
std::vector<CaptionLine> wrap_pieces(const std::string& head, const std::vector<std::string>& pieces,
                                     const std::string& joint) {
  std::vector<CaptionLine> lines{{head, false}};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string piece = pieces[i] + (i + 1 < pieces.size() ? joint : "");
    std::string& current = lines.back().text;
    const bool first_on_line = current.empty() || current.back() == ' ';
    const std::string joined = current + (first_on_line ? "" : " ") + piece;
    if (joined.size() > kCaptionColumns && !first_on_line) {
      lines.push_back({piece, true});
    } else {
      current = joined;
    }
  }
  return lines;
}

// Prose wrapped between words; its lines start at the margin.
std::vector<CaptionLine> wrap_words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<CaptionLine> lines = wrap_pieces("", words, "");
  for (CaptionLine& line : lines) line.continued = false;
  return lines;
}

void append(std::vector<CaptionLine>& lines, const std::vector<CaptionLine>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

// An open side has no figure: "not reached", as the named report says.
template <class Real>
std::string interval_text(const std::optional<intervals::Limits<Real>>& interval) {
  if (!interval) return "not available";
  const auto side = [](Real limit, bool open) { return open ? "not reached" : figure(limit); };
  return "(" + side(interval->lower, interval->open.lower) + ", " +
         side(interval->upper, interval->open.upper) + ")";
}

// A limit of the difference as the report showed it, in the real type of
// the figures beside it (rounded to single precision at the console).
template <class Real>
std::optional<intervals::Limits<Real>> in_real_type(
    const std::optional<intervals::Limits<double>>& shown) {
  if (!shown) return std::nullopt;
  return intervals::Limits<Real>{store<Real>(shown->lower), store<Real>(shown->upper), shown->open};
}

template <class Real>
std::string percentile_text(const Drawn<Real>& g) {
  std::string text = g.name + " = " + figure(g.figures.time);
  if (g.figures.interval.ci95) text += " " + interval_text(g.figures.interval.ci95);
  return text;
}

constexpr const char* kReadingNote =
    "Ticks on a curve mark censored times; a bar on the level line is a group's 95% "
    "interval for its percentile time. Percentile times are interpolated between event "
    "times, so a mark may sit between two steps of a curve.";

constexpr const char* kOpenBarNote =
    "A bar that runs to the right edge with an arrow has no upper limit: the group's band "
    "still holds the level where its curve ends.";

template <class Real>
bool any_open_bar(const outputs::PassRecordOf<Real>& pass) {
  for (int g = 1; g <= 2; ++g) {
    if (intervals::open_ends(pass.figures.group(g).interval.ci95).upper) return true;
  }
  return false;
}

template <class Real>
std::vector<CaptionLine> caption_lines(const outputs::PassRecordOf<Real>& pass,
                                       const PlotLabels& labels) {
  std::vector<std::string> covariates = labels.settings;
  for (std::size_t k = 0; labels.settings.empty() && k < pass.covariates.size(); ++k) {
    covariates.push_back(labels.covariate(k) + " = " + shortest(pass.covariates[k]));
  }
  if (covariates.empty()) covariates.push_back("none");
  std::vector<CaptionLine> lines = wrap_pieces("Covariates: ", covariates, ",");
  const std::array<Drawn<Real>, 2> groups = drawn_groups(pass, labels);
  const std::string times = "p = " + shortest(pass.p) + ", level 1 \u2212 p = " + level_of(pass) +
                            "; percentile times: " + percentile_text(groups[0]) + ", " +
                            percentile_text(groups[1]);
  append(lines, wrap_words(times));
  const intervals::LevelLimits<double> shown = pass.figures.shown_limits();
  const std::string difference = "Difference (" + labels.groups[0] + " \u2212 " + labels.groups[1] +
                                 ") = " + figure(pass.figures.difference) + "; 95% CI " +
                                 interval_text(in_real_type<Real>(shown.ci95)) + "; 90% CI " +
                                 interval_text(in_real_type<Real>(shown.ci90));
  append(lines, wrap_words(difference));
  // Where the interval may be weak, one line each, before the reading note.
  for (const intervals::IntervalWarningOf<Real>& warning : pass.figures.warnings) {
    append(lines, wrap_words("Warning: " + intervals::warning_text(warning) + "."));
  }
  append(lines, wrap_words(kReadingNote));
  if (any_open_bar(pass)) append(lines, wrap_words(kOpenBarNote));
  return lines;
}

// SVG collapses runs of blanks, so a continued line is indented by its x.
void draw_caption(svg::Document& doc, const std::vector<CaptionLine>& lines) {
  std::string texts;
  double y = kArea.bottom + kCaptionDrop;
  for (const CaptionLine& line : lines) {
    const double x = kArea.left + (line.continued ? kCaptionIndent : 0.0);
    texts += text_element(x, y, line.text, "");
    y += page::kCaptionLeading;
  }
  doc.line("<g id=\"caption\" font-size=\"13\" fill=\"#222222\">" + texts + "</g>");
}

// What is compared, and at which level.
template <class Real>
std::string title_of(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels) {
  return labels.groups[0] + " vs " + labels.groups[1] +
         ": adjusted survival and the time to " + percent(100.0 * level_value(pass)) +
         "% survival";
}

}  // namespace

std::string PlotLabels::covariate(std::size_t index) const {
  return outputs::covariate_name(covariates, index);
}

std::string PlotLabels::time_axis() const {
  return time_unit.empty() ? "Time" : "Time (" + time_unit + ")";
}

PlotArea plot_area() { return kArea; }

template <class Real>
int at_risk_count(const std::vector<Real>& ascending, double t) {
  const auto first = std::lower_bound(ascending.begin(), ascending.end(), t,
                                      [](Real value, double time) { return value < time; });
  return static_cast<int>(ascending.end() - first);
}

template <class Real>
std::string render_svg(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels) {
  const Frame frame{kArea, choose_time_axis(pass)};
  const std::vector<CaptionLine> caption = caption_lines(pass, labels);
  const double height = kArea.bottom + kCaptionDrop +
                        page::kCaptionLeading * static_cast<double>(caption.size() - 1) +
                        page::kBottomMargin;
  const std::string title = title_of(pass, labels);
  svg::Document doc;
  doc.text = svg::document_head(page::kWidth, height, title);
  doc.line(text_element(kArea.left, page::kTitleBaseline, title,
                        " id=\"title\" font-size=\"18\" font-weight=\"bold\" fill=\"#111111\""));
  const std::array<Drawn<Real>, 2> groups = drawn_groups(pass, labels);
  draw_legend(doc, pass, labels);
  draw_background_and_grid(doc, frame);
  for (const Drawn<Real>& g : groups) draw_group_band(doc, g, frame);
  draw_level(doc, pass, frame);
  for (const Drawn<Real>& g : groups) draw_group_curve(doc, g, frame);
  for (const Drawn<Real>& g : groups) draw_censor_marks(doc, g, frame);
  for (const Drawn<Real>& g : groups) draw_percentile_interval(doc, pass, g, frame);
  for (const Drawn<Real>& g : groups) draw_percentile_mark(doc, pass, g, frame);
  draw_axes(doc, frame, labels);
  draw_at_risk_table(doc, pass, labels, frame);
  draw_caption(doc, caption);
  doc.line("</svg>");
  return doc.text;
}

template int at_risk_count(const std::vector<float>&, double);
template int at_risk_count(const std::vector<double>&, double);
template std::string render_svg(const outputs::PassRecordOf<float>&, const PlotLabels&);
template std::string render_svg(const outputs::PassRecordOf<double>&, const PlotLabels&);

}  // namespace coxpct::plots
