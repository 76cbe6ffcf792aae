/*
 * Carries one named-column run from parsed options to an exit status. Checks that need only the
 * options come first, then the data file is read, the group names and covariate sets are formed
 * from it, and the analysis is built and compared. Those results are gathered into one
 * ReportInput, which feeds both the printed report and the requested files. Data errors and
 * stopped fits become a message and a status here, while usage errors leave as exceptions for the
 * caller.
 */
#include "analysis/named_run.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/fit_messages.h"
#include "analysis/named_files.h"
#include "analysis/named_report.h"
#include "console/exit_status.h"
#include "console/text.h"
#include "dataset/dataset.h"
#include "errors/errors.h"
#include "plots/group_names.h"

namespace coxpct::analysis {
namespace {

// The results are flattened with the covariate set as the outer order, each set's comparisons
// staying in the order that compare returned them.
std::vector<Comparison> compare_all(NamedAnalysis& analysis, const std::vector<CovariateSet>& sets,
                                    const NamedOptions& options) {
  const bool records = !options.json.empty() || !options.plot.empty() || !options.report.empty();
  std::vector<Comparison> results;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    for (Comparison& c : analysis.compare(s, sets[s], options.p, records)) {
      results.push_back(std::move(c));
    }
  }
  return results;
}

// One failed file is enough to set the status, and a later success does not reset it; every
// failure gets its own message.
int write_files(const NamedOptions& options, const ReportInput& input, std::ostream& err) {
  int status = kNormalEndStatus;
  for (const outputs::FileWrite& write : write_named_files(options, input)) {
    if (write.ok) continue;
    err << "coxpct: " << text::terminal_safe(write.error) << "\n";
    status = kFileNotWrittenStatus;
  }
  return status;
}

// The names of --group-names by the groups' values, or the groups' labels;
// a value that is not a group's is a UsageError, found before the fits.
std::array<std::string, 2> group_names(const NamedOptions& options, const dataset::Dataset& data) {
  std::array<std::string, 2> values, names;
  for (std::size_t g = 0; g < 2; ++g) {
    values[g] = data.groups[g].counts.value;
    names[g] = data.group_column + " = " + values[g];
  }
  // The default labels, such as "trt = 1", are already in names here, so without --group-names
  // they are returned unchanged.
  if (options.group_names.empty()) return names;
  if (const std::optional<std::string> refused =
          plots::name_groups(options.group_names, values, true, names)) {
    throw UsageError(*refused);
  }
  return names;
}

}  // namespace

// The work is formed in double, so large counts cannot overflow an integer. For 200000 rows and 12
// covariates it is 200000 * 13 * 13 = 3.38e7, below the threshold; 3000000 rows give 5.07e8, above
// it.
bool fit_is_long(long long rows, int covariates) {
  const double coefficients = static_cast<double>(covariates) + 1.0;
  return static_cast<double>(rows) * coefficients * coefficients > kProgressWork;
}

int run_named(const NamedOptions& options, std::ostream& out, std::ostream& err,
              bool progress_to_err) {
  check_percentiles(options.p);
  // The --at options are checked against the covariates' names before the
  // file is read; their values against the data.
  std::vector<std::string> named = options.read.covariates;
  // Strata columns may be named in --at as well as covariates.
  named.insert(named.end(), options.read.strata.begin(), options.read.strata.end());
  check_at_names(options.at, named);
  try {
    dataset::Dataset data = dataset::read_dataset(options.data_path, options.read);
    const std::array<std::string, 2> names = group_names(options, data);
    const std::vector<CovariateSet> sets =
        covariate_sets(options.at, data.covariates, dataset::regressor_means(data), data.strata_columns, data.strata);
    const int nef = static_cast<int>(data.regressors.size());
    const bool large = fit_is_long(data.groups[0].nobs, nef) || fit_is_long(data.groups[1].nobs, nef);
    // Left empty, this doubles as the switch tested before the comparison step.
    NamedAnalysis::Progress progress;
    if (progress_to_err && large) {
      progress = [&err](const std::string& step) {
        err << "coxpct: " << text::terminal_safe(step) << "\n" << std::flush;
      };
    }
    NamedAnalysis analysis(data, options.limits, options.methods, progress);
    if (progress) progress("comparing the curves");
    const std::vector<Comparison> results = compare_all(analysis, sets, options);
    // ReportInput refers to data, analysis, sets and results rather than copying them, so they
    // must outlive it.
    const ReportInput input{data, analysis, sets, results, options.limits, names};
    // Names and values from the data reach the terminal as text only.
    for (const std::string& line : report_lines(input)) out << text::terminal_safe(line) << "\n";
    out.flush();
    return write_files(options, input, err);
  } catch (const dataset::OptionValueError& e) {
    // Rethrown so that a value refused only once the data are known is still handled as a
    // command-line error.
    throw UsageError(e.what());
  } catch (const dataset::DataError& e) {
    err << "coxpct: " << text::terminal_safe(e.what()) << "\n";
    return kInputFailureStatus;
  } catch (const FitStopped& e) {
    err << "coxpct: " << text::terminal_safe(e.what()) << "\n";
    return e.exit_status();
  }
}

}  // namespace coxpct::analysis
