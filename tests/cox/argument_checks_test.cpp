// Every argument check of PHGLM and P2GLM, one failing call each: the
// printed message with its type, code and routine, the end of the run,
// and X given back bit for bit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fit_support.h"
#include "messages.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {
namespace {

// Six rows in time order: time, code, a column of ones, two covariates.
CoxFit small_fit() {
  // Several cases lean on these values. Column 3 is constant, so it serves as a class variable
  // with one value and as a valid frequency. Column 5 holds five distinct values (0.5, 1, 2, 2.5,
  // 3), one more than the MAXCL = 4 of its case. The ITIE = 1 case expects ascending times to be
  // refused as unsorted, so reordering the rows would change what it tests.
  return CoxFit::from_rows({{1, 0, 1, 1, 2.5f},
                            {2, 1, 1, 0, 1},
                            {3, 0, 1, 1, 3},
                            {4, 0, 1, 0, 0.5f},
                            {5, 1, 1, 1, 2},
                            {6, 0, 1, 1, 1}});
}

// One row of the table: a change that spoils an otherwise valid fit, and what the run must then
// print.
struct CheckCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // characters GoogleTest accepts there, without blanks or hyphens.
  const char* name;
  // Applied to a fresh small_fit(), so a case states only what differs from a valid call and
  // cannot affect the next one.
  std::function<void(CoxFit&)> change;
  // The complete list in printing order; an extra, absent or reordered message fails the case.
  std::vector<std::string> messages;
  bool traceback;  // issued below PHGLM
};

