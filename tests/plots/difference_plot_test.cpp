#include "plots/difference_plot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "outputs/file_write.h"
#include "session/run.h"
#include "tests/support/example_run.h"
#include "tests/support/png_image.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::plots {
namespace {

// The readers of the document, the picture and the example run.
using namespace coxpct::testing;  // NOLINT: test helpers read as plain words

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// p 0..1 maps to x = 84 + p * 786; with these figures the axis runs from
// -2 to 3 in steps of 1, so a difference d maps to y = 477 - (d + 2) * 75.2
// under a heading of one line each.
std::vector<DifferencePoint> hand_points() {
  return {{0.5f, 1.0f, 0.0f, 2.0f}, {0.25f, 0.5f, -1.0f, 2.5f}, {0.75f, -0.5f, -2.0f, 1.0f}};
}

std::vector<Point> data_points(const std::string& svg) {
  std::vector<Point> points;
  for (const char* marker : {"id=\"band\"", "id=\"difference\""}) {
    for (const Point& p : path_points(attribute_of(svg, marker, "d"))) points.push_back(p);
  }
  for (const std::string& tag : opening_tags_with(svg, "class=\"point\"")) {
    Point p{std::nan(""), std::nan("")};
    parse_number(attribute_of(tag, "class=\"point\"", "cx"), p.x);
    parse_number(attribute_of(tag, "class=\"point\"", "cy"), p.y);
    points.push_back(p);
  }
  for (const char* end : {"1", "2"}) {
    Point p{std::nan(""), std::nan("")};
    parse_number(attribute_of(svg, "id=\"zero\"", std::string("x") + end), p.x);
    parse_number(attribute_of(svg, "id=\"zero\"", std::string("y") + end), p.y);
    points.push_back(p);
  }
  return points;
}

// The points in order of p, the band along the upper limits and back along
// the lower ones, the zero line at 0.
TEST(DifferencePlot, PlacesTheHandCaseAtItsCoordinates) {
  const std::string svg = render_difference_svg(hand_points());
  EXPECT_EQ(attribute_of(svg, "id=\"difference\"", "d"),
            "M280.5,289L477,251.4L673.5,364.2");
  EXPECT_EQ(attribute_of(svg, "id=\"band\"", "d"),
            "M280.5,138.6L477,176.2L673.5,251.4"
            "L673.5,477L477,326.6L280.5,401.8Z");
  EXPECT_EQ(attribute_of(svg, "id=\"zero\"", "y1"), "326.60");
  EXPECT_EQ(count_of(svg, "class=\"point\""), 3u);
  const std::vector<std::string> labels = texts_in_group(svg, "tick-labels");
  EXPECT_EQ(std::vector<std::string>(labels.end() - 6, labels.end()),
            (std::vector<std::string>{"-2", "-1", "0", "1", "2", "3"}));
  EXPECT_EQ(labels.front(), "0.0");
  EXPECT_EQ(labels.at(10), "1.0");
}

// A point without limits leaves the band open there; a point without a
// difference or a p is left out.
TEST(DifferencePlot, BreaksTheBandWhereALimitIsMissing) {
  std::vector<DifferencePoint> points = hand_points();
  points.push_back({0.6f, 0.0f, kNaN, 1.0f});
  points.push_back({0.9f, kNaN, 0.0f, 1.0f});
  points.push_back({kNaN, 0.0f, 0.0f, 1.0f});
  const std::string svg = render_difference_svg(points);
  EXPECT_EQ(count_of(svg, "class=\"point\""), 4u);
  EXPECT_EQ(count_of(attribute_of(svg, "id=\"band\"", "d"), "M"), 2u);
  EXPECT_EQ(attribute_of(svg, "id=\"difference\"", "d"),
            "M280.5,289L477,251.4L555.6,326.6L673.5,364.2");
}

// A side with no limit (an infinite one: -Inf below, +Inf above) takes the
// band to the edge of the area there, and the caption says what that
// means; the axis is chosen from the finite figures alone.
TEST(DifferencePlot, TakesTheBandToTheEdgeWhereALimitIsOpen) {
  std::vector<DifferencePoint> points = hand_points();
  points[2].upper = kInf;
  points[1].lower = -kInf;
  const std::string svg = render_difference_svg(points);
  EXPECT_EQ(attribute_of(svg, "id=\"band\"", "d"),
            "M280.5,138.6L477,176.2L673.5,101"
            "L673.5,477L477,326.6L280.5,477Z");
  const std::vector<std::string> caption = texts_in_group(svg, "caption");
  ASSERT_EQ(caption.size(), 4u);
  EXPECT_EQ(caption[2].find("Where the band reaches the edge of the picture the interval has no "
                            "limit on that side"),
            0u);
  // An infinite limit on the wrong side is no interval: a gap at p = 0.5,
  // as a NaN leaves.
  points = hand_points();
  points[0].upper = -kInf;
  EXPECT_EQ(count_of(attribute_of(render_difference_svg(points), "id=\"band\"", "d"), "M"), 2u);
}

TEST(DifferencePlot, NamesTheGroupsAndTheUnit) {
  PlotLabels labels;
  labels.groups = {"Standard", "Test"};
  labels.time_unit = "months";
  const std::string svg = render_difference_svg(hand_points(), labels);
  EXPECT_NE(svg.find("<title>Difference of percentile times against p: Standard \u2212 Test</title>"),
            std::string::npos);
  EXPECT_NE(svg.find(">Difference of percentile times (months)</text>"), std::string::npos);
  EXPECT_EQ(texts_in_group(svg, "legend").at(0), "difference, shading: pointwise 95% interval");
  EXPECT_EQ(texts_in_group(svg, "caption").size(), 2u);
  EXPECT_EQ(texts_in_group(svg, "subtitle").at(0),
            "Product-limit (Kaplan\u2013Meier) estimates of the groups, no covariates");
}

// The covariate set of the curves is named under the title.
TEST(DifferencePlot, NamesTheCovariateSet) {
  PlotLabels labels;
  labels.covariates = {"karno", "age"};
  const std::string svg = render_difference_svg(hand_points(), labels, {60.0f, 62.5f});
  EXPECT_EQ(texts_in_group(svg, "subtitle").at(0),
            "Each group&apos;s Cox model, its curve at karno\u00a0=\u00a060, age\u00a0=\u00a062.5");
  // A mean over the groups' rows in the report's six significant digits.
  const std::string means = render_difference_svg(hand_points(), labels, {58.569344f, 0.000123456789f});
  EXPECT_EQ(texts_in_group(means, "subtitle").at(0),
            "Each group&apos;s Cox model, its curve at karno\u00a0=\u00a058.5693, age\u00a0=\u00a00.000123457");
}

std::vector<DifferencePoint> awkward_points() {
  return {{0.1f, kInf, 0.0f, 1.0f},  {0.2f, 1.0e30f, -1.0e30f, 1.0e30f},
          {-0.5f, 1.0f, 0.0f, 2.0f}, {2.0f, -3.0f, -4.0f, -kInf},
          {0.5f, 0.0f, 0.0f, 0.0f}};
}

TEST(DifferencePlot, KeepsEveryCoordinateInsideThePlotAreaAndIsWellFormed) {
  const bool have_xmllint = std::system("command -v xmllint >/dev/null 2>&1") == 0;
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::vector<std::vector<DifferencePoint>> cases = {hand_points(), awkward_points(), {}};
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    const std::string svg = render_difference_svg(cases[k]);
    // The area the page lays out for the data, as the document declares it.
    const PlotArea area = area_in_document(svg);
    EXPECT_GE(area.left, 84.0);  // wider for wide tick labels
    EXPECT_EQ(area.bottom - area.top, 376.0);
    for (const Point& p : data_points(svg)) {
      EXPECT_TRUE(p.x >= area.left && p.x <= area.right) << p.x;
      EXPECT_TRUE(p.y >= area.top && p.y <= area.bottom) << p.y;
    }
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
    if (!have_xmllint) continue;
    const std::string file = dir.path() + "/difference.svg";
    std::ofstream(file, std::ios::binary) << svg;
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>&1").c_str()), 0);
  }
}

