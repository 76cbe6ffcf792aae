#include "plots/thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "outputs/pass_record.h"
#include "plots/plot.h"
#include "tests/support/svg_reading.h"

namespace coxpct::plots {
namespace {

using namespace coxpct::testing;  // NOLINT: test helpers read as plain words

// A falling staircase of `n` steps across `width` pixels and `height`
// pixels down, its steps bunched where `bunching` says (1: even; larger:
// crowded at the start, as the early deaths of a trial are).
std::vector<PixelStep> falling_steps(std::mt19937& rng, int n, double width, double height,
                                     double bunching) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> xs(static_cast<std::size_t>(n)), drops(static_cast<std::size_t>(n));
  for (double& x : xs) x = width * std::pow(unit(rng), bunching);
  std::sort(xs.begin(), xs.end());
  double total = 0.0;
  for (double& d : drops) total += d = unit(rng) < 0.05 ? 30.0 * unit(rng) : unit(rng);
  std::vector<PixelStep> steps;
  double y = 0.0;
  for (int i = 0; i < n; ++i) {
    y += drops[static_cast<std::size_t>(i)] * height / total;
    steps.push_back({xs[static_cast<std::size_t>(i)], y, y, false});
  }
  return steps;
}

// The height of a staircase that starts at `start` just after x.
double height_at(const std::vector<PixelStep>& steps, double start, double x) {
  const auto past = std::upper_bound(steps.begin(), steps.end(), x,
                                     [](double at, const PixelStep& s) { return at < s.x; });
  return past == steps.begin() ? start : std::prev(past)->a;
}

// Never more than one pixel off: at every x where either staircase steps
// (just after it) and halfway between, the drawn height lies within one
// pixel of the true one; every step left out is drawn by a kept step of its
// own pixel column at or after it, so it moves less than a pixel; the
// marked steps are drawn; and no pixel column holds more steps than its
// share of the fall allows.
TEST(Thinning, NeverMovesADrawnStepByMoreThanOnePixel) {
  std::mt19937 rng(20260401);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 10 + static_cast<int>(rng() % 20000);
    const double width = 100.0 + static_cast<double>(rng() % 800);
    const double height = 20.0 + static_cast<double>(rng() % 400);
    std::vector<PixelStep> steps = falling_steps(rng, n, width, height, 1.0 + (rng() % 4));
    const std::size_t marked = rng() % steps.size();
    steps[marked].keep = true;
    const std::vector<std::size_t> kept = steps_to_draw(steps, 0.0, 0.0);
    std::vector<PixelStep> drawn;
    for (std::size_t k : kept) drawn.push_back(steps[k]);
    ASSERT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), marked));
    std::vector<double> probes;
    for (const PixelStep& s : steps) probes.push_back(s.x);
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) probes.push_back((steps[i].x + steps[i + 1].x) / 2);
    double worst = 0.0;
    for (double x : probes) {
      worst = std::max(worst, std::fabs(height_at(drawn, 0.0, x) - height_at(steps, 0.0, x)));
    }
    EXPECT_LE(worst, 1.0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      while (kept[next] < i) ++next;
      ASSERT_LT(next, kept.size());
      EXPECT_EQ(std::floor(steps[kept[next]].x), std::floor(steps[i].x)) << i;
      EXPECT_LT(steps[kept[next]].x - steps[i].x, 1.0);
    }
    // One step per column for its last step, one for each pixel of fall
    // beyond that, and the marked one.
    EXPECT_LE(static_cast<double>(kept.size()), std::ceil(width) + 1 + height + 1);
  }
}

// A band's two sides are held to the pixel each.
TEST(Thinning, HoldsBothSidesOfABandToOnePixel) {
  std::vector<PixelStep> steps;
  for (int i = 0; i < 5000; ++i) {
    const double x = i * 0.05;
    steps.push_back({x, 100.0 - 0.01 * i, 200.0 + 0.03 * i, false});
  }
  const std::vector<std::size_t> kept = steps_to_draw(steps, 100.0, 200.0);
  double a = 100.0, b = 200.0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (next < kept.size() && kept[next] == i) {
      a = steps[i].a;
      b = steps[i].b;
      ++next;
    }
    EXPECT_LE(std::fabs(a - steps[i].a), 1.0);
    EXPECT_LE(std::fabs(b - steps[i].b), 1.0);
  }
  EXPECT_LT(kept.size(), 400u);
}

