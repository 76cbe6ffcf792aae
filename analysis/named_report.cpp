/*
 * Turns one run's `ReportInput` into the text report's lines and the cells of two CSV files. The
 * input is only read, and every function returns strings or cells, so writing them out is the
 * caller's work. `report_lines` goes from the data summary through both groups' fits to the
 * results table, which `result_cells` fills as unpadded cells. `csv_header` and `csv_rows`, like
 * `fits_csv_header` and `fits_csv_rows`, build names and fields separately, so a column added,
 * moved or made conditional in one must change in the other. The report rounds its figures and
 * puts words for missing limits; the CSV rows keep full precision and leave such fields empty.
 */
#include "analysis/named_report.h"

#include <cmath>

#include "curves/level.h"
#include "numeric/numeric.h"
#include "report/coefficients.h"
#include "report/group_summary.h"
#include "report/numbers.h"
#include "report/text_table.h"

namespace coxpct::analysis {
namespace {

using report::Align;
using report::TableColumn;
using report::TableRow;

// Times and limits in the report: five significant digits, enough for the
// figures the console shows to four decimals.
constexpr int kReportDigits = 5;
// Stands where no figure was to be expected, as against the "none" that `interval` gives for an
// interval missing beside a figure that exists.
constexpr const char* kNoValue = "-";

std::string shown(double value) { return report::significant(value, kReportDigits); }

// The dereferenced value goes to the overload for a plain double, so both round alike.
std::string shown(const std::optional<double>& value) { return value ? shown(*value) : kNoValue; }

// A limit that does not exist: the accepted set goes on beyond the end of
// a curve. Words, so that it cannot be read as a number.
constexpr const char* kOpenLimit = "not reached";

// `expected` says whether the figure that the interval belongs to exists. With a time but no
// interval the cell reads "none"; with neither it reads "-". An interval from 270 with an open
// upper side reads "(270, not reached)".
template <class Limits>
std::string interval(const std::optional<Limits>& limits, bool expected) {
  if (!limits) return expected ? "none" : kNoValue;
  // An open side's number is never printed, so whatever `limit` holds there does not reach the
  // reader.
  const auto side = [](double limit, bool open) { return open ? kOpenLimit : shown(limit); };
  return "(" + side(limits->lower, limits->open.lower) + ", " +
         side(limits->upper, limits->open.upper) + ")";
}

std::string group_heading(const ReportInput& input, int group) {
  return "group " + std::to_string(group) + " (" + input.analysis.summary(group).label + ")";
}

// The blank line comes first, so each group's block stands apart from whatever was appended before
// it.
void add_fit_lines(std::vector<std::string>& lines, const ReportInput& input, int group) {
  lines.emplace_back();
  const std::string heading = group_heading(input, group);
  // Without covariates there is no log-likelihood or coefficient table to print, and the block
  // ends after one line.
  if (!input.analysis.adjusted()) {
    lines.push_back(heading + ": product-limit estimate, no covariates");
    return;
  }
  lines.push_back(heading + ": Cox model, log-likelihood " +
                  report::significant(input.analysis.group(group).fit.ALOGLK, 7));
  // The loop keeps the returned table alive until it ends, so its strings can be moved out instead
  // of copied.
  for (std::string& line : report::coefficient_table(coefficients(input, group))) {
    lines.push_back(std::move(line));
  }
  for (const std::string& warning : input.analysis.summary(group).warnings) {
    lines.push_back("warning from the fit of " + heading + ": " + warning);
  }
}

// One reason among the results is enough to give the whole table its note column; the rows without
// a reason then hold an empty cell there, which keeps all rows the same length.
bool any_reason(const std::vector<Comparison>& results) {
  for (const Comparison& c : results) {
    if (!c.reason.empty()) return true;
  }
  return false;
}

std::vector<std::string> results_title(const ReportInput& input) {
  const std::string kind = input.analysis.adjusted() ? "adjusted" : "unadjusted (product-limit)";
  return {"percentile times of the " + kind + " curves with 95% intervals, and their",
          std::string("difference (group 1 - group 2) with 95% and 90% intervals, ") +
              intervals::shown_limits_name(input.limits) + " limits:"};
}

// An absent value is an empty field here, not the "-" of the report, so that a numeric column
// holds nothing but numbers.
std::string optional_text(const std::optional<double>& value) {
  return value ? report::full_precision(*value) : std::string();
}

// An open side is an empty field, named in the row's open_limits.
template <class Limits>
std::vector<std::string> limit_fields(const std::optional<Limits>& limits) {
  // Two fields are returned even without an interval; fewer would shift every later field of the
  // row to the left.
  if (!limits) return {"", ""};
  // The `auto` parameter passes the limit on in its own type, with no conversion before it is
  // written in full.
  const auto side = [](auto limit, bool open) {
    return open ? std::string() : report::full_precision(limit);
  };
  return {side(limits->lower, limits->open.lower), side(limits->upper, limits->open.upper)};
}

// The names of the columns of `lower` and `upper` whose limits are open.
template <class Limits>
void add_open_names(std::vector<std::string>& names, const std::optional<Limits>& limits,
                    const std::string& lower, const std::string& upper) {
  // An absent interval adds no names. Its two fields are empty just like those of open sides, so
  // the row's open_limits is what tells the two cases apart.
  if (!limits) return;
  if (limits->open.lower) names.push_back(lower);
  if (limits->open.upper) names.push_back(upper);
}

// The column names of a group's limits and the difference's, as the header
// has them: group1_lower95, ..., and lower95, ... for the difference.
std::string limit_column(const std::string& prefix, const char* side, int level) {
  // The header and the open_limits entries both take their names from here, so an entry such as
  // group1_upper95 matches its column letter for letter.
  return prefix + side + std::to_string(level);
}

std::string joined(const std::vector<std::string>& names, const char* separator) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : separator) + name;
  return text;
}

