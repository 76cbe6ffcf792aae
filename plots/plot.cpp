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
#include "numeric/single.h"
#include "plots/text_layout.h"
#include "plots/thinning.h"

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

constexpr double kLeftMargin = 84.0;        // the least; wider for long at-risk names
constexpr double kRightMargin = 30.0;       // the least; wider for a long last tick label
constexpr double kPlotHeight = 416.0;
constexpr double kLegendToPlot = 22.0;      // from the legend's last baseline
constexpr double kAtRiskHeadingDrop = 80.0;
constexpr double kAtRiskLeading = 18.0;
constexpr double kAtRiskSize = 12.0;
constexpr double kAtRiskNameGap = 20.0;     // between a name and the plot area
constexpr double kPageEdge = 8.0;           // no text nearer the page's edge
// The widest name the at-risk table gives the left margin; longer names
// are shortened (the legend shows them whole) as long as they stay apart.
constexpr double kAtRiskNameRoom = 220.0;
constexpr double kCaptionGap = 34.0;        // from the last at-risk row
constexpr double kTickSize = 13.0;
constexpr double kTickLabelGap = 10.0;      // the least room between two tick labels
constexpr int kTimeTickTarget = 8;
constexpr double kBandHalfWidth = 1.96;     // pointwise 95%
constexpr double kCensorMarkHalf = 5.0;
// Each group's bar lies this far off the level line (group 1 above, group 2
// below) and its caps reach kIntervalCapHalf either side of the bar, so
// that the two bars and their caps never overlap each other or the line.
constexpr double kIntervalOffset = 9.0;
constexpr double kIntervalCapHalf = 4.0;
constexpr double kArrowLength = 9.0;        // the head of an open bar
// How far thinning may move a drawn height: one pixel less the rounding of
// the coordinates as written (two decimals), so that the picture as
// written lies within one pixel of every step.
constexpr double kThinningTolerance = 1.0 - 0.005;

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
std::array<Drawn<Real>, 2> drawn_groups(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels) {
  return {{{pass.group(1), pass.figures.group(1), kGroupStyles[0], labels.groups[0], 0},
           {pass.group(2), pass.figures.group(2), kGroupStyles[1], labels.groups[1], 1}}};
}

// ---- numbers as text ----------------------------------------------------------

// A figure of the run in the caption, with `decimals` decimals.
std::string figure(double value, int decimals) {
  if (!std::isfinite(value)) return svg::non_finite_name(value);
  return fixed(value, decimals);
}

template <class Real>
std::string figure(const std::optional<Real>& value, int decimals) {
  return value ? figure(*value, decimals) : "not available";
}

// `digits` significant digits, trailing zeros dropped.
std::string significant(double value, int digits) {
  if (!std::isfinite(value)) return svg::non_finite_name(value);
  char text[64];
  const auto printed = std::to_chars(text, text + sizeof text, value,
                                     std::chars_format::general, digits);
  return std::string(text, printed.ptr);
}

// A percentage in at most four significant digits: 50, 75, 66.67.
std::string percent(double value) { return significant(value, 4); }

// A level or a value of a curve: three significant digits, as the report's
// reasons give them.
std::string curve_value(double value) { return significant(value, 3); }

// ---- scales -----------------------------------------------------------------

void widen_to(double t, double& lo, double& hi) {
  if (!std::isfinite(t)) return;
  lo = std::min(lo, t);
  hi = std::max(hi, t);
}

// The span of time the axis must hold: from time 0 (or the earliest time,
// if one lies before 0) to the last event, censoring or percentile time of
// either group.
template <class Real>
std::pair<double, double> time_span(const outputs::PassRecordOf<Real>& pass) {
  double lo = 0.0;
  double hi = 0.0;
  for (int g = 1; g <= 2; ++g) {
    const outputs::GroupRecordOf<Real>& group = pass.group(g);
    if (!group.event_times.empty()) {
      widen_to(*std::min_element(group.event_times.begin(), group.event_times.end()), lo, hi);
      widen_to(*std::max_element(group.event_times.begin(), group.event_times.end()), lo, hi);
    }
    if (!group.follow_up_times.empty()) {
      widen_to(group.follow_up_times.front(), lo, hi);
      widen_to(group.follow_up_times.back(), lo, hi);
    }
    if (const std::optional<Real>& tp = pass.figures.group(g).time) widen_to(*tp, lo, hi);
  }
  return {lo, hi};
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
  for (auto t = group.follow_up_times.rbegin(); t != group.follow_up_times.rend(); ++t) {
    if (std::isfinite(*t)) return std::max(last, static_cast<double>(*t));
  }
  return last;
}

