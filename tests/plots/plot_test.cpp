#include "plots/plot.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// Group g of the pass, finished: its curve, variance and percentile time.
void set_group(outputs::PassRecord& pass, int g, std::vector<float> ue, std::vector<float> surv,
               std::vector<float> svar, float tp) {
  outputs::GroupRecord& group = pass.groups[static_cast<std::size_t>(g - 1)];
  group.state = intervals::CurveState::kFinished;
  group.event_times = std::move(ue);
  group.survival = std::move(surv);
  group.variance = std::move(svar);
  intervals::GroupFigures& figures = pass.figures.groups[static_cast<std::size_t>(g - 1)];
  figures.state = intervals::CurveState::kFinished;
  figures.time = tp;
}

// Times 0..4 map to x = 84 + t * 196.5, probabilities to y = 500 - s * 416.
outputs::PassRecord hand_pass() {
  outputs::PassRecord pass;
  pass.number = 1;
  pass.covariates = {1.0f, 0.5f};
  pass.p = 0.4f;
  set_group(pass, 1, {1, 2, 4}, {1, 0.9f, 0.5f, 0.3f}, {0.04f, 0.16f, 0.01f}, 2.5f);
  set_group(pass, 2, {0.5f, 3}, {1, 0.7f, 0.4f}, {0.0f, 0.01f}, 1.75f);
  pass.figures.difference = 0.75f;
  pass.figures.grid.ci95 = intervals::Limits<float>{-1.2f, 2.3f, {}};
  pass.figures.grid.ci90 = intervals::Limits<float>{-0.9f, 2.0f, {}};
  return pass;
}

outputs::PassRecord non_finite_pass() {
  outputs::PassRecord pass = hand_pass();
  pass.p = kNaN;
  pass.covariates = {kInf, -kInf};
  set_group(pass, 1, {1, kNaN, 3, kInf}, {1, 0.8f, kNaN, 0.4f, -kInf},
                      {kNaN, -1.0f, kInf, 0.02f}, kNaN);
  set_group(pass, 2, {0.5f, 2}, {1, kInf, 0.2f}, {kInf, kNaN}, kInf);
  pass.figures.difference = kNaN;
  pass.figures.grid.ci95 = intervals::Limits<float>{kNaN, kInf, {}};
  pass.figures.grid.ci90.reset();
  return pass;
}

outputs::PassRecord many_covariates_pass() {
  outputs::PassRecord pass = hand_pass();
  pass.number = 12;
  pass.covariates.assign(12, -1234.5f);
  return pass;
}

// Censoring marks at the top and the bottom of the area, intervals that
// run past both ends of the time axis.
outputs::PassRecord marked_pass() {
  outputs::PassRecord pass = hand_pass();
  pass.groups[0].follow_up_times = {0.25f, 1, 2, 4, 4};
  pass.groups[0].censored_times = {0.25f, 4};
  pass.groups[1].follow_up_times = {0.5f, 3};
  pass.groups[1].censored_times = {3};
  pass.figures.groups[0].interval.ci95 = intervals::Limits<float>{-100.0f, 1.0e30f, {}};
  pass.figures.groups[1].interval.ci95 = intervals::Limits<float>{0.5f, 2.5f, {}};
  return pass;
}

outputs::PassRecord empty_groups_pass() {
  outputs::PassRecord pass;
  pass.number = 2;
  pass.p = 0.5f;
  return pass;
}

// Every point of the data layers: curves, bands, censoring marks, level
// line, markers and interval bars.
std::vector<Point> data_points(const std::string& svg) {
  std::vector<Point> points;
  for (const char* marker : {"class=\"curve\"", "class=\"band\"", "class=\"censored\"",
                             "class=\"percentile-interval\""}) {
    for (const std::string& tag : opening_tags_with(svg, marker)) {
      for (const Point& p : path_points(attribute_of(tag, marker, "d"))) points.push_back(p);
    }
  }
  for (const char* marker : {"id=\"level\"", "class=\"percentile-drop\""}) {
    for (const std::string& tag : opening_tags_with(svg, marker)) {
      for (const char* end : {"1", "2"}) {
        Point p{std::nan(""), std::nan("")};
        parse_number(attribute_of(tag, marker, std::string("x") + end), p.x);
        parse_number(attribute_of(tag, marker, std::string("y") + end), p.y);
        points.push_back(p);
      }
    }
  }
  for (const std::string& tag : opening_tags_with(svg, "class=\"percentile\"")) {
    Point p{std::nan(""), std::nan("")};
    parse_number(attribute_of(tag, "class=\"percentile\"", "cx"), p.x);
    parse_number(attribute_of(tag, "class=\"percentile\"", "cy"), p.y);
    points.push_back(p);
  }
  return points;
}

