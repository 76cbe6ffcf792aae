// The files of a whole named-column run on the veteran CSV: the result
// file names the groups by their values and the covariates by their names
// and carries both kinds of limits and each group's interval; the plots
// use the same names; with several p the difference picture is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/named_run.h"
#include "console/exit_status.h"
#include "console/text.h"
#include "numeric/numeric.h"
#include "tests/outputs/result_lines.h"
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

  const nlohmann::json doc = outputs::testing::document_of(testing::read_file(options.json));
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
  // Each coefficient by its covariate's name, its p-value formed in double
  // as the report prints it: group 2's karno, z = -5.775, has 7.7e-09, which
  // single precision would hold as 0.
  const nlohmann::json& karno = pass["group2"]["coefficients"][0];
  EXPECT_EQ(karno["name"], "karno");
  EXPECT_EQ(pass["group2"]["coefficients"][1]["name"], "age");
  EXPECT_NEAR(karno["p_value"].get<double>(), 7.7e-09, 0.05e-09);
  EXPECT_EQ(karno["p_value"].get<double>(), normal_p_value(karno["z"].get<double>()));

  for (const char* picture : {"/curves-1.svg", "/curves-2.svg", "/curves-difference.svg"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.path() + picture)) << picture;
  }
  const std::string svg = testing::read_file(dir.path() + "/curves-1.svg");
  EXPECT_NE(svg.find("trt = 1"), std::string::npos);
  EXPECT_NE(svg.find("karno"), std::string::npos);
  EXPECT_NE(svg.find("Time (months)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(options.table));
}

// A categorical covariate in every file: its levels and reference in the
// result file's inputs, its level as its value in each line, its
// regressors as the coefficients' names, its level in the table's column
// and in the picture's caption.
TEST(NamedFiles, NameACategoricalCovariatesLevelsAndRegressors) {
  testing::TemporaryDirectory dir;
  NamedOptions options = veteran_options(dir.path());
  options.data_path = std::string(COXPCT_SOURCE_DIR) + "/tests/reference/data/veteran.csv";
  options.read.covariates = {"karno", "celltype"};
  options.read.references = {{"celltype", "squamous"}};
  options.at = {"karno=60", "karno=70,celltype=large"};
  options.p = {0.5};
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_named(options, out, err, false), 0) << err.str();

  const nlohmann::json doc = outputs::testing::document_of(testing::read_file(options.json));
  EXPECT_EQ(doc["inputs"]["covariates"], (nlohmann::json{"karno", "celltype"}));
  EXPECT_EQ(doc["inputs"]["factors"], nlohmann::json::parse(R"({"celltype": {"levels":
      ["adeno", "large", "smallcell", "squamous"], "reference": "squamous"}})"));
  ASSERT_EQ(doc["passes"].size(), 2u);
  EXPECT_EQ(doc["passes"][0]["covariates"], nlohmann::json::parse(R"({"karno": 60, "celltype": "squamous"})"));
  EXPECT_EQ(doc["passes"][1]["covariates"]["celltype"], "large");
  std::vector<std::string> names;
  for (const nlohmann::json& c : doc["passes"][0]["group1"]["coefficients"]) names.push_back(c["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"karno", "celltype=adeno", "celltype=large", "celltype=smallcell"}));

  const std::string table = testing::read_file(options.table);
  EXPECT_EQ(table.substr(0, table.find('\n')).substr(0, 20), "karno,celltype,p,lev");
  EXPECT_NE(table.find("\n70,large,0.5,"), std::string::npos);
  EXPECT_NE(testing::read_file(dir.path() + "/curves-2.svg").find("celltype = large"), std::string::npos);
  EXPECT_NE(out.str().find("celltype: categorical, levels adeno, large, smallcell, squamous (reference); "
                           "a covariate set that leaves it out takes the reference"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("karno=60, celltype=squamous"), std::string::npos);
}

// The data of the transcript case named-open-upper-limit: group 1's band
// still holds 0.85 at its last event time, and its curve never falls to
// 0.7. The result file writes the open limits as null with their flags,
// and keeps group 2 whole where group 1 does not reach the level: both
// groups were fitted, and group 2's time and interval are in the report.
TEST(NamedFiles, KeepBothGroupsAndWriteOpenLimitsAsNull) {
  testing::TemporaryDirectory dir;
  NamedOptions o;
  o.data_path = std::string(COXPCT_SOURCE_DIR) +
                "/tests/transcripts/cases/named-open-upper-limit/trial.csv";
  o.read.time = "time";
  o.read.event = "status";
  o.read.group = "arm";
  o.read.covariates = {"x"};
  o.at = {"x=0"};
  o.p = {0.15, 0.3};
  o.json = dir.path() + "/results.json";
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_named(o, out, err, false), 0) << err.str();
  const nlohmann::json doc = outputs::testing::document_of(testing::read_file(o.json));
  EXPECT_EQ(doc["format_version"], 3);
  ASSERT_EQ(doc["passes"].size(), 2u);

  const nlohmann::json& open = doc["passes"][0];
  EXPECT_EQ(open["outcome"], "reported");
  EXPECT_TRUE(open["group1"]["percentile_time_ci95"]["upper"].is_null());
  EXPECT_TRUE(open["group1"]["percentile_time_ci95"]["upper_open"].get<bool>());
  EXPECT_TRUE(open["exact_ci95"]["upper"].is_null());
  EXPECT_TRUE(open["exact_ci95"]["upper_open"].get<bool>());
  EXPECT_EQ(open["group1"]["coefficients"][0]["name"], "x");

  const nlohmann::json& short_of_level = doc["passes"][1];
  EXPECT_EQ(short_of_level["outcome"], "group1_out_of_range");
  EXPECT_EQ(short_of_level["group1"]["value"], "a");
  EXPECT_TRUE(short_of_level["group1"]["percentile_time"].is_null());
  const nlohmann::json& group2 = short_of_level["group2"];
  ASSERT_TRUE(group2.is_object());
  EXPECT_EQ(group2["value"], "b");
  EXPECT_NEAR(group2["percentile_time"].get<double>(), 3.8928, 1e-4);
  EXPECT_EQ(group2["percentile_time_ci95"]["lower"], 2);
  EXPECT_EQ(group2["percentile_time_ci95"]["upper"], 10);
  EXPECT_EQ(group2["variance"].size(), group2["event_times"].size());
  EXPECT_TRUE(short_of_level["difference"].is_null());
  EXPECT_TRUE(short_of_level["exact_ci95"].is_null());
}

// Names and values from the data go into the files as data: a group value
// or a covariate name that a spreadsheet would run as a formula is text in
// the table, and one that is not UTF-8 still makes well-formed pictures.
TEST(NamedFiles, TextFromTheDataStaysText) {
  testing::TemporaryDirectory dir;
  const std::string data = dir.path() + "/trial.csv";
  {
    std::ofstream file(data, std::ios::binary);
    file << "time,status,arm,@SUM(1)\n";
    const char* rows[] = {"1,1,=2+3,0", "2,1,=2+3,1", "3,0,=2+3,0", "4,1,=2+3,1", "5,1,=2+3,0",
                          "1,1,caf\xE9,1", "2,0,caf\xE9,0", "3,1,caf\xE9,1", "4,1,caf\xE9,0",
                          "6,1,caf\xE9,1"};
    for (const char* row : rows) file << row << "\n";
  }
  NamedOptions o;
  o.data_path = data;
  o.read.time = "time";
  o.read.event = "status";
  o.read.group = "arm";
  o.read.covariates = {"@SUM(1)"};
  o.p = {0.5, 0.25};
  o.table = dir.path() + "/results.csv";
  o.plot = dir.path() + "/curves.svg";
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_named(o, out, err, false), 0) << err.str();

  const std::string table = testing::read_file(o.table);
  EXPECT_EQ(table.rfind("'@SUM(1),p,level,group1,", 0), 0u) << table;
  EXPECT_NE(table.find(",'=2+3,"), std::string::npos) << table;
  EXPECT_EQ(table.find(",=2+3,"), std::string::npos) << table;
  for (const char* picture : {"/curves-1.svg", "/curves-2.svg", "/curves-difference.svg"}) {
    const std::string svg = testing::read_file(dir.path() + picture);
    EXPECT_EQ(text::valid_utf8(svg), svg) << picture;
    EXPECT_NE(svg.find("caf\uFFFD"), std::string::npos) << picture;
  }
}

TEST(NamedFiles, AFileThatCannotBeWrittenIsSaidAndGivesItsStatus) {
  testing::TemporaryDirectory dir;
  NamedOptions options = veteran_options(dir.path());
  options.json.clear();
  options.plot.clear();
  options.table = dir.path() + "/no-such-folder/results.csv";
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_named(options, out, err, false), kFileNotWrittenStatus);
  EXPECT_NE(err.str().find("coxpct: cannot write " + options.table), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("percentile times"), std::string::npos);  // the report still printed
}

}  // namespace
}  // namespace coxpct::analysis
