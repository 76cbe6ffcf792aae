#include "analysis/named_options.h"

#include <algorithm>
#include <optional>

#include "console/text.h"
#include "curves/level.h"
#include "dataset/cells.h"
#include "dataset/records.h"
#include "report/numbers.h"

namespace coxpct::analysis {
namespace {

std::string in_quotes(const std::string& text) { return "\"" + text::shortened(text) + "\""; }

// The settings of one --at, read as one line of CSV fields, so that a name
// holding a comma is quoted as in --covariates.
std::vector<std::string> settings_of(const std::string& at) {
  std::optional<std::vector<std::string>> fields = dataset::fields_of_line(at);
  if (!fields) {
    throw UsageError("--at " + text::shortened(at) + ": a quoted setting is not closed, or a line ends "
                     "outside quotes (a setting holding a comma is enclosed in quotes, its own quotes "
                     "doubled)");
  }
  return std::move(*fields);
}

// Which covariate `name` is (0-based), as the data's columns spell it.
std::size_t covariate_index(const std::string& name, const std::vector<std::string>& covariates,
                            const std::string& at) {
  const auto found = std::find(covariates.begin(), covariates.end(), name);
  if (found != covariates.end()) return static_cast<std::size_t>(found - covariates.begin());
  std::string listed;
  for (const std::string& c : covariates) listed += (listed.empty() ? "" : ", ") + in_quotes(c);
  throw UsageError("--at " + text::shortened(at) + ": " + in_quotes(name) + " is not one of the covariates" +
                   (covariates.empty() ? std::string(" (no --covariates were given)")
                                       : " (" + listed + ")"));
}

double setting_value(const std::string& text, const std::string& name, const std::string& at) {
  const dataset::Cell cell = dataset::read_cell(text);
  if (cell.kind != dataset::Cell::Kind::kNumber) {
    throw UsageError("--at " + text::shortened(at) + ": the value of " + in_quotes(name) + ", " + in_quotes(text) +
                     ", is not a finite number within the range of doubles");
  }
  return cell.value;
}

CovariateSet parse_set(const std::string& at, const std::vector<std::string>& covariates,
                       const std::vector<double>& means) {
  std::vector<std::optional<double>> given(covariates.size());
  for (const std::string& setting : settings_of(at)) {
    // A value holds no '=', a name may.
    const std::size_t equals = setting.rfind('=');
    if (equals == std::string::npos || equals == 0) {
      throw UsageError("--at " + text::shortened(at) + ": " + in_quotes(setting) + " is not NAME=VALUE");
    }
    const std::string name = setting.substr(0, equals);
    const std::size_t k = covariate_index(name, covariates, at);
    if (given[k]) throw UsageError("--at " + text::shortened(at) + ": " + in_quotes(name) + " is given twice");
    given[k] = setting_value(setting.substr(equals + 1), name, at);
  }
  CovariateSet set;
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    set.values.push_back(given[k].value_or(means[k]));
  }
  return set;
}

std::string set_text(const CovariateSet& set, const std::vector<std::string>& covariates) {
  std::string text;
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    text += (k == 0 ? "" : ", ") + covariates[k] + "=" + report::significant(set.values[k], 6);
  }
  return text;
}

}  // namespace

std::vector<CovariateSet> covariate_sets(const std::vector<std::string>& at,
                                         const std::vector<std::string>& covariates,
                                         const std::vector<double>& means) {
  std::vector<CovariateSet> sets;
  for (const std::string& text : at) sets.push_back(parse_set(text, covariates, means));
  if (sets.empty()) sets.push_back(CovariateSet{means, ""});
  for (CovariateSet& set : sets) set.text = set_text(set, covariates);
  return sets;
}

std::vector<std::pair<std::string, std::string>> NamedOptions::single_files() const {
  return {{"--table", table}, {"--fits", fits}, {"--report", report}};
}

void check_percentiles(const std::vector<double>& p) {
  // The analysis holds p in double and asks the curves for the level
  // 1 - p: a p so small that the level rounds to 1 is no percentile, and
  // two p of one level are one.
  for (std::size_t i = 0; i < p.size(); ++i) {
    const double level = curves::survival_level(p[i]);
    if (!(p[i] > 0.0 && p[i] < 1.0 && level < 1.0)) {
      const bool rounded = p[i] > 0.0 && p[i] < 1.0;
      throw UsageError("--p " + report::full_precision(p[i]) + ": each p must lie strictly between 0 and 1" +
                       (rounded ? " (1 - p rounds to 1 in double precision)" : ""));
    }
    for (std::size_t k = 0; k < i; ++k) {
      if (curves::survival_level(p[k]) != level) continue;
      throw UsageError("--p " + report::full_precision(p[i]) + " is given twice" +
                       (p[k] != p[i] ? ": it and " + report::full_precision(p[k]) +
                                           " give one level 1 - p in double precision"
                                     : std::string()));
    }
  }
}

}  // namespace coxpct::analysis
