// The pieces of the named-column mode on small fixtures: the error layer's
// messages as sentences, the covariate sets of --at, and a fit the error
// layer stops.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/fit_messages.h"
#include "analysis/named_options.h"
#include "console/exit_status.h"
#include "dataset/dataset.h"
#include "errors/errors.h"

namespace coxpct::analysis {
namespace {

// Checks small pieces of the named-column mode directly, then two analyses built from CSV text
// held in memory. The message, covariate-set and percentile tests pass literals to free functions
// and compare the returned values or the refusal. The analysis tests go through read_dataset and
// the NamedAnalysis constructor, which does the fitting, so a stopped fit surfaces as an exception
// from construction. Those two tests call errors::reset_state before and after their work, so that
// neither depends on test order.
struct MessageCase {
  const char* name;
  const char* console;
  // In the order they occur on the console; empty when the text holds no message.
  std::vector<std::string> sentences;
};

TEST(ErrorLayerMessages, AreTakenBackOutOfTheConsoleAsSentences) {
  // The cases fix the edges of a message: runs of spaces shrink to one, a continuation line
  // opening with *** joins the sentence before it, and the indented traceback is dropped. A ***
  // line without the ERROR heading yields nothing.
  const MessageCase cases[] = {
      {"one line",
       " \n *** WARNING  ERROR 2 from PHGLM.  Too many iterations.  Convergence assumed.\n",
       {"Too many iterations. Convergence assumed."}},
      {"continued",
       " \n *** FATAL    ERROR 4 from PHGLM.  After eliminating observations with missing\n"
       " ***          values, only one covariate vector remains.\n"
       "     Here is a traceback of subprogram calls in reverse order:\n"
       "     Routine name                    Error type  Error code\n",
       {"After eliminating observations with missing values, only one covariate vector remains."}},
      {"two messages",
       " \n *** WARNING  ERROR 1 from P3GLM.  First.\n \n *** WARNING  ERROR 2 from P3GLM.  Second.\n",
       {"First.", "Second."}},
      {"a fit report is no message", " Log-likelihood       -205.2583    \n *** not a message\n", {}},
      {"carriage returns", " *** WARNING  ERROR 3 from PHGLM.  Text.\r\n", {"Text."}},
  };
  for (const MessageCase& c : cases) {
    EXPECT_EQ(error_layer_messages(c.console), c.sentences) << c.name;
  }
}

TEST(CovariateSets, LeftOutCovariatesTakeTheMeansAndEverySetNamesThemAll) {
  // This order, not the order within an --at text, decides the position of each value and mean.
  const std::vector<dataset::Covariate> names = numeric_covariates({"karno", "age"});
  const std::vector<double> means{58.5, 62.25};
  const std::vector<CovariateSet> sets = covariate_sets({"age=70", "karno=60,age=40"}, names, means);
  ASSERT_EQ(sets.size(), 2u);
  // The set names only age, so karno comes from means[0], 58.5, and age is the given 70.
  EXPECT_EQ(sets[0].values, (std::vector<double>{58.5, 70}));
  EXPECT_EQ(sets[0].text, "karno=58.5, age=70");
  EXPECT_EQ(sets[1].values, (std::vector<double>{60, 40}));
  // No --at still yields one set, at the means, so there is a point to compare the groups at.
  const std::vector<CovariateSet> none = covariate_sets({}, names, means);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].values, means);
  // Without covariates there is still one set, with no values and an empty text.
  const std::vector<CovariateSet> unadjusted = covariate_sets({}, {}, {});
  ASSERT_EQ(unadjusted.size(), 1u);
  EXPECT_TRUE(unadjusted[0].values.empty());
  EXPECT_EQ(unadjusted[0].text, "");
}