// `more` must not be `to` itself: a vector's range insert does not allow iterators into the vector
// being grown.
void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Covariate sets of at most this many characters are shown in the table;
// longer ones are listed above it and numbered in it.
constexpr std::size_t kInlineSetWidth = 40;

// One long text decides for all sets, so the column never mixes texts and numbers: with texts 12
// and 41 wide, both sets are numbered. No sets at all counts as fitting.
bool sets_fit_inline(const ReportInput& input) {
  for (const CovariateSet& set : input.sets) {
    if (report::display_width(set.text) > kInlineSetWidth) return false;
  }
  return true;
}

std::vector<std::string> set_list(const ReportInput& input) {
  if (input.data.regressors.empty() || sets_fit_inline(input)) return {};
  std::vector<std::string> lines;
  // Numbered from 1, the way `result_cells` prints `c.set + 1`: "covariate set 1" is
  // `input.sets[0]`.
  for (std::size_t s = 0; s < input.sets.size(); ++s) {
    lines.push_back("covariate set " + std::to_string(s + 1) + ": " + input.sets[s].text);
  }
  return lines;
}

// The table's lines (its heading first, then a line per result) with each
// result's warnings under its line, indented so that the table still reads.
std::vector<std::string> with_warnings_under_rows(const std::vector<std::string>& table,
                                                  const std::vector<Comparison>& results,
                                                  const std::vector<std::string>& covariate_names) {
  // Warnings go in after the table has been laid out, so a long one cannot widen a column.
  if (table.empty()) return table;
  std::vector<std::string> lines{table.front()};
  for (std::size_t i = 0; i < results.size() && i + 1 < table.size(); ++i) {
    lines.push_back(table[i + 1]);
    for (const intervals::IntervalWarningOf<double>& warning : results[i].figures.warnings) {
      lines.push_back("    warning: " + intervals::warning_text(warning, covariate_names));
    }
  }
  return lines;
}

// Each categorical covariate's levels, the reference named: the regressors
// of the coefficients below are the other levels.
std::vector<std::string> level_lines(const dataset::Dataset& data) {
  std::vector<std::string> lines;
  for (const dataset::Covariate& c : data.covariates) {
    if (!c.categorical) continue;
    // A covariate with levels large and small, reference index 0, gives "celltype: categorical,
    // levels large (reference), small; ...".
    std::string line = c.name + ": categorical, levels ";
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      line += (i == 0 ? "" : ", ") + c.levels[i];
      if (static_cast<int>(i) == c.reference) line += " (reference)";
    }
    lines.push_back(line + "; a covariate set that leaves it out takes the reference");
  }
  if (!data.strata_columns.empty()) {
    std::string line = "strata by " + joined(data.strata_columns, ", ") + ": " +
                       std::to_string(data.strata.size()) + " (";
    // Commas part the values within a stratum and semicolons part the strata: two columns with two
    // strata read "2 (1, A; 1, B)".
    for (std::size_t s = 0; s < data.strata.size(); ++s) line += (s == 0 ? "" : "; ") + joined(data.strata[s], ", ");
    lines.push_back(line + "), a baseline hazard each; each curve is that of its covariate set's stratum");
  }
  return lines;
}

}  // namespace

