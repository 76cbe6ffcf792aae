// --plot and --json on whole runs of the program's own dialogue, in process:
// the result file is read back with the JSON library and held against the
// console lines of the same run; a run that is stopped leaves the last
// complete document; a file that cannot be written is named and the run goes
// on; and without the options the dialogue is the plain one.
#include "session/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "console/exit_status.h"
#include "session/report.h"
#include "session/run.h"
#include "tests/outputs/result_lines.h"
#include "tests/support/console_capture.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::session {
namespace {

namespace fs = std::filesystem;
using coxpct::testing::ConsoleCapture;
using json = nlohmann::json;

const std::string kVeteranData = std::string(COXPCT_SOURCE_DIR) + "/examples/veteran/data_in.txt";
// Two reported passes: p = 0.5 at (60, 62, 5), then p = 0.25 at (80, 60, 5).
const std::string kVeteranAnswers = "69 68\n3\n60 62 5\n0.5\n1\n80 60 5\n0.25\n0\n";
const std::string kRepeat =
    " Construct CIs for different p or other values of covariates (1=YES, 0=NO)?";

// Forty subjects a group at times 1 and 2 (the data of the transcript case
// of an empty accepted list): p = 0.5 is reported, p = 0.75 accepts nothing.
const std::string kEmptyListData =
    std::string(COXPCT_SOURCE_DIR) + "/tests/transcripts/cases/pass-empty-accepted-list/data.txt";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

float number(const json& value) { return value.get<float>(); }

class OutputFilesRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(temporary_.path().empty()); }

  OutputFiles both() const {
    return {(dir_ / "curves.svg").string(), (dir_ / "run.json").string(), {}};
  }

  int run_with(const std::string& answers, const std::string& data, const OutputFiles& files,
               const PassOptions& options = PassOptions()) {
    std::istringstream in(answers);
    return run(in, data, out_, files, options);
  }

  json document() const { return outputs::testing::document_of(contents(dir_ / "run.json")); }

  // Files left in the directory besides the ones asked for: a temporary
  // file would show here.
  std::vector<std::string> file_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string written_line(const std::string& kind, const std::string& name) const {
    return " " + kind + " written to " + (dir_ / name).string();
  }

  coxpct::testing::TemporaryDirectory temporary_;
  fs::path dir_ = temporary_.path();
  ConsoleCapture capture_;
  std::ostringstream out_;
};

// The console lines of one kind, in the order printed.
std::vector<std::string> matching(const std::vector<std::string>& lines, const std::regex& pattern) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (std::regex_search(line, pattern)) found.push_back(line);
  }
  return found;
}

double field(const std::string& line, int index) {
  std::istringstream in(line);
  std::string word;
  for (int k = 0; k <= index; ++k) in >> word;
  return std::stod(word);
}

