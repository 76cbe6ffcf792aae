// The picture of one pass: both groups' survival curves (adjusted at the
// pass's covariates, or product-limit without covariates) as step
// functions with their pointwise 95% bands and censoring marks, the level
// 1 - p with the percentile times and their intervals on it, the numbers at
// risk under the time axis, and a caption with the pass's figures, as an
// SVG document. Every text is measured (plots/text_layout.h) and the page
// is laid out around it: the left margin holds the longest name of the
// numbers-at-risk table, the legend and the caption wrap, and the picture
// grows downwards to hold them. A curve of many steps is drawn thinned
// (plots/thinning.h): within one pixel of every step, with the steps at
// the level 1 - p drawn exactly, and the censoring marks of one pixel
// column merged into one mark whose <title> gives their count.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/pass_record.h"
#include "plots/svg.h"

namespace coxpct::plots {

// The rectangle of the data, in SVG user units; every coordinate of the
// curves, bands, censoring marks, level line, markers and interval bars
// lies inside it. The document carries it as <rect id="plot-area">.
using PlotArea = svg::Area;

// What the picture calls things. An empty covariate name, or one beyond
// the list, is shown as z1, z2, ...; an empty time unit gives the axis
// label "Time" and a unit "months" gives "Time (months)". The times of the
// caption are shown with `time_decimals` decimals, the precision of the
// data's times (time_decimals_of); unset, the picture finds it from the
// times of the pass.
struct PlotLabels {
  std::array<std::string, 2> groups{{"Group 1", "Group 2"}};
  std::vector<std::string> covariates;
  // The caption's covariates as written ("celltype = large"), for a
  // categorical covariate, whose level is no single value of the record;
  // when empty, each covariate's name and value.
  std::vector<std::string> settings;
  std::string time_unit;
  std::optional<int> time_decimals;

  std::string covariate(std::size_t index) const;  // 0-based
  std::string time_axis() const;
};

// The whole document. Pure: the same record gives the same bytes (fixed
// number formats, no locale). Non-finite figures are left out of the
// drawing (a gap in a curve, no band, no marker) and shown as "NaN", "Inf"
// or "-Inf" in the caption.
// Written once over the real type of the record: the console's single
// precision and the named-column mode's double.
template <class Real>
std::string render_svg(const outputs::PassRecordOf<Real>& pass, const PlotLabels& labels = PlotLabels());

PlotArea plot_area();

// The number of times in `ascending` that are at least t: the group's
// count at risk just before t.
template <class Real>
int at_risk_count(const std::vector<Real>& ascending, double t);

// The decimals the times need to be written as they were read: 0 for whole
// days, 4 for 2.3655; at most kMaxTimeDecimals. Non-finite times are left
// out. O(n), stopping early at the most.
constexpr int kMaxTimeDecimals = 6;
template <class Real>
int time_decimals_of(const std::vector<Real>& times, int at_least = 0);

// The covariate set as the titles name it: "karno = 60, age = 62", each
// "=" between no-break spaces, each value in six significant digits.
template <class Real>
std::string covariate_set_text(const std::vector<Real>& values, const PlotLabels& labels);

using svg::xml_escape;

}  // namespace coxpct::plots
