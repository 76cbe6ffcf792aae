/*
 * Words the row counts of a dataset as report lines: one for each of two groups, then one for rows
 * in neither group if there are any. The counts come ready made and are only phrased here. Reasons
 * with a zero count become empty texts, which the joining step drops, so a line names only what
 * occurred.
 */
#include "report/group_summary.h"

#include "report/numbers.h"

namespace coxpct::report {
namespace {

// Only a count of exactly 1 takes the singular, so none reads as "0 rows".
std::string count_of(long long count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "a, b" of the parts that are not empty.
std::string listed(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    // The comma is added only once text has content, so skipped parts leave no stray separator.
    if (!part.empty()) text += (text.empty() ? "" : ", ") + part;
  }
  return text;
}

std::string unless_zero(long long count, const std::string& text) {
  return count == 0 ? std::string() : std::to_string(count) + " " + text;
}

}  // namespace

std::string group_summary_line(int group_number, const std::string& group_column, const dataset::GroupCounts& counts) {
  std::string line = "group " + std::to_string(group_number) + " (" + group_column + " = " + counts.value +
                     "): " + count_of(counts.rows, "row", "rows") + ", " + std::to_string(counts.used) + " used" +
                     (counts.weight_sum ? " (weights summing to " + significant(*counts.weight_sum, 7) + ")" : "") +
                     ", " + count_of(counts.events, "event", "events");
  // Counts of 2, 0, 0, 1 and 0 in this order give "2 missing time, 1 missing stratum"; all zeros
  // give an empty text and no such clause.
  const std::string left_out = listed({unless_zero(counts.missing_time, "missing time"),
                                       unless_zero(counts.missing_event, "missing event"),
                                       unless_zero(counts.missing_covariate, "missing covariate"),
                                       unless_zero(counts.missing_stratum, "missing stratum"),
                                       unless_zero(counts.zero_weight, "weight 0")});
  if (!left_out.empty()) line += "; left out: " + left_out;
  return line;
}

std::vector<std::string> group_summary_lines(const dataset::Dataset& data) {
  std::vector<std::string> lines;
  // groups is indexed from 0, while the report numbers the groups from 1.
  for (int g = 0; g < 2; ++g) lines.push_back(group_summary_line(g + 1, data.group_column, data.groups[g].counts));
  const std::string others = listed(
      {data.other_group_rows == 0 ? "" : count_of(data.other_group_rows, "row", "rows") + " of other groups",
       data.missing_group_rows == 0
           ? ""
           : count_of(data.missing_group_rows, "row", "rows") + " with no " + data.group_column + " value"});
  if (!others.empty()) lines.push_back("left out of both groups: " + others);
  return lines;
}

}  // namespace coxpct::report