struct NamedPass {
  const char* name;
  outputs::PassRecord (*make)();
};

const NamedPass kPasses[] = {
    {"hand", hand_pass},
    {"non_finite", non_finite_pass},
    {"many_covariates", many_covariates_pass},
    {"empty_groups", empty_groups_pass},
    {"marked", marked_pass},
};

// ---- the document ---------------------------------------------------------------

TEST(PlotDocument, IsWellFormedXmlForEveryKindOfPass) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint is not installed";
  }
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  for (const NamedPass& named : kPasses) {
    SCOPED_TRACE(named.name);
    const std::string file = dir.path() + "/" + named.name + ".svg";
    std::ofstream(file, std::ios::binary) << render_svg(named.make());
    const std::string command = "xmllint --noout '" + file + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
}

TEST(PlotDocument, HasOneCurvePerGroupTheLevelLineAndTheLegend) {
  const std::string svg = render_svg(hand_pass());
  EXPECT_EQ(count_of(svg, "class=\"curve\""), 2u);
  EXPECT_EQ(count_of(svg, "id=\"curve-1\""), 1u);
  EXPECT_EQ(count_of(svg, "id=\"curve-2\""), 1u);
  EXPECT_EQ(count_of(svg, "id=\"level\""), 1u);
  EXPECT_EQ(count_of(svg, "class=\"percentile\""), 2u);
  EXPECT_NE(attribute_of(svg, "id=\"curve-1\"", "stroke"),
            attribute_of(svg, "id=\"curve-2\"", "stroke"));
  EXPECT_EQ(attribute_of(svg, "id=\"level\"", "stroke-dasharray"), "7 5");
  const std::vector<std::string> legend = texts_in_group(svg, "legend");
  EXPECT_EQ(legend.at(0), "Group 1");
  EXPECT_EQ(legend.at(1), "Group 2");
  EXPECT_NE(svg.find(">Time</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Survival probability</text>"), std::string::npos);
}

// The first pass of the bundled example, drawn by the program itself: a
// well-formed document with both curves, their bands, the level and both
// percentile marks, every data coordinate inside the plot area.
TEST(PlotDocument, OfARealRunHasEverythingInsideThePlotArea) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  session::OutputFiles files;
  files.plot = dir.path() + "/curves.svg";
  ASSERT_EQ(coxpct::testing::run_veteran_example(coxpct::testing::kExampleFirstPass, files), 0);
  const std::string file = dir.path() + "/curves-1.svg";
  const std::string svg = read_file(file);
  ASSERT_FALSE(svg.empty());
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>&1").c_str()), 0);
  }
  EXPECT_EQ(count_of(svg, "id=\"curve-1\""), 1u);
  EXPECT_EQ(count_of(svg, "id=\"curve-2\""), 1u);
  EXPECT_EQ(count_of(svg, "class=\"band\""), 2u);
  EXPECT_EQ(count_of(svg, "id=\"level\""), 1u);
  EXPECT_EQ(count_of(svg, "class=\"percentile\""), 2u);
  const PlotArea area = area_in_document(svg);
  const std::vector<Point> points = data_points(svg);
  // 69 and 68 subjects: dozens of steps per curve.
  EXPECT_GT(points.size(), 100u);
  for (const Point& p : points) {
    EXPECT_TRUE(p.x >= area.left && p.x <= area.right) << p.x;
    EXPECT_TRUE(p.y >= area.top && p.y <= area.bottom) << p.y;
  }
  // Each percentile time is followed by its 95% interval (the caption may
  // wrap between the two).
  for (const char* piece : {"percentile times: Group 1 = 3.2693", "(1.8398, 4.3368)",
                            "Group 2 = 1.9794", "(1.6756, 2.9569)"}) {
    EXPECT_NE(svg.find(piece), std::string::npos) << piece;
  }
  // Every subject is at risk at time 0, and the veteran data have censored
  // subjects in both groups (9 in all).
  EXPECT_EQ(texts_in_group(svg, "at-risk-1").at(1), "69");
  EXPECT_EQ(texts_in_group(svg, "at-risk-2").at(1), "68");
  EXPECT_EQ(censored_count(svg, "censored-1") + censored_count(svg, "censored-2"), 9);
}

