// Step functions thinned for drawing: a curve of a million steps is drawn
// with at most a few steps per pixel column and still lies within one
// pixel of every step it had.
//
// A staircase in page coordinates starts at a height and changes height at
// each step's x (ascending). A step is drawn when it is the last of its
// pixel column (x between two whole numbers), when it is marked to keep,
// or when leaving it out would put the drawn height more than `tolerance`
// from its own; a step left out therefore changes the drawn height less
// than `tolerance`, and is drawn by the next step of its column, less than
// one pixel to its right. Each column holds one step drawn for its last
// step, and a step drawn for the tolerance needs that much change of
// height, so a falling curve of height H pixels across W columns has at
// most W + H / tolerance steps drawn. O(steps).
#pragma once

#include <cstddef>
#include <vector>

namespace coxpct::plots {

// One step: at x the drawn heights become `a` and `b` (a curve uses `a`
// alone, with b = a; a band its top and bottom).
struct PixelStep {
  double x = 0.0;
  double a = 0.0;
  double b = 0.0;
  bool keep = false;  // drawn whatever the rule says (the percentile's steps)
};

// The indices of the steps to draw, ascending, for a staircase that starts
// at heights (start_a, start_b).
std::vector<std::size_t> steps_to_draw(const std::vector<PixelStep>& steps, double start_a,
                                       double start_b, double tolerance = 1.0);

}  // namespace coxpct::plots
