#include "outputs/result_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "outputs/curve_points.h"
#include "outputs/signal_cleanup.h"
#include "tests/outputs/result_lines.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::outputs {
namespace {

using intervals::CurveState;
using intervals::IntervalOf;
using intervals::IntervalWarning;
using intervals::LimitSide;
using intervals::Outcome;
using intervals::WarningKind;

using coxpct::testing::TemporaryDirectory;
using nlohmann::json;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

GroupRecord group_record(CurveState state, std::vector<float> ue, std::vector<float> surv,
                         std::vector<float> svar) {
  GroupRecord g;
  g.state = state;
  g.coefficients = {{"age", 0.5f, 0.25f, 2.0f, 0.0455}, {"z2", -1.5f, 0.75f, -2.0f, 0.0455}};
  g.log_likelihood = -12.375f;
  g.event_times = std::move(ue);
  g.survival = std::move(surv);
  g.variance = std::move(svar);
  return g;
}

intervals::GroupFigures finished_at(float tp) {
  intervals::GroupFigures figures;
  figures.state = CurveState::kFinished;
  figures.time = tp;
  return figures;
}

PassRecord reported_pass() {
  PassRecord pass;
  pass.number = 1;
  pass.covariates = {1.0f, 0.1f};
  pass.p = 0.1f;
  pass.groups = {group_record(CurveState::kFinished, {1, 2, 4}, {1, 0.9f, 0.5f, 0.3f},
                              {0.04f, 0.16f, 0.01f}),
                 group_record(CurveState::kFinished, {0.5f, 3}, {1, 0.7f, 0.4f}, {0.0f, 0.01f})};
  pass.figures.groups = {finished_at(1.0f), finished_at(0.5f)};
  pass.figures.difference = 0.5f;
  pass.figures.grid.ci95 = intervals::Limits<float>{-1.2f, 2.3f, {}};
  pass.figures.grid.ci90 = intervals::Limits<float>{-0.9f, 2.0f, {}};
  return pass;
}

// Group 1 fitted and its curve known, but the level out of its range.
PassRecord group1_out_of_range_pass() {
  PassRecord pass;
  pass.number = 2;
  pass.covariates = {0.0f, 0.0f};
  pass.p = 0.99f;
  pass.groups[0] = group_record(CurveState::kOutOfRange, {1, 2, 4}, {1, 0.9f, 0.5f, 0.3f}, {});
  pass.figures.groups[0].state = CurveState::kOutOfRange;
  pass.figures.outcome = Outcome::kGroup1OutOfRange;
  return pass;
}

// A run's inputs and the passes of a whole file.
struct HandRun {
  RunRecord inputs;
  std::vector<PassRecord> passes;
};

HandRun hand_run() {
  HandRun run;
  run.inputs.nobs1 = 6;
  run.inputs.nobs2 = 4;
  run.inputs.nef = 2;
  run.inputs.data_file = "c:\\temp\\data_in.txt";
  run.passes = {reported_pass(), group1_out_of_range_pass()};
  return run;
}

// What the file holds after the run's passes.
std::string result_text(const HandRun& run) {
  std::string text = header_line(run.inputs);
  for (const PassRecord& pass : run.passes) text += pass_line(pass);
  return text;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> names_in(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

using outputs::testing::document_of;

// ---- the document ---------------------------------------------------------------

TEST(ResultDocument, IsOneCompleteObjectALine) {
  const std::string text = result_text(hand_run());
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> keys;
  while (std::getline(lines, line)) {
    ASSERT_TRUE(json::accept(line)) << line;
    keys.push_back(nlohmann::ordered_json::parse(line).begin().key());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"program", "pass", "pass"}));
  EXPECT_EQ(header_line(hand_run().inputs) + pass_line(reported_pass()) +
                pass_line(group1_out_of_range_pass()),
            text);
}

TEST(ResultDocument, ParsesBackWithTheInputsOfTheRun) {
  const json doc = document_of(result_text(hand_run()));
  EXPECT_EQ(doc["program"], "coxpct");
  EXPECT_EQ(doc["format_version"], 3);
  EXPECT_EQ(doc["inputs"]["nobs1"], 6);
  EXPECT_EQ(doc["inputs"]["nobs2"], 4);
  EXPECT_EQ(doc["inputs"]["nef"], 2);
  EXPECT_EQ(doc["inputs"]["data_file"], "c:\\temp\\data_in.txt");
  ASSERT_EQ(doc["passes"].size(), 2u);
}

TEST(ResultDocument, HoldsTheFiguresOfAReportedPass) {
  const json pass = document_of(result_text(hand_run()))["passes"][0];
  EXPECT_EQ(pass["pass"], 1);
  EXPECT_EQ(pass["outcome"], "reported");
  EXPECT_EQ(pass["covariates"], json::parse("[1, 0.1]"));
  EXPECT_EQ(pass["p"].get<double>(), 0.1);
  EXPECT_EQ(pass["level"].get<double>(), 0.9);
  EXPECT_EQ(pass["difference"].get<double>(), 0.5);
  EXPECT_EQ(pass["ci95"], json::parse(R"({"lower": -1.2, "upper": 2.3,
                                          "lower_open": false, "upper_open": false})"));
  EXPECT_EQ(pass["ci90"], json::parse(R"({"lower": -0.9, "upper": 2.0,
                                          "lower_open": false, "upper_open": false})"));

  const json& g1 = pass["group1"];
  EXPECT_EQ(g1["log_likelihood"].get<double>(), -12.375);
  EXPECT_EQ(g1["coefficients"], json::parse(R"([
      {"name": "age", "coefficient": 0.5, "standard_error": 0.25, "z": 2.0, "p_value": 0.0455},
      {"name": "z2", "coefficient": -1.5, "standard_error": 0.75, "z": -2.0,
       "p_value": 0.0455}])"));
  EXPECT_EQ(g1["event_times"], json::parse("[1, 2, 4]"));
  // The curve lines up with the event times: SURV(1..NE).
  EXPECT_EQ(g1["survival"], json::parse("[0.9, 0.5, 0.3]"));
  EXPECT_EQ(g1["variance"], json::parse("[0.04, 0.16, 0.01]"));
  EXPECT_EQ(g1["percentile_time"].get<double>(), 1.0);

  const json& g2 = pass["group2"];
  EXPECT_EQ(g2["event_times"], json::parse("[0.5, 3]"));
  EXPECT_EQ(g2["survival"], json::parse("[0.7, 0.4]"));
  EXPECT_EQ(g2["variance"], json::parse("[0, 0.01]"));
  EXPECT_EQ(g2["percentile_time"].get<double>(), 0.5);
}

TEST(ResultDocument, ListsTheWarningsOfAPassWithTheirFigures) {
  HandRun run = hand_run();
  // Kind, level, group, candidates between, rejected between, side, event
  // times after the crossing, step drop.
  const IntervalWarning gaps{WarningKind::kGapsInAcceptedSet, 95, 0, 8, 2};
  const IntervalWarning end{WarningKind::kLimitAtEndOfGrid, 90, 0, 0, 0, LimitSide::kUpper};
  const IntervalWarning tail{WarningKind::kSparseTail, 0, 2, 0, 0, LimitSide::kLower, 1, 0.40625f};
  const IntervalWarning outside{WarningKind::kEstimateOutsideInterval, 95};
  IntervalWarning time_outside{WarningKind::kEstimateOutsideInterval, 90, 1};
  time_outside.interval = IntervalOf::kPercentileTime;
  const IntervalWarning open{WarningKind::kLimitOpen, 95, 2, 0, 0, LimitSide::kLower};
  run.passes[0].figures.warnings = {tail, outside, gaps, end, time_outside, open};
  const json doc = outputs::testing::document_of(result_text(run));
  const json& warnings = doc["passes"][0]["warnings"];
  ASSERT_EQ(warnings.size(), 6u);
  const auto without_text = [](json w) {
    EXPECT_TRUE(w["text"].is_string());
    w.erase("text");
    return w;
  };
  EXPECT_EQ(without_text(warnings[0]), json::parse(
      R"({"kind": "sparse_tail", "group": 2, "events_after": 1, "step_drop": 0.40625})"));
  EXPECT_EQ(without_text(warnings[1]), json::parse(
      R"({"kind": "estimate_outside_interval", "level": 95, "interval": "difference"})"));
  EXPECT_EQ(without_text(warnings[2]), json::parse(
      R"({"kind": "gaps_in_accepted_set", "level": 95, "candidates_between": 8,
          "rejected_between": 2, "rejected_share": 0.25})"));
  EXPECT_EQ(without_text(warnings[3]),
            json::parse(R"({"kind": "limit_at_end_of_grid", "level": 90, "side": "upper"})"));
  EXPECT_EQ(without_text(warnings[4]), json::parse(
      R"({"kind": "estimate_outside_interval", "level": 90, "group": 1,
          "interval": "percentile_time"})"));
  EXPECT_EQ(without_text(warnings[5]), json::parse(
      R"({"kind": "limit_open", "level": 95, "group": 2, "interval": "difference",
          "side": "lower"})"));
  EXPECT_EQ(warnings[1]["text"], intervals::warning_text(outside));
  // A pass without warnings has an empty list.
  EXPECT_EQ(doc["passes"][1]["warnings"], json::array());
}

// Every number reads back as the very 32-bit value the run held.
// The exact limits are formed in double and keep every digit; each group's
// interval is a pair of its event times.
TEST(ResultDocument, HoldsTheExactLimitsAndEachGroupsInterval) {
  HandRun run = hand_run();
  PassRecord& pass = run.passes.front();
  pass.figures.exact.ci95 = intervals::Limits<double>{-1.25 - 1.0e-12, 2.3125, {}};
  pass.figures.exact.ci90 = intervals::Limits<double>{-0.875, 2.0 + 1.0e-12, {}};
  pass.figures.groups[0].interval.ci95 = intervals::Limits<float>{1.0f, 4.0f, {}};
  pass.figures.groups[0].interval.ci90 = intervals::Limits<float>{2.0f, 4.0f, {}};
  const json doc = document_of(result_text(run))["passes"][0];
  EXPECT_EQ(doc["exact_ci95"]["lower"].get<double>(), -1.25 - 1.0e-12);
  EXPECT_EQ(doc["exact_ci95"]["upper"].get<double>(), 2.3125);
  EXPECT_EQ(doc["exact_ci90"]["upper"].get<double>(), 2.0 + 1.0e-12);
  EXPECT_EQ(doc["group1"]["percentile_time_ci95"],
            json::parse(R"({"lower": 1, "upper": 4, "lower_open": false, "upper_open": false})"));
  EXPECT_EQ(doc["group1"]["percentile_time_ci90"],
            json::parse(R"({"lower": 2, "upper": 4, "lower_open": false, "upper_open": false})"));
  EXPECT_TRUE(doc["group2"]["percentile_time_ci95"].is_null());
  // A pass that ended early has neither.
  const json early = document_of(result_text(run))["passes"][1];
  EXPECT_TRUE(early["exact_ci95"].is_null());
  EXPECT_TRUE(early["exact_ci90"].is_null());
  EXPECT_TRUE(early["group1"]["percentile_time_ci95"].is_null());
}

TEST(ResultDocument, ReadsBackToTheSame32BitValues) {
  HandRun run = hand_run();
  run.passes[0].covariates = {0.1f, 1.0f / 3.0f, 3.4028235e38f, 1.17549435e-38f, -7.0e-45f};
  const json doc = document_of(result_text(run));
  const json& covariates = doc["passes"][0]["covariates"];
  ASSERT_EQ(covariates.size(), run.passes[0].covariates.size());
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    EXPECT_EQ(static_cast<float>(covariates[k].get<double>()), run.passes[0].covariates[k]) << k;
  }
}