TEST(CovariateSets, AreRefusedWithTheReason) {
  const std::vector<dataset::Covariate> names = numeric_covariates({"karno", "age"});
  const std::vector<double> means{1, 2};
  // Each message opens with the whole --at text, even when a later item is at fault. 1e999 is well
  // formed but overflows a double, and an empty value is refused with the same wording.
  const std::pair<const char*, const char*> cases[] = {
      {"age", "--at age: \"age\" is not NAME=VALUE"},
      {"=3", "--at =3: \"=3\" is not NAME=VALUE"},
      {"sex=1", "--at sex=1: \"sex\" is not one of the covariates (\"karno\", \"age\")"},
      {"age=1,age=2", "--at age=1,age=2: \"age\" is given twice"},
      {"age=1e999",
       "--at age=1e999: the value of \"age\", \"1e999\", is not a finite number "
       "within the range of doubles"},
      {"age=",
       "--at age=: the value of \"age\", \"\", is not a finite number within the range of "
       "doubles"},
  };
  for (const auto& [at, message] : cases) {
    try {
      covariate_sets({at}, names, means);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << at << " was accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(CheckPercentiles, AcceptsOnlyDistinctValuesStrictlyBetweenZeroAndOne) {
  EXPECT_NO_THROW(check_percentiles({0.25, 0.5, 0.75}));
  // Both endpoints, a negative, a duplicate and NaN. NaN needs its own case because every ordered
  // comparison with it is false, so a test for p <= 0 or p >= 1 alone would let it through.
  for (const std::vector<double>& bad :
       {std::vector<double>{0.0}, {1.0}, {-0.5}, {0.5, 0.5}, {std::nan("")}}) {
    EXPECT_THROW(check_percentiles(bad), UsageError);
  }
}

TEST(NamedAnalysis, AFitTheErrorLayerStopsIsReportedAsASentenceWithItsStatus) {
  errors::reset_state();
  // Arm a has a single row, hence a single covariate vector, which is what stops group 1's fit.
  std::istringstream file("time,status,arm,age\n1,1,a,50\n2,0,b,60\n3,1,b,70\n");
  dataset::ReadOptions read;
  read.time = "time";
  read.event = "status";
  read.group = "arm";
  read.covariates = {"age"};
  dataset::Dataset data = dataset::read_dataset(file, "tiny.csv", read);
  try {
    NamedAnalysis analysis(data, intervals::ShownLimits::kExact);
    ADD_FAILURE() << "the fit of one row went on";
  } catch (const FitStopped& e) {
    EXPECT_EQ(std::string(e.what()),
              "group 1 (arm = a): the fit stopped: After eliminating observations with missing "
              "values, only one covariate vector remains.");
    EXPECT_EQ(e.exit_status(), kStopStatus);
  }
  errors::reset_state();
}

// A covariate constant within one group, common in real data, cannot be
// estimated there: the group's fit names it, and the report gives it no z,
// p or interval; the other group estimates it.
TEST(NamedAnalysis, ACovariateConstantInOneGroupIsNamedInItsWarnings) {
  errors::reset_state();
  // x is 1 in all five rows of arm a but runs from 0 to 3 in arm b, so only group 1 lacks the
  // variation to estimate it.
  std::istringstream file(
      "time,status,arm,x\n1,1,a,1\n2,0,a,1\n3,1,a,1\n4,1,a,1\n5,0,a,1\n"
      "1,1,b,0\n2,1,b,2\n3,0,b,1\n4,1,b,3\n5,1,b,0\n6,0,b,2\n");
  dataset::ReadOptions read;
  read.time = "time";
  read.event = "status";
  read.group = "arm";
  read.covariates = {"x"};
  dataset::Dataset data = dataset::read_dataset(file, "tiny.csv", read);
  const NamedAnalysis analysis(data, intervals::ShownLimits::kExact);
  EXPECT_EQ(analysis.summary(1).warnings,
            std::vector<std::string>{"Coefficient 1 could not be estimated (standard error 0); no "
                                     "z-statistic or p-value is given."});
  // Row 1, column 3 is the z-statistic of x. NaN never equals itself, so the check needs isnan.
  EXPECT_TRUE(std::isnan(analysis.group(1).fit.coef()(1, 3)));
  EXPECT_TRUE(analysis.summary(2).warnings.empty());
  errors::reset_state();
}

}  // namespace
}  // namespace coxpct::analysis
