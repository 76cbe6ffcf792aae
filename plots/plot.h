// The picture of one pass: both groups' adjusted survival curves as step
// functions with their pointwise 95% bands and censoring marks, the level
// 1 - p with the percentile times and their intervals on it, the numbers at
// risk under the time axis, and a caption with the pass's figures, as an
// SVG document.
#pragma once

#include <array>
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
// label "Time" and a unit "months" gives "Time (months)".
struct PlotLabels {
  std::array<std::string, 2> groups{{"Group 1", "Group 2"}};
  std::vector<std::string> covariates;
  // The caption's covariates as written ("celltype = large"), for a
  // categorical covariate, whose level is no single value of the record;
  // when empty, each covariate's name and value.
  std::vector<std::string> settings;
  std::string time_unit;

  std::string covariate(std::size_t index) const;  // 0-based
  std::string time_axis() const;
};

// The whole document. Pure: the same record gives the same bytes (fixed
// number formats, no locale). Non-finite figures are left out of the
// drawing (a gap in a curve, no band, no marker) and shown as "NaN", "Inf"
// or "-Inf" in the caption. The caption gives the console's figures with
// the four decimals it shows, the named-column mode's doubles in full.
template <class Real>
std::string render_svg(const outputs::PassRecordOf<Real>& pass,
                       const PlotLabels& labels = PlotLabels());

PlotArea plot_area();

// The number of times in `ascending` that are at least t: the group's
// count at risk just before t.
template <class Real>
int at_risk_count(const std::vector<Real>& ascending, double t);

using svg::xml_escape;

}  // namespace coxpct::plots