TEST_F(OutputFilesRun, ResultFileHoldsTheFiguresTheConsoleShows) {
  ASSERT_EQ(run_with(kVeteranAnswers, kVeteranData, both()), 0);
  const std::vector<std::string> console = lines_of(out_.str());
  const json doc = document();

  EXPECT_EQ(doc["program"], "coxpct");
  EXPECT_EQ(doc["inputs"]["nobs1"], 69);
  EXPECT_EQ(doc["inputs"]["nobs2"], 68);
  EXPECT_EQ(doc["inputs"]["nef"], 3);
  EXPECT_EQ(doc["inputs"]["data_file"], kVeteranData);
  ASSERT_EQ(doc["passes"].size(), 2u);

  // Fixed-layout lines: the same figures give the same bytes.
  const auto times = matching(console, std::regex("^ +[-0-9.]+   , +[-0-9.]+$"));
  const auto differences = matching(console, std::regex("difference \\(group1- group2\\)="));
  const auto limits = matching(console, std::regex("^ \\(.*\\),\\(.*\\)$"));
  const auto logliks = matching(console, std::regex("^ Log-likelihood"));
  const auto coefficients = matching(console, std::regex("^ [0-9]+ +-?[0-9]+\\.[0-9]{3} "));
  ASSERT_EQ(times.size(), 2u);
  ASSERT_EQ(differences.size(), 2u);
  ASSERT_EQ(limits.size(), 2u);
  ASSERT_EQ(logliks.size(), 4u);
  ASSERT_EQ(coefficients.size(), 12u);

  const float answered[2][3] = {{60, 62, 5}, {80, 60, 5}};
  const float ps[2] = {0.5f, 0.25f};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("pass " + std::to_string(k + 1));
    const json& pass = doc["passes"][k];
    EXPECT_EQ(pass["pass"], k + 1);
    EXPECT_EQ(pass["outcome"], "reported");
    EXPECT_EQ(number(pass["p"]), ps[k]);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(number(pass["covariates"][c]), answered[k][c]);
    const json& g1 = pass["group1"];
    const json& g2 = pass["group2"];
    EXPECT_EQ(times[k], percentile_times_record(number(g1["percentile_time"]),
                                                number(g2["percentile_time"])));
    EXPECT_EQ(differences[k], difference_record(number(pass["difference"])));
    EXPECT_EQ(limits[k], limits_record(number(pass["ci95"]["lower"]), number(pass["ci95"]["upper"]),
                                       number(pass["ci90"]["lower"]),
                                       number(pass["ci90"]["upper"])));
    // The fit reports print rounded figures: 4 decimals for the
    // log-likelihood, 3 for the coefficient table.
    const json* groups[2] = {&g1, &g2};
    for (int g = 0; g < 2; ++g) {
      const json& group = *groups[g];
      EXPECT_NEAR(number(group["log_likelihood"]), field(logliks[2 * k + g], 1), 0.5e-4 + 1e-9);
      for (int row = 0; row < 3; ++row) {
        const std::string& line = coefficients[6 * k + 3 * g + row];
        const json& coef = group["coefficients"][row];
        EXPECT_NEAR(number(coef["coefficient"]), field(line, 1), 0.5e-3 + 1e-9);
        EXPECT_NEAR(number(coef["standard_error"]), field(line, 2), 0.5e-3 + 1e-9);
        EXPECT_NEAR(number(coef["z"]), field(line, 3), 0.5e-3 + 1e-9);
        EXPECT_NEAR(number(coef["p_value"]), field(line, 4), 0.5e-3 + 1e-9);
      }
      // One curve value and one variance per event time, the curve not
      // rising, the level crossed where the percentile time lies.
      const std::size_t ne = group["event_times"].size();
      EXPECT_GT(ne, 0u);
      EXPECT_EQ(group["survival"].size(), ne);
      EXPECT_EQ(group["variance"].size(), ne);
      for (std::size_t i = 1; i < ne; ++i) {
        EXPECT_LT(number(group["event_times"][i - 1]), number(group["event_times"][i]));
        EXPECT_LE(number(group["survival"][i]), number(group["survival"][i - 1]));
      }
      EXPECT_LE(number(group["event_times"][0]), number(group["percentile_time"]));
      EXPECT_LE(number(group["percentile_time"]), number(group["event_times"][ne - 1]));
    }
  }
}

// The document holds the grid's limits and the exact ones whichever the
// console shows; with --exact-limits line L8 shows the exact ones. Each
// group's interval holds its percentile time.
TEST_F(OutputFilesRun, ResultFileHoldsBothKindsOfLimits) {
  PassOptions exact;
  exact.exact_limits = true;
  for (const PassOptions& options : {PassOptions(), exact}) {
    out_.str("");
    ASSERT_EQ(run_with(kVeteranAnswers, kVeteranData, both(), options), 0);
    const auto limits = matching(lines_of(out_.str()), std::regex("^ \\(.*\\),\\(.*\\)$"));
    const json doc = document();
    ASSERT_EQ(limits.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE("pass " + std::to_string(k + 1) + (options.exact_limits ? ", exact" : ""));
      const json& pass = doc["passes"][k];
      const json& shown = options.exact_limits ? pass["exact_ci95"] : pass["ci95"];
      const json& shown90 = options.exact_limits ? pass["exact_ci90"] : pass["ci90"];
      EXPECT_EQ(limits[k], limits_record(shown["lower"].get<double>(), shown["upper"].get<double>(),
                                         shown90["lower"].get<double>(),
                                         shown90["upper"].get<double>()));
      EXPECT_LE(pass["exact_ci95"]["lower"].get<double>(), pass["ci95"]["lower"].get<double>());
      EXPECT_GE(pass["exact_ci95"]["upper"].get<double>(), pass["ci95"]["upper"].get<double>());
      for (const char* group : {"group1", "group2"}) {
        const double tp = pass[group]["percentile_time"].get<double>();
        for (const char* level : {"percentile_time_ci95", "percentile_time_ci90"}) {
          EXPECT_LE(pass[group][level]["lower"].get<double>(), tp) << group << " " << level;
          EXPECT_GE(pass[group][level]["upper"].get<double>(), tp) << group << " " << level;
        }
      }
    }
  }
}