TEST(ResultDocument, MarksWhatAPassThatEndedEarlyDidNotCompute) {
  const json pass = document_of(result_text(hand_run()))["passes"][1];
  EXPECT_EQ(pass["outcome"], "group1_out_of_range");
  EXPECT_EQ(pass["group1"]["survival"], json::parse("[0.9, 0.5, 0.3]"));
  EXPECT_TRUE(pass["group1"]["variance"].is_null());
  EXPECT_TRUE(pass["group1"]["percentile_time"].is_null());
  EXPECT_TRUE(pass["group2"].is_null());
  EXPECT_TRUE(pass["difference"].is_null());
  EXPECT_TRUE(pass["ci95"].is_null());
  EXPECT_TRUE(pass["ci90"].is_null());
}

// A group whose curve could not be computed has its fit and event times,
// and null for the curve rather than an empty list.
TEST(ResultDocument, ACurveThatCouldNotBeComputedIsNull) {
  HandRun run = hand_run();
  PassRecord& pass = run.passes[1];
  pass.figures.outcome = Outcome::kGroup1NotComputable;
  pass.groups[0].survival.clear();
  const json written = document_of(result_text(run))["passes"][1];
  EXPECT_EQ(written["outcome"], "group1_not_computable");
  EXPECT_EQ(written["group1"]["event_times"], json::parse("[1, 2, 4]"));
  EXPECT_TRUE(written["group1"]["survival"].is_null());
  EXPECT_TRUE(written["group1"]["variance"].is_null());
  EXPECT_TRUE(written["group2"].is_null());
}