template <class Real>
double curve_start(const outputs::GroupRecordOf<Real>& group) {
  for (Real t : group.event_times) {
    if (std::isfinite(t)) return std::min(0.0, static_cast<double>(t));
  }
  return 0.0;
}

// The steps of the curve at the level, drawn exactly whatever the
// thinning: the last step i whose value is still at the level or above
// (the percentile time is interpolated between UE(i) and UE(i + 1)) and the
// step after it, where the drawn curve crosses the level.
template <class Real>
std::pair<int, int> level_steps(const outputs::GroupRecordOf<Real>& group, double level) {
  if (!std::isfinite(level)) return {-1, -1};
  int last_above = 0;
  for (int i = 1; i <= group.event_count(); ++i) {
    if (survival_at(group, i) >= level) last_above = i;
  }
  return {last_above, last_above + 1};
}

// A piece of a staircase that can be drawn without a break: where it
// starts, its steps (PixelStep a = the height after the step), and the x
// of a flat end after its last step, if any.
struct Run {
  double x0 = 0.0;
  double y0 = 0.0;
  std::vector<PixelStep> steps;
  std::optional<double> end_x;
};

// The curve holds SURV(i-1) up to UE(i) and drops there. A time that is not
// finite has no place on the axis and a value that is NaN no height: the
// curve breaks there and starts again at the next point that has both. It
// goes on flat after the last event time to the last time a subject was
// followed.
template <class Real>
std::vector<Run> curve_runs(const outputs::GroupRecordOf<Real>& group, const Frame& frame, double level) {
  const std::pair<int, int> exact = level_steps(group, level);
  std::vector<Run> runs(1);
  runs.back().x0 = frame.x(curve_start(group));
  runs.back().y0 = frame.y_of(1.0);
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
    if (std::isnan(s)) {
      if (drawing) runs.back().end_x = frame.x(t);
      drawing = false;
      continue;
    }
    const double x = frame.x(t), y = frame.y_of(s);
    if (drawing) {
      runs.back().steps.push_back({x, y, y, i == exact.first || i == exact.second});
    } else {
      runs.push_back(Run{x, y, {}, std::nullopt});
      drawing = true;
    }
  }
  if (drawing && last_follow_up(group) > last_time) runs.back().end_x = frame.x(last_follow_up(group));
  return runs;
}

template <class Real>
std::string curve_path(const outputs::GroupRecordOf<Real>& group, const Frame& frame, double level) {
  svg::PathData d;
  for (const Run& run : curve_runs(group, frame, level)) {
    d.move(run.x0, run.y0);
    for (std::size_t k : steps_to_draw(run.steps, run.y0, run.y0, kThinningTolerance)) {
      d.horizontal(run.steps[k].x);
      d.vertical(run.steps[k].a);
    }
    if (run.end_x) d.horizontal(*run.end_x);
  }
  return d.text();
}

// The band of step i, S(i) -/+ 1.96 sqrt(SVAR(i)) between UE(i) and
// UE(i+1), clipped to the area; runs of steps that all have a band become
// one polygon, its top edge drawn forwards and its bottom edge back, so
// that the shading has no seams. A run's steps are the starts of its
// pieces after the first (a = top, b = bottom), its end the last piece's
// right side.
template <class Real>
std::vector<Run> band_runs(const outputs::GroupRecordOf<Real>& group, const Frame& frame, double level) {
  const std::pair<int, int> exact = level_steps(group, level);
  std::vector<Run> runs;
  bool open = false;
  double from = curve_start(group);
  const Vec1<const Real> ue = vec1(group.event_times);
  for (int i = 0; i < ue.size(); ++i) {
    const double to = ue(i + 1);
    const double s = survival_at(group, i);
    const double v = variance_at(group, i);
    const bool drawable = std::isfinite(from) && std::isfinite(to) && !std::isnan(s) &&
                          !std::isnan(v) && v > 0.0 && to > from;
    if (drawable) {
      const double half = kBandHalfWidth * std::sqrt(v);
      const double x0 = frame.x(from), x1 = frame.x(to);
      const double top = frame.y(s + half), bottom = frame.y(s - half);
      if (open) {
        runs.back().steps.push_back({x0, top, bottom, i == exact.first || i == exact.second});
      } else {
        runs.push_back(Run{x0, top, {}, std::nullopt});
        runs.back().steps.push_back({x0, top, bottom, true});  // the first piece
        open = true;
      }
      runs.back().end_x = x1;
    } else {
      open = false;
    }
    from = to;
  }
  return runs;
}