// A curve of 10^5 steps drawn by the picture: a few steps per pixel column,
// the step at the level drawn where it is, and the censoring marks of one
// column merged into one whose title counts them all.
TEST(Thinning, DrawsALargeCurveWithAFewStepsPerPixelColumn) {
  outputs::PassRecord pass;
  pass.number = 1;
  pass.p = 0.5f;
  const int n = 100000;
  for (int g = 0; g < 2; ++g) {
    outputs::GroupRecord& group = pass.groups[static_cast<std::size_t>(g)];
    group.state = intervals::CurveState::kFinished;
    group.survival.push_back(1.0f);
    for (int i = 1; i <= n; ++i) {
      group.event_times.push_back(static_cast<float>(i) / 1000.0f);
      group.survival.push_back(1.0f - static_cast<float>(i) / (n + 1.0f) * (g == 0 ? 0.9f : 0.8f));
      group.variance.push_back(1e-6f);
      group.follow_up_times.push_back(static_cast<float>(i) / 1000.0f);
      if (i % 3 == 0) group.censored_times.push_back(static_cast<float>(i) / 1000.0f);
    }
    pass.figures.groups[static_cast<std::size_t>(g)].state = intervals::CurveState::kFinished;
  }
  const std::string svg = render_svg(pass);
  const std::vector<Point> curve = path_points(attribute_of(svg, "id=\"curve-1\"", "d"));
  const PlotArea area = area_in_document(svg);
  EXPECT_LT(curve.size(), 2 * static_cast<std::size_t>(area.right - area.left) + 2 * 416 + 10);
  EXPECT_GT(curve.size(), 100u);
  EXPECT_EQ(censored_count(svg, "censored-1"), n / 3);
  EXPECT_LE(paths_in_group(svg, "censored-1").size(), static_cast<std::size_t>(area.right - area.left) + 1);
  EXPECT_LT(svg.size(), 300u * 1024u);
}

// The height of a drawn path at x: the last corner at or before x.
double drawn_height(const std::vector<Point>& corners, double x) {
  const auto past = std::upper_bound(corners.begin(), corners.end(), x,
                                     [](double at, const Point& p) { return at < p.x; });
  return past == corners.begin() ? corners.front().y : std::prev(past)->y;
}

// A random curve of thousands of steps over the times 0 to 100 (so that
// the time axis runs from 0 to 100), drawn as the picture writes it: at
// every event time and halfway between two, the drawn curve lies within
// one pixel of the exact one. A coordinate is written to 0.01, so a
// step's x may move by half of that: the drawn height at x is held to the
// exact heights within that much of x.
TEST(Thinning, DrawsEveryCurveWithinOnePixelOfItsSteps) {
  std::mt19937 rng(20261225);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    outputs::PassRecord pass;
    pass.number = 1;
    pass.p = 0.5f;
    const int n = 2000 + static_cast<int>(rng() % 60000);
    const double bunching = 1.0 + (rng() % 4);
    for (int g = 0; g < 2; ++g) {
      outputs::GroupRecord& group = pass.groups[static_cast<std::size_t>(g)];
      group.state = intervals::CurveState::kFinished;
      pass.figures.groups[static_cast<std::size_t>(g)].state = intervals::CurveState::kFinished;
      std::vector<float> times(static_cast<std::size_t>(n));
      for (float& t : times) t = static_cast<float>(100.0 * std::pow(unit(rng), bunching));
      std::sort(times.begin(), times.end());
      times.erase(std::unique(times.begin(), times.end()), times.end());
      double s = 1.0;
      group.survival.push_back(1.0f);
      for (float t : times) {
        s *= 1.0 - (unit(rng) < 0.01 ? 0.05 * unit(rng) : 2.0 * unit(rng) / n);
        group.event_times.push_back(t);
        group.survival.push_back(static_cast<float>(s));
        group.variance.push_back(1e-5f);
      }
      group.follow_up_times = times;
      group.follow_up_times.push_back(100.0f);
    }
    const std::string svg = render_svg(pass);
    const PlotArea a = area_in_document(svg);
    ASSERT_EQ(texts_in_group(svg, "tick-labels").back(), "100");
    const auto x_of = [&](double t) { return a.left + t / 100.0 * (a.right - a.left); };
    const auto y_of = [&](double s) { return a.bottom - s * (a.bottom - a.top); };
    const outputs::GroupRecord& group = pass.groups[0];
    std::vector<double> xs;
    for (float t : group.event_times) xs.push_back(x_of(t));
    std::vector<double> probes = xs;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) probes.push_back((xs[i] + xs[i + 1]) / 2);
    const std::vector<Point> corners = path_points(attribute_of(svg, "id=\"curve-1\"", "d"));
    ASSERT_LT(corners.size(), static_cast<std::size_t>(4 * (a.right - a.left)));
    double worst = 0.0;
    for (double x : probes) {
      const double drawn = drawn_height(corners, x);
      const auto first = std::upper_bound(xs.begin(), xs.end(), x - 0.005) - xs.begin();
      const auto last = std::upper_bound(xs.begin(), xs.end(), x + 0.005) - xs.begin();
      double nearest = std::numeric_limits<double>::infinity();
      for (auto k = first; k <= last; ++k) {
        nearest = std::min(nearest, std::fabs(drawn - y_of(group.survival[static_cast<std::size_t>(k)])));
      }
      worst = std::max(worst, nearest);
    }
    EXPECT_LE(worst, 1.0);
  }
}

}  // namespace
}  // namespace coxpct::plots