// Cases that break two arguments at once expect both messages, lower code first: LDX = 5 with NEF
// = 0 gives errors 2 and 5. They show that the checks go on after a first error rather than
// stopping there.
const CheckCase kCases[] = {
    // PHGLM
    {"NrowBelowOne", [](CoxFit& f) { f.nrow = 0; },
     {"TERMINAL ERROR 1 from PHGLM. NROW = 0. NROW must be greater than or "
      "equal to 1."},
     false},
    {"LdxBelowNrow", [](CoxFit& f) { f.ldx = 5; },
     {"TERMINAL ERROR 2 from PHGLM. LDX = 5. LDX must be greater than or "
      "equal to NROW = 6."},
     false},
    {"LdcaseBelowNrow", [](CoxFit& f) { f.ldcase = 5; },
     {"TERMINAL ERROR 3 from PHGLM. LDCASE = 5. LDCASE must be greater than "
      "or equal to NROW = 6."},
     false},
    {"NcolBelowTwo", [](CoxFit& f) { f.ncol = 1; },
     {"TERMINAL ERROR 4 from PHGLM. NCOL = 1. NCOL must be greater than or "
      "equal to 2."},
     false},
    {"NefBelowOne", [](CoxFit& f) { f.nef = 0; },
     {"TERMINAL ERROR 5 from PHGLM. NEF = 0. NEF must be greater than or "
      "equal to 1."},
     false},
    {"LdxAndNefTogether", [](CoxFit& f) { f.ldx = 5; f.nef = 0; },
     {"TERMINAL ERROR 2 from PHGLM. LDX = 5. LDX must be greater than or "
      "equal to NROW = 6.",
      "TERMINAL ERROR 5 from PHGLM. NEF = 0. NEF must be greater than or "
      "equal to 1."},
     false},
    {"NclvarNegative", [](CoxFit& f) { f.nclvar = -1; },
     {"TERMINAL ERROR 6 from PHGLM. NCLVAR = -1. NCLVAR must be greater than "
      "or equal to 0."},
     false},
    {"IndclOutOfRangeTwice",
     [](CoxFit& f) { f.nclvar = 3; f.indcl = {9, 4, 0}; },
     {"TERMINAL ERROR 7 from PHGLM. INDCL(1) = 9 must be greater than zero "
      "and less than NCOL = 5.",
      "TERMINAL ERROR 7 from PHGLM. INDCL(3) = 0 must be greater than zero "
      "and less than NCOL = 5."},
     false},
    {"EffectWithoutVariables", [](CoxFit& f) { f.nvef = {1, 0}; },
     {"TERMINAL ERROR 8 from PHGLM. NVEF(2) = 0. An effect must have at "
      "least one variable."},
     false},
    {"EffectVariableOutOfRange", [](CoxFit& f) { f.nvef = {1, 2}; f.indef = {4, 5, 6}; },
     {"TERMINAL ERROR 9 from PHGLM. Variable 2 in effect 2 is given as 6 in "
      "INDEF. An index greater than NCOL = 5 or less than 1 is not allowed."},
     false},
    {"ClassValuesExceedMaxcl",
     [](CoxFit& f) { f.nclvar = 1; f.indcl = {5}; f.maxcl = 4; },
     {"FATAL ERROR 4 from PHGLM. The number of distinct values of the "
      "classification variables exceeds MAXCL = 4."},
     false},
    {"ClassVariableWithOneValue",
     [](CoxFit& f) { f.nclvar = 1; f.indcl = {3}; },
     {"FATAL ERROR 8 from PHGLM. NCLVAL(1) = 1. The number of distinct values "
      "for each classification variable must be greater than one."},
     false},
    {"LdcovBelowNcoef", [](CoxFit& f) { f.ldcov = 1; },
     {"FATAL ERROR 9 from PHGLM. LDCOV = 1. LDCOV must be greater than or "
      "equal to NCOEF = 2."},
     false},
    {"LdcoefBelowNcoef", [](CoxFit& f) { f.ldcoef = 1; },
     {"FATAL ERROR 9 from PHGLM. LDCOEF = 1. LDCOEF must be greater than or "
      "equal to NCOEF = 2."},
     false},
    // P2GLM: a single row skips the leading-dimension checks of PHGLM.
    {"OneRowWithLdxZero", [](CoxFit& f) { f.nrow = 1; f.ldx = 0; },
     {"TERMINAL ERROR 2 from P2GLM. LDX = 0. LDX must be greater than or "
      "equal to NROW = 1."},
     true},
    {"OneRowWithLdcaseZero", [](CoxFit& f) { f.nrow = 1; f.ldcase = 0; },
     {"TERMINAL ERROR 3 from P2GLM. LDCASE = 0. LDCASE must be greater than "
      "or equal to NROW = 1."},
     true},
    {"IrtZero", [](CoxFit& f) { f.irt = 0; },
     {"TERMINAL ERROR 5 from P2GLM. IRT = 0. IRT must be greater than or "
      "equal to 1 and less than or equal to 5."},
     true},
    {"IfrqBeyondNcol", [](CoxFit& f) { f.ifrq = 6; },
     {"TERMINAL ERROR 6 from P2GLM. IFRQ = 6. IFRQ must be greater than or "
      "equal to 0 and less than or equal to 5."},
     true},
    {"IfixNegative", [](CoxFit& f) { f.ifix = -1; },
     {"TERMINAL ERROR 7 from P2GLM. IFIX = -1. IFIX must be greater than or "
      "equal to 0 and less than or equal to 5."},
     true},
    {"IcenBeyondNcol", [](CoxFit& f) { f.icen = 6; },
     {"TERMINAL ERROR 8 from P2GLM. ICEN = 6. ICEN must be greater than or "
      "equal to 0 and less than or equal to 5."},
     true},
    {"IstratNegative", [](CoxFit& f) { f.istrat = -2; },
     {"TERMINAL ERROR 9 from P2GLM. ISTRAT = -2. ISTRAT must be greater than "
      "or equal to 0 and less than or equal to 5."},
     true},
    {"MaxitNegative", [](CoxFit& f) { f.maxit = -1; },
     {"TERMINAL ERROR 10 from P2GLM. MAXIT = -1. MAXIT must be greater than "
      "or equal to 0."},
     true},
    {"EpsNegative", [](CoxFit& f) { f.eps = -1.5f; },
     {"TERMINAL ERROR 11 from P2GLM. EPS = -1.500000E+00. EPS must be "
      "greater than or equal to zero."},
     true},
    {"RatioNegativeNotMinusOne", [](CoxFit& f) { f.ratio = -0.5f; },
     {"TERMINAL ERROR 12 from P2GLM. RATIO = -5.000000E-01. If RATIO is less "
      "than zero, it must be equal to -1.0."},
     true},
    {"IrtAndRatioTogether", [](CoxFit& f) { f.irt = 9; f.ratio = -2.0f; },
     {"TERMINAL ERROR 5 from P2GLM. IRT = 9. IRT must be greater than or "
      "equal to 1 and less than or equal to 5.",
      "TERMINAL ERROR 12 from P2GLM. RATIO = -2.000000E+00. If RATIO is less "
      "than zero, it must be equal to -1.0."},
     true},
    {"MaxitZeroWithInitZero", [](CoxFit& f) { f.maxit = 0; f.init = 0; },
     {"TERMINAL ERROR 18 from P2GLM. INIT = 0 must equal 1 when MAXIT is "
      "zero."},
     true},
    {"InitTwo", [](CoxFit& f) { f.maxit = 5; f.init = 2; },
     {"TERMINAL ERROR 18 from P2GLM. INIT = 2 must equal 0 or 1 when MAXIT "
      "is greater than zero."},
     true},
    {"ItieTwo", [](CoxFit& f) { f.itie = 2; },
     {"TERMINAL ERROR 19 from P2GLM. ITIE = 2. ITIE must be greater than or "
      "equal to 0 and less than or equal to 1."},
     true},
    // The entry that names its tie method accepts Efron's, and no more.
    {"NamedTieMethodBeyondEfron", [](CoxFit& f) { f.ties = static_cast<TieMethod>(3); },
     {"TERMINAL ERROR 19 from P2GLM. ITIE = 3. ITIE must be greater than or "
      "equal to 0 and less than or equal to 2."},
     true},
    {"IprintThree", [](CoxFit& f) { f.iprint = 3; },
     {"TERMINAL ERROR 20 from P2GLM. IPRINT = 3. IPRINT must be greater than "
      "or equal to 0 and less than or equal to 2."},
     true},
    {"MaxclNegative", [](CoxFit& f) { f.maxcl = -1; },
     {"TERMINAL ERROR 21 from P2GLM. MAXCL = -1. MAXCL must be greater than "
      "or equal to 0."},
     true},
    {"NegativeFrequency", [](CoxFit& f) { f.ifrq = 3; f.data(2, 3) = -1.0f; },
     {"TERMINAL ERROR 22 from P2GLM. X(2,3) = -1.000000E+00. All observation "
      "frequencies must be positive."},
     true},
    {"CensoringCodeRoundingToFour", [](CoxFit& f) { f.data(4, 2) = 3.6f; },
     {"TERMINAL ERROR 23 from P2GLM. X(4,2) = 3.600000E+00. All censoring "
      "codes must be either 0 or 1."},
     true},
    {"NegativeCensoringCode", [](CoxFit& f) { f.data(1, 2) = -0.6f; },
     {"TERMINAL ERROR 23 from P2GLM. X(1,2) = -6.000000E-01. All censoring "
      "codes must be either 0 or 1."},
     true},
    {"UnsortedDataWithItieOne", [](CoxFit& f) { f.itie = 1; },
     {"TERMINAL ERROR 25 from P2GLM. ITIE = 1 but the data are not sorted by "
      "time within group on column IRT = 1 of X."},
     true},
    // Fatal errors of the fit are printed when PHGLM returns, under its
    // name.
    {"OnlyOneUsableRow",
     [](CoxFit& f) {
       // Rows 2 to 6 lose their first covariate, so only row 1 stays complete, and that is one row
       // too few for a fit.
       for (int i = 2; i <= 6; ++i) f.data(i, 4) = kNaN;
     },
     {"FATAL ERROR 7 from PHGLM. After eliminating observations with missing "
      "values, only one covariate vector remains."},
     false},
    {"NoUsableRow",
     [](CoxFit& f) {
       // One missing covariate is enough to drop a row: column 4 is still filled everywhere, yet
       // no row remains, which gives error 6 instead of 7.
       for (int i = 1; i <= 6; ++i) f.data(i, 5) = kNaN;
     },
     {"FATAL ERROR 6 from PHGLM. After eliminating observations with missing "
      "values, no valid observations remain."},
     false},
};

