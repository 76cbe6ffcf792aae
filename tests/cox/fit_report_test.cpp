// The printed report of a fit: the summary byte for byte, the sections of
// the full report in order, and the columns of the iteration history.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "fit_support.h"
#include "messages.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {
namespace {

// Columns are time, censoring code (1 in rows 2 and 5), a constant 1, then two covariates in
// columns 4 and 5. The times are all distinct, so no failures are tied. The expected figures below
// are tied to these numbers: changing one value changes the summary and the iteration history.
CoxFit six_row_fit() {
  return CoxFit::from_rows({{1, 0, 1, 1, 2.5f}, {2, 1, 1, 0, 1}, {3, 0, 1, 1, 3},
                            {4, 0, 1, 0, 0.5f}, {5, 1, 1, 1, 2}, {6, 0, 1, 1, 1}});
}

// getline drops each newline and adds no empty element for a final one, so stepping an iterator by
// one in the result moves by one printed line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(FitReport, SummaryIsTheLogLikelihoodAndTheCoefficientTable) {
  ConsoleCapture console;
  CoxFit f = six_row_fit();
  f.iprint = 1;
  f.run();
  // The whole text is compared, so trailing blanks count and a stray warning would fail too. The
  // columns can be checked against each other: -4.351 / 3.807 = -1.143 is the first z-statistic.
  EXPECT_EQ(console.text(),
            "  \n"
            " Log-likelihood       -2.640304    \n"
            "  \n"
            "                  Coefficient Statistics\n"
            "                      Standard    Asymptotic    Asymptotic\n"
            "     Coefficient         error   z-statistic       p-value\n"
            " 1        -4.351         3.807        -1.143         0.253\n"
            " 2         2.578         1.980         1.302         0.193\n");
}

TEST(FitReport, NothingIsPrintedWithIprintZero) {
  ConsoleCapture console;
  CoxFit f = six_row_fit();
  f.run();
  EXPECT_EQ(console.text(), "");
}

// Position of each text in the output, in the order given; -1 if absent.
std::vector<long> positions(const std::string& text,
                            const std::vector<std::string>& parts) {
  // Each search starts at the beginning of the text, not after the previous hit, so a part must
  // not occur earlier than its own section. "Log-likelihood" qualifies because the history's
  // heading splits those words over two lines.
  std::vector<long> at;
  for (const std::string& p : parts) {
    const auto pos = text.find(p);
    at.push_back(pos == std::string::npos ? -1 : static_cast<long>(pos));
  }
  return at;
}

TEST(FitReport, FullReportShowsEverySectionInOrder) {
  ConsoleCapture console;
  CoxFit f = six_row_fit();
  f.iprint = 2;
  // Column 4 becomes a class variable so that the distinct-values section is printed; without one
  // the section is left out, as the next test checks.
  f.nclvar = 1;
  f.indcl = {4};
  f.run();
  const std::string text = console.text();
  const std::vector<long> at = positions(
      text, {"Initial Estimates", " Method  Iteration", "   Q-N        0",
             "Log-likelihood", "Coefficient Statistics",
             "Asymptotic Coefficient Covariance", "Case Analysis",
             "Last Coefficient Update", "Covariate Means",
             "Distinct Values For Each Class Variable", " Variable  1:",
             "Stratum Numbers For Each Observation",
             " Number of Missing Values           0"});
  for (std::size_t k = 0; k < at.size(); ++k) {
    // An absent part has position -1 and fails here by its index.
    EXPECT_GE(at[k], 0) << k << "\n" << text;
    if (k > 0) {
      EXPECT_GT(at[k], at[k - 1]) << k << "\n" << text;
    }
  }
}

TEST(FitReport, WithoutIterationsShowsTheNewtonStepAndNoCaseAnalysis) {
  ConsoleCapture console;
  CoxFit f = six_row_fit();
  f.iprint = 2;
  // No iterations are allowed and init = 1 starts from the coefficients held in the fit, so there
  // is one evaluation and no coefficient update to report.
  f.maxit = 0;
  f.init = 1;
  f.run();
  const std::string text = console.text();
  EXPECT_NE(text.find("Newton-Raphson Step"), std::string::npos);
  EXPECT_EQ(text.find("Last Coefficient Update"), std::string::npos);
  EXPECT_EQ(text.find("Case Analysis"), std::string::npos);
  EXPECT_EQ(text.find("Distinct Values"), std::string::npos);
  // The iteration-limit warning comes last, when PHGLM returns.
  EXPECT_GT(text.find("Too many iterations"),
            text.find("Number of Missing Values"));
}

TEST(FitReport, IterationHistoryPutsEachFieldInItsColumns) {
  ConsoleCapture console;
  CoxFit f = six_row_fit();
  f.iprint = 2;
  f.run();
  const std::vector<std::string> lines = lines_of(console.text());
  const auto header = std::find(lines.begin(), lines.end(),
                                " Method  Iteration  Step size  Maximum scaled     Log");
  // This must be an ASSERT: the lines below dereference positions around header.
  ASSERT_NE(header, lines.end());
  EXPECT_EQ(*(header - 1), " ");
  EXPECT_EQ(*(header + 1),
            "                                coef. update      likelihood");
  // A record is a blank and the 59-character line: column c of the line
  // is character c of the record.
  EXPECT_EQ(*(header + 2),
            "   Q-N        0                                   -4.277");
  // Iteration k stands at header + 2 + k. Iteration 0 has taken no step, so its two middle fields
  // are blank.
  EXPECT_EQ(*(header + 3),
            "   Q-N        1      1.0000       2.575           -2.894");
  EXPECT_EQ(*(header + 5),
            "   N-R        3      0.2500      0.2234           -2.669");
  // An update below 0.1 is printed with an exponent. The log-likelihood has reached the summary's
  // -2.640304, rounded to three decimals.
  EXPECT_EQ(*(header + 7),
            "   N-R        5      1.0000      0.2886E-01       -2.640");
}

TEST(FitReport, WarningOfTheIterationLimitFollowsTheSummary) {
  ConsoleCapture console;
  CoxFit f = six_row_fit();
  f.iprint = 1;
  // The history above reaches iteration 5 on the same rows, so a limit of 2 is sure to stop the
  // fit early.
  f.maxit = 2;
  f.run();
  const std::string text = console.text();
  EXPECT_LT(text.find("Coefficient Statistics"),
            text.find("Too many iterations.  Convergence assumed."));
}

}  // namespace
}  // namespace coxpct::testing
