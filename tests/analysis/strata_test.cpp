// Strata in the named-column mode: a stratified fit of one stratum is the
// unstratified fit, and --at chooses the stratum of each covariate set.
// (Against R's strata(): reference_figures_test.cpp.)
#include <gtest/gtest.h>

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

using coxpct::testing::expect_same_limits;
using coxpct::testing::NamedRun;

// An empty list leaves the read without strata, so two runs made here read the same file with the
// same arm and x columns and differ in read.strata alone.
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
  // Groups are numbered from 1. No covariate set enters these figures, so they are checked once,
  // before any comparison is asked for.
  for (int g = 1; g <= 2; ++g) {
    EXPECT_EQ(one.analysis->group(g).fit.COEF, none.analysis->group(g).fit.COEF);
    EXPECT_EQ(one.analysis->group(g).fit.COV, none.analysis->group(g).fit.COV);
    EXPECT_EQ(one.analysis->group(g).fit.ALOGLK, none.analysis->group(g).fit.ALOGLK);
  }
  for (const char* at : {"x=0", "x=1"}) {
    const std::vector<Comparison> a = one.compare(at);
    const std::vector<Comparison> b = none.compare(at);
    for (int g = 1; g <= 2; ++g) {
      // The curve and its variance belong to a covariate set, so they are read inside the loop,
      // after both runs have compared at this one; read after the loop, they would no longer be
      // checked for each set.
      EXPECT_EQ(one.analysis->group(g).curve.SURV, none.analysis->group(g).curve.SURV) << at;
      EXPECT_EQ(one.analysis->group(g).variance.SVAR, none.analysis->group(g).variance.SVAR) << at;
    }
    // This must stop the test on a mismatch, because the loop below indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      const std::string where = std::string(at) + " p = " + std::to_string(a[k].p);
      EXPECT_EQ(a[k].reason, b[k].reason) << where;
      // The optionals themselves are compared, so a difference missing from both runs counts as
      // agreement and one missing from a single run fails.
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
  // The stratum is an index into data.strata, whose entries hold one value per stratum column in
  // the order of read.strata: site first, then sex.
  EXPECT_EQ(run.data.strata[sets[0].stratum], (std::vector<std::string>{"west", "f"}));
  // The first text leaves out sex, which has two values, so no single stratum follows from it. The
  // second names a site that no row has; it leaves out x as well, but the refusal concerns the
  // site.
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

// A group without rows in the asked stratum has no curve there: the
// comparison says so, and the other stratum is compared as usual.
TEST(Strata, AGroupWithoutTheStratumHasNoCurveThere) {
  // Arm a has three rows in each of the sites n and s, while all four rows of arm b are in n, so
  // group 2 is empty in s alone.
  std::istringstream in(
      "arm,time,status,x,site\n"
      "a,1,1,0.5,n\na,2,1,-0.2,n\na,3,0,0.1,n\na,4,1,0.9,s\na,5,1,-0.4,s\na,6,0,0.3,s\n"
      "b,1.5,1,0.2,n\nb,2.5,1,-0.6,n\nb,3.5,1,0.4,n\nb,4.5,0,0.0,n\n");
  dataset::ReadOptions read = coxpct::testing::fixture_columns("arm", {"x"});
  read.strata = {"site"};
  dataset::Dataset data = dataset::read_dataset(in, "sites.csv", read);
  const std::vector<double> means = dataset::regressor_means(data);
  NamedAnalysis analysis(data, intervals::ShownLimits::kExact);
  const std::vector<CovariateSet> sets =
      covariate_sets({"x=0,site=s", "x=0,site=n"}, data.covariates, means, data.strata_columns, data.strata);
  // The stratum that group 2 lacks is asked for first, so the comparison in n below also shows
  // that the same analysis still works afterwards.
  const std::vector<Comparison> south = analysis.compare(0, sets[0], {0.5}, false);
  EXPECT_EQ(south[0].reason, "group 2 has no rows in the stratum site=s");
  EXPECT_FALSE(south[0].figures.difference.has_value());
  const std::vector<Comparison> north = analysis.compare(1, sets[1], {0.5}, false);
  // Group 2 has events at 1.5, 2.5 and 3.5 among its four rows in n. Leaving x aside, its survival
  // steps through 3/4, 1/2 and 1/4, so the level 0.5 is reached and a time exists.
  EXPECT_TRUE(north[0].figures.group(2).time.has_value()) << north[0].reason;
}

}  // namespace
}  // namespace coxpct::analysis