template <class Real>
std::string band_path(const outputs::GroupRecordOf<Real>& group, const Frame& frame, double level) {
  svg::PathData d;
  for (const Run& run : band_runs(group, frame, level)) {
    const PixelStep& first = run.steps.front();
    std::vector<PixelStep> rest(run.steps.begin() + 1, run.steps.end());
    std::vector<const PixelStep*> pieces{&first};
    for (std::size_t k : steps_to_draw(rest, first.a, first.b, kThinningTolerance)) {
      pieces.push_back(&rest[k]);
    }
    // A side clipped at the area keeps its height from piece to piece: it
    // needs no vertical move.
    d.move(first.x, first.a);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
      if (pieces[k]->a == pieces[k - 1]->a) continue;
      d.horizontal(pieces[k]->x);
      d.vertical(pieces[k]->a);
    }
    d.horizontal(*run.end_x);
    d.vertical(pieces.back()->b);
    for (std::size_t k = pieces.size(); k-- > 1;) {
      if (pieces[k]->b == pieces[k - 1]->b) continue;
      d.horizontal(pieces[k]->x);
      d.vertical(pieces[k - 1]->b);
    }
    d.horizontal(first.x);
    d.close();
  }
  return d.text();
}

// A short upright tick on the curve at the censored times of each pixel
// column, from the height of the first to that of the last, with their
// count in its <title>.
template <class Real>
std::string censor_marks(const outputs::GroupRecordOf<Real>& group, const Frame& frame) {
  std::string marks;
  const std::vector<Real>& times = group.censored_times;
  std::size_t k = 0;
  while (k < times.size()) {
    const double t = times[k];
    const double s = survival_after(group, t);
    if (!std::isfinite(t) || std::isnan(s)) {
      ++k;
      continue;
    }
    const double x = frame.x(t);
    double y_first = frame.y(s), y_last = y_first;
    std::size_t count = 1;
    for (++k; k < times.size() && std::isfinite(times[k]) &&
              std::floor(frame.x(times[k])) == std::floor(x);
         ++k) {
      const double next = survival_after(group, times[k]);
      if (std::isnan(next)) continue;
      y_last = frame.y(next);
      ++count;
    }
    svg::PathData d;
    d.move(x, frame.inside_y(std::min(y_first, y_last) - kCensorMarkHalf));
    d.vertical(frame.inside_y(std::max(y_first, y_last) + kCensorMarkHalf));
    marks += "<path" + attribute("d", d.text()) + "><title>" + std::to_string(count) +
             " censored</title></path>";
  }
  return marks;
}

template <class Real>
double level_value(const outputs::PassRecordOf<Real>& pass) {
  return curves::survival_level(pass.p);
}

