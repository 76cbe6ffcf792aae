// The two ways in on the same data: random pairs of groups run through the
// console's dialogue (its free-form data file and answers) and through the
// named-column mode (the same rows as a CSV file, the covariates by name),
// each whole run writing its result file. Whatever the console reached of
// a pass, the named mode must give the same: the outcome, each group's
// percentile time and its interval at both levels, the difference, the
// grid's and the exact limits, and the warnings, to the bit. The cases
// include passes whose curve misses the level or cannot be computed,
// empty intervals and grids too wide to search, with the grid's limits
// shown and with the exact ones. The named mode is asked for the console's
// methods (console_methods: the steps on the plain scale); its own
// defaults differ on purpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/named_run.h"
#include "console/stop.h"
#include "session/run.h"
#include "tests/outputs/result_lines.h"
#include "tests/support/console_capture.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::analysis {
namespace {

using nlohmann::json;

// One subject: every value exactly representable in single precision and
// written so that both readers take the same float from it.
struct Subject {
  int group;             // 1 or 2
  double time;           // a multiple of 1/4
  int event;             // 1 failure, 0 censored
  std::vector<int> z;    // small integers
};

struct Case {
  std::vector<Subject> subjects;  // group 1's rows first
  int nobs1 = 0;
  int nobs2 = 0;
  int nef = 1;
  std::vector<int> at;  // the covariate set asked for
  const char* p = "0.5";
  bool exact = false;   // the exact limits shown, else the grid's
};

// Dyadic values of p read as the same float from text in either mode.
constexpr const char* kPercentiles[] = {"0.125", "0.25", "0.375", "0.5",
                                        "0.625", "0.75", "0.875", "0.9375"};

class CaseMaker {
 public:
  explicit CaseMaker(std::uint32_t seed) : rng_(seed) {}

  Case make() {
    Case c;
    c.nef = 1 + below(2);
    c.exact = below(2) == 1;
    c.p = kPercentiles[below(std::size(kPercentiles))];
    // Times in quarters of a unit, up to 4 or, now and then, a million units
    // (a grid too wide to search).
    const double span = below(12) == 0 ? 4.0e6 : 4.0 * (5 + below(60));
    const int sizes[2] = {3 + below(30), 3 + below(30)};
    for (int g = 1; g <= 2; ++g) {
      // Now and then a group without events: its curve never falls.
      const bool no_events = below(15) == 0;
      const int event_share = 4 + below(6);  // in tenths
      for (int i = 0; i < sizes[g - 1]; ++i) {
        Subject s;
        s.group = g;
        s.time = static_cast<double>(1 + below(static_cast<int>(span))) / 4.0;
        s.event = !no_events && below(10) < event_share ? 1 : 0;
        for (int k = 0; k < c.nef; ++k) s.z.push_back(below(4));
        c.subjects.push_back(s);
      }
    }
    c.nobs1 = sizes[0];
    c.nobs2 = sizes[1];
    // Now and then a covariate value so far from the data that a curve
    // cannot be computed in single precision.
    for (int k = 0; k < c.nef; ++k) c.at.push_back(below(20) == 0 ? 4000 : below(4));
    return c;
  }

