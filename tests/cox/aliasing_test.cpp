// A fit is the maximum of the partial likelihood, or it says that it is
// not: covariates without information are aliased, coefficients without a
// standard error carry no z-statistic, and a likelihood without a maximum
// is named in a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fit_support.h"
#include "messages.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {
namespace {

using Rows = std::vector<std::vector<float>>;

// Six subjects: time, censoring code (0 failure), an unread column, then
// two covariates. Covariate 2 is 1 only on the subject censored at time 1,
// before the first failure, so it is in no failure's risk set and carries
// no information at all.
Rows six_rows() {
  return {{1, 1, 0, 1.10f, 1}, {2, 0, 0, 0.20f, 0}, {3, 0, 0, 1.36f, 0},
          {4, 1, 0, -0.50f, 0}, {5, 0, 0, 0.40f, 0}, {6, 1, 0, -0.29f, 0}};
}

Rows without_column(Rows rows, std::size_t column) {
  for (auto& r : rows) r.erase(r.begin() + static_cast<std::ptrdiff_t>(column));
  return rows;
}

Rows scaled_column(Rows rows, std::size_t column, float factor) {
  for (auto& r : rows) r[column] *= factor;
  return rows;
}

// The warning that names covariate 2, held at 0 without a standard error.
const std::string kSecondNotEstimated = squeezed(
    "WARNING ERROR 8 from PHGLM.  Coefficient 2 could not be estimated (standard error 0); "
    "no z-statistic or p-value is given.");

CoxFit fitted(const Rows& rows, std::string* console_text = nullptr,
              int iprint = 0) {
  ConsoleCapture console;
  CoxFit f = CoxFit::from_rows(rows);
  f.iprint = iprint;
  f.run();
  if (console_text != nullptr) *console_text = console.text();
  return f;
}

// The lines of a printed coefficient table, from its first row on.
std::vector<std::string> coefficient_rows(const std::string& text, int ncoef) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  bool in_table = false;
  while (std::getline(in, line) && static_cast<int>(lines.size()) < ncoef) {
    if (in_table) lines.push_back(line);
    in_table = in_table || line.find("Coefficient         error") != std::string::npos;
  }
  return lines;
}

// Figures of other statistical software for the six subjects, covariate 2
// aliased (tests/cox/data/uninformative.R and its figures beside it); the
// log-likelihood as printed.
TEST(InformationFreeCovariate, IsAliasedAndTheFitIsTheMaximumWithoutIt) {
  std::string text;
  const CoxFit f = fitted(six_rows(), &text, 1);
  EXPECT_NEAR(f.aloglk, -2.790027, 5e-7);
  EXPECT_NEAR(f.b(1), 1.283627, 2e-6);
  EXPECT_NEAR(f.se(1), 1.027935, 2e-6);
  EXPECT_EQ(f.b(2), 0.0f);
  EXPECT_EQ(f.se(2), 0.0f);
  EXPECT_TRUE(std::isnan(f.z(2)));
  EXPECT_TRUE(std::isnan(f.p(2)));
  EXPECT_EQ(coefficient_rows(text, 2),
            (std::vector<std::string>{
                " 1         1.284         1.028         1.249         0.212",
                " 2         0.000         0.000           NaN           NaN"}));
  // A coefficient of 0 that could not be estimated is named all the same.
  EXPECT_EQ(printed_messages(text), std::vector<std::string>{kSecondNotEstimated});

  // The same bits as the fit of the data without the covariate.
  const CoxFit alone = fitted(without_column(six_rows(), 4));
  EXPECT_EQ(f.aloglk, alone.aloglk);
  EXPECT_EQ(f.b(1), alone.b(1));
  EXPECT_EQ(f.se(1), alone.se(1));
}

// The test for cancellation is relative to the size of the sums, so it
// follows a covariate's unit: one measured in thousandths and one in
// thousands keep their information, and the information-free one stays
// aliased in any unit.
TEST(InformationFreeCovariate, IsRecognisedWhateverTheUnitOfEitherCovariate) {
  const float factors[] = {1.0e-3f, 1.0f, 1.0e3f};
  for (const float real_unit : factors) {
    for (const float free_unit : factors) {
      SCOPED_TRACE("units " + std::to_string(real_unit) + ", " +
                   std::to_string(free_unit));
      const Rows rows = scaled_column(scaled_column(six_rows(), 3, real_unit), 4, free_unit);
      std::string text;
      const CoxFit f = fitted(rows, &text);
      EXPECT_NEAR(f.aloglk, -2.790027, 2e-6);
      EXPECT_NEAR(f.b(1) * real_unit, 1.283627, 1e-5);
      EXPECT_NEAR(f.se(1) * real_unit, 1.027935, 1e-5);
      EXPECT_EQ(f.b(2), 0.0f);
      EXPECT_EQ(f.se(2), 0.0f);
      EXPECT_EQ(printed_messages(text), std::vector<std::string>{kSecondNotEstimated});
    }
  }
}