TEST(ResultDocument, NamesEveryOutcome) {
  struct Case {
    Outcome end;
    const char* name;
  };
  const Case cases[] = {
      {Outcome::kReported, "reported"},
      {Outcome::kGroup1OutOfRange, "group1_out_of_range"},
      {Outcome::kGroup2OutOfRange, "group2_out_of_range"},
      {Outcome::kEmptyInterval, "empty_interval"},
      {Outcome::kGridTooWide, "grid_too_wide"},
      {Outcome::kGroup1NotComputable, "group1_not_computable"},
      {Outcome::kGroup2NotComputable, "group2_not_computable"},
  };
  for (const Case& c : cases) {
    HandRun run = hand_run();
    run.passes[0].figures.outcome = c.end;
    EXPECT_EQ(document_of(result_text(run))["passes"][0]["outcome"], c.name);
  }
}

TEST(ResultDocument, WritesNullForValuesThatAreNotFinite) {
  HandRun run = hand_run();
  PassRecord& pass = run.passes[0];
  pass.p = kNaN;
  pass.groups[0].log_likelihood = kNaN;
  pass.groups[0].variance = {0.04f, kInf, -kInf};
  pass.groups[0].coefficients[0].z = kInf;
  pass.figures.difference = kNaN;
  pass.figures.grid.ci95 = intervals::Limits<float>{-kInf, 1.0f, {}};
  const std::string text = result_text(run);
  EXPECT_EQ(text.find("NaN"), std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("Infinity"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
  const json doc = document_of(text)["passes"][0];
  EXPECT_TRUE(doc["p"].is_null());
  EXPECT_TRUE(doc["level"].is_null());
  EXPECT_TRUE(doc["group1"]["log_likelihood"].is_null());
  EXPECT_EQ(doc["group1"]["variance"], json::parse("[0.04, null, null]"));
  EXPECT_TRUE(doc["group1"]["coefficients"][0]["z"].is_null());
  EXPECT_TRUE(doc["difference"].is_null());
  EXPECT_EQ(doc["ci95"], json::parse(R"({"lower": null, "upper": 1, "lower_open": false,
                                         "upper_open": false})"));
}

// A limit that does not exist is null with its flag, whatever number the
// run kept for that side (where the search stopped), for every kind of
// interval; a side that is not open keeps its number.
TEST(ResultDocument, WritesAnOpenLimitAsNullWithItsFlag) {
  HandRun run = hand_run();
  PassRecord& pass = run.passes[0];
  pass.figures.grid.ci95 = intervals::Limits<float>{-1.2f, 2.3f, {false, true}};
  pass.figures.exact.ci90 = intervals::Limits<double>{-0.875, 2.0, {true, true}};
  pass.figures.groups[1].interval.ci95 = intervals::Limits<float>{0.5f, 3.0f, {false, true}};
  const json doc = document_of(result_text(run))["passes"][0];
  EXPECT_EQ(doc["ci95"], json::parse(R"({"lower": -1.2, "upper": null, "lower_open": false,
                                         "upper_open": true})"));
  EXPECT_EQ(doc["exact_ci90"], json::parse(R"({"lower": null, "upper": null, "lower_open": true,
                                               "upper_open": true})"));
  EXPECT_EQ(doc["group2"]["percentile_time_ci95"],
            json::parse(R"({"lower": 0.5, "upper": null, "lower_open": false,
                            "upper_open": true})"));
}

TEST(ResultDocument, KeepsARunWithoutPassesAndAPathThatIsNotUtf8) {
  HandRun run;
  run.inputs.data_file = "data\xff.txt";
  const json doc = document_of(result_text(run));
  EXPECT_TRUE(doc["passes"].is_array());
  EXPECT_TRUE(doc["passes"].empty());
  EXPECT_EQ(doc["inputs"]["data_file"], "data\xef\xbf\xbd.txt");
}

TEST(ResultDocument, EndsWithALineEnd) {
  const std::string text = result_text(hand_run());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
}

// The named-column mode's line is a pass's line with the names put in: the
// covariate set before the covariates, which are named, each group led by
// its value, and the note at the end; every other figure is the same.
TEST(ResultDocument, NamedLineIsThePassLineWithTheNamesPutIn) {
  const PassRecord pass = reported_pass();
  NamedPass names;
  names.covariate_set = 2;
  names.covariates = {{"age", 1.0, ""}, {"sex", 0.1, ""}};
  names.group_values = {"A", "B"};
  names.note = "";
  const nlohmann::ordered_json named = nlohmann::ordered_json::parse(pass_line(pass, names));
  const nlohmann::ordered_json plain = nlohmann::ordered_json::parse(pass_line(pass));
  std::vector<std::string> keys;
  for (const auto& item : named.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"pass", "outcome", "covariate_set", "covariates", "p",
                                            "level", "group1", "group2", "difference", "ci95",
                                            "ci90", "exact_ci95", "exact_ci90", "warnings",
                                            "note"}));
  EXPECT_EQ(named["covariate_set"], 2);
  EXPECT_EQ(named["covariates"], nlohmann::ordered_json::parse(R"({"age": 1, "sex": 0.1})"));
  for (const char* group : {"group1", "group2"}) {
    nlohmann::ordered_json figures = named[group];
    EXPECT_EQ(figures.begin().key(), "value");
    EXPECT_EQ(figures["curve"], "full");
    EXPECT_EQ(figures["event_count"], plain[group]["event_times"].size());
    for (const char* key : {"value", "curve", "event_count", "percentile_neighbours"}) {
      figures.erase(key);
    }
    EXPECT_EQ(figures, plain[group]) << group;
  }
  // Group 1's percentile time 1.0 at the level 0.9 lies between its first
  // and second event times, each given with its place in the curve.
  EXPECT_EQ(named["group1"]["percentile_neighbours"],
            nlohmann::ordered_json::parse(R"([{"index": 1, "time": 1, "survival": 0.9, "variance": 0.04},
                                              {"index": 2, "time": 2, "survival": 0.5, "variance": 0.16}])"));
  EXPECT_EQ(named["group2"]["value"], "B");
  for (const char* key : {"pass", "outcome", "p", "level", "difference", "ci95", "ci90",
                          "exact_ci95", "exact_ci90", "warnings"}) {
    EXPECT_EQ(named[key], plain[key]) << key;
  }
  EXPECT_EQ(named["note"], "");
}

