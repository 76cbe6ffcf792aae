// The per-group lines of the report: what became of every row.
#include <gtest/gtest.h>

#include <sstream>

#include "report/group_summary.h"

namespace coxpct::report {
namespace {

TEST(GroupSummaryLine, NamesTheValueAndTheRowsLeftOut) {
  dataset::GroupCounts counts;
  counts.value = "2";
  counts.rows = 68;
  counts.used = 68;
  counts.events = 64;
  EXPECT_EQ(group_summary_line(2, "trt", counts), "group 2 (trt = 2): 68 rows, 68 used, 64 events");

  // The same counts object is carried on, so the value stays "2" while the group number, a
  // separate argument, becomes 1. One row and one event also take the singular.
  counts.rows = 1;
  counts.used = 0;
  counts.events = 1;
  counts.missing_covariate = 1;
  EXPECT_EQ(group_summary_line(1, "sex", counts),
            "group 1 (sex = 2): 1 row, 0 used, 1 event; left out: 1 missing covariate");
  // The reasons come in a fixed order, time, event, then covariate, although the covariate count
  // was set first. The line prints the counts as given: six rows left out of one is not
  // questioned.
  counts.missing_time = 3;
  counts.missing_event = 2;
  EXPECT_EQ(group_summary_line(1, "sex", counts),
            "group 1 (sex = 2): 1 row, 0 used, 1 event; left out: 3 missing time, 2 missing event, 1 missing covariate");

  // Starting afresh clears the missing counts, which would otherwise show up again among the rows
  // left out.
  counts = {};
  counts.value = "A";
  counts.rows = 12;
  counts.used = 11;
  counts.events = 7;
  counts.zero_weight = 1;
  // The sum appears once it is set; the unweighted cases above leave it at its default and print
  // no parenthesis.
  counts.weight_sum = 23.5;
  EXPECT_EQ(group_summary_line(1, "arm", counts),
            "group 1 (arm = A): 12 rows, 11 used (weights summing to 23.5), 7 events; left out: 1 weight 0");
}

TEST(GroupSummaryLines, FromARealRead) {
  dataset::ReadOptions options;
  options.time = "t";
  options.event = "d";
  options.group = "arm";
  options.groups = std::make_pair("A", "B");
  // Group A has two rows with d = 1 but reports 1 event, since the row whose time is NA is left
  // out before events are counted. The two C rows and the row with an empty arm belong to neither
  // group, so they go to the last line.
  std::istringstream in("arm,t,d\nA,1,1\nB,2,0\nC,3,1\n,4,1\nA,NA,1\nC,1,1\n");
  const dataset::Dataset data = dataset::read_dataset(in, "trial.csv", options);
  EXPECT_EQ(group_summary_lines(data),
            (std::vector<std::string>{"group 1 (arm = A): 2 rows, 1 used, 1 event; left out: 1 missing time",
                                      "group 2 (arm = B): 1 row, 1 used, 0 events",
                                      "left out of both groups: 2 rows of other groups, 1 row with no arm value"}));
}

}  // namespace
}  // namespace coxpct::report
