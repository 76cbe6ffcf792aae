// Categorical covariates in the named-column mode: the covariate sets that
// choose their levels, and the identity that holds the coding to the
// columns a statistician would make by hand. (Against R's factor():
// reference_figures_test.cpp.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/named_options.h"
#include "dataset/dataset.h"
#include "tests/support/named_runs.h"
#include "tests/support/reference_figures.h"

namespace coxpct::analysis {
namespace {

using coxpct::testing::expect_same_limits;
using coxpct::testing::NamedRun;

// karno numeric, cell categorical with levels a (reference), b, c.
std::vector<dataset::Covariate> karno_and_cell() {
  std::vector<dataset::Covariate> covariates = numeric_covariates({"karno", "cell"});
  covariates[1].categorical = true;
  covariates[1].levels = {"2", "b", "c"};
  covariates[1].reference = 1;
  return covariates;
}

TEST(CovariateSets, ACategoricalCovariateIsSetByItsLevelAndLeftOutTakesTheReference) {
  const std::vector<double> means{60.0, 0.25, 0.5};  // karno, cell=2, cell=c
  const std::vector<CovariateSet> sets =
      covariate_sets({"cell=c", "karno=70,cell=2.0", "karno=80,cell=b"}, karno_and_cell(), means);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].values, (std::vector<double>{60.0, 0.0, 1.0}));
  EXPECT_EQ(sets[0].text, "karno=60, cell=c");
  // A level is matched as group values are: 2.0 is the level 2.
  EXPECT_EQ(sets[1].values, (std::vector<double>{70.0, 1.0, 0.0}));
  EXPECT_EQ(sets[1].settings[1].level, "2");
  EXPECT_EQ(sets[2].values, (std::vector<double>{80.0, 0.0, 0.0}));
  EXPECT_EQ(sets[2].text, "karno=80, cell=b");
  const std::vector<CovariateSet> none = covariate_sets({}, karno_and_cell(), means);
  EXPECT_EQ(none[0].values, (std::vector<double>{60.0, 0.0, 0.0}));
  EXPECT_EQ(none[0].text, "karno=60, cell=b");
  EXPECT_EQ(none[0].settings[0].level, "");
  EXPECT_EQ(none[0].settings[1].level, "b");
}

TEST(CovariateSets, AnUnknownLevelIsRefusedNamingTheLevels) {
  try {
    covariate_sets({"cell=d"}, karno_and_cell(), {0, 0, 0});
    ADD_FAILURE() << "cell=d was accepted";
  } catch (const UsageError& e) {
    EXPECT_EQ(std::string(e.what()), "--at cell=d: \"d\" is not a level of \"cell\" (its levels are \"2\", \"b\", \"c\")");
  }
}

NamedRun factor_run(const std::vector<std::string>& covariates) {
  return NamedRun(coxpct::testing::reference_data_path("factor.csv"),
                  coxpct::testing::fixture_columns("group", covariates));
}

// dose's levels high (the reference), low, medium, none against the file's
// own columns dose_low, dose_medium, dose_none: the fit, the curves and
// every limit are the same doubles, not merely close.
TEST(Categorical, AFactorGivesBitForBitTheAnalysisOfItsHandMadeIndicators) {
  NamedRun coded = factor_run({"x", "dose"});
  NamedRun by_hand = factor_run({"x", "dose_low", "dose_medium", "dose_none"});
  EXPECT_EQ(coded.data.regressors, (std::vector<std::string>{"x", "dose=low", "dose=medium", "dose=none"}));
  for (int g = 1; g <= 2; ++g) {
    const curves::GroupFitOf<double>& a = coded.analysis->group(g);
    const curves::GroupFitOf<double>& b = by_hand.analysis->group(g);
    EXPECT_EQ(a.fit.COEF, b.fit.COEF) << g;
    EXPECT_EQ(a.fit.COV, b.fit.COV) << g;
    EXPECT_EQ(a.fit.ALOGLK, b.fit.ALOGLK) << g;
  }
  // Left out, the factor takes its reference, the hand-made columns their
  // means: the hand-made sets give every column.
  const std::pair<const char*, const char*> points[] = {
      {"x=0,dose=none", "x=0,dose_low=0,dose_medium=0,dose_none=1"},
      {"x=1", "x=1,dose_low=0,dose_medium=0,dose_none=0"},
      {"x=-0.5,dose=medium", "x=-0.5,dose_low=0,dose_medium=1,dose_none=0"}};
  for (const auto& [factor_at, hand_at] : points) {
    const std::vector<Comparison> a = coded.compare(factor_at);
    const std::vector<Comparison> b = by_hand.compare(hand_at);
    for (int g = 1; g <= 2; ++g) {
      EXPECT_EQ(coded.analysis->group(g).curve.SURV, by_hand.analysis->group(g).curve.SURV) << factor_at;
      EXPECT_EQ(coded.analysis->group(g).variance.SVAR, by_hand.analysis->group(g).variance.SVAR) << factor_at;
    }
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      const std::string where = std::string(factor_at) + " p = " + std::to_string(a[k].p);
      EXPECT_EQ(a[k].reason, b[k].reason) << where;
      for (int g = 1; g <= 2; ++g) {
        EXPECT_EQ(a[k].figures.group(g).time, b[k].figures.group(g).time) << where;
        expect_same_limits(a[k].figures.group(g).interval.ci95, b[k].figures.group(g).interval.ci95, where);
        expect_same_limits(a[k].figures.group(g).interval.ci90, b[k].figures.group(g).interval.ci90, where);
      }
      EXPECT_EQ(a[k].figures.difference, b[k].figures.difference) << where;
      expect_same_limits(a[k].figures.exact.ci95, b[k].figures.exact.ci95, where);
      expect_same_limits(a[k].figures.exact.ci90, b[k].figures.exact.ci90, where);
      expect_same_limits(a[k].figures.grid.ci95, b[k].figures.grid.ci95, where);
      expect_same_limits(a[k].figures.grid.ci90, b[k].figures.grid.ci90, where);
    }
  }
}

}  // namespace
}  // namespace coxpct::analysis