// Groups of half a million event times each: by default each group's
// curve is thinned to at most 2000 points, so that the line stays within
// a few hundred kilobytes, and the event times around the percentile time
// are there exactly; asked for in full, every event time is written.
TEST(ResultDocument, NamedLineThinsLargeCurvesUnlessAskedForInFull) {
  PassRecord pass = reported_pass();
  pass.p = 0.5f;
  const std::size_t n = 500000;
  for (GroupRecord& group : pass.groups) {
    group.event_times.clear();
    group.survival = {1.0f};
    group.variance.clear();
    for (std::size_t i = 1; i <= n; ++i) {
      group.event_times.push_back(static_cast<float>(i) / 1000.0f);
      group.survival.push_back(1.0f - static_cast<float>(i) / (n + 1.0f));
      group.variance.push_back(1e-6f);
    }
  }
  NamedPass names;
  names.covariate_set = 1;
  names.covariates = {{"age", 1.0, ""}, {"sex", 0.1, ""}};
  names.group_values = {"A", "B"};
  const std::string thinned = pass_line(pass, names);
  EXPECT_LT(thinned.size(), 256u * 1024u);
  const json line = json::parse(thinned);
  for (const char* group : {"group1", "group2"}) {
    SCOPED_TRACE(group);
    EXPECT_EQ(line[group]["curve"], "thinned");
    EXPECT_EQ(line[group]["event_count"], n);
    EXPECT_LE(line[group]["event_times"].size(), kThinnedCurvePoints);
    EXPECT_EQ(line[group]["survival"].size(), line[group]["event_times"].size());
    const json& around = line[group]["percentile_neighbours"];
    ASSERT_EQ(around.size(), 2u);
    EXPECT_GE(around[0]["survival"].get<double>(), 0.5);
    EXPECT_LT(around[1]["survival"].get<double>(), 0.5);
    EXPECT_EQ(around[1]["index"].get<std::size_t>(), around[0]["index"].get<std::size_t>() + 1);
  }
  names.full_curves = true;
  const json full = json::parse(pass_line(pass, names));
  for (const char* group : {"group1", "group2"}) {
    EXPECT_EQ(full[group]["curve"], "full");
    EXPECT_EQ(full[group]["event_times"].size(), n);
  }
}

