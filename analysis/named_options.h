// What a run of the named-column mode is asked to do, and the checks of
// the asked values against the data file's columns.
//
//   coxpct --data lung.csv --time time --event status --event-codes 1,2
//          --group sex --groups 1,2 --covariates age,ph.ecog
//          --at age=60,ph.ecog=1 --at age=70,ph.ecog=2 --p 0.25,0.5,0.75
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cox/phglm.h"
#include "dataset/dataset.h"
#include "intervals/distance_scale.h"
#include "intervals/limits.h"

namespace coxpct::analysis {

// A command line whose values cannot be used (an --at naming no covariate,
// a p outside (0, 1)): the run does not start.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the intervals are formed and the fits take their ties: the mode's
// defaults, chosen from the coverage study (docs/VALIDATION.md). The console
// keeps its steps on the plain scale and Breslow's ties.
struct IntervalMethods {
  // --inversion: each test on the lines between the event times, so that
  // tied times do not pin the limits to them.
  intervals::Inversion inversion = intervals::Inversion::kInterpolated;
  // --group-interval: each group's own interval on the log-log scale.
  intervals::DistanceScale group_interval = intervals::DistanceScale::kLogLog;
  // --difference-scale: each group's distance in the difference's test.
  intervals::DistanceScale difference_scale = intervals::DistanceScale::kPlain;
  // --ties: Breslow's or Efron's partial likelihood, and the curve's terms
  // to match.
  TieMethod ties = TieMethod::kBreslow;
};

// The console's methods: the steps on the plain scale, Breslow's ties.
inline IntervalMethods console_methods() {
  return {intervals::Inversion::kSteps, intervals::DistanceScale::kPlain,
          intervals::DistanceScale::kPlain, TieMethod::kBreslow};
}

struct NamedOptions {
  std::string data_path;
  dataset::ReadOptions read;     // columns, groups, event codes, separator
  std::vector<std::string> at;   // each "name=value,name=value"
  std::vector<double> p{0.5};
  // How the limits of the difference are found and shown: from the event
  // times themselves, or on the console's grid of 0.1 time units.
  intervals::ShownLimits limits = intervals::ShownLimits::kExact;
  IntervalMethods methods;
  std::string table;   // --table FILE.csv; empty: none
  std::string fits;    // --fits FILE.csv
  std::string report;  // --report FILE.html
  std::string json;    // --json FILE.json
  std::string plot;    // --plot FILE.svg
  std::string time_unit;
  bool force = false;  // --force: read-only files may be replaced
  std::vector<std::string> group_names;  // --group-names, as given
  // The result file's curves: every event time (--curves full), or by
  // default a thinned curve (outputs/result_file.h).
  bool full_curves = false;

  // The files of one name each the run writes (the plot and the result file
  // aside), with their options, for the checks of their paths.
  std::vector<std::pair<std::string, std::string>> single_files() const;
};

// What one covariate is set to: a number, or for a categorical covariate
// a level (then `level` is not empty).
struct Setting {
  std::string name;
  double value = 0.0;
  std::string level;
};

// The covariate values of one --at: a numeric covariate it leaves out takes
// its mean over both groups' used rows, a categorical one its reference
// level.
struct CovariateSet {
  std::vector<double> values;     // a value per regressor, in matrix order
  std::vector<Setting> settings;  // a setting per covariate, as named, then per stratum column
  std::string text;  // "karno=60, celltype=large, age=62", every covariate named
  std::size_t stratum = 0;  // the index of its stratum in the data's strata
};

// Each --at is NAME=VALUE,..., naming covariates, none twice; else a
// UsageError. The values are checked once the data say which covariates
// are categorical.
void check_at_names(const std::vector<std::string>& at, const std::vector<std::string>& covariates);

// The sets of the --at options in their order, or one set of the means
// and reference levels when there is none; no covariates give one empty
// set. `means` holds a value per regressor. Beyond check_at_names', a
// numeric value that is not a number and a level the covariate does not
// have are UsageErrors.
//
// With strata, an --at also names a value of each stratum column (one that
// holds a single value may be left out), and the set is in the stratum of
// those values; a value the column does not hold, a column left out that
// holds several, and a combination no used row is in are UsageErrors.
std::vector<CovariateSet> covariate_sets(const std::vector<std::string>& at,
                                         const std::vector<dataset::Covariate>& covariates,
                                         const std::vector<double>& means,
                                         const std::vector<std::string>& strata_columns = {},
                                         const std::vector<std::vector<std::string>>& strata = {});

// Covariates as numeric ones, the regressor of each its own column.
std::vector<dataset::Covariate> numeric_covariates(const std::vector<std::string>& names);

// The --reference texts (each NAME=LEVEL,...) as a level per covariate, and
// the --factors names, checked against the covariates: a name that is not
// a covariate, one given twice or a setting without a level is a
// UsageError.
std::map<std::string, std::string> reference_levels(const std::vector<std::string>& texts,
                                                    const std::vector<std::string>& covariates);
void check_factors(const std::vector<std::string>& factors, const std::vector<std::string>& covariates);

// Each p strictly between 0 and 1, and not twice, as the analysis holds it
// (in single precision: 0.99999999 is 1, 0.5 and 0.50000001 are one p);
// else a UsageError.
void check_percentiles(const std::vector<double>& p);

}  // namespace coxpct::analysis