// Holds no state of its own; it only gives the test body access to its CheckCase through
// GetParam().
class ArgumentCheck : public ::testing::TestWithParam<CheckCase> {};

// Builds a valid fit, spoils it, runs it to the expected stop and then compares the console text
// and X. The checks after the stop still run, so one failing case can show several differences.
TEST_P(ArgumentCheck, PrintsItsMessageStopsAndRestoresX) {
  const CheckCase& c = GetParam();
  ConsoleCapture console;
  CoxFit fit = small_fit();
  // Set before the change is applied, so that the IPRINT = 3 case can overwrite it.
  fit.iprint = 2;  // no report may appear after an error
  c.change(fit);
  // Taken after the change, because some cases write bad values into X itself; the run must give
  // back that spoiled X, not the one from small_fit().
  const auto before = bits_of(fit.x);
  EXPECT_PROGRAM_STOP(fit.run());
  const std::string text = console.text();
  // The table's texts go through squeezed() so that their spacing matches the form in which
  // printed_messages() returns the console's messages.
  std::vector<std::string> expected;
  for (const std::string& m : c.messages) expected.push_back(squeezed(m));
  EXPECT_EQ(printed_messages(text), expected) << text;
  EXPECT_EQ(has_traceback(text), c.traceback) << text;
  // These two headings belong to the printed reports; neither may appear although IPRINT asks for
  // output.
  EXPECT_EQ(text.find("Coefficient Statistics"), std::string::npos);
  EXPECT_EQ(text.find("Initial Estimates"), std::string::npos);
  // Bits are compared, not floats, because X holds NaN in the missing-value cases and NaN never
  // equals itself.
  EXPECT_EQ(bits_of(fit.x), before);
}

