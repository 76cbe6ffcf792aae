/*
 * Turns the texts of --at, --reference, --factors and --p into checked values, and reports what it
 * refuses as a UsageError that quotes the option. The NAME=VALUE texts share one path: fields_of
 * splits a text into settings, and settings_of places each value at the index of its name. Some
 * checks need only names or numbers from the command line, while covariate_sets also needs the
 * covariates' levels, the means and the strata. For each --at text it fills one CovariateSet with
 * regressor values, the settings to show, the stratum and a caption.
 */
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

// An option and its value, for messages: "--at " and the value cut short.
std::string option_text(const std::string& option, const std::string& value) {
  return option + " " + text::shortened(value);
}

// The settings of one option's text, read as one line of CSV fields, so
// that a name holding a comma is quoted as in --covariates.
std::vector<std::string> fields_of(const std::string& text, const std::string& option) {
  std::optional<std::vector<std::string>> fields = dataset::fields_of_line(text);
  if (!fields) {
    throw UsageError(option + ": a quoted setting is not closed, or a line ends outside quotes (a setting "
                     "holding a comma is enclosed in quotes, its own quotes doubled)");
  }
  return std::move(*fields);
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + in_quotes(name);
  return listed;
}

// Which covariate `name` is (0-based); `option` leads the message.
std::size_t covariate_index(const std::string& name, const std::vector<std::string>& covariates,
                            const std::string& option) {
  // The list may hold more than covariates: parse_set appends the stratum columns to it, so an
  // index past the last covariate then means a stratum column.
  const auto found = std::find(covariates.begin(), covariates.end(), name);
  if (found != covariates.end()) return static_cast<std::size_t>(found - covariates.begin());
  throw UsageError(option + ": " + in_quotes(name) + " is not one of the covariates" +
                   (covariates.empty() ? std::string(" (no --covariates were given)")
                                       : " (" + quoted_list(covariates) + ")"));
}

// The NAME=VALUE settings of one option's text, a text per covariate (none
// where it is left out).
std::vector<std::optional<std::string>> settings_of(const std::string& text, const std::string& option,
                                                    const std::vector<std::string>& covariates) {
  // The result runs parallel to `covariates`. A name left out stays nullopt, while "age=" gives an
  // empty string, so callers can tell the two apart.
  std::vector<std::optional<std::string>> given(covariates.size());
  for (const std::string& setting : fields_of(text, option)) {
    // A value holds no '=', a name may.
    const std::size_t equals = setting.rfind('=');
    // Splitting at the last '=' makes "a=b=3" the name "a=b" with the value "3". A setting without
    // '=', or with nothing before it, such as "=3", is refused.
    if (equals == std::string::npos || equals == 0) {
      throw UsageError(option + ": " + in_quotes(setting) + " is not NAME=VALUE");
    }
    const std::string name = setting.substr(0, equals);
    const std::size_t k = covariate_index(name, covariates, option);
    // This sees repeats within one text only; repeats across several texts are left to the caller.
    if (given[k]) throw UsageError(option + ": " + in_quotes(name) + " is given twice");
    given[k] = setting.substr(equals + 1);
  }
  return given;
}

std::vector<std::string> names_of(const std::vector<dataset::Covariate>& covariates) {
  std::vector<std::string> names;
  for (const dataset::Covariate& c : covariates) names.push_back(c.name);
  return names;
}

double setting_value(const std::string& text, const std::string& name, const std::string& at) {
  // The whole text must read as a number by the same cell reader the dataset code provides; `at`
  // serves only the message.
  const dataset::Cell cell = dataset::read_cell(text);
  if (cell.kind != dataset::Cell::Kind::kNumber) {
    throw UsageError(option_text("--at", at) + ": the value of " + in_quotes(name) + ", " + in_quotes(text) +
                     ", is not a finite number within the range of doubles");
  }
  return cell.value;
}

// The index of the level `text` names, compared as group values are (2 and
// 2.0 are one level).
int level_index(const std::string& text, const dataset::Covariate& covariate, const std::string& at) {
  const dataset::Value wanted(text);
  for (std::size_t i = 0; i < covariate.levels.size(); ++i) {
    if (dataset::Value(covariate.levels[i]) == wanted) return static_cast<int>(i);
  }
  throw UsageError(option_text("--at", at) + ": " + in_quotes(text) + " is not a level of " + in_quotes(covariate.name) +
                   " (its levels are " + quoted_list(covariate.levels) + ")");
}

Setting set_covariate(CovariateSet& set, const dataset::Covariate& covariate,
                      const std::optional<std::string>& given, const std::vector<double>& means,
                      const std::string& at) {
  const auto first = static_cast<std::size_t>(covariate.first_regressor);
  if (!covariate.categorical) {
    const double value = given ? setting_value(*given, covariate.name, at) : means[first];
    set.values[first] = value;
    return {covariate.name, value, ""};
  }
  const int level = given ? level_index(*given, covariate, at) : covariate.reference;
  const int regressor = covariate.regressor_of_level(level);
  // The chosen level's indicator becomes 1 and the covariate's other indicators keep their 0. A
  // negative index means that the level has no regressor, so nothing is written.
  if (regressor >= 0) set.values[static_cast<std::size_t>(regressor)] = 1.0;
  // The 0.0 is only a filler: a non-empty level is what tells set_text to show the level and not
  // the number.
  return {covariate.name, 0.0, covariate.levels[static_cast<std::size_t>(level)]};
}