 private:
  int below(std::size_t n) { return static_cast<int>(rng_() % n); }
  std::mt19937 rng_;
};

std::string number_text(double value) {
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

std::string covariate_values(const std::vector<int>& z, const char* separator) {
  std::string text;
  for (std::size_t k = 0; k < z.size(); ++k) text += (k ? separator : "") + std::to_string(z[k]);
  return text;
}

// The last pass line of a result file.
json last_pass(const std::string& path) {
  const json passes = outputs::testing::document_of(testing::read_file(path))["passes"];
  return passes.empty() ? json() : passes.back();
}

json console_pass(const Case& c, const std::string& folder) {
  std::ofstream data(folder + "/data.txt");
  for (const Subject& s : c.subjects) {
    data << number_text(s.time) << " " << s.event << " 0 " << covariate_values(s.z, " ") << "\n";
  }
  data.close();
  std::istringstream answers(std::to_string(c.nobs1) + " " + std::to_string(c.nobs2) + "\n" +
                             std::to_string(c.nef) + "\n" + covariate_values(c.at, " ") + "\n" +
                             c.p + "\n0\n");
  session::OutputFiles files;
  files.json = folder + "/console.json";
  session::PassOptions options;
  options.exact_limits = c.exact;
  testing::ConsoleCapture capture;
  std::ostringstream console;
  try {
    session::run(answers, folder + "/data.txt", console, files, options);
  } catch (const Stop&) {
    // An empty interval ends the run after the pass has been saved.
  }
  return last_pass(files.json);
}

// The named mode's pass, or null when it refused the data outright (a
// group whose fit leaves relative risks that overflow): `refused` then
// holds its message.
json named_pass(const Case& c, const std::string& folder, std::string& refused) {
  std::ofstream data(folder + "/data.csv");
  data << "time,status,arm";
  for (int k = 1; k <= c.nef; ++k) data << ",z" << k;
  data << "\n";
  for (const Subject& s : c.subjects) {
    data << number_text(s.time) << "," << s.event << "," << s.group << ","
         << covariate_values(s.z, ",") << "\n";
  }
  data.close();
  NamedOptions options;
  options.data_path = folder + "/data.csv";
  options.read.time = "time";
  options.read.event = "status";
  options.read.group = "arm";
  std::string at;
  for (int k = 1; k <= c.nef; ++k) {
    options.read.covariates.push_back("z" + std::to_string(k));
    at += (k > 1 ? "," : "") + ("z" + std::to_string(k)) + "=" + std::to_string(c.at[k - 1]);
  }
  options.at = {at};
  options.p = {std::stod(c.p)};
  options.limits = c.exact ? intervals::ShownLimits::kExact : intervals::ShownLimits::kGrid;
  options.methods = console_methods();
  options.json = folder + "/named.json";
  std::ostringstream out;
  std::ostringstream err;
  if (run_named(options, out, err, false) != 0) {
    refused = err.str();
    return json();
  }
  return last_pass(options.json);
}

// A group's figures as both modes write them; the named mode adds the
// group's value.
// A group's figures without what only the named line has: the group's
// value and the account of its curve's points (the curves of these small
// cases are kept whole).
json group_figures(json group) {
  if (!group.is_object()) return group;
  for (const char* key : {"value", "curve", "event_count", "percentile_neighbours"}) group.erase(key);
  return group;
}

// The warnings of a pass without those of group 2's own interval, which a
// console pass that ended at group 1 never formed.
json without_group2s_interval(const json& warnings) {
  json kept = json::array();
  for (const json& w : warnings) {
    const bool of_group2 = w.value("group", 0) == 2 && w.value("interval", "") == "percentile_time";
    if (!of_group2) kept.push_back(w);
  }
  return kept;
}

// The warnings of a named pass without the data warnings (a follow-up, ties
// or a covariate point the group's data cannot support), which only the
// named mode gives.
json without_data_warnings(const json& warnings) {
  json kept = json::array();
  for (const json& w : warnings) {
    const std::string kind = w.value("kind", "");
    if (kind != "beyond_follow_up" && kind != "heavy_ties" && kind != "covariates_outside_data") {
      kept.push_back(w);
    }
  }
  return kept;
}

void expect_same_pass(const json& console, const json& named_pass) {
  json named = named_pass;
  named["warnings"] = without_data_warnings(named["warnings"]);
  ASSERT_TRUE(console.is_object());
  ASSERT_TRUE(named.is_object());
  EXPECT_EQ(console["outcome"], named["outcome"]);
  EXPECT_EQ(group_figures(console["group1"]), group_figures(named["group1"]));
  for (const char* key : {"difference", "ci95", "ci90", "exact_ci95", "exact_ci90"}) {
    EXPECT_EQ(console[key], named[key]) << key;
  }
  // The console does not reach group 2 after group 1 has failed; the named
  // mode fits both.
  if (console["group2"].is_null()) {
    EXPECT_EQ(console["warnings"], without_group2s_interval(named["warnings"]));
    return;
  }
  EXPECT_EQ(group_figures(console["group2"]), group_figures(named["group2"]));
  EXPECT_EQ(console["warnings"], named["warnings"]);
}

// The rows of a console data file (time, event, unused, covariates), the
// first nobs1 of them group 1.
Case case_of_data_file(const std::string& path, int nobs1, int nef) {
  Case c;
  c.nef = nef;
  std::ifstream in(path);
  Subject s;
  double unused = 0.0;
  for (int i = 0; in >> s.time >> s.event >> unused; ++i) {
    s.z.assign(static_cast<std::size_t>(nef), 0);
    for (int& z : s.z) in >> z;
    s.group = i < nobs1 ? 1 : 2;
    c.subjects.push_back(s);
  }
  c.nobs1 = nobs1;
  c.nobs2 = static_cast<int>(c.subjects.size()) - nobs1;
  return c;
}

// The data of the transcript case pass-empty-90-list-gives-95-limits, at
// covariate 0 and p = 0.75: something is accepted at 95% only, and the
// difference lies below its 95% interval; both modes say so with either
// kind of limits shown.
TEST(ModeAgreement, AnEmpty90SetGivesTheSameLimitsAndWarningsInBothModes) {
  Case c = case_of_data_file(std::string(COXPCT_SOURCE_DIR) +
                                 "/tests/transcripts/cases/pass-empty-90-list-gives-95-limits/"
                                 "data.txt",
                             10, 1);
  c.at = {0};
  c.p = "0.75";
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "exact limits" : "grid limits");
    c.exact = exact;
    testing::TemporaryDirectory dir;
    ASSERT_FALSE(dir.path().empty());
    const json console = console_pass(c, dir.path());
    std::string refused;
    const json named = named_pass(c, dir.path(), refused);
    ASSERT_EQ(refused, "");
    expect_same_pass(console, named);
    EXPECT_EQ(console["outcome"], "empty_interval");
    EXPECT_TRUE(console[exact ? "exact_ci90" : "ci90"].is_null());
    std::vector<std::string> kinds;
    for (const json& w : console["warnings"]) {
      kinds.push_back(w["kind"].get<std::string>() + " " +
                      std::to_string(w.value("group", 0) + w.value("level", 0)));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"sparse_tail 1", "sparse_tail 2",
                                               "estimate_outside_interval 95"}));
  }
}

