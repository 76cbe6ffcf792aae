/*
 * Checks the JSON result document of a run and how it reaches the disk. Hand-built records pass
 * through result_text, or result_document where the printed form does not matter, and the parsed
 * values are compared with literals worked out by hand. The file tests write into a fresh
 * directory per test and then look at both the content and the directory listing, so a leftover
 * temporary file shows up as well as a damaged document. Failures are provoked through the
 * operating system: bad paths, a read-only directory, a file size limit and a killed child
 * process.
 */
#include "driver/result_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace coxpct::driver {
namespace {

using nlohmann::json;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The curve carries its start value of 1 in front, so surv is one longer than ue, while svar has
// one entry per event time: times {1, 2, 4} go with {1, 0.9, 0.5, 0.3}. An empty svar stands for a
// variance that was not computed.
GroupRecord complete_group(std::vector<float> ue, std::vector<float> surv,
                           std::vector<float> svar, float tp) {
  GroupRecord g;
  g.fitted = true;
  // Each row is coefficient, standard error, z and p-value, with z their quotient: 0.5 / 0.25 = 2
  // and -1.5 / 0.75 = -2. Two rows agree with the nef of 2 in hand_run.
  g.coefficients = {{0.5f, 0.25f, 2.0f, 0.0455f}, {-1.5f, 0.75f, -2.0f, 0.0455f}};
  g.log_likelihood = -12.375f;
  g.event_times = std::move(ue);
  g.survival = std::move(surv);
  g.variance = std::move(svar);
  g.percentile_time = tp;
  return g;
}

// The percentile times 1.0 and 0.5 give the difference of 0.5. No level is set here; the 0.9 that
// the document shows follows from p.
PassRecord reported_pass() {
  PassRecord pass;
  pass.number = 1;
  pass.covariates = {1.0f, 0.1f};
  pass.p = 0.1f;
  pass.group1 = complete_group({1, 2, 4}, {1, 0.9f, 0.5f, 0.3f}, {0.04f, 0.16f, 0.01f}, 1.0f);
  pass.group2 = complete_group({0.5f, 3}, {1, 0.7f, 0.4f}, {0.0f, 0.01f}, 0.5f);
  pass.difference = 0.5f;
  pass.ci95 = IntervalRecord{-1.2f, 2.3f};
  pass.ci90 = IntervalRecord{-0.9f, 2.0f};
  pass.end = PassEnd::kReported;
  return pass;
}

// Group 1 fitted and its curve known, but the level out of its range.
PassRecord group1_out_of_range_pass() {
  PassRecord pass;
  pass.number = 2;
  pass.covariates = {0.0f, 0.0f};
  // A level of about 0.01 lies below the last curve value, 0.3, so the curve never comes down to
  // it.
  pass.p = 0.99f;
  pass.group1 = complete_group({1, 2, 4}, {1, 0.9f, 0.5f, 0.3f}, {}, 0.0f);
  // complete_group always sets a time, so the 0 passed above is only a filler and has to be
  // cleared for the document to show null.
  pass.group1.percentile_time.reset();
  pass.end = PassEnd::kGroup1OutOfRange;
  return pass;
}

// Tests address the passes by position: index 0 is the reported one, index 1 the one that ended
// early. Changing the order or the figures means changing the literals in the tests too.
RunRecord hand_run() {
  RunRecord run;
  run.nobs1 = 6;
  run.nobs2 = 4;
  run.nef = 2;
  // The backslashes make the path depend on JSON escaping in both directions.
  run.data_file = "c:\\temp\\data_in.txt";
  run.passes = {reported_pass(), group1_out_of_range_pass()};
  return run;
}

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // mkdtemp overwrites the six X's in place and therefore needs a writable buffer. On failure
    // the path stays empty, which each test asserts against first, since a constructor cannot use
    // the ASSERT macros.
    std::string pattern = ::testing::TempDir() + "coxpct-json-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (path_.empty()) return;
    // A test may leave the directory read-only, for instance when it skips, and then its entries
    // could not be deleted. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A file that cannot be opened reads as an empty string, which then fails the comparison with the
// expected text.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Comparing the whole set of names finds a stray file whatever it is called, and the order of the
// directory does not matter.
std::set<std::string> names_in(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// ---- the document ---------------------------------------------------------------

TEST(ResultDocument, ParsesBackWithTheInputsOfTheRun) {
  const json doc = json::parse(result_text(hand_run()));
  EXPECT_EQ(doc["program"], "coxpct");
  EXPECT_EQ(doc["format_version"], 1);
  EXPECT_EQ(doc["inputs"]["nobs1"], 6);
  EXPECT_EQ(doc["inputs"]["nobs2"], 4);
  EXPECT_EQ(doc["inputs"]["nef"], 2);
  EXPECT_EQ(doc["inputs"]["data_file"], "c:\\temp\\data_in.txt");
  ASSERT_EQ(doc["passes"].size(), 2u);
}

TEST(ResultDocument, HoldsTheFiguresOfAReportedPass) {
  // Taken as a value because the parsed document is a temporary that ends with this statement; g1
  // and g2 below refer into this copy.
  const json pass = json::parse(result_text(hand_run()))["passes"][0];
  EXPECT_EQ(pass["pass"], 1);
  EXPECT_EQ(pass["outcome"], "reported");
  EXPECT_EQ(pass["covariates"], json::parse("[1, 0.1]"));
  // Compared as double on purpose: 0.1f widened to double is about 0.1000000015 and would not
  // equal 0.1, so this holds only if the short decimal form is written.
  EXPECT_EQ(pass["p"].get<double>(), 0.1);
  EXPECT_EQ(pass["level"].get<double>(), 0.9);
  EXPECT_EQ(pass["difference"].get<double>(), 0.5);
  EXPECT_EQ(pass["ci95"], json::parse(R"({"lower": -1.2, "upper": 2.3})"));
  EXPECT_EQ(pass["ci90"], json::parse(R"({"lower": -0.9, "upper": 2.0})"));

  const json& g1 = pass["group1"];
  EXPECT_EQ(g1["log_likelihood"].get<double>(), -12.375);
  EXPECT_EQ(g1["coefficients"], json::parse(R"([
      {"coefficient": 0.5, "standard_error": 0.25, "z": 2.0, "p_value": 0.0455},
      {"coefficient": -1.5, "standard_error": 0.75, "z": -2.0, "p_value": 0.0455}])"));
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

// Every number reads back as the very 32-bit value the run held.
// The exact limits are formed in double and keep every digit; each group's
// interval is a pair of its event times.
TEST(ResultDocument, HoldsTheExactLimitsAndEachGroupsInterval) {
  RunRecord run = hand_run();
  PassRecord& pass = run.passes.front();
  // The offset of 1e-12 is far below the spacing of floats near 1.25, about 1.2e-7. A detour
  // through single precision would lose it and fail the comparison.
  pass.exact95 = ExactIntervalRecord{-1.25 - 1.0e-12, 2.3125};
  pass.exact90 = ExactIntervalRecord{-0.875, 2.0 + 1.0e-12};
  pass.group1.percentile_ci95 = IntervalRecord{1.0f, 4.0f};
  pass.group1.percentile_ci90 = IntervalRecord{2.0f, 4.0f};
  const json doc = result_document(run)["passes"][0];
  EXPECT_EQ(doc["exact_ci95"]["lower"].get<double>(), -1.25 - 1.0e-12);
  EXPECT_EQ(doc["exact_ci95"]["upper"].get<double>(), 2.3125);
  EXPECT_EQ(doc["exact_ci90"]["upper"].get<double>(), 2.0 + 1.0e-12);
  EXPECT_EQ(doc["group1"]["percentile_time_ci95"], json::parse(R"({"lower": 1, "upper": 4})"));
  EXPECT_EQ(doc["group1"]["percentile_time_ci90"], json::parse(R"({"lower": 2, "upper": 4})"));
  EXPECT_TRUE(doc["group2"]["percentile_time_ci95"].is_null());
  // A pass that ended early has neither.
  const json early = result_document(run)["passes"][1];
  EXPECT_TRUE(early["exact_ci95"].is_null());
  EXPECT_TRUE(early["exact_ci90"].is_null());
  EXPECT_TRUE(early["group1"]["percentile_time_ci95"].is_null());
}

TEST(ResultDocument, ReadsBackToTheSame32BitValues) {
  RunRecord run = hand_run();
  // One third has no finite decimal form; the others are the largest float, the smallest normal
  // one and a negative subnormal, where too few digits or a flush to zero would show.
  run.passes[0].covariates = {0.1f, 1.0f / 3.0f, 3.4028235e38f, 1.17549435e-38f, -7.0e-45f};
  const json doc = json::parse(result_text(run));
  const json& covariates = doc["passes"][0]["covariates"];
  ASSERT_EQ(covariates.size(), run.passes[0].covariates.size());
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    // The decimal text is read as a double first; narrowing it must give back the identical float,
    // so the comparison has no tolerance.
    EXPECT_EQ(static_cast<float>(covariates[k].get<double>()), run.passes[0].covariates[k]) << k;
  }
}

TEST(ResultDocument, MarksWhatAPassThatEndedEarlyDidNotCompute) {
  const json pass = json::parse(result_text(hand_run()))["passes"][1];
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
  RunRecord run = hand_run();
  PassRecord& pass = run.passes[1];
  pass.end = PassEnd::kGroup1NotComputable;
  // The fixture's variance is already empty, so after this neither curve list has values, while
  // fit and event times remain.
  pass.group1.survival.clear();
  const json written = json::parse(result_text(run))["passes"][1];
  EXPECT_EQ(written["outcome"], "group1_not_computable");
  EXPECT_EQ(written["group1"]["event_times"], json::parse("[1, 2, 4]"));
  EXPECT_TRUE(written["group1"]["survival"].is_null());
  EXPECT_TRUE(written["group1"]["variance"].is_null());
  EXPECT_TRUE(written["group2"].is_null());
}

TEST(ResultDocument, NamesEveryOutcome) {
  struct Case {
    PassEnd end;
    const char* name;
  };
  // These strings are what readers of the document match on. A new PassEnd value needs its own row
  // here, as the loop checks just the listed ones.
  const Case cases[] = {
      {PassEnd::kReported, "reported"},
      {PassEnd::kGroup1OutOfRange, "group1_out_of_range"},
      {PassEnd::kGroup2OutOfRange, "group2_out_of_range"},
      {PassEnd::kEmptyInterval, "empty_interval"},
      {PassEnd::kGridTooWide, "grid_too_wide"},
      {PassEnd::kGroup1NotComputable, "group1_not_computable"},
      {PassEnd::kGroup2NotComputable, "group2_not_computable"},
  };
  for (const Case& c : cases) {
    RunRecord run = hand_run();
    run.passes[0].end = c.end;
    EXPECT_EQ(json::parse(result_text(run))["passes"][0]["outcome"], c.name);
  }
}

TEST(ResultDocument, WritesNullForValuesThatAreNotFinite) {
  RunRecord run = hand_run();
  PassRecord& pass = run.passes[0];
  pass.p = kNaN;
  pass.group1.log_likelihood = kNaN;
  pass.group1.variance = {0.04f, kInf, -kInf};
  pass.group1.coefficients[0].z = kInf;
  pass.difference = kNaN;
  pass.ci95 = IntervalRecord{-kInf, 1.0f};
  const std::string text = result_text(run);
  // The search runs over the whole text, keys and data file path included, so neither may contain
  // these letter sequences in this fixture.
  EXPECT_EQ(text.find("NaN"), std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("Infinity"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
  const json doc = json::parse(text)["passes"][0];
  EXPECT_TRUE(doc["p"].is_null());
  // The level is derived from p, so a NaN in p carries over to it.
  EXPECT_TRUE(doc["level"].is_null());
  EXPECT_TRUE(doc["group1"]["log_likelihood"].is_null());
  // Null stands in for the single element and the list keeps its length, so entries still line up
  // with the event times.
  EXPECT_EQ(doc["group1"]["variance"], json::parse("[0.04, null, null]"));
  EXPECT_TRUE(doc["group1"]["coefficients"][0]["z"].is_null());
  EXPECT_TRUE(doc["difference"].is_null());
  EXPECT_EQ(doc["ci95"], json::parse(R"({"lower": null, "upper": 1})"));
}

TEST(ResultDocument, KeepsARunWithoutPassesAndAPathThatIsNotUtf8) {
  RunRecord run;
  // The byte 0xff cannot occur in UTF-8. The document must hold the replacement character U+FFFD
  // in its place, the bytes ef bf bd.
  run.data_file = "data\xff.txt";
  const json doc = json::parse(result_text(run));
  EXPECT_TRUE(doc["passes"].is_array());
  EXPECT_TRUE(doc["passes"].empty());
  EXPECT_EQ(doc["inputs"]["data_file"], "data\xef\xbf\xbd.txt");
}

TEST(ResultDocument, EndsWithALineEnd) {
  const std::string text = result_text(hand_run());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
}

// The fit's table is NEF x 4 in storage with a leading dimension of its own.
TEST(PassRecord, ReadsTheCoefficientTableByRow) {
  // Stored by column with leading dimension 3 but only 2 rows in use; the 99s are the unused third
  // row. Row 1, column 1 is at 1 * 3 + 1 = 4, which is 0.75; stepping by 2 would pick up a 99.
  const float coef[] = {0.5f, -1.5f, 99.0f,  0.25f, 0.75f, 99.0f,
                        2.0f, -2.0f, 99.0f,  0.04f, 0.05f, 99.0f};
  const std::vector<CoefficientRow> rows = coefficient_rows(ColMajor<const float>{coef, 2, 4, 3});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].coefficient, -1.5f);
  EXPECT_EQ(rows[1].standard_error, 0.75f);
  EXPECT_EQ(rows[1].z, -2.0f);
  EXPECT_EQ(rows[1].p_value, 0.05f);
  EXPECT_EQ(rows[0].p_value, 0.04f);
}

// ---- the atomic write -----------------------------------------------------------

TEST(ResultFile, WritesTheDocumentAndLeavesNoTemporaryFile) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  const FileWrite written = write_result_file(path, hand_run());
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(written.path, path);
  EXPECT_TRUE(written.error.empty());
  EXPECT_EQ(read_file(path), result_text(hand_run()));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"result.json"});
}

