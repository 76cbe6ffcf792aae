// One named-column analysis of a data file kept with its data, for the
// tests that hold two ways of stating one model together (a factor and its
// indicators, weights and repeated rows).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/named_options.h"
#include "dataset/dataset.h"

namespace coxpct::testing {

// The fixtures' columns: "time", "status" (0 censored, 1 an event), the
// group column and the covariates named.
inline dataset::ReadOptions fixture_columns(const std::string& group, const std::vector<std::string>& covariates) {
  dataset::ReadOptions read;
  read.time = "time";
  read.event = "status";
  read.group = group;
  read.covariates = covariates;
  return read;
}

struct NamedRun {
  NamedRun(const std::string& path, const dataset::ReadOptions& read) {
    data = dataset::read_dataset(path, read);
    // The fits take the rows over: the means first.
    means = dataset::regressor_means(data);
    analysis = std::make_unique<analysis::NamedAnalysis>(data, intervals::ShownLimits::kExact);
  }
  // The comparisons at one --at, for p 0.25, 0.5 and 0.75.
  std::vector<analysis::Comparison> compare(const std::string& at) {
    return analysis->compare(0, analysis::covariate_sets({at}, data.covariates, means).at(0),
                             {0.25, 0.5, 0.75}, false);
  }
  dataset::Dataset data;
  std::vector<double> means;
  std::unique_ptr<analysis::NamedAnalysis> analysis;
};

template <class Limits>
void expect_same_limits(const std::optional<Limits>& a, const std::optional<Limits>& b,
                        const std::string& where) {
  ASSERT_EQ(a.has_value(), b.has_value()) << where;
  if (!a) return;
  EXPECT_EQ(a->lower, b->lower) << where;
  EXPECT_EQ(a->upper, b->upper) << where;
}

// The same limits to `tolerance`, relative (absolute below 1): limits
// interpolated between event times carry the rounding of the curves.
template <class Limits>
void expect_close_limits(const std::optional<Limits>& a, const std::optional<Limits>& b, double tolerance,
                         const std::string& where) {
  ASSERT_EQ(a.has_value(), b.has_value()) << where;
  if (!a) return;
  EXPECT_NEAR(a->lower, b->lower, tolerance * std::max(1.0, std::fabs(b->lower))) << where;
  EXPECT_NEAR(a->upper, b->upper, tolerance * std::max(1.0, std::fabs(b->upper))) << where;
}

}  // namespace coxpct::testing
