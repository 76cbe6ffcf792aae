// Every text of every picture inside the page and clear of every other
// text, measured with the pictures' own font metrics: over the pictures of
// the bundled example at the console, of the named-column mode on the
// veteran data (several p, two covariate sets, a p that a curve does not
// reach, and without covariates), and of a fixture whose group values are
// 30 characters long.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/named_run.h"
#include "plots/text_layout.h"
#include "session/run.h"
#include "tests/support/example_run.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::plots {
namespace {

using namespace coxpct::testing;  // NOLINT: test helpers read as plain words

struct Box {
  double left, top, right, bottom;
  std::string text;
};

std::string unescaped(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), plain);
    }
  }
  return text;
}

std::string attribute_in(const std::string& tag, const std::string& name) {
  const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
  std::smatch match;
  return std::regex_search(tag, match, pattern) ? std::string(match[1]) : std::string();
}

// The box of each <text> element, with the font size, weight and anchor it
// inherits from the groups around it; a text turned by rotate(-90 x y)
// about its anchor stands upright.
std::vector<Box> text_boxes(const std::string& svg) {
  std::vector<Box> boxes;
  std::vector<std::map<std::string, std::string>> inherited{{{"font-size", "16"}}};
  const std::regex tag("<(/?)(g|text)\\b([^>]*)>([^<]*)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::string closing = (*it)[1], name = (*it)[2], attributes = (*it)[3];
    if (name == "g") {
      if (closing == "/") {
        inherited.pop_back();
        continue;
      }
      std::map<std::string, std::string> own = inherited.back();
      for (const char* key : {"font-size", "font-weight", "text-anchor"}) {
        const std::string value = attribute_in(attributes, key);
        if (!value.empty()) own[key] = value;
      }
      inherited.push_back(own);
      continue;
    }
    if (closing == "/") continue;
    std::map<std::string, std::string> own = inherited.back();
    for (const char* key : {"font-size", "font-weight", "text-anchor"}) {
      const std::string value = attribute_in(attributes, key);
      if (!value.empty()) own[key] = value;
    }
    const text::Font font{std::stod(own["font-size"]), own["font-weight"] == "bold"};
    const std::string content = unescaped((*it)[4]);
    const double w = text::width(content, font);
    const double x = std::stod(attribute_in(attributes, "x"));
    const double y = std::stod(attribute_in(attributes, "y"));
    const double start = own["text-anchor"] == "middle" ? x - w / 2 : own["text-anchor"] == "end" ? x - w : x;
    Box box{start, y - text::ascent(font), start + w, y + text::descent(font), content};
    if (attribute_in(attributes, "transform").rfind("rotate(-90", 0) == 0) {
      box = Box{x - text::ascent(font), y - (x - start), x + text::descent(font), y + (start + w - x),
                content};
    }
    if (!content.empty()) boxes.push_back(box);
  }
  return boxes;
}

double document_size(const std::string& svg, const char* name) {
  return std::stod(attribute_of(svg, "<svg", name));
}

// Checks one picture.
void expect_texts_clear_in(const std::string& svg) {
  ASSERT_FALSE(svg.empty());
  const double width = document_size(svg, "width"), height = document_size(svg, "height");
  const std::vector<Box> boxes = text_boxes(svg);
  EXPECT_GT(boxes.size(), 10u);
  for (const Box& b : boxes) {
    EXPECT_TRUE(b.left >= 0 && b.right <= width && b.top >= 0 && b.bottom <= height)
        << "\"" << b.text << "\" at (" << b.left << ", " << b.top << ")-(" << b.right << ", "
        << b.bottom << ") leaves the page of " << width << " x " << height;
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& a = boxes[i];
      const Box& b = boxes[j];
      const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      EXPECT_FALSE(overlap) << "\"" << a.text << "\" and \"" << b.text << "\" overlap";
    }
  }
}

// Checks one picture file; the file's name in the messages.
void expect_texts_clear(const std::string& path) {
  SCOPED_TRACE(path);
  expect_texts_clear_in(read_file(path));
}