// The veteran example at p = 0.1, 0.2, ..., 0.9 (the same covariates), run
// by the program with a result file, drawn and rendered.
TEST(DifferencePlot, OfTheVeteranExampleRendersToAPicture) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  std::string answers = "69 68\n3\n";
  for (int k = 1; k <= 9; ++k) answers += "60 62 5\n0." + std::to_string(k) + "\n1\n";
  answers.back() = '0';
  answers += "\n";
  session::OutputFiles files;
  files.json = dir.path() + "/run.json";
  ASSERT_EQ(run_veteran_example(answers, files), 0);
  // The result file is JSON Lines: the inputs, then one line per pass.
  std::istringstream lines(read_file(dir.path() + "/run.json"));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  std::vector<DifferencePoint> points;
  while (std::getline(lines, line)) {
    const nlohmann::json pass = nlohmann::json::parse(line);
    ASSERT_EQ(pass.at("outcome"), "reported");
    points.push_back({pass.at("p").get<float>(), pass.at("difference").get<float>(),
                      pass.at("ci95").at("lower").get<float>(),
                      pass.at("ci95").at("upper").get<float>()});
  }
  ASSERT_EQ(points.size(), 9u);
  PlotLabels labels;
  labels.groups = {"Standard", "Test"};
  labels.time_unit = "months";
  const std::string svg = render_difference_svg(points, labels);
  EXPECT_EQ(count_of(svg, "class=\"point\""), 9u);
  const outputs::FileWrite written =
      outputs::write_rendered(dir.path() + "/example-difference.svg", [&] { return svg; });
  ASSERT_TRUE(written.ok) << written.error;
  if (!coxpct::testing::have_rsvg_convert()) GTEST_SKIP() << "rsvg-convert is not installed";
  const std::string png = dir.path() + "/example-difference.png";
  ASSERT_TRUE(coxpct::testing::render_png(written.path, png));
  const coxpct::testing::RgbImage image = coxpct::testing::read_png(png);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.width, 900);
  EXPECT_GT(coxpct::testing::pixels_not_white(image), image.width * image.height / 50);
  EXPECT_GT(coxpct::testing::pixels_near(image, 0x009E73, 24), 300);
}

}  // namespace
}  // namespace coxpct::plots
