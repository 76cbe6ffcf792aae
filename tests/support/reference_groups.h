// One group of a reference model as R fitted it, read from its fixture in
// tests/reference/data: the rows R used (time, status, covariates, strata
// and weight present, weight positive), in the fixture's order, with
// R's regressors (a numeric covariate itself, a categorical one an
// indicator per level other than its reference, in the order of
// coefficients.csv).
//
//   const ReferenceModel model = reference_model("ties");
//   const ReferenceGroup g = reference_group(model, "control");
//
// A categorical covariate also comes as one column of level numbers for
// the engine's class variables: the levels of its indicators 1, 2, ... in
// their order and the reference last, as the engine takes its largest
// value for the reference.
#pragma once

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/reference_figures.h"

namespace coxpct::testing {

struct ReferenceGroup {
  std::vector<double> time;
  std::vector<double> event;  // 1 event, 0 censored
  std::vector<double> weight;  // 1 without a weight column
  std::vector<int> stratum;  // 1, 2, ... in the order the labels first appear
  std::vector<std::string> stratum_label;
  std::vector<std::string> regressor_names;
  std::vector<std::vector<double>> regressors;  // one column per regressor
  // One column per covariate, in the model's order: a numeric covariate's
  // values, a categorical one's level numbers.
  std::vector<std::vector<double>> covariates;
  std::vector<bool> categorical;  // per covariate

  int rows() const { return static_cast<int>(time.size()); }
};

namespace reference_groups_detail {

inline bool listed(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

inline double number(const std::string& text) {
  std::size_t used = 0;
  const double value = std::stod(text, &used);
  if (used != text.size()) throw std::runtime_error(text + " is not a number");
  return value;
}

// The levels of a categorical covariate's indicators, from the names
// NAME=LEVEL of coefficients.csv.
inline std::vector<std::string> indicator_levels(const ReferenceModel& m, const std::string& name) {
  const FigureTable coefficients("coefficients");
  const std::string prefix = name + "=";
  std::vector<std::string> levels;
  const FigureTable::Filter where{
      {"model", m.id}, {"ties", m.ties.front()}, {"group", m.groups.front()}};
  for (const FigureTable::Row& row : coefficients.rows(where)) {
    const std::string& coefficient = row.text("coefficient");
    if (coefficient.compare(0, prefix.size(), prefix) == 0) {
      levels.push_back(coefficient.substr(prefix.size()));
    }
  }
  return levels;
}

}  // namespace reference_groups_detail

inline ReferenceGroup reference_group(const ReferenceModel& m, const std::string& group) {
  using namespace reference_groups_detail;
  const FigureTable data(reference_data_path(m.data), m.data);
  std::vector<std::string> used_columns = {m.time, m.status};
  used_columns.insert(used_columns.end(), m.covariates.begin(), m.covariates.end());
  used_columns.insert(used_columns.end(), m.strata.begin(), m.strata.end());
  if (!m.weights.empty()) used_columns.push_back(m.weights);

  ReferenceGroup g;
  std::map<std::string, std::vector<std::string>> levels;
  for (const std::string& name : m.covariates) {
    const bool categorical = listed(m.categorical, name);
    g.categorical.push_back(categorical);
    if (!categorical) {
      g.regressor_names.push_back(name);
      continue;
    }
    levels[name] = indicator_levels(m, name);
    for (const std::string& level : levels[name]) g.regressor_names.push_back(name + "=" + level);
  }
  g.regressors.resize(g.regressor_names.size());
  g.covariates.resize(m.covariates.size());
  std::map<std::string, int> stratum_numbers;

  for (const FigureTable::Row& row : data.rows({{m.group, group}})) {
    const bool complete = std::none_of(used_columns.begin(), used_columns.end(),
                                       [&](const std::string& c) { return row.text(c) == "NA"; });
    if (!complete) continue;
    const double w = m.weights.empty() ? 1.0 : number(row.text(m.weights));
    if (!(w > 0.0)) continue;
    const std::string& status = row.text(m.status);
    if (!listed(m.censored, status) && !listed(m.event, status)) {
      throw std::runtime_error(m.id + ": status " + status + " is no code");
    }
    g.time.push_back(number(row.text(m.time)));
    g.event.push_back(listed(m.event, status) ? 1.0 : 0.0);
    g.weight.push_back(w);
    std::string label;
    for (const std::string& s : m.strata) {
      label += (label.empty() ? "" : ",") + s + "=" + row.text(s);
    }
    const auto found = stratum_numbers.emplace(label, static_cast<int>(stratum_numbers.size()) + 1);
    g.stratum.push_back(found.first->second);
    g.stratum_label.push_back(label);
    std::size_t r = 0;
    for (std::size_t c = 0; c < m.covariates.size(); ++c) {
      const std::string& value = row.text(m.covariates[c]);
      if (!g.categorical[c]) {
        g.covariates[c].push_back(number(value));
        g.regressors[r++].push_back(number(value));
        continue;
      }
      const std::vector<std::string>& own = levels[m.covariates[c]];
      const auto at = std::find(own.begin(), own.end(), value);
      if (at == own.end() && value != m.reference.at(m.covariates[c])) {
        throw std::runtime_error(m.id + ": " + value + " is no level of " + m.covariates[c]);
      }
      g.covariates[c].push_back(static_cast<double>(at - own.begin()) + 1.0);
      for (const std::string& level : own) g.regressors[r++].push_back(level == value ? 1.0 : 0.0);
    }
  }
  return g;
}

}  // namespace coxpct::testing