// Group 1 (40 subjects, 8 events) ends with its band still holding the level
// 0.85 at its last event time, 17: its interval has no upper limit, and so
// has the difference's. The console prints its limits line as it always
// has (the search's last accepted difference, 16 = 17 - 1 exactly); the
// result file writes each open limit as null with its flag and warns of
// it, with the same figures as the named mode on the same data
// (tests/transcripts/cases/named-open-upper-limit).
TEST_F(OutputFilesRun, AnOpenLimitIsNullInTheFileAndWarnedOfWhileTheConsoleKeepsItsLine) {
  const std::string data = std::string(COXPCT_SOURCE_DIR) + "/tests/session/data/open_upper.txt";
  PassOptions exact;
  exact.exact_limits = true;
  ASSERT_EQ(run_with("40 20\n1\n0\n0.15\n0\n", data, both(), exact), 0);
  const auto limits = matching(lines_of(out_.str()), std::regex("^ \\(.*\\),\\(.*\\)$"));
  EXPECT_EQ(limits, (std::vector<std::string>{limits_record(1.0, 16.0, 3.0, 16.0)}));
  const json pass = document()["passes"][0];
  for (const char* key : {"ci95", "ci90", "exact_ci95", "exact_ci90"}) {
    EXPECT_TRUE(pass[key]["lower"].is_number()) << key;
    EXPECT_FALSE(pass[key]["lower_open"].get<bool>()) << key;
    EXPECT_TRUE(pass[key]["upper"].is_null()) << key;
    EXPECT_TRUE(pass[key]["upper_open"].get<bool>()) << key;
  }
  const json& group1 = pass["group1"]["percentile_time_ci95"];
  EXPECT_EQ(group1, json::parse(R"({"lower": 5, "upper": null, "lower_open": false,
                                    "upper_open": true})"));
  EXPECT_FALSE(pass["group2"]["percentile_time_ci95"]["upper_open"].get<bool>());
  std::vector<std::string> open;
  for (const json& w : pass["warnings"]) {
    if (w["kind"] != "limit_open") continue;
    EXPECT_EQ(w["group"], 1);
    EXPECT_EQ(w["side"], "upper");
    open.push_back(w["interval"].get<std::string>() + " " + std::to_string(w["level"].get<int>()));
  }
  EXPECT_EQ(open, (std::vector<std::string>{"percentile_time 95", "percentile_time 90",
                                            "difference 95", "difference 90"}));
}

TEST_F(OutputFilesRun, EachFileIsNamedOnceAfterThePassBeforeTheRepeatQuestion) {
  ASSERT_EQ(run_with(kVeteranAnswers, kVeteranData, both()), 0);
  const std::vector<std::string> console = lines_of(out_.str());
  std::vector<std::size_t> prompts;
  for (std::size_t i = 0; i < console.size(); ++i) {
    if (console[i] == kRepeat) prompts.push_back(i);
  }
  ASSERT_EQ(prompts.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const std::size_t at = prompts[static_cast<std::size_t>(k)];
    EXPECT_EQ(console[at - 3], "  ");  // the blank line that closes the report
    EXPECT_EQ(console[at - 2], written_line("Plot", "curves-" + std::to_string(k + 1) + ".svg"));
    EXPECT_EQ(console[at - 1], written_line("Results", "run.json"));
  }
  EXPECT_EQ(matching(console, std::regex("written to")).size(), 4u);
  EXPECT_EQ(file_names(), (std::vector<std::string>{"curves-1.svg", "curves-2.svg", "run.json"}));
}

TEST_F(OutputFilesRun, WithoutTheOptionsTheDialogueIsThePlainOne) {
  ASSERT_EQ(run_with(kVeteranAnswers, kVeteranData, both()), 0);
  const std::string with_files = out_.str();
  out_.str("");
  ASSERT_EQ(run_with(kVeteranAnswers, kVeteranData, OutputFiles{}), 0);
  const std::string plain = out_.str();
  EXPECT_EQ(plain.find("written"), std::string::npos);
  std::string without_file_lines;
  for (const std::string& line : lines_of(with_files)) {
    if (line.find(" written to ") == std::string::npos) without_file_lines += line + "\n";
  }
  EXPECT_EQ(without_file_lines, plain);
  EXPECT_EQ(file_names(), (std::vector<std::string>{"curves-1.svg", "curves-2.svg", "run.json"}));
}

