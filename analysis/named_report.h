// The named-column mode's report on standard output and its result table,
// as pure functions from the analysis to lines and rows.
//
//   veteran.csv: 137 data rows; groups by trt, time time, event status
//   group 1 (trt = 1): 69 rows, 69 used, 64 events
//   group 2 (trt = 2): 68 rows, 68 used, 64 events
//
//   group 1 (trt = 1): log-likelihood -205.2583
//   covariate     coef  se(coef)  ...
//
//   percentile times with 95% intervals, and their difference (group 1 -
//   group 2) with 95% and 90% intervals, exact limits:
//   covariates                       p  trt = 1  95% CI  ...
#pragma once

#include <array>
#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/named_options.h"
#include "dataset/dataset.h"
#include "report/coefficients.h"

namespace coxpct::analysis {

struct ReportInput {
  const dataset::Dataset& data;
  const NamedAnalysis& analysis;
  const std::vector<CovariateSet>& sets;
  const std::vector<Comparison>& results;
  intervals::ShownLimits limits;
  // What the pictures and the HTML report call the groups: their labels
  // ("trt = 1"), or the names of --group-names.
  std::array<std::string, 2> group_names;
};

// The whole report, a line each, without line ends.
std::vector<std::string> report_lines(const ReportInput& input);

// The results as one aligned table: a row per covariate set and p, each
// result's warnings under its row.
std::vector<std::string> results_table(const ReportInput& input);

// The same table as its headings and cells (the warnings left out), for
// the HTML report.
struct ResultCells {
  std::vector<report::TableColumn> columns;
  std::vector<report::TableRow> rows;
};
ResultCells result_cells(const ReportInput& input);

// The result table as CSV fields: the names of its columns (the covariate
// values first, each named at_ and the covariate's name, so that no name of
// the data can clash with a column of the table), then a row per covariate
// set and p, numbers in full precision and an empty field where there is
// no value. Its last two columns: open_limits, the names of the
// limit columns left empty because the limit does not exist
// (group1_upper95;upper95), and warnings, each of the row's warnings as
// kind:subject[:level][:side] (limit_open:group1:95:upper,
// sparse_tail:group2, estimate_outside_interval:difference:90), both
// separated by semicolons.
std::vector<std::string> csv_header(const ReportInput& input);
std::vector<std::vector<std::string>> csv_rows(const ReportInput& input);

// A warning as one item of the table's warnings column: its kind, whose
// interval or curve it concerns, and its level and side where it has them,
// as in limit_open:group1:95:upper, sparse_tail:group2 or
// estimate_outside_interval:difference:90.
std::string warning_item(const intervals::IntervalWarningOf<double>& w);

// The fits as CSV fields (--fits), a row per group and coefficient:
//   group (1 or 2), value (the group column's), covariate, coef, se, z, p,
//   exp_coef, lower95, upper95 (exp(coef) and its 95% interval),
//   log_likelihood, rows, used, events, and weight_sum (of the used rows)
//   when the fits are weighted
// numbers in full precision, NA where a figure does not exist (an aliased
// coefficient's z, p and interval); names that R and pandas read as they
// stand. Without covariates there are no coefficients: the header alone.
std::vector<std::string> fits_csv_header(const ReportInput& input);
std::vector<std::vector<std::string>> fits_csv_rows(const ReportInput& input);

// A group's coefficients, by the covariates' names, with the p-value of z
// formed in double.
std::vector<report::Coefficient> coefficients(const ReportInput& input, int group);

}  // namespace coxpct::analysis
