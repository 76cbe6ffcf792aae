// The two ways in on the same data: random pairs of groups run through the
// console's dialogue (its free-form data file and answers) and through the
// named-column mode (the same rows as a CSV file, the covariates by name),
// each whole run writing its result file. The console computes in single
// precision and the named mode in double, so they no longer agree to the
// bit: whatever the console reached of a pass, the named mode must give the
// same within the rounding of single precision
// (single_precision_agreement.h, and the tolerances of small groups
// below). The fits, the curves and their variances,
// each group's percentile time and the difference within their
// tolerances; the event times, on which every limit lies, exactly. Each
// group's interval, the exact limits, the outcome and the warnings are
// decided by standardised distances against a quantile: where none lies
// within kLimitMargin of it they are the same, and the grid's limits lie
// within a grid step of each other (a candidate's shifted time may land on
// either side of an event time in the two precisions). Where a distance
// lies that near, only the fits and the curves are compared. A curve that
// single precision cannot form at a covariate value far from the data
// (exp(XB) beyond 3.4e38) is formed in double. The cases include passes
// whose curve misses the level or cannot be computed, empty intervals and
// grids too wide to search, with the grid's limits shown and with the exact
// ones.
// The named mode is asked for the console's methods (console_methods: the
// steps on the plain scale); its own defaults differ on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/named_run.h"
#include "console/stop.h"
#include "session/run.h"
#include "tests/app/single_precision_agreement.h"
#include "tests/outputs/result_lines.h"
#include "tests/support/console_capture.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::analysis {
namespace {

using nlohmann::json;
namespace single = coxpct::testing::single_precision;

// On these small groups (3 to 32 subjects, covariates 0 to 3) the
// console's iteration, stopped at a relative change of 1e-6 in the
// log-likelihood, leaves its coefficients further from the maximum in units
// of their standard error than on the larger real data of
// single_precision_agreement.h, and every figure of the curves moves with
// them. Each tolerance is about four times the largest difference seen over
// the 240 cases (given after each), fits that warn or whose coefficient
// runs off left out.
namespace small_groups {
constexpr double kCoefficient = 2e-3;    // in standard errors (5.1e-4)
constexpr double kStandardError = 2e-4;  // relative (3.3e-5)
constexpr double kCurve = 4e-4;          // absolute (8.6e-5)
constexpr double kVariance = 5e-2;       // relative, in the tails of small curves (1.3e-2)
constexpr double kTime = 5e-4;           // relative (1.3e-4; the difference 5.6e-5 of both times)
}  // namespace small_groups

// qchisq(0.95, 1) and qchisq(0.90, 1), the named mode's quantiles.
constexpr double kQuantiles[] = {3.841458820694124, 2.7055434540954155};

// A covariate value so far from the data that a curve cannot be computed
// in single precision.
constexpr int kFarValue = 4000;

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
    for (int k = 0; k < c.nef; ++k) c.at.push_back(below(20) == 0 ? kFarValue : below(4));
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
// holds its message. `fit_warned` says whether either fit ended with a
// warning that its estimate is not one (a coefficient that may be
// infinite, an iteration that did not converge, failures separated into
// strata).
json named_pass(const Case& c, const std::string& folder, std::string& refused, bool& fit_warned) {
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
  // A coefficient held at zero (constant or dependent within its group)
  // is held so in both precisions; these warnings tell of a fit whose end
  // each precision's arithmetic decides.
  fit_warned = false;
  for (const char* words : {"may be infinite", "did not converge", "detected in the failure times"}) {
    fit_warned = fit_warned || out.str().find(words) != std::string::npos;
  }
  return last_pass(options.json);
}

std::vector<double> numbers(const json& list) {
  std::vector<double> values;
  for (const json& v : list) values.push_back(v.is_number() ? v.get<double>() : std::nan(""));
  return values;
}

// The standardised distances (SURV(j) - level)^2 / SVAR(j) of a group whose
// curve and variance the named mode formed; none otherwise.
std::vector<double> distances(const json& group, double level) {
  std::vector<double> d;
  if (!group.is_object() || !group["variance"].is_array()) return d;
  const std::vector<double> surv = numbers(group["survival"]);
  const std::vector<double> svar = numbers(group["variance"]);
  for (std::size_t j = 0; j < surv.size() && j < svar.size(); ++j) {
    d.push_back((surv[j] - level) * (surv[j] - level) / svar[j]);
  }
  return d;
}

double share_from_quantiles(double statistic) {
  double share = std::numeric_limits<double>::infinity();
  for (const double q : kQuantiles) {
    if (std::isfinite(statistic)) share = std::min(share, std::fabs(statistic - q) / q);
  }
  return share;
}

// The nearest any distance of the named pass, or sum of a pair of them,
// comes to a quantile, as a share of it.
double margin_of(const json& named) {
  const double level = named["level"].get<double>();
  const std::vector<double> a = distances(named["group1"], level);
  const std::vector<double> b = distances(named["group2"], level);
  double margin = std::numeric_limits<double>::infinity();
  for (const std::vector<double>* d : {&a, &b}) {
    for (const double x : *d) margin = std::min(margin, share_from_quantiles(x));
  }
  for (const double x : a) {
    for (const double y : b) margin = std::min(margin, share_from_quantiles(x + y));
  }
  return margin;
}

void expect_near_relative(const json& console, const json& named, double tolerance,
                          const std::string& what) {
  ASSERT_EQ(console.is_null(), named.is_null()) << what;
  if (console.is_null()) return;
  EXPECT_LE(single::relative_error(console.get<double>(), named.get<double>()), tolerance)
      << what << ": " << console << " against " << named;
}

void expect_same_fit(const json& console, const json& named) {
  expect_near_relative(console["log_likelihood"], named["log_likelihood"], single::kLogLikelihood,
                       "log-likelihood");
  ASSERT_EQ(console["coefficients"].size(), named["coefficients"].size());
  for (std::size_t k = 0; k < console["coefficients"].size(); ++k) {
    const json& c = console["coefficients"][k];
    const json& n = named["coefficients"][k];
    SCOPED_TRACE(n["name"].get<std::string>());
    EXPECT_EQ(c["name"], n["name"]);
    const double se = n["standard_error"].get<double>();
    EXPECT_NEAR(c["coefficient"].get<double>(), n["coefficient"].get<double>(),
                small_groups::kCoefficient * se);
    expect_near_relative(c["standard_error"], n["standard_error"], small_groups::kStandardError,
                         "standard error");
    // z = coefficient / standard error carries both their errors; its
    // p-value is its function, formed in double in both modes.
    ASSERT_EQ(c["z"].is_null(), n["z"].is_null());
    if (n["z"].is_null()) continue;
    const double z = n["z"].get<double>();
    EXPECT_NEAR(c["z"].get<double>(), z,
                small_groups::kCoefficient + small_groups::kStandardError * std::fabs(z));
  }
}

// The curve and its variance, as far as the console formed them.
void expect_same_curve(const json& console, const json& named) {
  EXPECT_EQ(console["event_times"], named["event_times"]);  // quarters: exact in both
  ASSERT_EQ(console["survival"].is_null(), named["survival"].is_null());
  const std::vector<double> s1 = numbers(console["survival"]);
  const std::vector<double> s2 = numbers(named["survival"]);
  ASSERT_EQ(s1.size(), s2.size());
  for (std::size_t i = 0; i < s1.size(); ++i) EXPECT_NEAR(s1[i], s2[i], small_groups::kCurve) << i;
  if (console["variance"].is_null()) return;
  const std::vector<double> v1 = numbers(console["variance"]);
  const std::vector<double> v2 = numbers(named["variance"]);
  ASSERT_EQ(v1.size(), v2.size());
  for (std::size_t i = 0; i < v1.size(); ++i) {
    if (std::isnan(v1[i]) || std::isnan(v2[i])) {
      EXPECT_EQ(std::isnan(v1[i]), std::isnan(v2[i])) << i;
      continue;
    }
    EXPECT_LE(std::fabs(v1[i] - v2[i]),
              std::max(small_groups::kVariance * std::fabs(v2[i]), single::kVarianceFloor))
        << i << ": " << v1[i] << " against " << v2[i];
  }
}

// Two grids of 0.1 time units from the same DLO, the console's single
// precision tenth 1.5e-9 longer: a candidate differs by its rounding and by
// that drift, and a candidate whose shifted time lands on an event time may
// fall on either step, so a limit may be one step away.
void expect_grid_limits_within_a_step(const json& console, const json& named) {
  ASSERT_EQ(console.is_null(), named.is_null());
  if (console.is_null()) return;
  EXPECT_EQ(console["lower_open"], named["lower_open"]);
  EXPECT_EQ(console["upper_open"], named["upper_open"]);
  for (const char* side : {"lower", "upper"}) {
    if (named[side].is_null()) continue;
    const double n = named[side].get<double>();
    const double tolerance = 0.1 + 1.5e-9 * 2.0e7 + single::kEventTime * 2.0 * std::fabs(n);
    EXPECT_NEAR(console[side].get<double>(), n, tolerance) << side;
  }
}

// A warning's kind and what it concerns, without its figures: the counts of
// a grid's candidates and the drop of a curve's step carry the rounding of
// each mode.
json warning_subject(json w) {
  for (const char* figure :
       {"candidates_between", "rejected_between", "rejected_share", "step_drop", "text"}) {
    w.erase(figure);
  }
  return w;
}

// The warnings of a pass without those of group 2's own interval, which a
// console pass that ended at group 1 never formed, and, with the grid's
// limits shown, without those its candidates decide (gaps, ends of the
// grid), which may move with the candidates.
json comparable_warnings(const json& warnings, bool group2_reached, bool grid) {
  json kept = json::array();
  for (const json& w : warnings) {
    const bool of_group2 = w.value("group", 0) == 2 && w.value("interval", "") == "percentile_time";
    const std::string kind = w["kind"].get<std::string>();
    const bool of_candidates = kind == "gaps_in_accepted_set" || kind == "limit_at_end_of_grid";
    if ((of_group2 && !group2_reached) || (grid && of_candidates)) continue;
    kept.push_back(warning_subject(w));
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

void expect_same_group(const json& console, const json& named, bool decided) {
  if (console.is_null()) return;  // the console's pass ended before it
  ASSERT_TRUE(named.is_object());
  expect_same_fit(console, named);
  expect_same_curve(console, named);
  expect_near_relative(console["percentile_time"], named["percentile_time"], small_groups::kTime,
                       "percentile time");
  if (!decided) return;
  EXPECT_EQ(console["percentile_time_ci95"], named["percentile_time_ci95"]);
  EXPECT_EQ(console["percentile_time_ci90"], named["percentile_time_ci90"]);
}

// How a pass compared.
enum class Compared { kWhole, kNearAQuantile, kFarOnlyInSinglePrecision, kFitWarned };

// A coefficient whose information vanishes as it runs off towards
// infinity: on these groups of covariates 0 to 3 a finite estimate has a
// standard error well below 100.
bool runs_off(const json& named) {
  for (const char* g : {"group1", "group2"}) {
    if (!named[g].is_object()) continue;
    for (const json& row : named[g]["coefficients"]) {
      if (row["standard_error"].is_number() && row["standard_error"].get<double>() > 100.0)
        return true;
    }
  }
  return false;
}

// A fit that warns (its coefficient may be infinite, its iteration did not
// converge) has no estimate to agree on: each precision stops where its own
// arithmetic takes it. Only the data's event times are the same.
Compared expect_same_event_times(const json& console, const json& named) {
  for (const char* g : {"group1", "group2"}) {
    if (console[g].is_null() || named[g].is_null()) continue;
    EXPECT_EQ(console[g]["event_times"], named[g]["event_times"]) << g;
  }
  return Compared::kFitWarned;
}

Compared expect_same_pass(const json& console, const json& named, bool far_covariates) {
  EXPECT_TRUE(console.is_object());
  EXPECT_TRUE(named.is_object());
  if (!console.is_object() || !named.is_object()) return Compared::kWhole;
  const std::string outcome = console["outcome"].get<std::string>();
  const bool far = far_covariates && outcome.find("not_computable") != std::string::npos &&
                   named["outcome"] != console["outcome"];
  const bool decided = !far && margin_of(named) >= single::kLimitMargin;
  if (far) {
    // The fits are those of the data; the curve at the far covariates is
    // formed in double only.
    for (const char* g : {"group1", "group2"}) {
      if (console[g].is_null()) continue;
      expect_same_fit(console[g], named[g]);
      EXPECT_EQ(console[g]["event_times"], named[g]["event_times"]);
    }
    return Compared::kFarOnlyInSinglePrecision;
  }
  expect_same_group(console["group1"], named["group1"], decided);
  expect_same_group(console["group2"], named["group2"], decided);
  EXPECT_EQ(console["difference"].is_null(), named["difference"].is_null());
  if (console["difference"].is_number() && named["difference"].is_number()) {
    const double scale = std::fabs(named["group1"]["percentile_time"].get<double>()) +
                         std::fabs(named["group2"]["percentile_time"].get<double>());
    EXPECT_NEAR(console["difference"].get<double>(), named["difference"].get<double>(),
                small_groups::kTime * scale);
  }
  if (!decided) return Compared::kNearAQuantile;
  EXPECT_EQ(console["outcome"], named["outcome"]);
  EXPECT_EQ(console["exact_ci95"], named["exact_ci95"]);
  EXPECT_EQ(console["exact_ci90"], named["exact_ci90"]);
  expect_grid_limits_within_a_step(console["ci95"], named["ci95"]);
  expect_grid_limits_within_a_step(console["ci90"], named["ci90"]);
  const bool grid = !console["ci95"].is_null() || !named["ci95"].is_null();
  const bool group2_reached = !console["group2"].is_null();
  EXPECT_EQ(comparable_warnings(console["warnings"], group2_reached, grid),
            comparable_warnings(without_data_warnings(named["warnings"]), group2_reached, grid));
  return Compared::kWhole;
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
    bool fit_warned = false;
    const json named = named_pass(c, dir.path(), refused, fit_warned);
    ASSERT_EQ(refused, "");
    EXPECT_EQ(expect_same_pass(console, named, false), Compared::kWhole);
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
  std::map<Compared, int> compared;
  for (int k = 0; k < 240; ++k) {
    const Case c = maker.make();
    testing::TemporaryDirectory dir;
    ASSERT_FALSE(dir.path().empty());
    const json console = console_pass(c, dir.path());
    std::string refused;
    bool fit_warned = false;
    const json named = named_pass(c, dir.path(), refused, fit_warned);

    SCOPED_TRACE("case " + std::to_string(k) + ": " + std::to_string(c.nobs1) + " and " +
                 std::to_string(c.nobs2) + " subjects, at " + covariate_values(c.at, ",") +
                 ", p " + c.p + (c.exact ? ", exact limits" : ", grid limits"));
    if (!refused.empty()) {
      // The named mode fits both groups before any comparison; the console
      // refuses the same data once a pass reaches the group, or never
      // reaches it (what overflows double overflows single precision).
      // A fit whose coefficients run off may overflow in double, where the
      // engine lets the linear predictor grow further, and not in single
      // precision.
      const bool group2 = refused.find("group 2") != std::string::npos;
      const bool runs_off = refused.find("may be infinite") != std::string::npos;
      EXPECT_TRUE(console.is_null() || runs_off || (group2 && console["group2"].is_null()))
          << refused;
      ++outcomes["refused"];
      continue;
    }
    const bool far = std::find(c.at.begin(), c.at.end(), kFarValue) != c.at.end();
    fit_warned = fit_warned || runs_off(named);
    if (console.is_null()) {
      // Single precision refused the data: the relative risks of a fit
      // whose coefficient runs off overflowed its sums (beyond 3.4e38),
      // which double holds.
      EXPECT_TRUE(fit_warned);
      ++compared[Compared::kFitWarned];
      continue;
    }
    ++compared[fit_warned ? expect_same_event_times(console, named)
                          : expect_same_pass(console, named, far)];
    ++outcomes[console["outcome"].get<std::string>() + (c.exact ? " (exact)" : " (grid)")];
  }
  // Most passes are compared whole; the rest say which way they went.
  EXPECT_GT(compared[Compared::kWhole], 180);
  EXPECT_GT(compared[Compared::kFarOnlyInSinglePrecision], 0);
  ::testing::Test::RecordProperty("passes_near_a_quantile", compared[Compared::kNearAQuantile]);
  ::testing::Test::RecordProperty("passes_far_only_in_single_precision",
                                  compared[Compared::kFarOnlyInSinglePrecision]);
  ::testing::Test::RecordProperty("passes_whose_fit_warned", compared[Compared::kFitWarned]);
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