TEST_F(OutputFilesRun, PassesThatFailTheRangeTestAreRecordedWithoutAPlot) {
  // p = 0.001: group 1 never falls to 0.999 within its first step; p =
  // 0.015: group 2 does not; then a reported pass.
  const std::string answers = "69 68\n3\n60 62 5\n0.001\n60 62 5\n0.015\n60 62 5\n0.5\n0\n";
  ASSERT_EQ(run_with(answers, kVeteranData, both()), 0);
  const json doc = document();
  ASSERT_EQ(doc["passes"].size(), 3u);
  const json& first = doc["passes"][0];
  EXPECT_EQ(first["outcome"], "group1_out_of_range");
  EXPECT_TRUE(first["group1"]["percentile_time"].is_null());
  EXPECT_TRUE(first["group1"]["variance"].is_null());
  EXPECT_GT(first["group1"]["survival"].size(), 0u);
  EXPECT_TRUE(first["group2"].is_null());
  EXPECT_TRUE(first["difference"].is_null());
  EXPECT_TRUE(first["ci95"].is_null());
  const json& second = doc["passes"][1];
  EXPECT_EQ(second["outcome"], "group2_out_of_range");
  EXPECT_FALSE(second["group1"]["percentile_time"].is_null());
  EXPECT_EQ(second["group1"]["variance"].size(), second["group1"]["event_times"].size());
  EXPECT_TRUE(second["group2"]["percentile_time"].is_null());
  EXPECT_TRUE(second["difference"].is_null());
  EXPECT_EQ(doc["passes"][2]["outcome"], "reported");

  // The result file is named after the range message and its empty line;
  // only the reported pass has a plot, under its own pass number.
  const std::string text = out_.str();
  const std::string after_range = " Enter the suitable value of p or covariates\n \n" +
                                  written_line("Results", "run.json") +
                                  "\n Specify the covariates under which the CIs are constructed\n";
  EXPECT_NE(text.find(after_range), std::string::npos);
  EXPECT_EQ(file_names(), (std::vector<std::string>{"curves-3.svg", "run.json"}));
}

// Covariates too far from group 1's data, then from group 2's: each pass
// is recorded with the fits it made and no curve for the group that could
// not have one; then a reported pass.
TEST_F(OutputFilesRun, PassesWhoseCurveCannotBeComputedAreRecordedWithoutIt) {
  const std::string answers = "69 68\n3\n6000 62 5\n0.5\n3000 62 5\n0.5\n60 62 5\n0.5\n0\n";
  ASSERT_EQ(run_with(answers, kVeteranData, both()), 0);
  const json doc = document();
  ASSERT_EQ(doc["passes"].size(), 3u);
  const json& first = doc["passes"][0];
  EXPECT_EQ(first["outcome"], "group1_not_computable");
  EXPECT_GT(first["group1"]["event_times"].size(), 0u);
  EXPECT_TRUE(first["group1"]["survival"].is_null());
  EXPECT_TRUE(first["group1"]["percentile_time"].is_null());
  EXPECT_TRUE(first["group2"].is_null());
  const json& second = doc["passes"][1];
  EXPECT_EQ(second["outcome"], "group2_not_computable");
  EXPECT_FALSE(second["group1"]["percentile_time"].is_null());
  EXPECT_EQ(second["group1"]["variance"].size(), second["group1"]["event_times"].size());
  EXPECT_TRUE(second["group2"]["survival"].is_null());
  EXPECT_TRUE(second["difference"].is_null());
  EXPECT_EQ(doc["passes"][2]["outcome"], "reported");
  EXPECT_EQ(file_names(), (std::vector<std::string>{"curves-3.svg", "run.json"}));
}

TEST_F(OutputFilesRun, ARunStoppedAtAnEmptyIntervalLeavesTheWholeDocument) {
  const std::string answers = "40 40\n1\n0.5\n0.5\n1\n0.5\n0.75\n";
  EXPECT_PROGRAM_STOP(run_with(answers, kEmptyListData, both()));
  const json doc = document();
  ASSERT_EQ(doc["passes"].size(), 2u);
  EXPECT_EQ(doc["passes"][0]["outcome"], "reported");
  const json& last = doc["passes"][1];
  EXPECT_EQ(last["outcome"], "empty_interval");
  EXPECT_FALSE(last["group2"]["percentile_time"].is_null());
  EXPECT_FALSE(last["difference"].is_null());
  EXPECT_TRUE(last["ci95"].is_null());
  EXPECT_TRUE(last["ci90"].is_null());

  // Saved after the line that says why, before the error that ends the run.
  const std::string text = out_.str();
  const std::string expected_end =
      " No difference on the grid was accepted at the 95% level.\n" +
      written_line("Plot", "curves-2.svg") + "\n" + written_line("Results", "run.json") +
      "\n \n *** TERMINAL ERROR 1 from SVRGN.";
  EXPECT_NE(text.find(expected_end), std::string::npos) << text;
  EXPECT_EQ(file_names(), (std::vector<std::string>{"curves-1.svg", "curves-2.svg", "run.json"}));
}