TEST(ResultFile, ReplacesTheDocumentOfTheEarlierPass) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  RunRecord run = hand_run();
  run.passes.resize(1);
  ASSERT_TRUE(write_result_file(path, run).ok);
  run.passes.push_back(group1_out_of_range_pass());
  ASSERT_TRUE(write_result_file(path, run).ok);
  EXPECT_EQ(json::parse(read_file(path))["passes"].size(), 2u);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"result.json"});
}

TEST(ResultFile, ReportsATargetItCannotWrite) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  // The unnamed stream closes at the end of the statement, so the file is on disk before the
  // targets below use it.
  std::ofstream(dir.path() + "/plain-file") << "x";
  const std::string targets[] = {
      dir.path() + "/missing/result.json",     // no such directory
      dir.path() + "/plain-file/result.json",  // a file where a directory should be
      dir.path(),                              // a directory where the file should be
      "",
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const FileWrite written = write_result_file(target, hand_run());
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.path, target);
    // rfind with position 0 tests for a prefix; the reason after the colon is left open because it
    // differs by target.
    EXPECT_EQ(written.error.rfind("cannot write " + target + ": ", 0), 0u) << written.error;
  }
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"plain-file"});
}

TEST(ResultFile, LeavesTheOldDocumentWhenTheDirectoryIsNotWritable) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  RunRecord run = hand_run();
  run.passes.resize(1);
  ASSERT_TRUE(write_result_file(path, run).ok);
  const std::string old_document = read_file(path);

  ::chmod(dir.path().c_str(), 0555);
  // The superuser is not bound by the mode bits, so the write would succeed and the test would
  // prove nothing.
  if (::access(dir.path().c_str(), W_OK) == 0) {
    GTEST_SKIP() << "this user writes into read-only directories";
  }
  // The old file itself is still writable, so overwriting it in place would succeed here. Only a
  // write that needs a new directory entry is refused.
  const FileWrite written = write_result_file(path, hand_run());
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_FALSE(written.ok);
  EXPECT_NE(written.error.find(path), std::string::npos);
  EXPECT_EQ(read_file(path), old_document);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"result.json"});
}