TEST(ResultDocument, NamedHeaderNamesTheColumnsGroupsAndLimits) {
  NamedInputs inputs;
  inputs.data_file = "trial.csv";
  inputs.time = "time";
  inputs.event = "status";
  inputs.event_codes = {"alive", "dead"};
  inputs.group = "arm";
  inputs.groups = {{NamedInputs::Group{"1", 10, 9, 4, 12.5}, NamedInputs::Group{"2", 12, 12, 7, 14.0}}};
  inputs.weights = "w";
  inputs.strata = {"site"};
  inputs.covariates = {"age", "stage"};
  inputs.factors = {{"stage", {"1", "2", "3"}, "2"}};
  inputs.limits = "exact";
  const json header = json::parse(named_header_line(inputs));
  EXPECT_EQ(header, json::parse(R"({"program": "coxpct", "format_version": 3, "mode": "named",
      "inputs": {"data_file": "trial.csv", "time": "time", "event": "status",
                 "event_codes": ["alive", "dead"], "group": "arm", "weights": "w", "strata": ["site"],
                 "groups": [{"value": "1", "rows": 10, "used": 9, "events": 4, "weight_sum": 12.5},
                            {"value": "2", "rows": 12, "used": 12, "events": 7, "weight_sum": 14}],
                 "covariates": ["age", "stage"],
                 "factors": {"stage": {"levels": ["1", "2", "3"], "reference": "2"}},
                 "limits": "exact"}})"));
}

