// Case weights in the named-column mode: a row of weight k is k rows. The
// fixture weights.csv with its whole weights, and weights_expanded.csv, the
// same rows repeated so many times (tests/reference/data): the fits, the
// curves, their variances and every time and limit agree. The sums are
// formed in another order (k exp(W) against exp(W) + ... + exp(W)), so they
// agree to rounding, not to the bit. (Against R's weights =:
// reference_figures_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/named_options.h"
#include "dataset/dataset.h"
#include "tests/support/named_runs.h"
#include "tests/support/reference_figures.h"

namespace coxpct::analysis {
namespace {

using coxpct::testing::expect_close_limits;
using coxpct::testing::NamedRun;

// A few units of double rounding in sums of some 40 terms.
constexpr double kRounding = 1e-13;
// The limits, interpolated between event times where the standardised
// distance crosses its quantile, carry that rounding divided by the
// distance's slope.
constexpr double kLimits = 1e-9;

dataset::ReadOptions weighted_by(const std::string& weights) {
  dataset::ReadOptions read = coxpct::testing::fixture_columns("group", {"x"});
  read.weights = weights;
  return read;
}

NamedRun weights_run(const std::string& file, const std::string& weights) {
  return NamedRun(coxpct::testing::reference_data_path(file), weighted_by(weights));
}

void expect_close(const std::vector<double>& a, const std::vector<double>& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_LE(std::fabs(a[i] - b[i]), kRounding * std::max(1.0, std::fabs(b[i]))) << what << " " << i;
  }
}

TEST(Weights, AWholeWeightIsThatManyRepeatedRows) {
  NamedRun weighted = weights_run("weights.csv", "w_int");
  NamedRun repeated = weights_run("weights_expanded.csv", "");
  for (int g = 1; g <= 2; ++g) {
    const dataset::GroupCounts& counts = weighted.data.groups[static_cast<std::size_t>(g - 1)].counts;
    EXPECT_EQ(counts.zero_weight, 1) << g;
    EXPECT_EQ(*counts.weight_sum, repeated.data.groups[static_cast<std::size_t>(g - 1)].nobs) << g;
    const curves::GroupFitOf<double>& a = weighted.analysis->group(g);
    const curves::GroupFitOf<double>& b = repeated.analysis->group(g);
    expect_close(a.fit.COEF, b.fit.COEF, "coefficients");
    expect_close(a.fit.COV, b.fit.COV, "covariance");
    expect_close({a.fit.ALOGLK}, {b.fit.ALOGLK}, "log-likelihood");
    EXPECT_EQ(a.risk.NE, b.risk.NE);
    const auto events = [](const curves::GroupFitOf<double>& f) {
      return std::vector<double>(f.risk.de().begin(), f.risk.de().end());
    };
    expect_close(events(a), events(b), "events");
  }
  for (const char* at : {"x=0", "x=1.5"}) {
    const std::vector<Comparison> a = weighted.compare(at);
    const std::vector<Comparison> b = repeated.compare(at);
    for (int g = 1; g <= 2; ++g) {
      expect_close(weighted.analysis->group(g).curve.SURV, repeated.analysis->group(g).curve.SURV, at);
      expect_close(weighted.analysis->group(g).variance.SVAR, repeated.analysis->group(g).variance.SVAR, at);
    }
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      const std::string where = std::string(at) + " p = " + std::to_string(a[k].p);
      EXPECT_EQ(a[k].reason, b[k].reason) << where;
      for (int g = 1; g <= 2; ++g) {
        ASSERT_EQ(a[k].figures.group(g).time.has_value(), b[k].figures.group(g).time.has_value()) << where;
        if (a[k].figures.group(g).time) {
          EXPECT_NEAR(*a[k].figures.group(g).time, *b[k].figures.group(g).time, kRounding * 100) << where;
        }
        expect_close_limits(a[k].figures.group(g).interval.ci95, b[k].figures.group(g).interval.ci95, kLimits, where);
      }
      expect_close_limits(a[k].figures.exact.ci95, b[k].figures.exact.ci95, kLimits, where);
      expect_close_limits(a[k].figures.exact.ci90, b[k].figures.exact.ci90, kLimits, where);
    }
  }
}

// Every weight 1 is no weights at all, to the bit: log 1 is 0 and the
// summed weights are the counts.
TEST(Weights, WeightsOfOneAreNoWeights) {
  std::ifstream file(coxpct::testing::reference_data_path("weights_expanded.csv"));
  std::string text;
  for (std::string line; std::getline(file, line);) text += line + (text.empty() ? ",one\n" : ",1\n");
  const auto run = [&text](const std::string& weights) {
    std::istringstream in(text);
    dataset::Dataset data = dataset::read_dataset(in, "ones.csv", weighted_by(weights));
    auto analysis = std::make_unique<NamedAnalysis>(data, intervals::ShownLimits::kExact);
    analysis->compare(0, covariate_sets({"x=1"}, data.covariates, {0.0}).at(0), {0.5}, false);
    return analysis;
  };
  const std::unique_ptr<NamedAnalysis> ones = run("one");
  const std::unique_ptr<NamedAnalysis> none = run("");
  for (int g = 1; g <= 2; ++g) {
    EXPECT_EQ(ones->group(g).fit.COEF, none->group(g).fit.COEF);
    EXPECT_EQ(ones->group(g).fit.COV, none->group(g).fit.COV);
    EXPECT_EQ(ones->group(g).risk.DE, none->group(g).risk.DE);
    EXPECT_EQ(ones->group(g).risk.RE, none->group(g).risk.RE);
    EXPECT_EQ(ones->group(g).curve.SURV, none->group(g).curve.SURV);
    EXPECT_EQ(ones->group(g).variance.SVAR, none->group(g).variance.SVAR);
  }
}

}  // namespace
}  // namespace coxpct::analysis
