// The files of a whole named-column run on the veteran CSV: the result
// file names the groups by their values and the covariates by their names
// and carries both kinds of limits and each group's interval; the plots
// use the same names; with several p the difference picture is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/named_run.h"
#include "driver/run.h"
#include "tests/driver/result_lines.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::analysis {
namespace {

NamedOptions veteran_options(const std::string& folder) {
  NamedOptions o;
  o.data_path = std::string(COXPCT_SOURCE_DIR) + "/examples/veteran/veteran.csv";
  o.read.time = "time";
  o.read.event = "status";
  o.read.group = "trt";
  o.read.covariates = {"karno", "age"};
  o.at = {"karno=60"};
  o.p = {0.5, 0.25};
  o.json = folder + "/results.json";
  o.plot = folder + "/curves.svg";
  o.table = folder + "/results.csv";
  o.time_unit = "months";
  return o;
}

TEST(NamedFiles, NameGroupsAndCovariatesAndCarryEveryKindOfLimit) {
  testing::TemporaryDirectory dir;
  const NamedOptions options = veteran_options(dir.path());
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_named(options, out, err, false), 0) << err.str();
  EXPECT_EQ(err.str(), "");

  const nlohmann::json doc = driver::testing::document_of(testing::read_file(options.json));
  EXPECT_EQ(doc["mode"], "named");
  EXPECT_EQ(doc["inputs"]["covariates"], (nlohmann::json{"karno", "age"}));
  EXPECT_EQ(doc["inputs"]["groups"][1]["value"], "2");
  EXPECT_EQ(doc["inputs"]["groups"][0]["events"], 64);
  ASSERT_EQ(doc["passes"].size(), 2u);
  const nlohmann::json& pass = doc["passes"][0];
  EXPECT_EQ(pass["outcome"], "reported");
  EXPECT_EQ(pass["covariate_set"], 1);
  EXPECT_EQ(pass["covariates"]["karno"], 60);
  EXPECT_TRUE(pass["covariates"]["age"].is_number());  // the mean
  EXPECT_EQ(pass["group1"]["value"], "1");
  EXPECT_EQ(pass["group2"]["value"], "2");
  for (const char* key : {"ci95", "ci90", "exact_ci95", "exact_ci90"}) {
    EXPECT_TRUE(pass[key]["lower"].is_number()) << key;
  }
  EXPECT_TRUE(pass["group1"]["percentile_time_ci95"]["upper"].is_number());
  EXPECT_EQ(pass["note"], "");

  for (const char* picture : {"/curves-1.svg", "/curves-2.svg", "/curves-difference.svg"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.path() + picture)) << picture;
  }
  const std::string svg = testing::read_file(dir.path() + "/curves-1.svg");
  EXPECT_NE(svg.find("trt = 1"), std::string::npos);
  EXPECT_NE(svg.find("karno"), std::string::npos);
  EXPECT_NE(svg.find("Time (months)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(options.table));
}

TEST(NamedFiles, AFileThatCannotBeWrittenIsSaidAndGivesItsStatus) {
  testing::TemporaryDirectory dir;
  NamedOptions options = veteran_options(dir.path());
  options.json.clear();
  options.plot.clear();
  options.table = dir.path() + "/no-such-folder/results.csv";
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_named(options, out, err, false), driver::kFileNotWrittenStatus);
  EXPECT_NE(err.str().find("coxpct: cannot write " + options.table), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("percentile times"), std::string::npos);  // the report still printed
}

}  // namespace
}  // namespace coxpct::analysis