// A warning as one item of the table's warnings column: its key, whose
// interval or curve it concerns, and its level and side where it has them,
// as in limit_open:group1:95:upper or sparse_tail:group2.
std::string warning_item(const intervals::IntervalWarningOf<double>& w) {
  using intervals::WarningKind;
  // The sparse tail, follow-up, ties and covariate kinds concern a group whatever `interval`
  // holds. An estimate outside its interval or an open limit can belong to a group's time or to
  // the difference, so for these two `interval` decides. Every other kind is labelled as the
  // difference's, and `group` is then not read.
  const bool of_group = w.kind == WarningKind::kSparseTail || w.kind == WarningKind::kBeyondFollowUp ||
                        w.kind == WarningKind::kHeavyTies || w.kind == WarningKind::kCovariatesOutsideData ||
                        ((w.kind == WarningKind::kEstimateOutsideInterval ||
                          w.kind == WarningKind::kLimitOpen) &&
                         w.interval == intervals::IntervalOf::kPercentileTime);
  std::string item = std::string(intervals::warning_key(w.kind)) + ":" +
                     (of_group ? "group" + std::to_string(w.group) : "difference");
  // Level 0 means that the warning has no level, and the part is dropped rather than written as
  // ":0".
  if (w.level != 0) item += ":" + std::to_string(w.level);
  // `side` is read for these three kinds only. An open lower 90% limit of the difference thus
  // gives limit_open:difference:90:lower.
  const bool sided = w.kind == WarningKind::kLimitOpen || w.kind == WarningKind::kLimitAtEndOfGrid ||
                     w.kind == WarningKind::kLimitAtEndOfRange;
  if (sided) item += w.side == intervals::LimitSide::kLower ? ":lower" : ":upper";
  return item;
}

// Shared by the report's coefficient table and the fits CSV, so both show the same names and
// p-values. A group without coefficients gives no rows.
std::vector<report::Coefficient> coefficients(const ReportInput& input, int group) {
  const curves::GroupFitOf<double>& g = input.analysis.group(group);
  const ColMajor<const double> coef = g.fit.coef();
  std::vector<report::Coefficient> rows;
  // The matrix counts from 1, with coefficient, standard error and z in columns 1 to 3, while
  // `regressors` counts from 0. Row k is therefore named by entry k - 1, and there must be at
  // least as many names as rows.
  for (int k = 1; k <= coef.rows(); ++k) {
    // The two-sided normal p-value of z, as the result file writes it.
    const double z = coef(k, 3);
    rows.push_back({input.data.regressors[static_cast<std::size_t>(k - 1)], coef(k, 1), coef(k, 2),
                    z, normal_p_value(z)});
  }
  return rows;
}

// Each row must push its cells in the order of the columns: eight fixed ones, with the covariate
// cell before them and the note after them. The same two flags, `covariates` and `notes`, govern
// the heading and the rows; testing anything else in one place would misalign the table.
ResultCells result_cells(const ReportInput& input) {
  // Strata alone also call for the column, since sets can then differ by stratum without any
  // regressor.
  const bool covariates = !input.data.regressors.empty() || !input.data.strata_columns.empty();
  const bool inline_sets = sets_fit_inline(input);
  const bool notes = any_reason(input.results);
  ResultCells cells;
  std::vector<TableColumn>& columns = cells.columns;
  if (covariates) columns.push_back({inline_sets ? "covariates" : "set", inline_sets ? Align::kLeft : Align::kRight});
  columns.insert(columns.end(), {{"p"}, {input.analysis.summary(1).label}, {"95% CI"},
                                 {input.analysis.summary(2).label}, {"95% CI"}, {"difference"},
                                 {"95% CI"}, {"90% CI"}});
  if (notes) columns.push_back({"note", Align::kLeft});
  for (const Comparison& c : input.results) {
    TableRow row;
    if (covariates) row.push_back(inline_sets ? input.sets[c.set].text : std::to_string(c.set + 1));
    const intervals::PassFiguresOf<double>& f = c.figures;
    const intervals::LevelLimits<double> limits = f.shown_limits();
    // A difference that was reported but has no interval shows "none"; for any other outcome a
    // missing interval shows "-".
    const bool reported = f.outcome == intervals::Outcome::kReported;
    row.push_back(report::significant(c.p, 6));
    for (int g = 1; g <= 2; ++g) {
      const intervals::GroupFiguresOf<double>& group = f.group(g);
      // The group's own time plays the part that `reported` plays for the difference, so one group
      // can show figures while the other shows dashes.
      append(row, {shown(group.time), interval(group.interval.ci95, group.time.has_value())});
    }
    append(row, {shown(f.difference), interval(limits.ci95, reported),
                 interval(limits.ci90, reported)});
    if (notes) row.push_back(c.reason);
    cells.rows.push_back(std::move(row));
  }
  return cells;
}