TEST_F(OutputFilesRun, ARunEndedByTheInputKeepsTheLastCompleteDocument) {
  // The answers end at the repeat question of the second pass.
  const std::string answers = "69 68\n3\n60 62 5\n0.5\n1\n80 60 5\n0.25\n";
  EXPECT_INPUT_STOP(run_with(answers, kVeteranData, both()));
  const json doc = document();
  ASSERT_EQ(doc["passes"].size(), 2u);
  EXPECT_EQ(doc["passes"][1]["outcome"], "reported");
  EXPECT_EQ(file_names(), (std::vector<std::string>{"curves-1.svg", "curves-2.svg", "run.json"}));
}

TEST_F(OutputFilesRun, AFileThatCannotBeWrittenIsNamedAndTheRunGoesOn) {
  const fs::path missing = dir_ / "no-such-directory";
  const OutputFiles files{(missing / "curves.svg").string(), (missing / "run.json").string(), {}};
  // The run goes on, and its status says that a file is missing.
  ASSERT_EQ(run_with(kVeteranAnswers, kVeteranData, files), kFileNotWrittenStatus);
  const std::vector<std::string> console = lines_of(out_.str());
  const auto failures = matching(console, std::regex("not written"));
  ASSERT_EQ(failures.size(), 4u);
  const std::string cannot = " cannot create a file in " + missing.string() +
                             " (No such file or directory)";
  EXPECT_EQ(failures[0], " Plot not written: cannot write " + (missing / "curves-1.svg").string() +
                             ":" + cannot);
  EXPECT_EQ(failures[1],
            " Results not written: cannot write " + (missing / "run.json").string() + ":" + cannot);
  // Both passes ran to their end.
  EXPECT_EQ(matching(console, std::regex("^ Construct CIs")).size(), 2u);
  EXPECT_FALSE(fs::exists(missing));
}

// Each file is checked again just before it is written, for what the
// start-up check cannot see or what appeared since: a FIFO in place of the
// second plot, the data file under its name. Each is reported and left
// alone, and the run goes on.
TEST_F(OutputFilesRun, APathThatCannotBeWrittenOverIsReportedAtItsPass) {
  ASSERT_EQ(::mkfifo((dir_ / "curves-2.svg").c_str(), 0600), 0);
  ASSERT_EQ(run_with(kVeteranAnswers, kVeteranData, both()), kFileNotWrittenStatus);
  const auto refused = matching(lines_of(out_.str()), std::regex("not written"));
  EXPECT_EQ(refused, std::vector<std::string>{" Plot not written: cannot write " +
                                              (dir_ / "curves-2.svg").string() +
                                              ": it is a FIFO"});
  EXPECT_TRUE(fs::is_fifo(dir_ / "curves-2.svg"));
  EXPECT_EQ(document()["passes"].size(), 2u);

  // The data file under the name of the second plot.
  out_.str("");
  fs::remove(dir_ / "curves-2.svg");
  fs::copy_file(kVeteranData, dir_ / "curves-2.svg");
  const OutputFiles plots_only{(dir_ / "curves.svg").string(), "", {}};
  ASSERT_EQ(run_with(kVeteranAnswers, (dir_ / "curves-2.svg").string(), plots_only),
            kFileNotWrittenStatus);
  EXPECT_EQ(matching(lines_of(out_.str()), std::regex("not written")),
            std::vector<std::string>{" Plot not written: cannot write " +
                                     (dir_ / "curves-2.svg").string() + ": it is the data file"});
  EXPECT_EQ(contents(dir_ / "curves-2.svg"), contents(kVeteranData));
}

TEST_F(OutputFilesRun, OneFileAloneIsWrittenAlone) {
  const OutputFiles only_json{"", (dir_ / "run.json").string(), {}};
  ASSERT_EQ(run_with(kVeteranAnswers, kVeteranData, only_json), 0);
  EXPECT_EQ(matching(lines_of(out_.str()), std::regex("Plot")).size(), 0u);
  EXPECT_EQ(file_names(), std::vector<std::string>{"run.json"});
}

TEST(FileLine, NamesTheFileOrSaysWhyItWasNotWritten) {
  outputs::FileWrite ok;
  ok.ok = true;
  ok.path = "out/curves-1.svg";
  outputs::FileWrite failed;
  failed.path = "x.json";
  failed.error = "cannot write x.json: write failed";
  EXPECT_EQ(file_line("Plot", ok), " Plot written to out/curves-1.svg");
  EXPECT_EQ(file_line("Results", failed), " Results not written: cannot write x.json: write failed");
}

}  // namespace
}  // namespace coxpct::session