// The example's picture rendered to PNG: not blank, both curves' colours
// drawn, and the size of the page.
TEST(PlotDocument, OfARealRunRendersToAPictureWithBothCurves) {
  if (!coxpct::testing::have_rsvg_convert()) GTEST_SKIP() << "rsvg-convert is not installed";
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  session::OutputFiles files;
  files.plot = dir.path() + "/curves.svg";
  ASSERT_EQ(coxpct::testing::run_veteran_example(coxpct::testing::kExampleFirstPass, files), 0);
  const std::string png = dir.path() + "/curves-1.png";
  ASSERT_TRUE(coxpct::testing::render_png(dir.path() + "/curves-1.svg", png));
  const coxpct::testing::RgbImage image = coxpct::testing::read_png(png);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.width, 900);
  const int pixels = image.width * image.height;
  EXPECT_GT(coxpct::testing::pixels_not_white(image), pixels / 50);
  EXPECT_GT(coxpct::testing::pixels_near(image, 0x0072B2, 24), 500);  // group 1
  EXPECT_GT(coxpct::testing::pixels_near(image, 0xD55E00, 24), 500);  // group 2
}

// A censored time gets an upright tick at the height the curve has there,
// after any drop at the same time; a tick at the top is cut at the area.
TEST(PlotDocument, MarksEachCensoredTimeOnItsCurve) {
  outputs::PassRecord pass = hand_pass();
  pass.groups[0].follow_up_times = {0.5f, 1, 2, 2, 3, 4};
  pass.groups[0].censored_times = {0.5f, 2, 3};
  const std::string svg = render_svg(pass);
  // t = 0.5: S = 1 (y 84); t = 2: S(2) = 0.5 (y 292); t = 3: 0.5.
  EXPECT_EQ(paths_in_group(svg, "censored-1"),
            (std::vector<std::string>{"M182.25,101V106", "M477,304V314", "M673.5,304V314"}));
  EXPECT_EQ(texts_of_titles(svg, "censored-1"),
            (std::vector<std::string>{"1 censored", "1 censored", "1 censored"}));
  EXPECT_TRUE(paths_in_group(svg, "censored-2").empty());
}

// The curve goes on flat from its last event time to the last time a
// subject was followed, and the axis reaches that time.
TEST(PlotDocument, ExtendsACurveToItsLastFollowUpTime) {
  outputs::PassRecord pass = hand_pass();
  pass.groups[1].follow_up_times = {0.5f, 3, 3.5f};
  pass.groups[1].censored_times = {3.5f};
  EXPECT_EQ(attribute_of(render_svg(pass), "id=\"curve-2\"", "d"),
            "M84,101H182.25V225.8H673.5V350.6H771.75");
}

TEST(PlotDocument, TabulatesTheNumbersAtRiskAtTheTicks) {
  outputs::PassRecord pass = hand_pass();
  pass.groups[0].follow_up_times = {0.5f, 1, 2, 2, 3, 4};
  pass.groups[1].follow_up_times = {0.25f, 0.5f, 3};
  const std::string svg = render_svg(pass);
  // Ticks 0, 0.5, ..., 4.
  EXPECT_EQ(texts_in_group(svg, "at-risk-1"),
            (std::vector<std::string>{"Group 1", "6", "6", "5", "4", "4", "2", "2", "1", "1"}));
  EXPECT_EQ(texts_in_group(svg, "at-risk-2"),
            (std::vector<std::string>{"Group 2", "3", "2", "1", "1", "1", "1", "1", "0", "0"}));
  EXPECT_EQ(texts_in_group(svg, "at-risk").at(0), "Number at risk");
}

