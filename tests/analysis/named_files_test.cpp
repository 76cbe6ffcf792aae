// The files of a whole named-column run on the veteran CSV: the result
// file names the groups by their values and the covariates by their names
// and carries both kinds of limits and each group's interval; the plots
// use the same names; with several p the difference picture is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/named_report.h"
#include "analysis/named_run.h"
#include "console/exit_status.h"
#include "console/text.h"
#include "numeric/numeric.h"
#include "tests/outputs/result_lines.h"
#include "tests/support/reference_figures.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::analysis {
namespace {

using testing::count_of;

// The fields of each line of a CSV text without quotes.
std::vector<std::vector<std::string>> csv_of(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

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
  // The grid samples the test on the steps, and the default inversion is
  // on the lines between them: only the exact limits are there.
  for (const char* key : {"exact_ci95", "exact_ci90"}) {
    EXPECT_TRUE(pass[key]["lower"].is_number()) << key;
  }
  for (const char* key : {"ci95", "ci90"}) EXPECT_TRUE(pass[key].is_null()) << key;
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
  EXPECT_EQ(table.substr(0, table.find('\n')).substr(0, 25), "at_karno,at_celltype,p,le");
  EXPECT_NE(table.find("\n70,large,0.5,"), std::string::npos);
  EXPECT_NE(testing::read_file(dir.path() + "/curves-2.svg").find("celltype\u00a0=\u00a0large"), std::string::npos);
  EXPECT_NE(out.str().find("celltype: categorical, levels adeno, large, smallcell, squamous (reference); "
                           "a covariate set that leaves it out takes the reference"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("karno=60, celltype=squamous"), std::string::npos);
}

TEST(NamedFiles, CarryTheGridsLimitsBesideTheExactOnesOnTheSteps) {
  testing::TemporaryDirectory dir;
  NamedOptions options = veteran_options(dir.path());
  options.methods.inversion = intervals::Inversion::kSteps;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_named(options, out, err, false), 0) << err.str();
  const nlohmann::json doc = outputs::testing::document_of(testing::read_file(options.json));
  for (const char* key : {"ci95", "ci90", "exact_ci95", "exact_ci90"}) {
    EXPECT_TRUE(doc["passes"][0][key]["lower"].is_number()) << key;
  }
}

// A covariate point beyond the data and one far from it by distance: the
// result file gives each group's data warning with its figures, the
// covariate named, as the report and the table do.
TEST(NamedFiles, CarryTheDataWarningsWithTheirFigures) {
  testing::TemporaryDirectory dir;
  NamedOptions options = veteran_options(dir.path());
  options.at = {"karno=100,age=60", "karno=20,age=35"};
  options.p = {0.5};
  options.plot.clear();
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_named(options, out, err, false), 0) << err.str();
  const nlohmann::json doc = outputs::testing::document_of(testing::read_file(options.json));
  ASSERT_EQ(doc["passes"].size(), 2u);
  const nlohmann::json& beyond = doc["passes"][0]["warnings"];
  ASSERT_EQ(beyond.size(), 2u);
  for (int g = 0; g < 2; ++g) {
    EXPECT_EQ(beyond[g]["kind"], "covariates_outside_data");
    EXPECT_EQ(beyond[g]["group"], g + 1);
    EXPECT_EQ(beyond[g]["covariate"], 1);
    EXPECT_EQ(beyond[g]["value"], 100);
  }
  EXPECT_EQ(beyond[0]["range"], (nlohmann::json{20, 90}));
  EXPECT_EQ(beyond[1]["range"], (nlohmann::json{10, 99}));
  EXPECT_NE(beyond[0]["text"].get<std::string>().find("karno is 100"), std::string::npos);
  const nlohmann::json& far = doc["passes"][1]["warnings"];
  ASSERT_EQ(far.size(), 2u);
  EXPECT_FALSE(far[0].contains("covariate"));
  EXPECT_GT(far[0]["distance"].get<double>(), far[0]["distance_limit"].get<double>());
  EXPECT_NEAR(far[0]["distance_limit"].get<double>(), std::sqrt(CHIIN(0.99, 2.0)), 1e-12);
  EXPECT_NE(testing::read_file(options.table).find("covariates_outside_data:group1;covariates_outside_data:group2"),
            std::string::npos);
}