// A write that fails halfway (here: the file size limit) removes its
// temporary file and leaves the document of the earlier pass in place.
TEST(ResultFile, LeavesTheOldDocumentWhenTheWriteFailsHalfway) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  RunRecord run = hand_run();
  run.passes.resize(1);
  ASSERT_TRUE(write_result_file(path, run).ok);
  const std::string old_document = read_file(path);
  run.passes.assign(20, reported_pass());
  // Makes sure that the new text really crosses the limit set below, which is the old size plus
  // 100 bytes.
  ASSERT_GT(result_text(run).size(), old_document.size() + 1000);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered. With the hard limit untouched, the process may raise it again
  // afterwards.
  rlimit small = saved;
  small.rlim_cur = old_document.size() + 100;
  // By default SIGXFSZ ends the process. Ignored, it lets the write call fail with an error that
  // the code under test can report.
  auto* const saved_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so the result is kept and both settings are restored
  // before any check runs.
  const FileWrite written = write_result_file(path, run);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, saved_handler);

  EXPECT_FALSE(written.ok);
  EXPECT_NE(written.error.find("write failed"), std::string::npos) << written.error;
  EXPECT_EQ(read_file(path), old_document);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"result.json"});
}

// A run killed at any moment leaves one of the complete documents: the
// child rewrites the file in a loop, spending nearly all its time in the
// write itself, until the parent kills it.
TEST(ResultFile, ARunKilledWhileWritingLeavesACompleteDocument) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/result.json";
  RunRecord large = hand_run();
  large.passes.assign(2000, reported_pass());
  // Both texts are built before the fork, so the child spends no time formatting.
  const std::string texts[] = {result_text(hand_run()), result_text(large)};
  // Puts a complete document in place, so the check also holds if the child is killed before its
  // first write finishes.
  ASSERT_TRUE(write_file_atomically(path, texts[0]).ok);

  // The delay grows from 20 to 48 ms over the rounds, so that the kill lands at different points
  // of the loop.
  for (int round = 0; round < 5; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The loop has no exit, so the child cannot run on into the checks below or into other
      // tests.
      for (int i = 0;; ++i) write_file_atomically(path, texts[i % 2]);
    }
    ::usleep(20000 + 7000 * round);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Read only after waitpid has returned, when the child can no longer touch the file. The
    // directory listing is not compared here, since SIGKILL leaves the child no chance to remove a
    // temporary file.
    const std::string left = read_file(path);
    EXPECT_TRUE(left == texts[0] || left == texts[1]) << "round " << round;
    EXPECT_TRUE(json::accept(left));
  }
}

}  // namespace
}  // namespace coxpct::driver