TEST(AtRiskCount, CountsTheTimesAtOrAfterT) {
  const std::vector<float> times = {1, 2, 2, 5};
  struct Case {
    double t;
    int count;
  };
  const Case cases[] = {{0, 4}, {1, 4}, {1.5, 3}, {2, 3}, {2.5, 1}, {5, 1}, {5.1, 0}};
  for (const Case& c : cases) EXPECT_EQ(at_risk_count(times, c.t), c.count) << c.t;
  EXPECT_EQ(at_risk_count(std::vector<float>{}, 0.0), 0);
}

// Each group's interval for its percentile time is a bar beside the level
// line (group 1 above, group 2 below) with a cap at each end; without an
// interval, or with a limit that is not finite, there is no bar.
TEST(PlotDocument, DrawsEachGroupsPercentileIntervalOnTheLevelLine) {
  outputs::PassRecord pass = hand_pass();
  pass.figures.groups[0].interval.ci95 = intervals::Limits<float>{2.0f, 3.0f, {}};
  pass.figures.groups[1].interval.ci95 = intervals::Limits<float>{1.0f, 10.0f, {}};  // cut at the area
  std::string svg = render_svg(pass);
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-interval-1\"", "d"),
            "M477,258.4H673.5M477,254.4V262.4M673.5,254.4V262.4");
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-interval-2\"", "d"),
            "M280.5,276.4H870M280.5,272.4V280.4M870,272.4V280.4");
  const std::vector<std::string> caption = texts_in_group(svg, "caption");
  // The data's times have one decimal, and so have the caption's.
  EXPECT_EQ(caption.at(0),
            "p = 0.4, level 1 \u2212 p = 0.6; percentile times: Group 1 = 2.5 (2.0, 3.0), "
            "Group 2 = 1.8 (1.0, 10.0)");
  pass.figures.groups[0].interval.ci95 = intervals::Limits<float>{kNaN, 3.0f, {}};
  pass.figures.groups[1].interval.ci95.reset();
  svg = render_svg(pass);
  EXPECT_EQ(count_of(svg, "class=\"percentile-interval\""), 0u);
}

// An interval with no upper limit runs from its lower limit to the right
// edge of the area and ends there in an arrow head, not a cap; the caption
// says "not reached" for every open side, and what the arrow means.
TEST(PlotDocument, DrawsAnIntervalWithNoUpperLimitToTheEdgeWithAnArrow) {
  outputs::PassRecord pass = hand_pass();
  pass.figures.groups[0].interval.ci95 = intervals::Limits<float>{2.0f, 4.0f, {false, true}};
  pass.figures.groups[1].interval.ci95 = intervals::Limits<float>{1.0f, 3.0f, {}};
  pass.figures.grid.ci95 = intervals::Limits<float>{-1.2f, 2.3f, {true, true}};
  const std::string svg = render_svg(pass);
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-interval-1\"", "d"),
            "M477,258.4H870M477,254.4V262.4M861,254.4L870,258.4L861,262.4");
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-interval-2\"", "d"),
            "M280.5,276.4H673.5M280.5,272.4V280.4M673.5,272.4V280.4");
  std::string caption;
  for (const std::string& line : texts_in_group(svg, "caption")) caption += line + " ";
  EXPECT_NE(caption.find("Group 1 = 2.5 (2.0, not reached)"), std::string::npos) << caption;
  EXPECT_NE(caption.find("95% CI (not reached, not reached)"), std::string::npos) << caption;
  EXPECT_NE(caption.find("A bar that runs to the right edge with an arrow has no upper limit"),
            std::string::npos)
      << caption;
  // Without an open bar the note is left out.
  pass.figures.groups[0].interval.ci95 = intervals::Limits<float>{2.0f, 4.0f, {}};
  EXPECT_EQ(render_svg(pass).find("with an arrow"), std::string::npos);
}

