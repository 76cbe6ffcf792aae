// Strata in the named-column mode: a stratified fit of one stratum is the
// unstratified fit, and --at chooses the stratum of each covariate set.
// (Against R's strata(): reference_figures_test.cpp.)
#include <gtest/gtest.h>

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

NamedRun strata_run(const std::vector<std::string>& strata) {
  dataset::ReadOptions read = coxpct::testing::fixture_columns("arm", {"x"});
  read.strata = strata;
  return NamedRun(coxpct::testing::reference_data_path("strata.csv"), read);
}

// The column "one" holds one value: its one stratum is every row, and the
// fit, the curves and the limits are those without strata, to the bit.
TEST(Strata, OneStratumIsTheUnstratifiedFit) {
  NamedRun one = strata_run({"one"});
  NamedRun none = strata_run({});
  for (int g = 1; g <= 2; ++g) {
    EXPECT_EQ(one.analysis->group(g).fit.COEF, none.analysis->group(g).fit.COEF);
    EXPECT_EQ(one.analysis->group(g).fit.COV, none.analysis->group(g).fit.COV);
    EXPECT_EQ(one.analysis->group(g).fit.ALOGLK, none.analysis->group(g).fit.ALOGLK);
  }
  for (const char* at : {"x=0", "x=1"}) {
    const std::vector<Comparison> a = one.compare(at);
    const std::vector<Comparison> b = none.compare(at);
    for (int g = 1; g <= 2; ++g) {
      EXPECT_EQ(one.analysis->group(g).curve.SURV, none.analysis->group(g).curve.SURV) << at;
      EXPECT_EQ(one.analysis->group(g).variance.SVAR, none.analysis->group(g).variance.SVAR) << at;
    }
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      const std::string where = std::string(at) + " p = " + std::to_string(a[k].p);
      EXPECT_EQ(a[k].reason, b[k].reason) << where;
      EXPECT_EQ(a[k].figures.difference, b[k].figures.difference) << where;
      for (int g = 1; g <= 2; ++g) EXPECT_EQ(a[k].figures.group(g).time, b[k].figures.group(g).time) << where;
      expect_same_limits(a[k].figures.exact.ci95, b[k].figures.exact.ci95, where);
      expect_same_limits(a[k].figures.exact.ci90, b[k].figures.exact.ci90, where);
    }
  }
}

TEST(Strata, EachCovariateSetNamesItsStratum) {
  NamedRun run = strata_run({"site", "sex"});
  const std::vector<CovariateSet> sets =
      covariate_sets({"x=1,site=west,sex=f"}, run.data.covariates, run.means, run.data.strata_columns, run.data.strata);
  EXPECT_EQ(sets[0].text, "x=1, site=west, sex=f");
  EXPECT_EQ(run.data.strata[sets[0].stratum], (std::vector<std::string>{"west", "f"}));
  const std::pair<const char*, const char*> refused[] = {
      {"x=1,site=west", "--at x=1,site=west: the stratum column \"sex\" holds several values (\"f\", \"m\"); "
                        "choose one, as in --at sex=f"},
      {"site=east,sex=f", "--at site=east,sex=f: \"east\" is not a value of the stratum column \"site\" (its "
                          "values are \"north\", \"south\", \"west\")"},
  };
  for (const auto& [at, message] : refused) {
    try {
      covariate_sets({at}, run.data.covariates, run.means, run.data.strata_columns, run.data.strata);
      ADD_FAILURE() << at << " was accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
}  // namespace coxpct::analysis