TEST(ModeAgreement, RandomCasesGiveTheSameFiguresAndWarningsInBothModes) {
  CaseMaker maker(20261225);
  std::map<std::string, int> outcomes;
  for (int k = 0; k < 240; ++k) {
    const Case c = maker.make();
    testing::TemporaryDirectory dir;
    ASSERT_FALSE(dir.path().empty());
    const json console = console_pass(c, dir.path());
    std::string refused;
    const json named = named_pass(c, dir.path(), refused);

    SCOPED_TRACE("case " + std::to_string(k) + ": " + std::to_string(c.nobs1) + " and " +
                 std::to_string(c.nobs2) + " subjects, at " + covariate_values(c.at, ",") +
                 ", p " + c.p + (c.exact ? ", exact limits" : ", grid limits"));
    if (!refused.empty()) {
      // The named mode fits both groups before any comparison; the console
      // refuses the same data once a pass reaches the group, or never
      // reaches it.
      const bool group2 = refused.find("group 2") != std::string::npos;
      EXPECT_TRUE(console.is_null() ||
                  (group2 && console["group2"].is_null()))
          << refused;
      ++outcomes["refused"];
      continue;
    }
    expect_same_pass(console, named);
    ++outcomes[console["outcome"].get<std::string>() + (c.exact ? " (exact)" : " (grid)")];
  }
  // The random cases reach every way a pass can end.
  for (const char* outcome :
       {"reported (grid)", "reported (exact)", "empty_interval (grid)", "empty_interval (exact)",
        "grid_too_wide (grid)", "group1_out_of_range (grid)", "group2_out_of_range (exact)",
        "group1_not_computable (exact)", "group2_not_computable (grid)"}) {
    EXPECT_GT(outcomes[outcome], 0) << outcome;
  }
  EXPECT_LT(outcomes["refused"], 12);
}

}  // namespace
}  // namespace coxpct::analysis
