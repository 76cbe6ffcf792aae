// The picture of several percentile levels at once: the difference of the
// two groups' percentile times against p, with its pointwise 95% interval
// as a band, as an SVG document (FILE-difference.svg beside the curves).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plots/plot.h"

namespace coxpct::plots {

// One p of the run: TP1 - TP2 and its 95% limits. A NaN limit leaves a gap
// in the band at that p; an infinite one (a side with no limit: lower -Inf,
// upper +Inf) takes the band to the edge of the picture, and the caption
// says so. A NaN difference leaves out the point. The named-column mode's
// figures, in double.
struct DifferencePoint {
  double p = 0.0;
  double difference = 0.0;
  double lower = 0.0;  // 95%
  double upper = 0.0;
};

// The whole document, p on the horizontal axis from 0 to 1 and the
// difference on the vertical one (always showing 0), its subtitle naming
// the covariate set of the curves (or none: product-limit curves). The
// points may come in any order; every coordinate lies inside the plot area
// the document carries as <rect id="plot-area">. Pure.
std::string render_difference_svg(const std::vector<DifferencePoint>& points,
                                  const PlotLabels& labels = PlotLabels(),
                                  const std::vector<double>& covariates = {});

}  // namespace coxpct::plots