// The data of the transcript case named-open-upper-limit: group 1's band
// still holds 0.85 at its last event time, and its curve never falls to
// 0.7. The result file writes the open limits as null with their flags,
// and keeps group 2 whole where group 1 does not reach the level: both
// groups were fitted, and group 2's time and interval are in the report
// (by the console's methods, whose limits are event times).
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
  o.methods = console_methods();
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
  // The covariate's column is named at_ and its name, which no spreadsheet
  // takes for a formula.
  EXPECT_EQ(table.rfind("at_@SUM(1),p,level,group1,", 0), 0u) << table;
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

// The fits in full: a row per group and coefficient, each figure the
// shortest decimal of the fit's own value (the result file's), exp(coef)
// and its interval formed in double, and the counts of the group.
TEST(NamedFiles, FitsTableHoldsEveryCoefficientInFullPrecision) {
  testing::TemporaryDirectory dir;
  NamedOptions options = veteran_options(dir.path());
  options.fits = dir.path() + "/fits.csv";
  std::ostringstream out, err;
  ASSERT_EQ(run_named(options, out, err, false), 0) << err.str();
  const std::vector<std::vector<std::string>> rows = csv_of(testing::read_file(options.fits));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"group", "value", "covariate", "coef", "se", "z", "p",
                                                "exp_coef", "lower95", "upper95", "log_likelihood",
                                                "rows", "used", "events"}));
  const nlohmann::json doc = outputs::testing::document_of(testing::read_file(options.json));
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    const int g = std::stoi(row[0]);
    const nlohmann::json& group = doc["passes"][0]["group" + row[0]];
    const nlohmann::json& c = group["coefficients"][(r - 1) % 2];
    EXPECT_EQ(row[1], std::to_string(g));
    EXPECT_EQ(row[2], c["name"]);
    EXPECT_EQ(std::stod(row[3]), c["coefficient"].get<double>());
    EXPECT_EQ(std::stod(row[4]), c["standard_error"].get<double>());
    EXPECT_EQ(std::stod(row[6]), c["p_value"].get<double>());
    // exp of the fit's own coefficient, which the shortest decimal only
    // stands for.
    EXPECT_NEAR(std::stod(row[7]), std::exp(std::stod(row[3])), 1e-6);
    EXPECT_LT(std::stod(row[8]), std::stod(row[7]));
    EXPECT_GT(std::stod(row[9]), std::stod(row[7]));
    EXPECT_EQ(std::stod(row[10]), group["log_likelihood"].get<double>());
    EXPECT_EQ(row[13], "64");
  }
  EXPECT_EQ(rows[1][11], "69");
  EXPECT_EQ(rows[3][12], "68");
}

// A weighted fit's row carries the sum of its used rows' weights, as the
// report prints it; an unweighted one has no such column (above).
TEST(NamedFiles, WeightedFitsTableGivesTheSumOfTheWeights) {
  testing::TemporaryDirectory dir;
  NamedOptions o;
  o.data_path = testing::reference_data_path("weights.csv");
  o.read.time = "time";
  o.read.event = "status";
  o.read.group = "group";
  o.read.covariates = {"x"};
  o.read.weights = "w_real";
  o.fits = dir.path() + "/fits.csv";
  std::ostringstream out, err;
  ASSERT_EQ(run_named(o, out, err, false), 0) << err.str();
  const std::vector<std::vector<std::string>> rows = csv_of(testing::read_file(o.fits));
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[0].back(), "weight_sum");
  // The used rows' weights of weights.csv, the weight 0 left out.
  EXPECT_NEAR(std::stod(rows[1].back()), 16.61, 1e-12);
  EXPECT_NEAR(std::stod(rows[2].back()), 17.78, 1e-12);
  EXPECT_NE(out.str().find("weights summing to 16.61"), std::string::npos) << out.str();
}