// The curve holds SURV(i-1) up to UE(i) and drops there; the band of a step
// is clipped to [0, 1]; the level and the marks sit at 1 - p.
TEST(PlotDocument, PlacesTheHandCaseAtItsCoordinates) {
  const std::string svg = render_svg(hand_pass());
  EXPECT_EQ(attribute_of(svg, "id=\"curve-1\"", "d"),
            "M84,101H280.5V142.6H477V309H870V392.2");
  EXPECT_EQ(attribute_of(svg, "id=\"curve-2\"", "d"), "M84,101H182.25V225.8H673.5V350.6");
  // Group 1: S 0.9 +/- 0.392 is clipped at 1; S 0.5 +/- 0.784 at both ends.
  EXPECT_EQ(attribute_of(svg, "id=\"band-1\"", "d"),
            "M280.5,101H870V517H477V305.67H280.5Z");
  // Group 2: a zero variance gives no shading; S 0.7 +/- 0.196.
  EXPECT_EQ(attribute_of(svg, "id=\"band-2\"", "d"), "");
  EXPECT_EQ(attribute_of(svg, "id=\"level\"", "y1"), "267.40");
  EXPECT_EQ(attribute_of(svg, "id=\"level\"", "x1"), "84.00");
  EXPECT_EQ(attribute_of(svg, "id=\"level\"", "x2"), "870.00");
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-1\"", "cx"), "575.25");
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-1\"", "cy"), "267.40");
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-2\"", "cx"), "427.88");
}

TEST(PlotDocument, ShadesTheBandOfEveryStepWithAPositiveVariance) {
  outputs::PassRecord pass = hand_pass();
  pass.groups[1].variance = {0.01f, 0.01f};
  const std::string svg = render_svg(pass);
  // S 0.7 +/- 0.196 between 0.5 and 3; the last value has no width.
  EXPECT_EQ(attribute_of(svg, "id=\"band-2\"", "d"), "M182.25,144.26H673.5V307.34H182.25Z");
}

TEST(PlotDocument, KeepsEveryDataCoordinateInsideThePlotArea) {
  for (const NamedPass& named : kPasses) {
    SCOPED_TRACE(named.name);
    const std::string svg = render_svg(named.make());
    const PlotArea area = area_in_document(svg);
    EXPECT_EQ(area.left, plot_area().left);
    EXPECT_EQ(area.bottom - area.top, plot_area().bottom - plot_area().top);
    const std::vector<Point> points = data_points(svg);
    EXPECT_FALSE(points.empty());
    for (const Point& p : points) {
      EXPECT_TRUE(p.x >= area.left && p.x <= area.right) << p.x;
      EXPECT_TRUE(p.y >= area.top && p.y <= area.bottom) << p.y;
    }
  }
}

TEST(PlotDocument, WritesOnlyFiniteNumbersInItsAttributes) {
  const std::regex numeric_attribute(
      "\\s(x|y|x1|y1|x2|y2|cx|cy|r|width|height)=\"([^\"%]*)\"");
  for (const NamedPass& named : kPasses) {
    SCOPED_TRACE(named.name);
    const std::string svg = render_svg(named.make());
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), numeric_attribute);
         it != std::sregex_iterator(); ++it) {
      double value = 0;
      EXPECT_TRUE(parse_number((*it)[2], value)) << (*it)[0];
      EXPECT_TRUE(std::isfinite(value)) << (*it)[0];
    }
    for (const std::string& tag : opening_tags_with(svg, " d=\"")) {
      const std::string d = attribute_of(tag, " d=\"", "d");
      EXPECT_EQ(d.find_first_not_of("MHVZ0123456789.,"), std::string::npos) << d;
    }
  }
}

TEST(PlotDocument, BreaksACurveAtAValueItCannotPlace) {
  outputs::PassRecord pass = hand_pass();
  pass.groups[0].survival = {1, 0.9f, kNaN, 0.3f};
  const std::string svg = render_svg(pass);
  EXPECT_EQ(attribute_of(svg, "id=\"curve-1\"", "d"),
            "M84,101H280.5V142.6H477M870,392.2");
}

TEST(PlotDocument, LeavesOutTheLevelAndTheMarksWhenTheyCannotBePlaced) {
  const std::string svg = render_svg(non_finite_pass());
  EXPECT_EQ(count_of(svg, "id=\"level\""), 0u);
  EXPECT_EQ(count_of(svg, "class=\"percentile\""), 0u);
  EXPECT_EQ(count_of(svg, "class=\"curve\""), 2u);
}

// The caption's lines joined with blanks: its wrapping aside.
std::string caption_text(const std::string& svg) {
  std::string text;
  for (const std::string& line : texts_in_group(svg, "caption")) text += (text.empty() ? "" : " ") + line;
  return text;
}