// The fit's table is NEF x 4 in storage with a leading dimension of its own.
// Each row is named, and its p-value is formed again from z in double: the
// fit's single-precision one (the fourth column) is 0 far in the tail.
TEST(PassRecord, ReadsTheCoefficientTableByRowWithNamesAndDoublePValues) {
  const float coef[] = {0.5f, -1.5f, 7.0f, 99.0f, 0.25f, 0.75f, 0.5f, 99.0f,
                        2.0f, -2.0f, 14.0f, 99.0f, 0.04f, 0.05f, 0.0f, 99.0f};
  const std::vector<CoefficientRow> rows =
      coefficient_rows(ColMajor<const float>{coef, 3, 4, 4}, {"age", ""});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "age");
  EXPECT_EQ(rows[1].name, "z2");  // an empty name, and one beyond the list
  EXPECT_EQ(rows[2].name, "z3");
  EXPECT_EQ(rows[1].coefficient, -1.5f);
  EXPECT_EQ(rows[1].standard_error, 0.75f);
  EXPECT_EQ(rows[1].z, -2.0f);
  // 2 (1 - Phi(2)) = 0.045500263896358..., and for z = 14, 1.5587e-44, which
  // the fit's own column holds as 0.
  EXPECT_NEAR(rows[1].p_value, 0.0455002638963584, 1e-15);
  EXPECT_EQ(rows[0].p_value, rows[1].p_value);
  EXPECT_NEAR(rows[2].p_value / 1.5587073638e-44, 1.0, 1e-9);
}

// ---- the file -------------------------------------------------------------------

const RunRecord& inputs_of(const HandRun& run) { return run.inputs; }

TEST(ResultFile, CreatesTheFileAtTheFirstPassAndLeavesNoTemporaryFile) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  std::ofstream(path) << "what an earlier run left";
  ResultFile file(path);
  EXPECT_FALSE(file.created());
  const FileWrite written = file.add_pass(inputs_of(hand_run()), reported_pass());
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_TRUE(file.created());
  EXPECT_EQ(written.path, path);
  EXPECT_TRUE(written.error.empty());
  EXPECT_EQ(read_file(path), header_line(hand_run().inputs) + pass_line(reported_pass()));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"result.json"});
}

TEST(ResultFile, AppendsOneLinePerPass) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  const HandRun run = hand_run();
  ResultFile file(path);
  for (const PassRecord& pass : run.passes) ASSERT_TRUE(file.add_pass(inputs_of(run), pass).ok);
  EXPECT_EQ(read_file(path), result_text(run));
  EXPECT_EQ(document_of(read_file(path))["passes"].size(), 2u);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"result.json"});
}