// The values of stratum column k, in order, each once.
std::vector<std::string> column_values(const std::vector<std::vector<std::string>>& strata, std::size_t k) {
  std::vector<std::string> values;
  for (const std::vector<std::string>& stratum : strata) {
    const dataset::Value value(stratum[k]);
    // Values are compared as dataset::Value, not as text, so 2 and 2.0 count once, in the spelling
    // met first.
    const auto same = [&value](const std::string& v) { return dataset::Value(v) == value; };
    if (std::none_of(values.begin(), values.end(), same)) values.push_back(stratum[k]);
  }
  // The order is that of dataset::Value, the same comparison that decides equality, and it is the
  // order in which messages list the values.
  std::sort(values.begin(), values.end(),
            [](const std::string& a, const std::string& b) { return dataset::Value(a) < dataset::Value(b); });
  return values;
}

std::string stratum_value(const std::optional<std::string>& given, const std::string& column,
                          const std::vector<std::string>& values, const std::string& where) {
  if (!given) {
    // A column with one value leaves nothing to choose, so --at may omit it. `values` must not be
    // empty, since the message below also reads values[0].
    if (values.size() == 1) return values[0];
    throw UsageError(where + ": the stratum column " + in_quotes(column) + " holds several values (" +
                     quoted_list(values) + "); choose one, as in --at " + column + "=" + values[0]);
  }
  const dataset::Value wanted(*given);
  for (const std::string& value : values) {
    // Returns the spelling from the data, not the one typed: with "2" in the data, site=2.0 yields
    // "2". set_stratum relies on this, because it looks up the stratum by exact text.
    if (dataset::Value(value) == wanted) return value;
  }
  throw UsageError(where + ": " + in_quotes(*given) + " is not a value of the stratum column " + in_quotes(column) +
                   " (its values are " + quoted_list(values) + ")");
}

// The stratum that the settings of the stratum columns name.
void set_stratum(CovariateSet& set, const std::vector<std::optional<std::string>>& given,
                 const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& strata,
                 const std::string& where) {
  std::vector<std::string> chosen;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    chosen.push_back(stratum_value(given[k], columns[k], column_values(strata, k), where));
    // Stratum settings follow the covariates' settings, which parse_set has added before this
    // call.
    set.settings.push_back({columns[k], 0.0, chosen.back()});
  }
  // Each value can exist in its column while the combination does not. With the strata (A, 1) and
  // (B, 2), choosing A and 2 passes both column checks and fails here.
  const auto found = std::find(strata.begin(), strata.end(), chosen);
  if (found == strata.end()) {
    std::string named;
    for (std::size_t k = 0; k < columns.size(); ++k) named += (k == 0 ? "" : ", ") + columns[k] + "=" + chosen[k];
    throw UsageError(where + ": no used row is in the stratum " + named);
  }
  // The stratum is kept as its index in `strata`, so that list must keep its order for as long as
  // the set is used.
  set.stratum = static_cast<std::size_t>(found - strata.begin());
}

CovariateSet parse_set(const std::string& at, const std::vector<dataset::Covariate>& covariates,
                       const std::vector<double>& means, const std::vector<std::string>& strata_columns,
                       const std::vector<std::vector<std::string>>& strata) {
  // Covariates come first and stratum columns after them; the slice passed to set_stratum below
  // depends on this order.
  std::vector<std::string> names = names_of(covariates);
  names.insert(names.end(), strata_columns.begin(), strata_columns.end());
  // An empty text means that nothing was chosen, so every entry is nullopt and the defaults apply.
  const std::vector<std::optional<std::string>> given =
      at.empty() ? std::vector<std::optional<std::string>>(names.size()) : settings_of(at, option_text("--at", at), names);
  CovariateSet set;
  // There is one value per regressor, not per covariate, so the size comes from `means`. The zeros
  // are the starting point set_covariate needs.
  set.values.assign(means.size(), 0.0);
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    set.settings.push_back(set_covariate(set, covariates[k], given[k], means, at));
  }
  if (!strata_columns.empty()) {
    // Takes the entries after the covariates: with two covariates and one stratum column, `given`
    // has three entries and only index 2 goes to set_stratum.
    const std::vector<std::optional<std::string>> of_strata(given.begin() + static_cast<std::ptrdiff_t>(covariates.size()),
                                                             given.end());
    set_stratum(set, of_strata, strata_columns, strata, at.empty() ? std::string("without --at") : option_text("--at", at));
  }
  return set;
}

std::string set_text(const CovariateSet& set) {
  std::string text;
  for (const Setting& s : set.settings) {
    // An empty level marks a numeric setting, shown to six significant digits. A numeric age of
    // 62.5 and a level A of site give "age=62.5, site=A".
    text += (text.empty() ? "" : ", ") + s.name + "=" +
            (s.level.empty() ? report::significant(s.value, 6) : s.level);
  }
  return text;
}

}  // namespace