// The level as the reader asked for it: 1 - 0.95 is 0.05, not the
// 0.050000012 of single precision.
template <class Real>
std::string level_of(const outputs::PassRecordOf<Real>& pass) {
  double asked = 0.0;
  const std::string p = shortest(pass.p);
  std::from_chars(p.data(), p.data() + p.size(), asked);
  return significant(std::isfinite(pass.p) ? 1.0 - asked : level_value(pass), 6);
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
void draw_group_band(svg::Document& doc, const Drawn<Real>& g, const Frame& frame, double level) {
  doc.line("<path" + attribute("id", std::string("band-") + g.style.id) +
           attribute("class", "band") + attribute("fill", g.style.colour) +
           " fill-opacity=\"0.16\" stroke=\"none\"" +
           attribute("d", band_path(g.group, frame, level)) + "/>");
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
void draw_group_curve(svg::Document& doc, const Drawn<Real>& g, const Frame& frame, double level) {
  if (!g.group.has_curve()) return;
  doc.line("<path" + attribute("id", std::string("curve-") + g.style.id) +
           attribute("class", "curve") + " fill=\"none\"" + attribute("stroke", g.style.colour) +
           " stroke-width=\"2.2\" stroke-linejoin=\"miter\"" +
           attribute("d", curve_path(g.group, frame, level)) + "/>");
}

template <class Real>
void draw_censor_marks(svg::Document& doc, const Drawn<Real>& g, const Frame& frame) {
  doc.line("<g" + attribute("id", std::string("censored-") + g.style.id) +
           attribute("class", "censored") + " fill=\"none\"" +
           attribute("stroke", g.style.colour) + " stroke-width=\"1.5\">" +
           censor_marks(g.group, frame) + "</g>");
}

// The group's 95% interval for its percentile time, a bar off the level
// line (group 1 above, group 2 below) with a cap at each end. An interval
// with no upper limit runs to the right edge of the area and ends there in
// an arrow head instead of a cap.
template <class Real>
void draw_percentile_interval(svg::Document& doc, const outputs::PassRecordOf<Real>& pass, const Drawn<Real>& g,
                              const Frame& frame) {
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
void draw_percentile_mark(svg::Document& doc, const outputs::PassRecordOf<Real>& pass, const Drawn<Real>& g,
                          const Frame& frame) {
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

// The names of the numbers-at-risk rows: whole when the widest fits the
// room the left margin may give; else shortened so that they stay apart.
std::vector<std::string> at_risk_names(const PlotLabels& labels) {
  return text::shortened_apart({labels.groups[0], labels.groups[1]}, text::Font{kAtRiskSize},
                               kAtRiskNameRoom);
}

// From the numbers-at-risk names to the plot area: room for half the
// first column's counts, centred on the area's left edge, which at time 0
// count every subject.
template <class Real>
double at_risk_name_gap(const outputs::PassRecordOf<Real>& pass) {
  double widest = 0.0;
  for (int g = 1; g <= 2; ++g) {
    const std::string count = std::to_string(pass.group(g).follow_up_times.size());
    widest = std::max(widest, text::width(count, text::Font{kAtRiskSize}));
  }
  return std::max(kAtRiskNameGap, std::ceil(widest / 2 + kPageEdge));
}

// Under the time axis, one row per group: how many of its subjects were
// still followed just before each tick time.
template <class Real>
double draw_at_risk_table(svg::Document& doc, const outputs::PassRecordOf<Real>& pass,
                          const PlotLabels& labels, const Frame& frame) {
  const PlotArea& a = frame.area;
  const std::vector<std::string> names = at_risk_names(labels);
  std::string rows;
  rows += text_element(a.left, a.bottom + kAtRiskHeadingDrop, "Number at risk",
                       " font-weight=\"bold\"");
  const svg::Axis& t = frame.x.axis;
  double y = a.bottom + kAtRiskHeadingDrop;
  for (const Drawn<Real>& g : drawn_groups(pass, labels)) {
    y += kAtRiskLeading;
    std::string counts;
    for (long k = t.first_tick(); k <= t.last_tick(); ++k) {
      const double time = k * t.step;
      counts += text_element(frame.x(time), y, std::to_string(at_risk_count(g.group.follow_up_times, time)),
                             " text-anchor=\"middle\"");
    }
    rows += "<g" + attribute("id", std::string("at-risk-") + g.style.id) + ">" +
            text_element(a.left - at_risk_name_gap(pass), y, names[static_cast<std::size_t>(g.index)],
                         " text-anchor=\"end\"" + attribute("fill", g.style.colour)) +
            counts + "</g>";
  }
  doc.line("<g id=\"at-risk\" font-size=\"12\" fill=\"#222222\">" + rows + "</g>");
  return y;
}

template <class Real>
std::vector<svg::LegendKey> legend_keys(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels) {
  using Kind = svg::LegendKey::Kind;
  std::vector<svg::LegendKey> keys;
  for (const Drawn<Real>& g : drawn_groups(pass, labels)) {
    keys.push_back({Kind::kBandAndLine, g.style.colour, g.name});
  }
  keys.push_back({Kind::kNone, "#555555", "shading: pointwise 95% bands"});
  keys.push_back({Kind::kDashedLine, "#444444", "level 1 \u2212 p = " + level_of(pass)});
  keys.push_back({Kind::kCircle, "#444444", "percentile time"});
  return keys;
}

// ---- the caption --------------------------------------------------------------------

// The decimals of the caption's times: the data's own.
template <class Real>
int caption_decimals(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels) {
  if (labels.time_decimals) return *labels.time_decimals;
  int decimals = 0;
  for (int g = 1; g <= 2; ++g) {
    decimals = time_decimals_of(pass.group(g).event_times, decimals);
    decimals = time_decimals_of(pass.group(g).follow_up_times, decimals);
  }
  return decimals;
}

// An open side has no figure: "not reached", as the named report says.
template <class Real>
std::string interval_text(const std::optional<intervals::Limits<Real>>& interval, int decimals) {
  if (!interval) return "not available";
  const auto side = [decimals](double limit, bool open) {
    return open ? std::string("not reached") : figure(limit, decimals);
  };
  return "(" + side(interval->lower, interval->open.lower) + ", " +
         side(interval->upper, interval->open.upper) + ")";
}

// What became of a group that has no percentile time.
template <class Real>
std::string no_time_note(const Drawn<Real>& g, const outputs::PassRecordOf<Real>& pass) {
  const double level = level_value(pass);
  switch (g.figures.state) {
    case intervals::CurveState::kOutOfRange: {
      const int ne = g.group.event_count();
      if (ne < 1) return g.name + " has no events, so its curve never reaches the level.";
      const double lowest = survival_at(g.group, ne);
      if (lowest > level) {
        return g.name + "'s curve stays above the level " + curve_value(level) +
               " (its lowest value is " + curve_value(lowest) +
               "): it has no percentile time, and no difference is formed.";
      }
      return g.name + "'s curve falls below the level " + curve_value(level) +
             " at its first event time (to " + curve_value(survival_at(g.group, 1)) +
             "): it has no percentile time, and no difference is formed.";
    }
    case intervals::CurveState::kNotComputable:
      return g.name + "'s curve or its variance cannot be computed at these covariate values.";
    case intervals::CurveState::kNotReached:
      return g.name + " was not fitted.";
    case intervals::CurveState::kFinished:
      break;
  }
  return "";
}

template <class Real>
std::string percentile_text(const Drawn<Real>& g, int decimals) {
  std::string text = g.name + " = " + (g.figures.time ? figure(*g.figures.time, decimals) : "none");
  if (g.figures.interval.ci95) text += " " + interval_text(g.figures.interval.ci95, decimals);
  return text;
}

constexpr const char* kReadingNote =
    "Ticks on a curve mark censored times; a bar beside the level line is a group's 95% "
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

// The paragraphs of the caption, each wrapped to the width of the text.
template <class Real>
std::vector<std::string> caption_paragraphs(const outputs::PassRecordOf<Real>& pass,
                                            const PlotLabels& labels) {
  const int decimals = caption_decimals(pass, labels);
  const std::array<Drawn<Real>, 2> groups = drawn_groups(pass, labels);
  std::vector<std::string> paragraphs;
  paragraphs.push_back("p = " + shortest(pass.p) + ", level 1 \u2212 p = " + level_of(pass) +
                       "; percentile times: " + percentile_text(groups[0], decimals) + ", " +
                       percentile_text(groups[1], decimals));
  for (const Drawn<Real>& g : groups) {
    if (g.figures.state != intervals::CurveState::kFinished) {
      paragraphs.push_back(no_time_note(g, pass));
    }
  }
  if (pass.figures.both_finished()) {
    const intervals::LevelLimits<double> shown = pass.figures.shown_limits();
    // The grid's limits are candidates 0.1 apart: one decimal at least.
    const int limit_decimals =
        pass.figures.shown == intervals::ShownLimits::kGrid ? std::max(decimals, 1) : decimals;
    paragraphs.push_back("Difference (" + labels.groups[0] + " \u2212 " + labels.groups[1] +
                         ") = " + figure(pass.figures.difference, decimals) + "; 95% CI " +
                         interval_text(shown.ci95, limit_decimals) + "; 90% CI " +
                         interval_text(shown.ci90, limit_decimals));
  }
  // Where the interval may be weak, one paragraph each, before the notes.
  std::vector<std::string> names;
  for (std::size_t k = 0; k < pass.covariates.size(); ++k) names.push_back(labels.covariate(k));
  for (const intervals::IntervalWarningOf<Real>& warning : pass.figures.warnings) {
    paragraphs.push_back("Warning: " + intervals::warning_text(warning, names) + ".");
  }
  paragraphs.push_back(kReadingNote);
  if (any_open_bar(pass)) paragraphs.push_back(kOpenBarNote);
  return paragraphs;
}

// The lines of the caption, wrapped to `width`.
template <class Real>
std::vector<std::string> caption_lines(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels,
                                       double width) {
  std::vector<std::string> lines;
  for (const std::string& paragraph : caption_paragraphs(pass, labels)) {
    for (std::string& line : text::wrap(paragraph, text::Font{page::kCaptionSize}, width)) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

// What is compared, and at which level.
template <class Real>
std::string title_of(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels) {
  const char* kind = pass.covariates.empty() ? "product-limit survival" : "adjusted survival";
  return labels.groups[0] + " vs " + labels.groups[1] + ": " + kind + " and the time to " +
         percent(100.0 * level_value(pass)) + "% survival";
}

// How the curves were formed: at which covariates, or without any.
template <class Real>
std::string subtitle_of(const std::vector<Real>& covariates, const PlotLabels& labels) {
  if (covariates.empty()) return "Product-limit (Kaplan\u2013Meier) estimate of each group, no covariates";
  return "Each group's Cox model, its curve at " + covariate_set_text(covariates, labels);
}

// ---- the page ------------------------------------------------------------------------

// The left edge of the plot area: room for the numbers-at-risk names.
template <class Real>
double plot_left(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels) {
  double widest = 0.0;
  for (const std::string& name : at_risk_names(labels)) {
    widest = std::max(widest, text::width(name, text::Font{kAtRiskSize}));
  }
  return std::max(kLeftMargin, std::ceil(widest + at_risk_name_gap(pass) + kPageEdge));
}

// The widest label of the time axis and of the numbers at risk under it.
template <class Real>
double widest_column_label(const outputs::PassRecordOf<Real>& pass, const svg::Axis& t) {
  double widest = 0.0;
  for (long k = t.first_tick(); k <= t.last_tick(); ++k) {
    widest = std::max(widest, text::width(svg::tick_label(k * t.step, t.step), text::Font{kTickSize}));
    for (int g = 1; g <= 2; ++g) {
      const std::string count = std::to_string(at_risk_count(pass.group(g).follow_up_times, k * t.step));
      widest = std::max(widest, text::width(count, text::Font{kAtRiskSize}));
    }
  }
  return widest;
}

// The time axis and the plot area's sides: as many ticks as the labels
// under them leave room for, and a right margin that holds half the widest.
template <class Real>
Frame time_frame(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels, double top) {
  const std::pair<double, double> span = time_span(pass);
  const double left = plot_left(pass, labels);
  svg::Axis axis;
  double right = page::kWidth - kRightMargin;
  for (int target = kTimeTickTarget; target >= 1; --target) {
    axis = svg::axis_around(span.first, span.second, target);
    const double widest = widest_column_label(pass, axis);
    right = page::kWidth - std::max(kRightMargin, std::ceil(widest / 2 + kPageEdge));
    const long steps = std::max(1L, axis.last_tick() - axis.first_tick());
    if ((right - left) / static_cast<double>(steps) >= widest + kTickLabelGap) break;
  }
  return Frame{PlotArea{left, top, right, top + kPlotHeight}, axis};
}

// The title, its subtitle and the legend from the top of the page, each
// wrapped to the width of the texts; the baseline of the legend's last
// row.
double draw_heading(svg::Document& doc, const std::string& title, const std::string& subtitle,
                    const std::vector<svg::LegendKey>& keys, double left) {
  const double y = svg::heading(doc, title, subtitle, left);
  return svg::legend(doc, keys, left, page::kWidth - page::kRightMargin, y + page::kLegendLeading + 4);
}

}  // namespace

std::string PlotLabels::covariate(std::size_t index) const {
  return outputs::covariate_name(covariates, index);
}

std::string PlotLabels::time_axis() const {
  return time_unit.empty() ? "Time" : "Time (" + time_unit + ")";
}

PlotArea plot_area() {
  return PlotArea{kLeftMargin, 0.0, page::kWidth - kRightMargin, kPlotHeight};
}

template <class Real>
int at_risk_count(const std::vector<Real>& ascending, double t) {
  const auto first = std::lower_bound(ascending.begin(), ascending.end(), t,
                                      [](Real value, double time) { return value < time; });
  return static_cast<int>(ascending.end() - first);
}

template <class Real>
int time_decimals_of(const std::vector<Real>& times, int at_least) {
  int decimals = std::min(at_least, kMaxTimeDecimals);
  for (const Real t : times) {
    if (decimals >= kMaxTimeDecimals) break;
    if (!std::isfinite(t)) continue;
    const std::string text = shortest(t);
    const std::size_t point = text.find('.');
    const std::size_t exponent = text.find('e');
    if (exponent != std::string::npos) {
      // 1e-05 or 1.5e-07: the decimals of the mantissa and the exponent's.
      int e = 0;
      std::from_chars(text.data() + exponent + 1, text.data() + text.size(), e);
      const int mantissa = point == std::string::npos ? 0 : static_cast<int>(exponent - point - 1);
      decimals = std::max(decimals, std::min(kMaxTimeDecimals, std::max(0, mantissa - e)));
    } else if (point != std::string::npos) {
      decimals = std::max(decimals, std::min(kMaxTimeDecimals, static_cast<int>(text.size() - point - 1)));
    }
  }
  return decimals;
}

template <class Real>
std::string covariate_set_text(const std::vector<Real>& values, const PlotLabels& labels) {
  // No-break spaces around "=" keep a setting on one line when the text
  // wraps. Six significant digits, as the named report gives a set: a value
  // typed stays as typed, a mean loses the digits of single precision's
  // noise (59.9938, not 59.993816).
  std::string text;
  for (const std::string& setting : labels.settings) text += (text.empty() ? "" : ", ") + setting;
  for (std::size_t k = 0; labels.settings.empty() && k < values.size(); ++k) {
    text += (k == 0 ? "" : ", ") + labels.covariate(k) + "\u00a0=\u00a0" + significant(values[k], 6);
  }
  return text;
}

template <class Real>
std::string render_svg(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels) {
  const std::string title = title_of(pass, labels);
  svg::Document doc;
  // The texts start where the plot area starts unless long names of the
  // numbers at risk move the area to the right. The heading is drawn first,
  // to learn where the area starts; the head of the document, which needs
  // the height, goes in front of it at the end.
  const double left = kLeftMargin;
  const double legend_baseline =
      draw_heading(doc, title, subtitle_of(pass.covariates, labels), legend_keys(pass, labels), left);
  const Frame frame = time_frame(pass, labels, legend_baseline + kLegendToPlot);
  const std::array<Drawn<Real>, 2> groups = drawn_groups(pass, labels);
  const double level = level_value(pass);
  draw_background_and_grid(doc, frame);
  for (const Drawn<Real>& g : groups) draw_group_band(doc, g, frame, level);
  draw_level(doc, pass, frame);
  for (const Drawn<Real>& g : groups) draw_group_curve(doc, g, frame, level);
  for (const Drawn<Real>& g : groups) draw_censor_marks(doc, g, frame);
  for (const Drawn<Real>& g : groups) draw_percentile_interval(doc, pass, g, frame);
  for (const Drawn<Real>& g : groups) draw_percentile_mark(doc, pass, g, frame);
  draw_axes(doc, frame, labels);
  const double last_row = draw_at_risk_table(doc, pass, labels, frame);
  const double text_width = page::kWidth - page::kRightMargin - left;
  svg::Document caption_doc;
  const double last_line = svg::text_lines(caption_doc, caption_lines(pass, labels, text_width), left,
                                           last_row + kCaptionGap, page::kCaptionLeading, "");
  doc.line("<g id=\"caption\" font-size=\"13\" fill=\"#222222\">\n" + caption_doc.text + "</g>");
  doc.line("</svg>");
  const double height = last_line + page::kBottomMargin;
  return svg::document_head(page::kWidth, height, title) + doc.text;
}

#define COXPCT_PLOT_INSTANCE(Real)                                                              \
  template std::string render_svg(const outputs::PassRecordOf<Real>&, const PlotLabels&);      \
  template int at_risk_count(const std::vector<Real>&, double);                                 \
  template int time_decimals_of(const std::vector<Real>&, int);                                 \
  template std::string covariate_set_text(const std::vector<Real>&, const PlotLabels&);
COXPCT_PLOT_INSTANCE(float)
COXPCT_PLOT_INSTANCE(double)
#undef COXPCT_PLOT_INSTANCE

}  // namespace coxpct::plots