TEST(PlotDocument, CaptionStatesTheFiguresOfThePass) {
  const std::string svg = render_svg(hand_pass());
  const std::vector<std::string> caption = texts_in_group(svg, "caption");
  ASSERT_GE(caption.size(), 3u);
  EXPECT_EQ(caption[0],
            "p = 0.4, level 1 \u2212 p = 0.6; percentile times: Group 1 = 2.5, Group 2 = 1.8");
  EXPECT_EQ(caption[1],
            "Difference (Group 1 \u2212 Group 2) = 0.8; 95% CI (-1.2, 2.3); 90% CI (-0.9, 2.0)");
  EXPECT_NE(caption_text(svg).find(
                "Ticks on a curve mark censored times; a bar beside the level line is a "
                "group&apos;s 95% interval for its percentile time. Percentile times are "
                "interpolated between event times, so a mark may sit between two steps of a "
                "curve."),
            std::string::npos);
}

// The caption's times have the decimals of the data's: whole days stay
// whole, months recorded to four decimals keep four.
TEST(PlotDocument, CaptionShowsTimesToThePrecisionOfTheData) {
  struct Case {
    float scale;
    std::optional<int> decimals;
    const char* times;
  };
  const Case cases[] = {
      {100.0f, std::nullopt, "Group 1 = 250 (200, 300), Group 2 = 175"},
      {1.0f, std::nullopt, "Group 1 = 2.5 (2.0, 3.0), Group 2 = 1.8"},
      {1.0f, 4, "Group 1 = 2.5000 (2.0000, 3.0000), Group 2 = 1.7500"},
  };
  for (const Case& c : cases) {
    outputs::PassRecord pass = hand_pass();
    for (outputs::GroupRecord& g : pass.groups) {
      for (float& t : g.event_times) t *= c.scale;
    }
    pass.figures.groups[0].time = 2.5f * c.scale;
    pass.figures.groups[1].time = 1.75f * c.scale;
    pass.figures.groups[0].interval.ci95 = intervals::Limits<float>{2.0f * c.scale, 3.0f * c.scale, {}};
    PlotLabels labels;
    labels.time_decimals = c.decimals;
    EXPECT_NE(caption_text(render_svg(pass, labels)).find(c.times), std::string::npos) << c.times;
  }
  EXPECT_EQ(time_decimals_of<float>({1, 2, 365}), 0);
  EXPECT_EQ(time_decimals_of<float>({1, 2.3655f, 0.5f}), 4);
  EXPECT_EQ(time_decimals_of<float>({1e-5f}), 5);
  EXPECT_EQ(time_decimals_of<float>({1.0e-9f, kNaN}), kMaxTimeDecimals);
  EXPECT_EQ(time_decimals_of<float>({3.0e7f}), 0);
}

// A warning of the pass gets a paragraph of its own before the reading
// note, and the limits are those the report showed: the exact ones when it
// did.
TEST(PlotDocument, CaptionSaysWhereTheIntervalIsWeakAndShowsTheShownLimits) {
  outputs::PassRecord pass = hand_pass();
  intervals::IntervalWarning tail;
  tail.kind = intervals::WarningKind::kSparseTail;
  tail.group = 2;
  pass.figures.warnings = {tail};
  pass.figures.exact.ci95 = intervals::Limits<double>{-1.25, 2.5, {}};
  pass.figures.exact.ci90 = intervals::Limits<double>{-1.0, 2.25, {}};
  pass.figures.shown = intervals::ShownLimits::kExact;
  PlotLabels labels;
  labels.time_decimals = 2;
  const std::vector<std::string> caption = texts_in_group(render_svg(pass, labels), "caption");
  ASSERT_GE(caption.size(), 3u);
  EXPECT_EQ(caption[1],
            "Difference (Group 1 \u2212 Group 2) = 0.75; 95% CI (-1.25, 2.50); "
            "90% CI (-1.00, 2.25)");
  EXPECT_EQ(caption[2].find("Warning: group 2&apos;s percentile time lies in the sparse tail of "
                            "its curve"),
            0u);
}