// Another run, or a mv, gives the path to another file during the run: a
// later pass must not go to the file nobody can reach any more and be
// reported as written. It is reported as not written, and the new file is
// left as it is; so is a path whose file was removed.
TEST(ResultFile, APathGivenToAnotherFileMeanwhileIsNotWrittenTo) {
  TemporaryDirectory dir;
  const std::string path = dir.path() + "/run.json";
  const HandRun run = hand_run();
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "replaced");
    ResultFile file(path);
    ASSERT_TRUE(file.add_pass(inputs_of(run), run.passes[0]).ok);
    if (removed) {
      ASSERT_EQ(std::remove(path.c_str()), 0);
    } else {
      const std::string other = dir.path() + "/other.json";
      std::ofstream(other) << "another run\n";
      ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    }
    const FileWrite second = file.add_pass(inputs_of(run), run.passes[1]);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error, "cannot write " + path +
                                ": the file at this path is no longer the one this run writes "
                                "(another program replaced or removed it)");
    if (!removed) {
      EXPECT_EQ(read_file(path), "another run\n");
    }
    std::remove(path.c_str());
  }
}

TEST(ResultFile, ReportsATargetItCannotWrite) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  std::ofstream(dir.path() + "/plain-file") << "x";
  const std::string targets[] = {
      dir.path() + "/missing/result.json",     // no such directory
      dir.path() + "/plain-file/result.json",  // a file where a directory should be
      dir.path(),                              // a directory where the file should be
      "",
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    ResultFile file(target);
    const FileWrite written = file.add_pass(inputs_of(hand_run()), reported_pass());
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(file.created());
    EXPECT_EQ(written.path, target);
    EXPECT_EQ(written.error.rfind("cannot write " + target + ": ", 0), 0u) << written.error;
  }
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"plain-file"});
}

TEST(ResultFile, LeavesTheOldFileWhenTheDirectoryIsNotWritable) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  ASSERT_TRUE(write_file_atomically(path, "old").ok);

  ::chmod(dir.path().c_str(), 0555);
  if (::access(dir.path().c_str(), W_OK) == 0) {
    GTEST_SKIP() << "this user writes into read-only directories";
  }
  ResultFile file(path);
  const FileWrite written = file.add_pass(inputs_of(hand_run()), reported_pass());
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_FALSE(written.ok);
  EXPECT_NE(written.error.find(path), std::string::npos);
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"result.json"});
}

// Sets a file size limit for its lifetime, with SIGXFSZ ignored as the
// program ignores it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : saved_handler_(::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_handler_);
  }
  bool set() const { return set_; }

 private:
  rlimit saved_{};
  void (*saved_handler_)(int);
  bool set_ = false;
};

// A write that fails halfway (here: at the file size limit) cuts the file
// back to its last whole line, or removes the temporary file of a first
// write, and says why.
TEST(ResultFile, AWriteThatFailsHalfwayLeavesTheLastWholeLine) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  const HandRun run = hand_run();
  ResultFile file(path);
  ASSERT_TRUE(file.add_pass(inputs_of(run), run.passes[0]).ok);
  const std::string first = read_file(path);
  PassRecord large = reported_pass();
  large.covariates.assign(2000, 0.125f);

  FileWrite appended;
  {
    const FileSizeLimit limit(first.size() + 100);
    ASSERT_TRUE(limit.set());
    appended = file.add_pass(inputs_of(run), large);
  }
  EXPECT_FALSE(appended.ok);
  EXPECT_NE(appended.error.find("write failed (File too large)"), std::string::npos)
      << appended.error;
  EXPECT_EQ(read_file(path), first);
  // The next pass is appended where the whole lines end.
  ASSERT_TRUE(file.add_pass(inputs_of(run), run.passes[1]).ok);
  EXPECT_EQ(read_file(path), result_text(run));

  const std::string other = dir.path() + "/other.json";
  ASSERT_TRUE(write_file_atomically(other, "old").ok);
  {
    const FileSizeLimit limit(100);
    ASSERT_TRUE(limit.set());
    ResultFile fresh(other);
    EXPECT_FALSE(fresh.add_pass(inputs_of(run), large).ok);
  }
  EXPECT_EQ(read_file(other), "old");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"other.json", "result.json"}));
}

