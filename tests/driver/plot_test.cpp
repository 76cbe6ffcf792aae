/*
 * Renders hand-made pass records, and one pass of a real run, to SVG and checks the text that
 * comes out. Builder functions supply the records; small readers then find elements by an id or
 * class marker, pull out their attributes and turn path data back into points, so that positions
 * can be compared with the plot area stated in the same document. The remaining tests cover the
 * escaping of text, the numbering of file names and the writing of the file. Tests that need files
 * work in a temporary directory that is removed when the test ends.
 */
#include "driver/plot.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "tests/support/console_capture.h"

namespace coxpct::driver {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds a fitted group. The survival vector is one longer than the other two: its first value
// holds before the first event, and value i + 1 holds from event time i on. The variance has one
// entry per event time.
GroupRecord group(std::vector<float> ue, std::vector<float> surv, std::vector<float> svar,
                  float tp) {
  GroupRecord g;
  g.fitted = true;
  g.event_times = std::move(ue);
  g.survival = std::move(surv);
  g.variance = std::move(svar);
  g.percentile_time = tp;
  return g;
}

// Times 0..4 map to x = 84 + t * 196.5, probabilities to y = 500 - s * 416.
PassRecord hand_pass() {
  PassRecord pass;
  pass.number = 1;
  pass.covariates = {1.0f, 0.5f};
  pass.p = 0.4f;
  // The last time of this group, 4, is the later of the two and so sets the end of the time axis;
  // group 2 stops at 3 and its curve ends short of the right edge.
  pass.group1 = group({1, 2, 4}, {1, 0.9f, 0.5f, 0.3f}, {0.04f, 0.16f, 0.01f}, 2.5f);
  pass.group2 = group({0.5f, 3}, {1, 0.7f, 0.4f}, {0.0f, 0.01f}, 1.75f);
  pass.difference = 0.75f;
  pass.ci95 = IntervalRecord{-1.2f, 2.3f};
  pass.ci90 = IntervalRecord{-0.9f, 2.0f};
  pass.end = PassEnd::kReported;
  return pass;
}

// Spreads NaN and infinities over the figures but leaves some finite steps in both groups, so
// there is still something to draw. One interval is present with non-finite ends and the other is
// absent, since the caption words these two cases differently.
PassRecord non_finite_pass() {
  PassRecord pass = hand_pass();
  pass.p = kNaN;
  pass.covariates = {kInf, -kInf};
  pass.group1 = group({1, kNaN, 3, kInf}, {1, 0.8f, kNaN, 0.4f, -kInf},
                      {kNaN, -1.0f, kInf, 0.02f}, kNaN);
  pass.group2 = group({0.5f, 2}, {1, kInf, 0.2f}, {kInf, kNaN}, kInf);
  pass.difference = kNaN;
  pass.ci95 = IntervalRecord{kNaN, kInf};
  pass.ci90.reset();
  return pass;
}

// Twelve long values force the covariate list onto a second caption line, and the pass number has
// two digits for the title.
PassRecord many_covariates_pass() {
  PassRecord pass = hand_pass();
  pass.number = 12;
  pass.covariates.assign(12, -1234.5f);
  return pass;
}

// Neither group is given any times or values; only the number and p are set. The document must
// still be well formed and hold at least one data point.
PassRecord empty_groups_pass() {
  PassRecord pass;
  pass.number = 2;
  pass.p = 0.5f;
  return pass;
}

// ---- reading the document back --------------------------------------------------

// The attribute value of `name` in the first element whose opening tag
// contains `marker` (an id or class attribute).
std::string attribute_of(const std::string& svg, const std::string& marker,
                         const std::string& name) {
  // Steps back from the marker to the opening '<' and forward to the next '>', so a marker
  // anywhere in the tag will do. A missing element or attribute comes back as a readable text,
  // which fails a comparison and does not parse as a number.
  const auto at = svg.find(marker);
  if (at == std::string::npos) return "<missing element " + marker + ">";
  const auto tag_start = svg.rfind('<', at);
  const auto tag_end = svg.find('>', at);
  const std::string tag = svg.substr(tag_start, tag_end - tag_start);
  // The leading \s keeps a short name from matching the end of a longer one: d must not be found
  // in id, nor x in cx.
  const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
  std::smatch match;
  if (!std::regex_search(tag, match, pattern)) return "<missing attribute " + name + ">";
  return match[1];
}

std::vector<std::string> opening_tags_with(const std::string& svg, const std::string& marker) {
  std::vector<std::string> tags;
  // The search goes on one character after each match, so a tag is listed once for each time the
  // marker occurs in it. The tags are returned with their closing '>', which attribute_of needs to
  // find the end.
  for (auto at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
    const auto tag_start = svg.rfind('<', at);
    tags.push_back(svg.substr(tag_start, svg.find('>', at) - tag_start + 1));
  }
  return tags;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  // Overlapping matches count as well: "aa" occurs twice in "aaa". The markers used here cannot
  // overlap themselves.
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Succeeds only if the whole text is a number. When no number can be read, value keeps what it
// held, so callers set it to NaN beforehand to make a failed read visible. from_chars also accepts
// "inf" and "nan", so a caller that needs a finite value must test for that separately.
bool parse_number(const std::string& text, double& value) {
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

struct Point {
  double x;
  double y;
};

// The corner points of a path built from M x,y, H x, V y and Z.
std::vector<Point> path_points(const std::string& d) {
  // Replays the path with a pen, because H gives only a new x and V only a new y.
  // M84.00,84.00H280.50V125.60 yields (84, 84), (280.5, 84) and (280.5, 125.6). Z adds no point.
  std::vector<Point> points;
  const std::regex command("([MHVZ])([-0-9.]*)(?:,([-0-9.]*))?");
  Point pen{std::nan(""), std::nan("")};
  for (auto it = std::sregex_iterator(d.begin(), d.end(), command);
       it != std::sregex_iterator(); ++it) {
    const std::string c = (*it)[1];
    double a = std::nan(""), b = std::nan("");
    parse_number((*it)[2], a);
    parse_number((*it)[3], b);
    if (c == "M") pen = {a, b};
    if (c == "H") pen.x = a;
    if (c == "V") pen.y = a;
    if (c != "Z") points.push_back(pen);
  }
  return points;
}

// Every point of the data layers: curves, bands, level line, markers.
std::vector<Point> data_points(const std::string& svg) {
  std::vector<Point> points;
  for (const char* marker : {"class=\"curve\"", "class=\"band\""}) {
    for (const std::string& tag : opening_tags_with(svg, marker)) {
      for (const Point& p : path_points(attribute_of(tag, marker, "d"))) points.push_back(p);
    }
  }
  for (const char* marker : {"id=\"level\"", "class=\"percentile-drop\""}) {
    for (const std::string& tag : opening_tags_with(svg, marker)) {
      for (const char* end : {"1", "2"}) {
        // A coordinate that cannot be read stays NaN. NaN fails both range comparisons, so a
        // missing attribute counts as a point outside the plot area and not as a point left out.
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

// The rectangle is stored as a corner with width and height, so the right and bottom edges are
// sums: left 84 with width 786 gives 870, top 84 with height 416 gives 500.
PlotArea area_in_document(const std::string& svg) {
  PlotArea a;
  double width = 0, height = 0;
  parse_number(attribute_of(svg, "id=\"plot-area\"", "x"), a.left);
  parse_number(attribute_of(svg, "id=\"plot-area\"", "y"), a.top);
  parse_number(attribute_of(svg, "id=\"plot-area\"", "width"), width);
  parse_number(attribute_of(svg, "id=\"plot-area\"", "height"), height);
  a.right = a.left + width;
  a.bottom = a.top + height;
  return a;
}

// Reads up to the first closing </g>, so the group must not contain another group. Texts come back
// as written, entities included. If the group is absent, substr throws std::out_of_range and the
// test fails.
std::vector<std::string> texts_in_group(const std::string& svg, const std::string& group_id) {
  const auto start = svg.find("<g id=\"" + group_id + "\"");
  const auto end = svg.find("</g>", start);
  const std::string group = svg.substr(start, end - start);
  std::vector<std::string> texts;
  const std::regex text(">([^<]*)</text>");
  for (auto it = std::sregex_iterator(group.begin(), group.end(), text);
       it != std::sregex_iterator(); ++it) {
    texts.push_back((*it)[1]);
  }
  return texts;
}

// Owns a directory for the length of one test. If it could not be created the path is empty, so
// each test asserts that it is not before using it.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = ::testing::TempDir() + "coxpct-plot-XXXXXX";
    // mkdtemp overwrites the X characters in the string's own buffer, so after the call pattern
    // holds the real name.
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TemporaryDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A file that cannot be opened gives an empty string, the same as an empty file; binary mode keeps
// the bytes comparable with the rendered text.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds the builder and not a record, so each loop renders a freshly made pass and no test can
// change what another one sees.
struct NamedPass {
  const char* name;
  PassRecord (*make)();
};

const NamedPass kPasses[] = {
    {"hand", hand_pass},
    {"non_finite", non_finite_pass},
    {"many_covariates", many_covariates_pass},
    {"empty_groups", empty_groups_pass},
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
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before xmllint opens it.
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
  {
    coxpct::testing::ConsoleCapture capture;
    std::istringstream answers("69 68\n3\n60 62 5\n0.5\n0\n");
    std::ostringstream console;
    OutputFiles files;
    files.plot = dir.path() + "/curves.svg";
    ASSERT_EQ(run(answers, std::string(COXPCT_SOURCE_DIR) + "/examples/veteran/data_in.txt",
                  console, files),
              0);
  }
  // The name asked for was curves.svg; the number of the first pass is put before the extension.
  const std::string file = dir.path() + "/curves-1.svg";
  const std::string svg = read_file(file);
  ASSERT_FALSE(svg.empty());
  // Without xmllint only this check is left out; the checks below need nothing but the text.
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
  EXPECT_NE(svg.find("percentile times: group 1 = 3.2693, group 2 = 1.9794"), std::string::npos);
}

// The curve holds SURV(i-1) up to UE(i) and drops there; the band of a step
// is clipped to [0, 1]; the level and the marks sit at 1 - p.
TEST(PlotDocument, PlacesTheHandCaseAtItsCoordinates) {
  const std::string svg = render_svg(hand_pass());
  // With the scale of hand_pass, time 1 is 84 + 196.5 = 280.5 and survival 0.9 is 500 - 374.4 =
  // 125.6. Each H runs at the old survival up to the event time, and the V after it drops to the
  // new one.
  EXPECT_EQ(attribute_of(svg, "id=\"curve-1\"", "d"),
            "M84.00,84.00H280.50V125.60H477.00V292.00H870.00V375.20");
  EXPECT_EQ(attribute_of(svg, "id=\"curve-2\"", "d"), "M84.00,84.00H182.25V208.80H673.50V333.60");
  // Group 1: S 0.9 +/- 0.392 is clipped at 1; S 0.5 +/- 0.784 at both ends.
  EXPECT_EQ(attribute_of(svg, "id=\"band-1\"", "d"),
            "M280.50,84.00H477.00V288.67H280.50ZM477.00,84.00H870.00V500.00H477.00Z");
  // Group 2: a zero variance gives no shading; S 0.7 +/- 0.196.
  EXPECT_EQ(attribute_of(svg, "id=\"band-2\"", "d"), "");
  // Here 1 - p = 0.6, and 500 - 0.6 * 416 = 250.4. The marks share this height; their x comes from
  // the percentile times, so 2.5 gives 84 + 491.25 = 575.25.
  EXPECT_EQ(attribute_of(svg, "id=\"level\"", "y1"), "250.40");
  EXPECT_EQ(attribute_of(svg, "id=\"level\"", "x1"), "84.00");
  EXPECT_EQ(attribute_of(svg, "id=\"level\"", "x2"), "870.00");
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-1\"", "cx"), "575.25");
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-1\"", "cy"), "250.40");
  EXPECT_EQ(attribute_of(svg, "id=\"percentile-2\"", "cx"), "427.88");
}

TEST(PlotDocument, ShadesTheBandOfEveryStepWithAPositiveVariance) {
  PassRecord pass = hand_pass();
  // In hand_pass the first variance is 0, which leaves this group without any band. With 0.01 the
  // half width is 1.96 * 0.1 = 0.196, so the band runs from 0.504 (y 290.34) to 0.896 (y 127.26).
  pass.group2.variance = {0.01f, 0.01f};
  const std::string svg = render_svg(pass);
  // S 0.7 +/- 0.196 between 0.5 and 3; the last value has no width.
  EXPECT_EQ(attribute_of(svg, "id=\"band-2\"", "d"), "M182.25,127.26H673.50V290.34H182.25Z");
}

TEST(PlotDocument, KeepsEveryDataCoordinateInsideThePlotArea) {
  for (const NamedPass& named : kPasses) {
    SCOPED_TRACE(named.name);
    const std::string svg = render_svg(named.make());
    const PlotArea area = area_in_document(svg);
    // Ties the rectangle written in the document to the one the program reports; otherwise the
    // points would only be compared with whatever the document claims.
    EXPECT_EQ(area.left, plot_area().left);
    EXPECT_EQ(area.bottom, plot_area().bottom);
    const std::vector<Point> points = data_points(svg);
    EXPECT_FALSE(points.empty());
    for (const Point& p : points) {
      EXPECT_TRUE(p.x >= area.left && p.x <= area.right) << p.x;
      EXPECT_TRUE(p.y >= area.top && p.y <= area.bottom) << p.y;
    }
  }
}

TEST(PlotDocument, WritesOnlyFiniteNumbersInItsAttributes) {
  // The excluded % skips attributes given as percentages, which are not plain numbers.
  const std::regex numeric_attribute(
      "\\s(x|y|x1|y1|x2|y2|cx|cy|r|width|height)=\"([^\"%]*)\"");
  for (const NamedPass& named : kPasses) {
    SCOPED_TRACE(named.name);
    const std::string svg = render_svg(named.make());
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), numeric_attribute);
         it != std::sregex_iterator(); ++it) {
      double value = 0;
      EXPECT_TRUE(parse_number((*it)[2], value)) << (*it)[0];
      // Parsing alone is not enough, since parse_number accepts "inf" and "nan".
      EXPECT_TRUE(std::isfinite(value)) << (*it)[0];
    }
    for (const std::string& tag : opening_tags_with(svg, " d=\"")) {
      const std::string d = attribute_of(tag, " d=\"", "d");
      // The permitted characters leave out the minus sign and lower-case letters, so a negative
      // coordinate, an exponent, "nan" or "inf" in a path is caught here.
      EXPECT_EQ(d.find_first_not_of("MHVZ0123456789.,"), std::string::npos) << d;
    }
  }
}