void check_at_names(const std::vector<std::string>& at, const std::vector<std::string>& covariates) {
  // Called only for what it throws; the parsed settings are dropped. It checks the form, the names
  // and repeats, but not whether a value is a number or a known level. A stratum column is
  // accepted only if the caller includes it in `covariates`.
  for (const std::string& text : at) settings_of(text, option_text("--at", text), covariates);
}

std::vector<CovariateSet> covariate_sets(const std::vector<std::string>& at,
                                         const std::vector<dataset::Covariate>& covariates,
                                         const std::vector<double>& means,
                                         const std::vector<std::string>& strata_columns,
                                         const std::vector<std::vector<std::string>>& strata) {
  std::vector<CovariateSet> sets;
  for (const std::string& text : at) sets.push_back(parse_set(text, covariates, means, strata_columns, strata));
  // Without --at there is still one set, made from the defaults, so the result is never empty and
  // callers may use its front.
  if (sets.empty()) sets.push_back(parse_set("", covariates, means, strata_columns, strata));
  // The caption is made last because it reads the settings, which parse_set completes only after
  // the strata are resolved.
  for (CovariateSet& set : sets) set.text = set_text(set);
  return sets;
}

std::vector<dataset::Covariate> numeric_covariates(const std::vector<std::string>& names) {
  std::vector<dataset::Covariate> covariates;
  for (const std::string& name : names) {
    dataset::Covariate c;
    c.name = name;
    // Each numeric covariate takes exactly one regressor, so its regressor index is its position.
    // The size is read before the push, which gives 0 to the first.
    c.first_regressor = static_cast<int>(covariates.size());
    covariates.push_back(c);
  }
  return covariates;
}

std::map<std::string, std::string> reference_levels(const std::vector<std::string>& texts,
                                                    const std::vector<std::string>& covariates) {
  std::map<std::string, std::string> levels;
  for (const std::string& text : texts) {
    const std::string option = option_text("--reference", text);
    // settings_of refuses a name repeated within one text; the map below refuses one repeated
    // across texts, as in --reference a=1 --reference a=2.
    const std::vector<std::optional<std::string>> given = settings_of(text, option, covariates);
    for (std::size_t k = 0; k < given.size(); ++k) {
      if (!given[k]) continue;
      if (given[k]->empty()) throw UsageError(option + ": " + in_quotes(covariates[k]) + " is given no level");
      // emplace leaves an existing entry alone and reports false, which is how the repeat is
      // noticed. Whether the level occurs in the data is not checked here.
      if (!levels.emplace(covariates[k], *given[k]).second) {
        throw UsageError(option + ": " + in_quotes(covariates[k]) + " is given twice");
      }
    }
  }
  return levels;
}

void check_factors(const std::vector<std::string>& factors, const std::vector<std::string>& covariates) {
  for (std::size_t k = 0; k < factors.size(); ++k) {
    const std::string option = option_text("--factors", factors[k]);
    // The index is not needed; the call is there to throw when the name is not among the
    // covariates.
    covariate_index(factors[k], covariates, option);
    // Only the factors before k are searched, so the first mention passes and the second is the
    // one reported.
    if (std::find(factors.begin(), factors.begin() + static_cast<std::ptrdiff_t>(k), factors[k]) !=
        factors.begin() + static_cast<std::ptrdiff_t>(k)) {
      throw UsageError(option + ": " + in_quotes(factors[k]) + " is given twice");
    }
  }
}

std::vector<std::pair<std::string, std::string>> NamedOptions::single_files() const {
  // Each path is paired with the option that gave it. Options not used appear too, with whatever
  // their field holds, so a reader of the list must expect empty paths.
  return {{"--table", table}, {"--fits", fits}, {"--report", report}};
}

void check_percentiles(const std::vector<double>& p) {
  // The analysis holds p in double and asks the curves for the level
  // 1 - p: a p so small that the level rounds to 1 is no percentile, and
  // two p of one level are one.
  for (std::size_t i = 0; i < p.size(); ++i) {
    const double level = curves::survival_level(p[i]);
    // Written as a negated conjunction so that a NaN, for which every comparison is false, is
    // refused as well.
    if (!(p[i] > 0.0 && p[i] < 1.0 && level < 1.0)) {
      // Tells the two refusals apart: 0 or 1.5 is simply out of range, while 1e-17 is in range but
      // 1 - 1e-17 rounds to 1 in double precision, which the message then explains.
      const bool rounded = p[i] > 0.0 && p[i] < 1.0;
      throw UsageError("--p " + report::full_precision(p[i]) + ": each p must lie strictly between 0 and 1" +
                       (rounded ? " (1 - p rounds to 1 in double precision)" : ""));
    }
    // Levels are compared, not the p themselves. Doubles near 0.1 lie about 1.4e-17 apart but
    // those near 0.9 about 1.1e-16, so different p can share a level. The message names both p
    // when they differ.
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