// Every line of what is left is a whole JSON object, except perhaps a last
// one without its line end, which a reader leaves out.
bool whole_lines_parse(const std::string& text) {
  const std::size_t end = text.rfind('\n');
  if (end == std::string::npos) return true;
  std::istringstream lines(text.substr(0, end + 1));
  std::string line;
  while (std::getline(lines, line)) {
    if (!json::accept(line)) return false;
  }
  return true;
}

// A run killed at any moment leaves one of the complete files: the child
// rewrites the file in a loop, spending nearly all its time in the write
// itself, until the parent kills it.
TEST(ResultFile, ARunKilledWhileReplacingTheFileLeavesACompleteOne) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  HandRun large = hand_run();
  large.passes.assign(2000, reported_pass());
  const std::string texts[] = {result_text(hand_run()), result_text(large)};
  ASSERT_TRUE(write_file_atomically(path, texts[0]).ok);

  for (int round = 0; round < 5; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) write_file_atomically(path, texts[i % 2]);
    }
    ::usleep(20000 + 7000 * round);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string left = read_file(path);
    EXPECT_TRUE(left == texts[0] || left == texts[1]) << "round " << round;
  }
}

// Killed outright while appending, the file may end in part of a line; all
// the lines before it are whole. The parent kills only once the child's
// header line is there, however slowly a loaded machine starts the child.
TEST(ResultFile, ARunKilledWhileAppendingLeavesWholeLinesBeforeTheLast) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  const std::string header = header_line(hand_run().inputs);
  for (int round = 0; round < 3; ++round) {
    std::filesystem::remove(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ResultFile file(path);
      for (;;) file.add_pass(inputs_of(hand_run()), reported_pass());
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_file(path).size() <= header.size() &&
           std::chrono::steady_clock::now() < give_up) {
      ::usleep(1000);
    }
    ::usleep(10000 * round);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string left = read_file(path);
    EXPECT_TRUE(whole_lines_parse(left)) << "round " << round;
    EXPECT_EQ(left.rfind(header, 0), 0u) << "round " << round;
  }
}

// SIGTERM while a file is written: the run ends by the signal, the
// temporary file is gone, and the result file holds its last whole line.
// The parent waits until the write is seen under way.
struct SignalCase {
  const char* what;
  int signal_number;
  bool append;  // append a line (else replace the file)
};

TEST(ResultFile, AnEndingSignalDuringAWriteLeavesTheLastCompleteFile) {
  const SignalCase cases[] = {
      {"SIGTERM while replacing", SIGTERM, false},
      {"SIGTERM while appending", SIGTERM, true},
      {"SIGINT while replacing", SIGINT, false},
      {"SIGHUP while appending", SIGHUP, true},
  };
  PassRecord huge = reported_pass();
  huge.covariates.assign(std::size_t{1} << 21, 0.125f);  // a line of about 12 MB
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.path() + "/result.json";
    const std::string before = header_line(hand_run().inputs) + pass_line(reported_pass());
    ASSERT_TRUE(write_file_atomically(path, before).ok);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      install_signal_cleanup();
      ResultFile file(path);
      if (c.append) file.add_pass(inputs_of(hand_run()), reported_pass());
      file.add_pass(inputs_of(hand_run()), huge);
      for (;;) ::pause();  // the write was quicker than the parent
    }
    // Under way: a temporary file beside the target, or the target grown
    // past the line of the first pass (the child's first pass writes the
    // same file again).
    const std::size_t appended_first = before.size();
    bool under_way = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!under_way && std::chrono::steady_clock::now() < give_up) {
      for (const std::string& name : names_in(dir.path())) {
        std::error_code gone;
        if (!c.append && name != "result.json" &&
            std::filesystem::file_size(dir.path() + "/" + name, gone) > 0 && !gone) {
          under_way = true;
        }
      }
      if (c.append && std::filesystem::file_size(path) > appended_first) under_way = true;
      if (!under_way) ::usleep(100);
    }
    ::kill(child, c.signal_number);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(under_way) << "the write was never seen";
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"result.json"});
    // Either the line was cut off or it had been written whole.
    const std::string left = read_file(path);
    const std::string whole = c.append ? before + pass_line(huge)
                                       : header_line(hand_run().inputs) + pass_line(huge);
    EXPECT_TRUE(left == before || left == whole) << left.size();
  }
}

}  // namespace
}  // namespace coxpct::outputs