// A group of n subjects with distinct times (quarters), a real covariate
// and one of two covariates the fit cannot use: 1 only on subjects
// censored before the first failure (information-free), or twice the real
// covariate (dependent).
enum class Useless { kInformationFree, kDependent };

Rows generated_group(int n, unsigned seed, Useless kind) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> time_step(1, 8);
  std::bernoulli_distribution censored(0.35);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  Rows rows;
  float time = 0.0f;
  bool failure_seen = false;
  for (int i = 0; i < n; ++i) {
    time += 0.25f * static_cast<float>(time_step(random));
    // The earliest subject is censored, so at least one row carries the
    // information-free value; the latest fails, so there is a failure.
    const bool is_censored = i == 0 || (i < n - 1 && censored(random));
    const float x = std::round(normal(random) * 64.0f) / 64.0f;
    const float useless = kind == Useless::kDependent
                              ? 2.0f * x
                              : (is_censored && !failure_seen ? 1.0f : 0.0f);
    failure_seen = failure_seen || !is_censored;
    rows.push_back({time, is_censored ? 1.0f : 0.0f, 0.0f, x, useless});
  }
  // The engine sorts the rows itself; hand them over latest first.
  return Rows(rows.rbegin(), rows.rend());
}

// Each fit names the useless covariate; one that says more is counted.
TEST(UselessCovariate, EveryGeneratedFitMatchesTheFitWithoutItOrWarns) {
  int warned = 0;
  int fits = 0;
  for (const Useless kind : {Useless::kInformationFree, Useless::kDependent}) {
    for (int n = 8; n <= 40; n += 4) {
      for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("n " + std::to_string(n) + ", seed " + std::to_string(seed) +
                     (kind == Useless::kDependent ? ", dependent" : ", information-free"));
        const Rows rows = generated_group(n, seed, kind);
        std::string text;
        const CoxFit both = fitted(rows, &text);
        const CoxFit alone = fitted(without_column(rows, 4));
        ++fits;
        if (printed_messages(text) != std::vector<std::string>{kSecondNotEstimated}) {
          ++warned;
          continue;
        }
        EXPECT_NEAR(both.aloglk, alone.aloglk, 1e-5 * std::fabs(alone.aloglk));
        EXPECT_NEAR(both.b(1), alone.b(1), 1e-4 * std::max(1.0f, std::fabs(alone.b(1))));
        EXPECT_EQ(both.b(2), 0.0f);
        EXPECT_EQ(both.se(2), 0.0f);
      }
    }
  }
  // Warnings are allowed, but a test in which every fit warns shows nothing.
  EXPECT_LT(warned, fits / 10);
}

// Two nearly collinear covariates in a group of 11: the second loses its
// pivot only once the coefficients have grown apart, so it keeps a value
// without a standard error. Its row carries no z-statistic, and the fit
// says why.
TEST(StandardErrorZero, NearlyCollinearCovariateIsNamedAndHasNoZStatistic) {
  const Rows rows = {
      {4.56f, 1, 0, 0.236f, 0.2344f}, {5.94f, 0, 0, 0.09f, 0.0881f},
      {3.0f, 0, 0, 0.8f, 0.8011f},    {8.44f, 0, 0, 0.36f, 0.3611f},
      {8.46f, 0, 0, 0.214f, 0.2157f}, {3.79f, 0, 0, 0.8f, 0.7988f},
      {8.64f, 0, 0, 0.867f, 0.8688f}, {7.05f, 0, 0, 0.087f, 0.0874f},
      {3.52f, 0, 0, 0.249f, 0.248f},  {3.63f, 0, 0, 0.84f, 0.838f},
      {5.58f, 0, 0, 0.882f, 0.8834f}};
  std::string text;
  const CoxFit f = fitted(rows, &text, 1);
  EXPECT_EQ(coefficient_rows(text, 2),
            (std::vector<std::string>{
                " 1         582.1           1.1         545.9           0.0",
                " 2        -581.1           0.0           NaN           NaN"}));
  EXPECT_EQ(printed_messages(text),
            std::vector<std::string>{squeezed(
                "WARNING ERROR 8 from PHGLM.  Coefficient 2 could not be "
                "estimated (standard error 0); no z-statistic or p-value is "
                "given.")});
}

// Coefficients held at the caller's values for covariates that never vary
// are listed together.
TEST(StandardErrorZero, SeveralCoefficientsAreListedInOneSentence) {
  Rows rows = six_rows();
  for (auto& r : rows) {
    r.push_back(1.0f);
    r.push_back(2.0f);
  }
  ConsoleCapture console;
  CoxFit f = CoxFit::from_rows(rows);
  f.maxit = 0;
  f.init = 1;
  const float start[] = {0.5f, 0.0f, 0.25f, -2.0f};
  std::copy(std::begin(start), std::end(start), f.coef.begin());
  f.run();
  EXPECT_EQ(printed_messages(console.text()),
            std::vector<std::string>{squeezed(
                "WARNING ERROR 8 from PHGLM.  Coefficients 2, 3 and 4 could not "
                "be estimated (standard error 0); no z-statistics or p-values "
                "are given.")});
  for (int j = 2; j <= 4; ++j) {
    EXPECT_EQ(f.se(j), 0.0f);
    EXPECT_TRUE(std::isnan(f.z(j)));
    EXPECT_TRUE(std::isnan(f.p(j)));
  }
}