// Matching warnings to lines by position works because `result_cells` makes one row per result, in
// the order of `input.results`.
std::vector<std::string> results_table(const ReportInput& input) {
  const ResultCells cells = result_cells(input);
  return with_warnings_under_rows(report::render_table(cells.columns, cells.rows), input.results,
                                  input.data.regressors);
}

// The order matters to the reader: the reference levels come before the coefficients measured
// against them, and the list of numbered sets before the table that cites the numbers.
std::vector<std::string> report_lines(const ReportInput& input) {
  std::vector<std::string> lines{input.data.file + ": " + std::to_string(input.data.rows) +
                                 " data rows; groups by " + input.data.group_column};
  append(lines, report::group_summary_lines(input.data));
  append(lines, level_lines(input.data));
  add_fit_lines(lines, input, 1);
  add_fit_lines(lines, input, 2);
  lines.emplace_back();
  append(lines, results_title(input));
  append(lines, set_list(input));
  append(lines, results_table(input));
  return lines;
}

// After the at_ columns come 24 fixed ones: 2 for p and level, 6 for each group and 10 from the
// difference on. Two covariates without strata make 26.
std::vector<std::string> csv_header(const ReportInput& input) {
  std::vector<std::string> header;
  // One column per covariate, not per regressor: a categorical covariate with four levels still
  // has a single at_ column, holding the level's name.
  for (const dataset::Covariate& c : input.data.covariates) header.push_back("at_" + c.name);
  for (const std::string& name : input.data.strata_columns) header.push_back("at_" + name);
  append(header, {"p", "level"});
  for (const char* g : {"group1", "group2"}) {
    const std::string n = std::string(g) + "_";
    append(header, {g, n + "time", limit_column(n, "lower", 95), limit_column(n, "upper", 95),
                    limit_column(n, "lower", 90), limit_column(n, "upper", 90)});
  }
  append(header, {"difference", limit_column("", "lower", 95), limit_column("", "upper", 95),
                  limit_column("", "lower", 90), limit_column("", "upper", 90), "limits",
                  "outcome", "note", "open_limits", "warnings"});
  return header;
}