std::vector<std::string> pictures_in(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".svg") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

analysis::NamedOptions named_run(const std::string& data, const std::string& group,
                                 std::vector<std::string> covariates, const std::string& plot) {
  analysis::NamedOptions o;
  o.data_path = std::string(COXPCT_SOURCE_DIR) + data;
  o.read.time = "time";
  o.read.event = "status";
  o.read.group = group;
  o.read.covariates = std::move(covariates);
  o.p = {0.25, 0.5, 0.75, 0.99};
  o.plot = plot;
  o.time_unit = "months";
  return o;
}

TEST(TextBoxes, StayInsideThePageAndApartInTheConsolePictures) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  session::OutputFiles files;
  files.plot = dir.path() + "/curves.svg";
  std::ifstream answers(std::string(COXPCT_SOURCE_DIR) + "/examples/veteran/answers.txt");
  std::stringstream text;
  text << answers.rdbuf();
  ASSERT_EQ(run_veteran_example(text.str(), files), 0);
  files.plot = dir.path() + "/named.svg";
  files.plot_labels.groups = {"Standard", "Test"};
  files.plot_labels.covariates = {"karno", "age", "diagtime"};
  files.plot_labels.time_unit = "months";
  ASSERT_EQ(run_veteran_example(text.str(), files), 0);
  const std::vector<std::string> pictures = pictures_in(dir.path());
  EXPECT_EQ(pictures.size(), 4u);
  for (const std::string& picture : pictures) expect_texts_clear(picture);
}

TEST(TextBoxes, StayInsideThePageAndApartInTheNamedModesPictures) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  std::vector<analysis::NamedOptions> runs;
  runs.push_back(named_run("/examples/veteran/veteran.csv", "trt", {"karno", "age", "diagtime"},
                           dir.path() + "/adjusted.svg"));
  runs.back().at = {"karno=60,age=62,diagtime=5", "karno=80,age=60"};
  runs.push_back(named_run("/examples/veteran/veteran.csv", "trt", {}, dir.path() + "/km.svg"));
  runs.push_back(named_run("/tests/plots/data/long_labels.csv", "treatment_arm_of_the_veteran_trial",
                           {"karnofsky_performance_score", "age_at_randomisation",
                            "months_from_diagnosis"},
                           dir.path() + "/long.svg"));
  for (const analysis::NamedOptions& options : runs) {
    std::ostringstream out, err;
    ASSERT_EQ(analysis::run_named(options, out, err, false), 0) << err.str();
  }
  const std::vector<std::string> pictures = pictures_in(dir.path());
  // Four p at two sets, four without covariates, four with long labels,
  // and the difference of each set.
  EXPECT_EQ(pictures.size(), 8u + 4u + 4u + 2u + 1u + 1u);
  for (const std::string& picture : pictures) expect_texts_clear(picture);
}

// Groups of half a million subjects, whose counts at risk are six figures
// wide, under the time axis beside the groups' names.
TEST(TextBoxes, StayInsideThePageAndApartWithLargeGroups) {
  outputs::PassRecord pass;
  pass.number = 1;
  pass.p = 0.5f;
  for (int g = 0; g < 2; ++g) {
    outputs::GroupRecord& group = pass.groups[static_cast<std::size_t>(g)];
    group.state = intervals::CurveState::kFinished;
    group.survival.push_back(1.0f);
    for (int i = 1; i <= 500000; ++i) {
      const float t = static_cast<float>(i) / 4000.0f;
      group.follow_up_times.push_back(t);
      if (i % 2 == 0) {
        group.event_times.push_back(t);
        group.survival.push_back(1.0f - static_cast<float>(i) / 500001.0f);
        group.variance.push_back(1e-6f);
      } else {
        group.censored_times.push_back(t);
      }
    }
    pass.figures.groups[static_cast<std::size_t>(g)].state = intervals::CurveState::kFinished;
  }
  PlotLabels labels;
  labels.groups = {"arm = 1", "arm = 2"};
  expect_texts_clear_in(render_svg(pass, labels));
}

}  // namespace
}  // namespace coxpct::plots