// Two subjects, the later one censored: the likelihood rises without end
// as the coefficient moves away from 0, and one failure is too few for the
// detection of separated groups.
Rows two_subjects() { return {{1, 0, 0, 0.5f}, {2, 1, 0, 1.5f}}; }

TEST(MonotoneLikelihood, IsNamedInAWarning) {
  std::string text;
  const CoxFit f = fitted(two_subjects(), &text, 1);
  EXPECT_EQ(coefficient_rows(text, 1),
            std::vector<std::string>{
                " 1      -32513.4           0.0           NaN           NaN"});
  EXPECT_EQ(printed_messages(text),
            std::vector<std::string>{squeezed(
                "WARNING ERROR 9 from PHGLM.  Coefficient 1 may be infinite: "
                "the likelihood keeps rising as it grows.")});
  EXPECT_LT(f.b(1), 0.0f);
  EXPECT_EQ(f.se(1), 0.0f);
}

// A coefficient that runs off towards infinity while the iteration
// converges, because the likelihood has flattened out before its
// information vanished: the next Newton step is still large beside the
// coefficient. Every such fit is warned of, with a standard error or
// without; a binary covariate whose failures fall at both values, and the
// finite covariate beside an infinite one, are not.
TEST(MonotoneLikelihood, IsFoundWhereTheLikelihoodFlattensBeforeItsInformationVanishes) {
  const std::string one = squeezed(
      "WARNING ERROR 9 from PHGLM.  Coefficient 1 may be infinite: the likelihood keeps "
      "rising as it grows.");
  const struct {
    const char* name;
    Rows rows;
    std::vector<std::string> messages;
  } cases[] = {
      {"five rows, every failure at x = 1",
       {{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 1, 0, 0}, {4, 0, 0, 1}, {5, 1, 0, 0}}, {one}},
      {"five rows, every failure at x = 0",
       {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 1, 0, 1}, {4, 0, 0, 0}, {5, 1, 0, 1}}, {one}},
      {"every failure at x = 1, the last row at risk failing too",
       {{1, 0, 0, 1}, {2, 1, 0, 0}, {3, 0, 0, 1}, {4, 1, 0, 0}, {5, 0, 0, 1}}, {one}},
      {"beside a covariate that has its maximum",
       {{1, 0, 0, 1, 0.3f}, {2, 0, 0, 1, -1.2f}, {3, 1, 0, 0, 0.8f}, {4, 0, 0, 1, 1.1f},
        {5, 1, 0, 0, -0.4f}, {6, 0, 0, 1, 0.2f}, {7, 1, 0, 0, -0.9f}, {8, 0, 0, 1, 0.5f}},
       {one}},
      {"failures at both values: a maximum exists",
       {{1, 0, 0, 1}, {2, 0, 0, 0}, {3, 1, 0, 0}, {4, 0, 0, 1}, {5, 1, 0, 1}, {6, 0, 0, 0}}, {}},
  };
  for (const auto& c : cases) {
    std::string text;
    fitted(c.rows, &text);
    EXPECT_EQ(printed_messages(text), c.messages) << c.name << "\n" << text;
  }
}

// A fit that stops short and has a coefficient without a standard error
// says both, in one warning, each on its own line.
TEST(MonotoneLikelihood, AndTheIterationLimitShareOneWarning) {
  ConsoleCapture console;
  CoxFit f = CoxFit::from_rows(two_subjects());
  f.maxit = 3;
  f.run();
  EXPECT_EQ(console.text(),
            " \n"
            " *** WARNING  ERROR 2 from PHGLM.  Too many iterations.  Convergence\n"
            " ***          assumed.\n"
            " ***          Coefficient 1 may be infinite: the likelihood keeps rising as \n"
            " ***          it grows.\n");
}

// The information-free covariate first: its zero pivot leaves noise in the
// off-diagonal element that the factorisation reports as an error, which
// the engine clears. The iteration-limit warning raised before must still
// reach the console.
TEST(PendingWarning, SurvivesTheClearingOfAKernelError) {
  Rows rows = six_rows();
  for (auto& r : rows) std::swap(r[3], r[4]);
  ConsoleCapture console;
  CoxFit f = CoxFit::from_rows(rows);
  f.maxit = 0;
  f.init = 1;
  f.coef[0] = 0.0f;
  f.coef[1] = 0.5f;
  f.run();
  EXPECT_EQ(printed_messages(console.text()),
            std::vector<std::string>{squeezed(
                "WARNING ERROR 2 from PHGLM.  Too many iterations.  "
                "Convergence assumed.  Coefficient 1 could not be estimated "
                "(standard error 0); no z-statistic or p-value is given.")});
  EXPECT_EQ(f.se(1), 0.0f);
  EXPECT_GT(f.se(2), 0.0f);
}

}  // namespace
}  // namespace coxpct::testing