// The generator turns each case's name into the test's name, as in
// EachCheck/ArgumentCheck.PrintsItsMessageStopsAndRestoresX/IrtZero, so a single check can be run
// with a filter.
INSTANTIATE_TEST_SUITE_P(EachCheck, ArgumentCheck,
                         ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Values at the edges of the checks are accepted.
TEST(ArgumentCheck, AcceptsTheBoundaryValues) {
  // Each change sits just inside a limit that the table above crosses: RATIO = -1 is the one
  // negative value allowed, MAXIT = 0 is valid only with INIT = 1, and Efron's method is accepted
  // when named through ties.
  const std::function<void(CoxFit&)> changes[] = {
      [](CoxFit& f) { f.ratio = -1.0f; },
      [](CoxFit& f) { f.eps = 0.0f; },
      [](CoxFit& f) { f.maxit = 0; f.init = 1; },
      [](CoxFit& f) { f.maxcl = 0; },
      [](CoxFit& f) { f.ties = TieMethod::kEfron; },
      [](CoxFit& f) { f.icen = 0; f.ifrq = 3; f.ifix = 0; },
      [](CoxFit& f) { f.ldx = 8; f.x.resize(8 * 5, 7.0f); },
  };
  for (const auto& change : changes) {
    ConsoleCapture console;
    CoxFit fit = small_fit();
    change(fit);
    // Resizing x only adds elements at its end, so the values must be moved to where a leading
    // dimension of 8 expects them.
    if (fit.ldx == 8) {
      // Re-lay the data with leading dimension 8.
      CoxFit base = small_fit();
      // Row i of column j goes to the zero-based place (j - 1) * 8 + i - 1: row 1 of column 2 to
      // 8, row 6 of column 5 to 37. The last two places of each column are padding that this loop
      // leaves alone.
      for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) fit.x[(j - 1) * 8 + i - 1] = base.data(i, j);
    }
    // Taken after the data are laid out again, and over the whole of x, so a write into the
    // padding rows would show as well.
    const auto before = bits_of(fit.x);
    EXPECT_NO_THROW(fit.run());
    // The run with MAXIT = 0 is accepted but prints one message; the other changes must print
    // none.
    EXPECT_EQ(printed_messages(console.text()).size(),
              fit.maxit == 0 ? 1u : 0u)
        << console.text();
    EXPECT_EQ(bits_of(fit.x), before);
  }
}

// Screening stops once more than ten errors are counted: a bad frequency
// counts two, a bad censoring code one.
TEST(Screening, StopsAfterTheErrorCountPassesTen) {
  // The first bad_rows rows are spoiled, in the frequency column if frequencies is set and in the
  // censoring column otherwise; messages is how many errors get printed before screening stops.
  struct Count {
    int bad_rows;
    bool frequencies;
    std::size_t messages;
  };
  // Seven bad frequencies count 2, 4, 6, 8, 10, 12, so the sixth passes ten and the seventh is not
  // reported. Bad codes pass ten at the eleventh, whether 11 or 12 rows are bad. Five bad
  // frequencies reach exactly ten, which does not pass it, so all five are printed.
  for (const Count c : {Count{7, true, 6}, Count{12, false, 11},
                        Count{11, false, 11}, Count{5, true, 5}}) {
    ConsoleCapture console;
    std::vector<std::vector<float>> rows;
    for (int i = 1; i <= 14; ++i) {
      // Fourteen rows leave good ones after the largest bad_rows, 12. Code 0 and frequency 1 are
      // valid, so only the rows spoiled below can raise an error.
      rows.push_back({float(i), 0, 1, float(i % 3)});
    }
    CoxFit fit = CoxFit::from_rows(rows);
    // Set for the censoring cases too; their frequencies are all 1 and add nothing to the error
    // count.
    fit.ifrq = 3;
    for (int i = 1; i <= c.bad_rows; ++i) {
      if (c.frequencies) {
        fit.data(i, 3) = -2.0f;
      } else {
        fit.data(i, 2) = 5.0f;
      }
    }
    // The run must stop in every case, also with five bad frequencies, where screening reaches the
    // last row without passing the limit.
    EXPECT_PROGRAM_STOP(fit.run());
    const auto messages = printed_messages(console.text());
    EXPECT_EQ(messages.size(), c.messages) << console.text();
    EXPECT_NE(messages.back().find(c.frequencies ? "ERROR 22" : "ERROR 23"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace coxpct::testing
