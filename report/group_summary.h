// What became of a data file's rows, group by group, as lines of the
// named-column report:
//
//   group 1 (trt = 1): 69 rows, 69 used, 64 events
//   group 2 (trt = 2): 68 rows, 66 used, 60 events; left out: 1 missing time, 1 missing covariate
//   group 1 (arm = A): 12 rows, 11 used (weights summing to 23.5), 7 events; left out: 1 weight 0
//   left out of both groups: 3 rows of other groups, 1 row with no trt value
//
// The last line only when such rows exist.
#pragma once

#include <string>
#include <vector>

#include "dataset/dataset.h"

namespace coxpct::report {

std::string group_summary_line(int group_number, const std::string& group_column, const dataset::GroupCounts& counts);

std::vector<std::string> group_summary_lines(const dataset::Dataset& data);

}  // namespace coxpct::report