TEST(PlotDocument, BreaksACurveAtAValueItCannotPlace) {
  PassRecord pass = hand_pass();
  // The unknown value would hold from time 2 to time 4. The curve therefore stops at x = 477
  // without a drop and starts again with a new M at x = 870, at the height of 0.3.
  pass.group1.survival = {1, 0.9f, kNaN, 0.3f};
  const std::string svg = render_svg(pass);
  EXPECT_EQ(attribute_of(svg, "id=\"curve-1\"", "d"),
            "M84.00,84.00H280.50V125.60H477.00M870.00,375.20");
}

TEST(PlotDocument, LeavesOutTheLevelAndTheMarksWhenTheyCannotBePlaced) {
  const std::string svg = render_svg(non_finite_pass());
  // With p NaN there is no height for the level line or the marks, and neither percentile time is
  // finite. Both curve elements remain.
  EXPECT_EQ(count_of(svg, "id=\"level\""), 0u);
  EXPECT_EQ(count_of(svg, "class=\"percentile\""), 0u);
  EXPECT_EQ(count_of(svg, "class=\"curve\""), 2u);
}

TEST(PlotDocument, CaptionStatesTheFiguresOfThePass) {
  const std::vector<std::string> caption = texts_in_group(render_svg(hand_pass()), "caption");
  ASSERT_EQ(caption.size(), 3u);
  EXPECT_EQ(caption[0], "Covariates: z1 = 1, z2 = 0.5");
  // The subtraction uses the minus sign U+2212, while negative numbers keep the ASCII hyphen, as
  // the interval ends show. Times, difference and intervals have four decimals; covariates and p
  // are written without trailing zeros.
  EXPECT_EQ(caption[1],
            "p = 0.4, level 1 \u2212 p = 0.6; percentile times: group 1 = 2.5000, "
            "group 2 = 1.7500");
  EXPECT_EQ(caption[2],
            "Difference (group 1 \u2212 group 2) = 0.7500; 95% CI (-1.2000, 2.3000); "
            "90% CI (-0.9000, 2.0000)");
}