TEST(PlotDocument, CaptionNamesFiguresThatAreMissingOrNotFinite) {
  const std::string svg = render_svg(non_finite_pass());
  const std::vector<std::string> caption = texts_in_group(svg, "caption");
  ASSERT_GE(caption.size(), 2u);
  EXPECT_EQ(caption[0],
            "p = NaN, level 1 \u2212 p = NaN; percentile times: Group 1 = NaN, Group 2 = Inf");
  EXPECT_EQ(caption[1],
            "Difference (Group 1 \u2212 Group 2) = NaN; 95% CI (NaN, Inf); 90% CI not available");
  EXPECT_EQ(texts_in_group(svg, "subtitle").at(0),
            "Each group&apos;s Cox model, its curve at z1\u00a0=\u00a0Inf, z2\u00a0=\u00a0-Inf");
}

// The subtitle says at which covariates the curves are drawn, wrapped
// between settings, never inside one.
TEST(PlotDocument, SubtitleNamesTheCovariateSetAndWrapsBetweenSettings) {
  const std::vector<std::string> subtitle =
      texts_in_group(render_svg(many_covariates_pass()), "subtitle");
  ASSERT_EQ(subtitle.size(), 2u);
  std::string joined = subtitle[0] + " " + subtitle[1];
  EXPECT_EQ(joined.find("Each group&apos;s Cox model, its curve at z1\u00a0=\u00a0-1234.5, "), 0u);
  EXPECT_NE(joined.find("z12\u00a0=\u00a0-1234.5"), std::string::npos);
  EXPECT_EQ(subtitle[1].find("\u00a0=") == 0, false);
  // Without covariates the curves are the product-limit estimates.
  outputs::PassRecord pass = hand_pass();
  pass.covariates.clear();
  const std::string svg = render_svg(pass);
  EXPECT_EQ(texts_in_group(svg, "subtitle").at(0),
            "Product-limit (Kaplan\u2013Meier) estimate of each group, no covariates");
  EXPECT_NE(svg.find("<title>Group 1 vs Group 2: product-limit survival and the time to 60% "
                     "survival</title>"),
            std::string::npos);
}

// The title says what is compared and at which level, in the document's
// <title> too; pass numbers are left to the file names.
TEST(PlotDocument, TitleSaysWhatIsCompared) {
  struct Case {
    float p;
    PlotLabels labels;
    const char* title;
  };
  PlotLabels named;
  named.groups = {"Standard", "Test"};
  const Case cases[] = {
      {0.4f, PlotLabels(), "Group 1 vs Group 2: adjusted survival and the time to 60% survival"},
      {0.5f, named, "Standard vs Test: adjusted survival and the time to 50% survival"},
      {0.1f, named, "Standard vs Test: adjusted survival and the time to 90% survival"},
      {1.0f / 3.0f, named, "Standard vs Test: adjusted survival and the time to 66.67% survival"},
  };
  for (const Case& c : cases) {
    outputs::PassRecord pass = many_covariates_pass();
    pass.p = c.p;
    const std::string svg = render_svg(pass, c.labels);
    EXPECT_NE(svg.find(std::string(">") + c.title + "</text>"), std::string::npos) << c.title;
    EXPECT_NE(svg.find(std::string("<title>") + c.title + "</title>"), std::string::npos);
    EXPECT_EQ(svg.find("pass 12"), std::string::npos);
  }
}

// Names given on the command line reach the legend, the caption, the
// numbers-at-risk table and the axis; a covariate without a name keeps zk,
// and markup in a name is escaped.
TEST(PlotDocument, UsesTheNamesOfGroupsCovariatesAndTimeUnit) {
  PlotLabels labels;
  labels.groups = {"Standard", "Test & <new>"};
  labels.covariates = {"karno", ""};
  labels.time_unit = "months";
  outputs::PassRecord pass = hand_pass();
  pass.covariates = {60.0f, 62.0f, 5.0f};
  const std::string svg = render_svg(pass, labels);
  const std::vector<std::string> legend = texts_in_group(svg, "legend");
  EXPECT_EQ(legend.at(0), "Standard");
  EXPECT_EQ(legend.at(1), "Test &amp; &lt;new&gt;");
  EXPECT_EQ(texts_in_group(svg, "subtitle").at(0),
            "Each group&apos;s Cox model, its curve at karno\u00a0=\u00a060, z2\u00a0=\u00a062, "
            "z3\u00a0=\u00a05");
  const std::vector<std::string> caption = texts_in_group(svg, "caption");
  EXPECT_EQ(caption.at(0),
            "p = 0.4, level 1 \u2212 p = 0.6; percentile times: Standard = 2.5, "
            "Test &amp; &lt;new&gt; = 1.8");
  EXPECT_EQ(caption.at(1).find("Difference (Standard \u2212 Test &amp; &lt;new&gt;) = 0.8;"), 0u);
  EXPECT_NE(svg.find(">Time (months)</text>"), std::string::npos);
  EXPECT_EQ(texts_in_group(svg, "at-risk-1").at(0), "Standard");
  EXPECT_EQ(texts_in_group(svg, "at-risk-2").at(0), "Test &amp; &lt;new&gt;");
  EXPECT_EQ(PlotLabels().time_axis(), "Time");
}

