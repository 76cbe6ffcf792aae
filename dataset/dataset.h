// A data file with a header line, read into the two group matrices of an
// analysis by the names of its columns.
//
//   ReadOptions options;
//   options.time = "time"; options.event = "status"; options.group = "trt";
//   options.covariates = {"karno", "age"};
//   const Dataset data = read_dataset("veteran.csv", options);
//   data.groups[0].x   // group 1, column-major, data.groups[0].nobs rows
//
// Each group matrix has the layout of curves::GroupMatrixOf: the time, the
// censoring code (0 = failure, 1 = censored), the case weight (0 in every
// row when there are none), then the regressors: each covariate in the order
// named, a numeric one as itself, a categorical one as the indicators of
// its levels past the reference (levels.h). Only the rows used are in it,
// each value the double nearest to its decimal text: the named-column mode
// computes in double throughout.
//
// Every problem is a DataError whose message names the file and, for a
// value, its line, column and text. Only the rows of the two groups are
// checked; rows of other groups are counted and otherwise passed over.
#pragma once

#include <array>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "curves/group_matrix.h"
#include "dataset/data_error.h"
#include "dataset/levels.h"

namespace coxpct::dataset {

// Values of the event column, one list for each meaning (0 and 1 censored,
// 2 an event: "0:1,2" on the command line).
struct EventCodes {
  std::vector<std::string> censored{"0"};
  std::vector<std::string> event{"1"};
};

// The codes of "CENSORED,EVENT", each side one code or several joined by
// ":"; `option` names the option in the message when the text is not two
// lists of non-empty codes, or a value is on both sides.
EventCodes event_codes_of(const std::string& text, const std::string& option);

// The codes joined by ":", as the command line writes a side.
std::string joined_codes(const std::vector<std::string>& codes);

struct ReadOptions {
  std::string time;
  std::string event;
  std::string group;
  std::vector<std::string> covariates;
  // Covariates whose numbers are levels (a stage coded 1-4); a covariate
  // holding text is categorical without being named here.
  std::vector<std::string> factors;
  // The column of the case weights; empty: every row weighs 1.
  std::string weights;
  // The columns whose combinations of values are the strata; none: one.
  std::vector<std::string> strata;
  // A categorical covariate's reference level, by its name; else its first.
  std::map<std::string, std::string> references;
  // The two group values to compare, group 1 first. Without them the group
  // column must hold exactly two values, taken in ascending order (numbers
  // by value, before texts in byte order).
  std::optional<std::pair<std::string, std::string>> groups;
  // The event column's codes for a censored time and for an event; any
  // other value is an error.
  EventCodes event_codes;
  // One of kSeparators (records.h); sniffed from the header line when unset.
  std::optional<char> separator;
};

// Rows of one group and what became of them.
struct GroupCounts {
  std::string value;                 // the group column's value, as first written
  long long rows = 0;                // rows of the group
  long long missing_time = 0;        // left out: no time
  long long missing_event = 0;       // left out: no event value (time present)
  long long missing_covariate = 0;   // left out: a covariate missing (time, event present)
  long long missing_stratum = 0;     // left out: a stratum value missing (covariates present)
  long long zero_weight = 0;         // left out: a weight of 0 (nothing else missing)
  long long used = 0;
  long long events = 0;              // among the used rows
  std::optional<double> weight_sum;  // of the used rows, when weighted
};

struct GroupData {
  GroupCounts counts;
  int nobs = 0;           // rows of x: counts.used
  std::vector<long long> stratum_rows;  // used rows in each of Dataset::strata
  int ncol = 0;           // GroupMatrix::columns_for(number of covariates)
  std::vector<double> x;  // nobs x ncol, column-major, leading dimension nobs

  curves::GroupMatrixOf<double> matrix() {
    return curves::GroupMatrixOf<double>{ColMajor<double>{x.data(), nobs, ncol, nobs}};
  }
  curves::GroupMatrixOf<const double> matrix() const {
    return curves::GroupMatrixOf<const double>{ColMajor<const double>{x.data(), nobs, ncol, nobs}};
  }
};

// One covariate as named, and the regressors it became.
struct Covariate {
  std::string name;
  bool categorical = false;
  std::vector<std::string> levels;  // categorical: in order, as first written
  int reference = 0;                // the index of the reference level
  int first_regressor = 0;          // 0-based, in Dataset::regressors
  int regressors() const { return categorical ? static_cast<int>(levels.size()) - 1 : 1; }
  // The regressor of levels[index], 0-based in Dataset::regressors; -1 for
  // the reference level.
  int regressor_of_level(int index) const {
    return index == reference ? -1 : first_regressor + (index < reference ? index : index - 1);
  }
};

struct Dataset {
  std::string file;                        // as named in messages
  std::string group_column;                // the group column's name
  std::string weights;                     // the weights' column; empty: none
  // The stratum columns and each stratum's values, one per column, in
  // order (each column's values ordered as group values are); the stratum
  // of a row is its index here, in the matrix's last column.
  std::vector<std::string> strata_columns;
  std::vector<std::vector<std::string>> strata;
  char separator = ',';
  std::vector<std::string> header;         // every column's name, in file order
  std::vector<Covariate> covariates;       // as named
  std::vector<std::string> regressors;     // their names, in matrix order (NAME or NAME=LEVEL)
  std::array<GroupData, 2> groups;         // group 1, group 2
  long long rows = 0;                      // data rows read (the header and blank lines not counted)
  long long other_group_rows = 0;          // left out: a group value of neither group
  long long missing_group_rows = 0;        // left out: no group value
};

// The checks of `options` that need no file: a known separator, every
// role's column named and no name chosen twice (the time column as a
// covariate, a covariate named twice), two different event codes and two
// different groups (numbers compared by value: 1 and 1.0 are one group).
// A failed check is a DataError naming what is wrong; read_dataset makes
// them first.
void check_read_options(const ReadOptions& options);

// Reads `path`; a file that cannot be opened is a DataError too.
Dataset read_dataset(const std::string& path, const ReadOptions& options);

// Reads from a stream, `name` standing for it in messages.
Dataset read_dataset(std::istream& in, const std::string& name, const ReadOptions& options);

// Each regressor's mean over the used rows of both groups together, in
// double, weighted by the case weights when there are any (NaN when no row
// is used): where a covariate set leaves a numeric covariate out, it takes
// this value.
std::vector<double> regressor_means(const Dataset& data);

// "A,B" into its two parts, for the pair options (--groups, --event-codes),
// read as fields_of_line reads a line (a value holding a comma is quoted);
// `option` names the option in the message when the text is not two
// non-empty values.
std::pair<std::string, std::string> split_pair(const std::string& text, const std::string& option);

}  // namespace coxpct::dataset