TEST(PlotDocument, CaptionNamesFiguresThatAreMissingOrNotFinite) {
  const std::vector<std::string> caption =
      texts_in_group(render_svg(non_finite_pass()), "caption");
  ASSERT_EQ(caption.size(), 3u);
  EXPECT_EQ(caption[0], "Covariates: z1 = Inf, z2 = -Inf");
  EXPECT_EQ(caption[1],
            "p = NaN, level 1 \u2212 p = NaN; percentile times: group 1 = NaN, group 2 = Inf");
  EXPECT_EQ(caption[2],
            "Difference (group 1 \u2212 group 2) = NaN; 95% CI (NaN, Inf); 90% CI not available");
}

TEST(PlotDocument, CaptionWrapsALongCovariateListBetweenValues) {
  const std::vector<std::string> caption =
      texts_in_group(render_svg(many_covariates_pass()), "caption");
  // One line more than usual, because the covariates take two. The break falls after a comma, so
  // the second line begins directly with z7.
  ASSERT_EQ(caption.size(), 4u);
  EXPECT_EQ(caption[0],
            "Covariates: z1 = -1234.5, z2 = -1234.5, z3 = -1234.5, z4 = -1234.5, z5 = -1234.5, "
            "z6 = -1234.5,");
  EXPECT_EQ(caption[1],
            "z7 = -1234.5, z8 = -1234.5, z9 = -1234.5, z10 = -1234.5, z11 = -1234.5, "
            "z12 = -1234.5");
}

