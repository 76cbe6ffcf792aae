/*
 * Walks the steps once and measures each against the heights last drawn, not against its
 * neighbour, so a run of small changes cannot add up unnoticed.
 */
#include "plots/thinning.h"

#include <cmath>

namespace coxpct::plots {

std::vector<std::size_t> steps_to_draw(const std::vector<PixelStep>& steps, double start_a,
                                       double start_b, double tolerance) {
  std::vector<std::size_t> drawn;
  double a = start_a;
  double b = start_b;
  for (std::size_t j = 0; j < steps.size(); ++j) {
    const PixelStep& s = steps[j];
    // Floor rather than truncation keeps x = -0.5 and x = 0.5 in different columns.
    const bool last_of_column =
        j + 1 == steps.size() || std::floor(steps[j + 1].x) != std::floor(s.x);
    if (s.keep || last_of_column || std::fabs(s.a - a) > tolerance ||
        std::fabs(s.b - b) > tolerance) {
      drawn.push_back(j);
      a = s.a;
      b = s.b;
    }
  }
  return drawn;
}

}  // namespace coxpct::plots