// Covariates named like columns of the table or of the fits keep their own
// columns: the table's covariate columns are at_ and the name.
TEST(NamedFiles, CovariatesNamedLikeColumnsOfTheTablesClashWithNone) {
  testing::TemporaryDirectory dir;
  NamedOptions o;
  o.data_path = std::string(COXPCT_SOURCE_DIR) + "/tests/analysis/data/clashing_names.csv";
  o.read.time = "time";
  o.read.event = "status";
  o.read.group = "trt";
  o.read.covariates = {"p", "difference", "group1_time"};
  o.p = {0.5, 0.25};
  o.table = dir.path() + "/results.csv";
  o.fits = dir.path() + "/fits.csv";
  std::ostringstream out, err;
  ASSERT_EQ(run_named(o, out, err, false), 0) << err.str();
  for (const std::string& file : {o.table, o.fits}) {
    const std::vector<std::string> header = csv_of(testing::read_file(file)).at(0);
    std::vector<std::string> sorted = header;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << file;
  }
  const std::vector<std::string> header = csv_of(testing::read_file(o.table)).at(0);
  EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 4),
            (std::vector<std::string>{"at_p", "at_difference", "at_group1_time", "p"}));
}

// The table's warnings column names every kind of warning, with whose
// interval or curve it is, its level and its side.
TEST(NamedFiles, TableNamesEveryKindOfWarning) {
  using intervals::IntervalOf;
  using intervals::LimitSide;
  using intervals::WarningKind;
  const auto warning = [](WarningKind kind, int level, int group, IntervalOf of, LimitSide side) {
    intervals::IntervalWarningOf<double> w;
    w.kind = kind;
    w.level = level;
    w.group = group;
    w.interval = of;
    w.side = side;
    return w;
  };
  struct Case {
    intervals::IntervalWarningOf<double> warning;
    const char* item;
  };
  const Case cases[] = {
      {warning(WarningKind::kEstimateOutsideInterval, 95, 1, IntervalOf::kPercentileTime, LimitSide::kLower),
       "estimate_outside_interval:group1:95"},
      {warning(WarningKind::kEstimateOutsideInterval, 90, 0, IntervalOf::kDifference, LimitSide::kLower),
       "estimate_outside_interval:difference:90"},
      {warning(WarningKind::kGapsInAcceptedSet, 95, 0, IntervalOf::kDifference, LimitSide::kLower),
       "gaps_in_accepted_set:difference:95"},
      {warning(WarningKind::kLimitAtEndOfGrid, 90, 0, IntervalOf::kDifference, LimitSide::kUpper),
       "limit_at_end_of_grid:difference:90:upper"},
      {warning(WarningKind::kLimitAtEndOfRange, 95, 0, IntervalOf::kDifference, LimitSide::kLower),
       "limit_at_end_of_range:difference:95:lower"},
      {warning(WarningKind::kSparseTail, 0, 2, IntervalOf::kDifference, LimitSide::kLower),
       "sparse_tail:group2"},
      {warning(WarningKind::kLimitOpen, 95, 1, IntervalOf::kPercentileTime, LimitSide::kUpper),
       "limit_open:group1:95:upper"},
      {warning(WarningKind::kLimitOpen, 90, 2, IntervalOf::kDifference, LimitSide::kLower),
       "limit_open:difference:90:lower"},
  };
  for (const Case& c : cases) EXPECT_EQ(warning_item(c.warning), c.item);
}

// Every result gets a picture, also one where a group's curve does not
// reach the level; --group-names names the groups by their values there.
TEST(NamedFiles, DrawEveryResultWithACurveUnderTheGroupsNames) {
  testing::TemporaryDirectory dir;
  NamedOptions o;
  o.data_path = std::string(COXPCT_SOURCE_DIR) +
                "/tests/transcripts/cases/named-open-upper-limit/trial.csv";
  o.read.time = "time";
  o.read.event = "status";
  o.read.group = "arm";
  o.p = {0.15, 0.3};
  o.plot = dir.path() + "/curves.svg";
  o.group_names = {"b=Control", "a=Treated"};
  std::ostringstream out, err;
  ASSERT_EQ(run_named(o, out, err, false), 0) << err.str();
  const std::string missed = testing::read_file(dir.path() + "/curves-2.svg");
  EXPECT_NE(missed.find("<title>Treated vs Control: product-limit survival"), std::string::npos);
  EXPECT_NE(missed.find("Treated&apos;s curve stays above the level 0.7"), std::string::npos);
  EXPECT_EQ(count_of(missed, "class=\"curve\""), 2u);
  o.group_names = {"c=Other"};
  std::ostringstream out2, err2;
  EXPECT_THROW(run_named(o, out2, err2, false), UsageError);
}

}  // namespace
}  // namespace coxpct::analysis