TEST(PlotDocument, TitleNamesThePass) {
  EXPECT_NE(render_svg(many_covariates_pass()).find(">Adjusted survival curves, pass 12</text>"),
            std::string::npos);
}

// Ticks at 1, 2 or 5 times a power of ten, from 0 to the first tick at or
// after the last time of either group.
TEST(PlotDocument, LabelsTheTimeAxisWithReadableTicks) {
  struct Case {
    float last_time;
    std::vector<std::string> labels;
  };
  // The step also fixes the decimals: 0.5 gives one, 0.005 gives three, 20 gives none. For a last
  // time of 87 the ticks go on to 100, for 13 to 14, while 4 and 1000 are ticks themselves and end
  // the axis.
  const Case cases[] = {
      {4.0f, {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0"}},
      {87.0f, {"0", "20", "40", "60", "80", "100"}},
      {0.03f, {"0.000", "0.005", "0.010", "0.015", "0.020", "0.025", "0.030"}},
      {1000.0f, {"0", "200", "400", "600", "800", "1000"}},
      {13.0f, {"0", "2", "4", "6", "8", "10", "12", "14"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_time);
    PassRecord pass = hand_pass();
    pass.group1 = group({c.last_time / 4, c.last_time}, {1, 0.7f, 0.3f}, {0.01f, 0.01f},
                        c.last_time / 2);
    pass.group2 = group({c.last_time / 3}, {1, 0.5f}, {0.01f}, c.last_time / 3);
    std::vector<std::string> labels = texts_in_group(render_svg(pass), "tick-labels");
    // The six labels of the survival axis come first in the group and do not depend on the times;
    // what follows belongs to the time axis.
    const std::vector<std::string> survival_labels(labels.begin(), labels.begin() + 6);
    EXPECT_EQ(survival_labels,
              (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 6, labels.end()), c.labels);
  }
}

TEST(PlotDocument, IsTheSameForTheSameRecord) {
  // Comparing two complete renderings fails if anything that varies between calls, such as a clock
  // reading, gets into the document.
  EXPECT_EQ(render_svg(hand_pass()), render_svg(hand_pass()));
  EXPECT_EQ(render_svg(non_finite_pass()), render_svg(non_finite_pass()));
}

// ---- texts and file names -------------------------------------------------------

TEST(XmlEscape, ReplacesMarkupCharactersAndForbiddenControls) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Text that already looks escaped is escaped again, so &amp; becomes &amp;amp; and is shown as
  // it was given. A control character that XML forbids turns into a question mark, while a tab is
  // permitted and stays.
  const Case cases[] = {
      {"plain 1.5", "plain 1.5"},
      {"a & b", "a &amp; b"},
      {"<tag>", "&lt;tag&gt;"},
      {"say \"x\"", "say &quot;x&quot;"},
      {"it's", "it&apos;s"},
      {"&amp;", "&amp;amp;"},
      {"bell\x07" "tab\tend", "bell?tab\tend"},
      {"1 \u2212 p", "1 \u2212 p"},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_escape(c.text), c.expected) << c.text;
}

TEST(PlotFileName, PutsThePassNumberBeforeTheExtension) {
  struct Case {
    const char* requested;
    int pass;
    const char* expected;
  };
  // Only the last dot of the file name itself starts an extension. A dot in a directory name does
  // not count, and neither does one at the start of the name, so .svg gets its number at the end.
  const Case cases[] = {
      {"curves.svg", 1, "curves-1.svg"},
      {"curves.svg", 2, "curves-2.svg"},
      {"curves", 3, "curves-3"},
      {"out/curves.svg", 12, "out/curves-12.svg"},
      {"out.d/curves", 1, "out.d/curves-1"},
      {"out/curves.v2.svg", 1, "out/curves.v2-1.svg"},
      {".svg", 1, ".svg-1"},
      {"out/.svg", 1, "out/.svg-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plot_file_name(c.requested, c.pass), c.expected) << c.requested;
  }
}

TEST(PlotFile, WritesTheRenderedPassUnderTheNumberedName) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  PassRecord pass = hand_pass();
  pass.number = 3;
  const FileWrite written = write_plot_file(dir.path() + "/curves.svg", pass);
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(written.path, dir.path() + "/curves-3.svg");
  EXPECT_EQ(read_file(written.path), render_svg(pass));
  // Exactly one entry may be left in the directory: the numbered file, with no unnumbered or
  // intermediate file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(PlotFile, ReportsAFileThatCannotBeWritten) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  // The directory named missing was never created, so the file cannot be opened. The result still
  // carries the full numbered path, and the error text must mention it.
  const FileWrite written = write_plot_file(dir.path() + "/missing/curves.svg", hand_pass());
  EXPECT_FALSE(written.ok);
  EXPECT_EQ(written.path, dir.path() + "/missing/curves-1.svg");
  EXPECT_NE(written.error.find(written.path), std::string::npos) << written.error;
}

}  // namespace
}  // namespace coxpct::driver