// Names too long for the table's margin are shortened where the legend
// shows them whole, so that the two rows can still be told apart; names
// that fit widen the margin instead.
TEST(PlotDocument, FitsTheNumbersAtRiskNamesAndKeepsThemApart) {
  PlotLabels labels;
  labels.groups = {"hormon = 0, tumour grade 3 and older", "hormon = 1, tumour grade 3 and older"};
  const std::string svg = render_svg(hand_pass(), labels);
  const std::string first = texts_in_group(svg, "at-risk-1").at(0);
  const std::string second = texts_in_group(svg, "at-risk-2").at(0);
  EXPECT_NE(first, second);
  EXPECT_NE(first.find("\u2026"), std::string::npos);
  EXPECT_EQ(texts_in_group(svg, "legend").at(0), labels.groups[0]);
  labels.groups = {"treatment arm A", "treatment arm B"};
  const std::string wider = render_svg(hand_pass(), labels);
  EXPECT_EQ(texts_in_group(wider, "at-risk-1").at(0), "treatment arm A");
  EXPECT_GT(area_in_document(wider).left, plot_area().left);
}

// Ticks at 1, 2 or 5 times a power of ten, from 0 to the first tick at or
// after the last time of either group.
TEST(PlotDocument, LabelsTheTimeAxisWithReadableTicks) {
  struct Case {
    float last_time;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {4.0f, {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0"}},
      {87.0f, {"0", "20", "40", "60", "80", "100"}},
      {0.03f, {"0.000", "0.005", "0.010", "0.015", "0.020", "0.025", "0.030"}},
      {1000.0f, {"0", "200", "400", "600", "800", "1000"}},
      {13.0f, {"0", "2", "4", "6", "8", "10", "12", "14"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_time);
    outputs::PassRecord pass = hand_pass();
    set_group(pass, 1, {c.last_time / 4, c.last_time}, {1, 0.7f, 0.3f}, {0.01f, 0.01f},
                        c.last_time / 2);
    set_group(pass, 2, {c.last_time / 3}, {1, 0.5f}, {0.01f}, c.last_time / 3);
    std::vector<std::string> labels = texts_in_group(render_svg(pass), "tick-labels");
    const std::vector<std::string> survival_labels(labels.begin(), labels.begin() + 6);
    EXPECT_EQ(survival_labels,
              (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 6, labels.end()), c.labels);
  }
}

TEST(PlotDocument, IsTheSameForTheSameRecord) {
  EXPECT_EQ(render_svg(hand_pass()), render_svg(hand_pass()));
  EXPECT_EQ(render_svg(non_finite_pass()), render_svg(non_finite_pass()));
}

// ---- texts -------------------------------------------------------------------------

TEST(XmlEscape, ReplacesMarkupCharactersAndForbiddenControls) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"plain 1.5", "plain 1.5"},
      {"a & b", "a &amp; b"},
      {"<tag>", "&lt;tag&gt;"},
      {"say \"x\"", "say &quot;x&quot;"},
      {"it's", "it&apos;s"},
      {"&amp;", "&amp;amp;"},
      {"bell\x07" "tab\tend", "bell?tab\tend"},
      {"1 \u2212 p", "1 \u2212 p"},
      // A name from the data that is not UTF-8 would make no XML document.
      {"caf\xE9", "caf\uFFFD"},
      {"\xC0\xAF<", "\uFFFD&lt;"},
      {"ab\xE2\x80", "ab\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_escape(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace coxpct::plots