std::vector<std::vector<std::string>> csv_rows(const ReportInput& input) {
  std::vector<std::vector<std::string>> rows;
  for (const Comparison& c : input.results) {
    const intervals::PassFiguresOf<double>& f = c.figures;
    std::vector<std::string> row;
    std::vector<std::string> open;
    // The settings run in the header's order, covariates and then stratum columns, and each fills
    // one at_ field. An empty `level` marks a numeric setting.
    for (const Setting& s : input.sets[c.set].settings) {
      row.push_back(s.level.empty() ? report::full_precision(s.value) : s.level);
    }
    append(row, {report::full_precision(c.p), report::full_precision(curves::survival_level(c.p))});
    for (int g = 1; g <= 2; ++g) {
      const intervals::GroupFiguresOf<double>& group = f.group(g);
      const std::string n = "group" + std::to_string(g) + "_";
      row.push_back(input.data.groups[static_cast<std::size_t>(g - 1)].counts.value);
      row.push_back(optional_text(group.time));
      append(row, limit_fields(group.interval.ci95));
      append(row, limit_fields(group.interval.ci90));
      add_open_names(open, group.interval.ci95, limit_column(n, "lower", 95),
                     limit_column(n, "upper", 95));
      add_open_names(open, group.interval.ci90, limit_column(n, "lower", 90),
                     limit_column(n, "upper", 90));
    }
    // Both branches below add four fields, the 95% pair before the 90% pair, so the choice of
    // limits never changes the row's length.
    row.push_back(optional_text(f.difference));
    // Each kind of limit in full, the double it was formed as.
    if (input.limits == intervals::ShownLimits::kExact) {
      append(row, limit_fields(f.exact.ci95));
      append(row, limit_fields(f.exact.ci90));
    } else {
      append(row, limit_fields(f.grid.ci95));
      append(row, limit_fields(f.grid.ci90));
    }
    // From here to the end of the loop body this name hides the function `shown`.
    const intervals::LevelLimits<double> shown = f.shown_limits();
    add_open_names(open, shown.ci95, limit_column("", "lower", 95), limit_column("", "upper", 95));
    add_open_names(open, shown.ci90, limit_column("", "lower", 90), limit_column("", "upper", 90));
    std::vector<std::string> warnings;
    for (const intervals::IntervalWarningOf<double>& w : f.warnings) {
      warnings.push_back(warning_item(w));
    }
    // Open limits and warnings can be several per result; semicolons keep each list within one
    // field, and an empty list leaves the field empty.
    append(row, {intervals::shown_limits_name(input.limits), intervals::outcome_name(f.outcome),
                 c.reason, joined(open, ";"), joined(warnings, ";")});
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

// Weighted fits carry the sum of their used rows' weights beside the counts.
bool weighted(const ReportInput& input) {
  // Only the first group is looked at, so there must be at least one. The header and the rows both
  // ask here, which keeps their lengths equal.
  return input.data.groups.front().counts.weight_sum.has_value();
}

}  // namespace

std::vector<std::string> fits_csv_header(const ReportInput& input) {
  std::vector<std::string> header = {"group", "value", "covariate", "coef", "se", "z", "p",
                                     "exp_coef", "lower95", "upper95", "log_likelihood", "rows",
                                     "used", "events"};
  // Last, so that the 14 columns before it keep their places in weighted and unweighted files
  // alike.
  if (weighted(input)) header.push_back("weight_sum");
  return header;
}

// One row per group and regressor. The group's log-likelihood and counts are repeated on each of
// its rows, so they must not be summed over the file.
std::vector<std::vector<std::string>> fits_csv_rows(const ReportInput& input) {
  std::vector<std::vector<std::string>> rows;
  // Product-limit curves have no coefficients, which leaves the header with no rows under it.
  if (!input.analysis.adjusted()) return rows;
  for (int g = 1; g <= 2; ++g) {
    const dataset::GroupCounts& counts = input.data.groups[static_cast<std::size_t>(g - 1)].counts;
    const auto& fit = input.analysis.group(g).fit;
    const std::string log_likelihood = report::full_precision(fit.ALOGLK);
    // Each figure in the precision the fit holds it, the shortest decimal
    // that reads back to it; the hazard ratios and p formed in double.
    const auto coef = fit.coef();
    const std::vector<report::Coefficient> named = coefficients(input, g);
    // `coef` and `named` come from the same fit, so matrix row k and entry k - 1 are the same
    // regressor.
    for (int k = 1; k <= coef.rows(); ++k) {
      const report::Coefficient& c = named[static_cast<std::size_t>(k - 1)];
      const report::HazardRatio hr = report::hazard_ratio(c.coef, c.se);
      rows.push_back({std::to_string(g), counts.value, c.name, report::full_precision(coef(k, 1)),
                      report::full_precision(coef(k, 2)), report::full_precision(coef(k, 3)),
                      report::full_precision(c.p), report::full_precision(hr.ratio),
                      report::full_precision(hr.lower), report::full_precision(hr.upper),
                      log_likelihood, std::to_string(counts.rows), std::to_string(counts.used),
                      std::to_string(counts.events)});
      // A group that lacks a sum while the first has one gets 0, so the field is still there.
      if (weighted(input)) rows.back().push_back(report::full_precision(counts.weight_sum.value_or(0.0)));
    }
  }
  return rows;
}

}  // namespace coxpct::analysis
