// The picture of one pass: both groups' adjusted survival curves as step
// functions with their pointwise 95% bands, the level 1 - p, the percentile
// times on it, and a caption with the pass's figures, as an SVG document.
#pragma once

#include <string>
#include <string_view>

#include "driver/pass_record.h"
#include "driver/result_file.h"

namespace coxpct::driver {

// The rectangle of the data, in SVG user units; every coordinate of the
// curves, bands, level line and markers lies inside it. The document carries
// it as <rect id="plot-area">.
struct PlotArea {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

// The whole document. Pure: the same record gives the same bytes (fixed
// number formats, no locale). Non-finite figures are left out of the
// drawing (a gap in a curve, no band, no marker) and shown as "NaN", "Inf"
// or "-Inf" in the caption.
std::string render_svg(const PassRecord& pass);

PlotArea plot_area();

// The file of pass k: "curves.svg" gives "curves-1.svg", "out/curves" gives
// "out/curves-1". Only a dot inside the last path component starts an
// extension, and not a leading one (".svg" gives ".svg-1").
std::string plot_file_name(std::string_view requested, int pass_number);

// Renders the pass and writes it to plot_file_name(requested, pass.number)
// through a temporary file and a rename. Never throws.
FileWrite write_plot_file(std::string_view requested, const PassRecord& pass);

// Text with &, <, >, " and ' replaced by entities, and control characters
// that XML forbids replaced by '?'.
std::string xml_escape(std::string_view text);

}  // namespace coxpct::driver
