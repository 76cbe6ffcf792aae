// The HTML report loaded in a real browser: Debian's Chromium, headless,
// opens the page from its file, with nothing to fetch. Every picture must
// load (the test page asks the browser, by a script added to a copy of the
// report, and reads the answer from the page's title), and the screenshot
// must show the page: not blank, with both groups' colours drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "analysis/named_run.h"
#include "tests/support/png_image.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::analysis {
namespace {

// The browser: COXPCT_CHROMIUM, or chromium on the PATH; empty when there
// is none.
std::string chromium() {
  if (const char* given = std::getenv("COXPCT_CHROMIUM")) return given;
  return std::system("command -v chromium >/dev/null 2>&1") == 0 ? "chromium" : "";
}

// A headless run that fetches nothing and keeps no state; as root it
// cannot start without --no-sandbox, which no other user needs.
std::string browser_command(const std::string& profile) {
  std::string command = chromium() +
                        " --headless --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update --disable-sync"
                        " --user-data-dir='" + profile + "'";
  if (::geteuid() == 0) command += " --no-sandbox";
  return command;
}

// A copy of the report whose title, once the page has loaded, says how
// many of its pictures the browser decoded.
void write_test_page(const std::string& report, const std::string& page) {
  std::string text = testing::read_file(report);
  const std::string script =
      "<script>window.addEventListener('load', function () {"
      " var all = document.images, loaded = 0;"
      " for (var i = 0; i < all.length; ++i) if (all[i].complete && all[i].naturalWidth > 0) ++loaded;"
      " document.title = 'pictures ' + loaded + ' of ' + all.length + ' loaded'; });</script>\n";
  text.insert(text.rfind("</body>"), script);
  std::ofstream(page, std::ios::binary) << text;
}

NamedOptions report_run(const std::string& folder, const std::string& data, const std::string& group,
                        std::vector<std::string> covariates) {
  NamedOptions o;
  o.data_path = std::string(COXPCT_SOURCE_DIR) + data;
  o.read.time = "time";
  o.read.event = "status";
  o.read.group = group;
  o.read.covariates = std::move(covariates);
  o.p = {0.25, 0.5, 0.75};
  o.report = folder + "/report.html";
  o.time_unit = "months";
  return o;
}

void expect_report_loads(const NamedOptions& options, const std::string& folder, int pictures) {
  std::ostringstream out, err;
  ASSERT_EQ(run_named(options, out, err, false), 0) << err.str();
  const std::string report = testing::read_file(options.report);
  // One file: nothing is fetched from elsewhere (the pictures' addresses
  // hold the pictures themselves).
  EXPECT_FALSE(std::regex_search(report, std::regex("(src|href)=\"(?!data:)")));
  for (const char* fetching : {"<script", "<link", "@import", "url(", "<iframe", "<object"}) {
    EXPECT_EQ(report.find(fetching), std::string::npos) << fetching;
  }
  EXPECT_EQ(testing::count_of(report, "<img src=\"data:image/svg+xml;"), static_cast<std::size_t>(pictures));

  const std::string page = folder + "/page.html";
  write_test_page(options.report, page);
  const std::string dom = folder + "/dom.html";
  const std::string dump = browser_command(folder + "/profile-dom") +
                           " --virtual-time-budget=10000 --dump-dom 'file://" + page + "' > '" + dom +
                           "' 2>/dev/null";
  ASSERT_EQ(std::system(dump.c_str()), 0) << dump;
  const std::string loaded = "pictures " + std::to_string(pictures) + " of " + std::to_string(pictures) +
                             " loaded";
  EXPECT_NE(testing::read_file(dom).find("<title>" + loaded + "</title>"), std::string::npos)
      << testing::read_file(dom).substr(0, 400);

  const std::string png = folder + "/screenshot.png";
  const std::string shot = browser_command(folder + "/profile-shot") +
                           " --window-size=1000,2600 --screenshot='" + png + "' 'file://" +
                           options.report + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(shot.c_str()), 0) << shot;
  const testing::RgbImage image = testing::read_png(png);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.width, 1000);
  EXPECT_GT(testing::pixels_not_white(image), image.width * image.height / 50);
  EXPECT_GT(testing::pixels_near(image, 0x0072B2, 24), 200);  // group 1's curve
  EXPECT_GT(testing::pixels_near(image, 0xD55E00, 24), 200);  // group 2's
}

TEST(HtmlReport, LoadsInABrowserWithEveryPicture) {
  if (chromium().empty()) GTEST_SKIP() << "chromium is not installed";
  testing::TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  NamedOptions options = report_run(dir.path(), "/examples/veteran/veteran.csv", "trt",
                                    {"karno", "age", "diagtime"});
  options.at = {"karno=60,age=62,diagtime=5", "karno=80,age=60"};
  options.group_names = {"1=Standard", "2=Test"};
  // Three p at two sets, and the difference of each set.
  expect_report_loads(options, dir.path(), 3 * 2 + 2);
}

TEST(HtmlReport, LoadsInABrowserWithLongGroupNames) {
  if (chromium().empty()) GTEST_SKIP() << "chromium is not installed";
  testing::TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const NamedOptions options = report_run(dir.path(), "/tests/plots/data/long_labels.csv",
                                          "treatment_arm_of_the_veteran_trial", {});
  expect_report_loads(options, dir.path(), 3 + 1);
  const std::string report = testing::read_file(options.report);
  EXPECT_NE(report.find("treatment arm B: standard care"), std::string::npos);
}

}  // namespace
}  // namespace coxpct::analysis
