// Efron's ties in the engine, for both instances: the fits of R's coxph
// (ties = "efron", and "breslow" through the same entry) on every
// reference model with covariates, their case statistics against coxph's
// residuals, the closed-form likelihood of the hand fixture, and Efron's
// fit equal to Breslow's, to the bit, where no failures are tied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fit_support.h"
#include "tests/support/console_capture.h"
#include "tests/support/reference_figures.h"
#include "tests/support/reference_groups.h"

namespace coxpct::testing {
namespace {

// Every model of tests/reference with covariates: numeric and categorical
// covariates (class variables here), strata, whole and real frequencies,
// several event codes, 4,028 rows; each with Efron's and Breslow's
// figures. The engine gets the rows R used.
const char* const kModels[] = {
    "veteran", "veteran_months", "veteran_celltype", "veteran_celltype_squamous",
    "veteran_strata", "veteran_prior_strata", "lung", "lung_strata",
    "pbc", "pbc_any_end", "colon", "colon_strata",
    "nwtco", "nwtco_numeric", "gbsg", "gbsg_numeric",
    "hand", "ties", "factor_text", "factor_indicators",
    "factor_reference", "strata", "strata_one", "strata_none",
    "strata_two", "strata_factor_weights", "weights_integer", "weights_expanded",
    "weights_real", "codes_disease", "codes_any_death", "groups_three"};

TieMethod tie_method(const std::string& ties) {
  return ties == "efron" ? TieMethod::kEfron : TieMethod::kBreslow;
}

// A group of a reference model as the engine takes it: time, censoring
// code, frequency, stratum number, then one column per covariate (a
// categorical one a class variable of level numbers), each an effect.
template <class Real>
BasicCoxFit<Real> engine_fit(const ReferenceModel& m, const ReferenceGroup& g,
                             TieMethod ties) {
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < g.rows(); ++i) {
    std::vector<double> row = {g.time[i], 1.0 - g.event[i], g.weight[i],
                               static_cast<double>(g.stratum[i])};
    for (const std::vector<double>& column : g.covariates) row.push_back(column[i]);
    rows.push_back(row);
  }
  BasicCoxFit<Real> f = BasicCoxFit<Real>::from_values(rows);
  f.ifrq = m.weights.empty() ? 0 : 3;
  f.istrat = m.strata.empty() ? 0 : 4;
  f.nef = static_cast<int>(g.covariates.size());
  f.nvef.assign(static_cast<std::size_t>(f.nef), 1);
  f.indef.clear();
  f.indcl.clear();
  for (int k = 1; k <= f.nef; ++k) {
    f.indef.push_back(k + 4);
    if (g.categorical[static_cast<std::size_t>(k - 1)]) f.indcl.push_back(k + 4);
  }
  f.nclvar = static_cast<int>(f.indcl.size());
  if (f.indcl.empty()) f.indcl.push_back(0);
  f.maxcl = static_cast<int>(f.clval.size());
  f.ties = ties;
  // The float fit iterated as closely as single precision allows.
  if constexpr (kSingle<Real>) f.eps = 1.0e-8f;
  return f;
}

template <class Real>
BasicCoxFit<Real> fitted(BasicCoxFit<Real> f) {
  ConsoleCapture console;
  f.run();
  EXPECT_EQ(console.text(), "");
  return f;
}

FigureTable::Filter of(const std::string& model, const std::string& ties,
                       const std::string& group) {
  return {{"model", model}, {"ties", ties}, {"group", group}};
}

// The figures of one fit against R's: the log-likelihood and each
// coefficient's estimate and standard error. A coefficient is held to
// `coefficient` of its size plus `in_se` of its standard error.
struct Tolerance {
  double loglik;
  double coefficient;
  double in_se;
  double se;
};

template <class Real>
void expect_coxphs(const BasicCoxFit<Real>& f, const ReferenceModel& m, const std::string& group,
                   const std::string& ties, const Tolerance& t) {
  static const FigureTable fits("fits");
  static const FigureTable coefficients("coefficients");
  FigureTable::Filter loglik = of(m.id, ties, group);
  loglik["quantity"] = "loglik";
  const double r_loglik = fits.row(loglik).number("value");
  EXPECT_LE(std::fabs(f.aloglk - r_loglik), t.loglik * std::fabs(r_loglik)) << f.aloglk;
  const std::vector<FigureTable::Row> rows = coefficients.rows(of(m.id, ties, group));
  ASSERT_EQ(f.ncoef, static_cast<int>(rows.size()));
  for (int j = 1; j <= f.ncoef; ++j) {
    const FigureTable::Row& r = rows[static_cast<std::size_t>(j - 1)];
    const double b = r.number("estimate");
    const double se = r.number("se");
    EXPECT_LE(std::fabs(f.b(j) - b), t.coefficient * std::fabs(b) + t.in_se * se)
        << r.text("coefficient") << " " << f.b(j) << " against " << b;
    EXPECT_LE(std::fabs(f.se(j) - se), t.se * se)
        << r.text("coefficient") << " " << f.se(j) << " against " << se;
  }
}

// Both coxph and the double fit iterate to a relative change of 1e-12 in
// the log-likelihood, which leaves each within far less than 1e-9 of the
// maximum: the double fits agree with coxph's to 1e-8 of each figure
// (1.6e-10 the largest difference seen, a coefficient of pbc; 1.2e-11 a
// standard error; 1.4e-15 a log-likelihood).
constexpr Tolerance kDouble{1e-8, 1e-8, 0.0, 1e-8};

// The float fit, iterated as closely as single precision allows, on the
// veteran trial and the tied fixture: within a few relative spacings of
// single precision of each figure, in units of the standard error for a
// coefficient (1.7e-7, 7.2e-8 and 3.4e-8 the largest differences seen).
constexpr double kFloatSpacing = 0x1p-23;
constexpr Tolerance kFloat{4 * kFloatSpacing, 0.0, 16 * kFloatSpacing, 16 * kFloatSpacing};

// On every model: the float iteration stops once its single-precision
// log-likelihood no longer changes, which can leave a coefficient a few
// ten-thousandths of its standard error from the maximum (3.7e-4 seen,
// weights_integer, with Breslow's ties as much as Efron's) and its
// standard error as far (1.4e-4).
constexpr Tolerance kFloatEveryModel{1e-6, 0.0, 1e-3, 1e-3};

template <class Real>
class EfronFit : public ::testing::Test {
 protected:
  static Tolerance tolerance(bool every_model) {
    if constexpr (kSingle<Real>) {
      return every_model ? kFloatEveryModel : kFloat;
    } else {
      return kDouble;
    }
  }

  // Each group of the models with each of their tie methods.
  static void expect_models_are_coxphs(const std::vector<std::string>& ids, bool every_model) {
    for (const std::string& id : ids) {
      const ReferenceModel m = reference_model(id);
      for (const std::string& group : m.groups) {
        const ReferenceGroup g = reference_group(m, group);
        for (const std::string& ties : m.ties) {
          SCOPED_TRACE(m.id + " group " + group + " " + ties);
          const BasicCoxFit<Real> f = fitted(engine_fit<Real>(m, g, tie_method(ties)));
          expect_coxphs(f, m, group, ties, tolerance(every_model));
        }
      }
    }
  }
};
using Instances = ::testing::Types<float, double>;
TYPED_TEST_SUITE(EfronFit, Instances);

TYPED_TEST(EfronFit, VeteranAndTiedFixtureAreCoxphs) {
  TestFixture::expect_models_are_coxphs({"veteran", "ties"}, false);
}

TYPED_TEST(EfronFit, EveryReferenceModelIsCoxphs) {
  const std::vector<std::string> every_model(std::begin(kModels), std::end(kModels));
  TestFixture::expect_models_are_coxphs(every_model, true);
}

// The fit's outputs at coxph's estimates: one evaluation there (MAXIT = 0
// from the given coefficients, which the engine reports as its iteration
// limit).
template <class Real>
BasicCoxFit<Real> evaluated_at_coxphs(const ReferenceModel& m, const ReferenceGroup& g,
                                      const std::string& group, const std::string& ties) {
  static const FigureTable coefficients("coefficients");
  BasicCoxFit<Real> f = engine_fit<Real>(m, g, tie_method(ties));
  const std::vector<FigureTable::Row> rows = coefficients.rows(of(m.id, ties, group));
  for (std::size_t j = 0; j < rows.size(); ++j) {
    f.coef[j] = static_cast<Real>(rows[j].number("estimate"));
  }
  f.init = 1;
  f.maxit = 0;
  ConsoleCapture console;
  f.run();
  EXPECT_NE(console.text().find("Too many iterations"), std::string::npos) << console.text();
  return f;
}

// The case statistics against coxph's residuals, at coxph's estimates:
// each row's expected number of events H(t) exp(eta) (its status less the
// martingale residual), a failure tied under Efron's ties holding its own
// share of the terms of its time; and each failure's influence r' V r from
// its Schoenfeld residual. Double to 1e-10 of each (1.8e-12 seen); float
// to the rounding of the estimates, of a cumulative sum of float-stored
// risk scores and of the covariance (1e-5, 9.7e-7 seen).
TYPED_TEST(EfronFit, CaseStatisticsAreCoxphsResiduals) {
  using Real = TypeParam;
  const double tolerance = kSingle<Real> ? 1e-5 : 1e-10;
  const FigureTable residuals("residuals");
  for (const char* id : {"veteran", "hand", "ties", "veteran_celltype", "veteran_strata",
                         "strata_factor_weights", "weights_integer", "weights_real"}) {
    const ReferenceModel m = reference_model(id);
    for (const std::string& group : m.groups) {
      const ReferenceGroup g = reference_group(m, group);
      for (const std::string& ties : m.ties) {
        SCOPED_TRACE(m.id + " group " + group + " " + ties);
        const BasicCoxFit<Real> f = evaluated_at_coxphs<Real>(m, g, group, ties);
        const std::vector<FigureTable::Row> rows = residuals.rows(of(m.id, ties, group));
        ASSERT_EQ(static_cast<int>(rows.size()), f.nrow);
        for (int i = 1; i <= f.nrow; ++i) {
          const FigureTable::Row& r = rows[static_cast<std::size_t>(i - 1)];
          const double expected = r.number("expected");
          EXPECT_LE(std::fabs(f.c(i, 3) - expected), tolerance * std::fabs(expected))
              << "row " << i << ": " << f.c(i, 3) << " against " << expected;
          const std::optional<double> influence = r.optional_number("influence");
          if (!influence) {
            EXPECT_TRUE(std::isnan(f.c(i, 2))) << "row " << i;
            continue;
          }
          // The last failure of a stratum, alone in its risk set, has a
          // residual of 0 and an influence of rounding only.
          EXPECT_LE(std::fabs(f.c(i, 2) - *influence), tolerance * *influence + 1e-20)
              << "row " << i << ": " << f.c(i, 2) << " against " << *influence;
        }
      }
    }
  }
}

// Every output of two fits, bit for bit.
template <class Real>
void expect_same_bits(const BasicCoxFit<Real>& a, const BasicCoxFit<Real>& b) {
  EXPECT_EQ(bits_of(std::vector<Real>{a.aloglk}), bits_of(std::vector<Real>{b.aloglk}));
  EXPECT_EQ(bits_of(a.coef), bits_of(b.coef));
  EXPECT_EQ(bits_of(a.cov), bits_of(b.cov));
  EXPECT_EQ(bits_of(a.cmean), bits_of(b.cmean));
  EXPECT_EQ(bits_of(a.cases), bits_of(b.cases));
  EXPECT_EQ(bits_of(a.step), bits_of(b.step));
  EXPECT_EQ(a.istnum, b.istnum);
  EXPECT_EQ(a.nmiss, b.nmiss);
}

// Random groups in which no two failures of a stratum share a time, while
// censored rows share times with each other and with failures: two
// strata, real frequencies, a class variable of three values and two
// covariates.
template <class Real>
BasicCoxFit<Real> untied_group(std::mt19937& random, int n) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < n; ++i) {
    const double stratum = uniform(random) < 0.5 ? 1.0 : 2.0;
    const bool censored = uniform(random) < 0.3;
    // Failures at times of their own (i + 1, kept apart by the row
    // number), censored rows on a coarse grid that meets them.
    const double time = censored ? 10.0 * std::ceil(uniform(random) * n / 10.0) : i + 1.0;
    rows.push_back({time, censored ? 1.0 : 0.0, std::round(4 * uniform(random) + 1) / 2,
                    stratum, std::round(32 * normal(random)) / 32,
                    std::floor(3 * uniform(random)), std::round(8 * uniform(random)) / 8});
  }
  BasicCoxFit<Real> f = BasicCoxFit<Real>::from_values(rows);
  f.ifrq = 3;
  f.istrat = 4;
  f.nef = 3;
  f.nvef = {1, 1, 1};
  f.indef = {5, 6, 7};
  f.nclvar = 1;
  f.indcl = {6};
  return f;
}

// Without tied failures Efron's likelihood is Breslow's, and the engine
// takes a failure alone at its time through Breslow's own operations: the
// same bits in every output, whatever the censored rows share.
TYPED_TEST(EfronFit, WithoutTiedFailuresIsBreslowsToTheBit) {
  using Real = TypeParam;
  const auto both_ways = [](BasicCoxFit<Real> f) {
    f.ties = TieMethod::kBreslow;
    const BasicCoxFit<Real> breslow = fitted(f);
    f.ties = TieMethod::kEfron;
    expect_same_bits(fitted(f), breslow);
    // The numbered entry's ITIE = 0 is the named Breslow.
    f.ties.reset();
    f.itie = 0;
    expect_same_bits(fitted(f), breslow);
  };
  const ReferenceModel m = reference_model("factor_text");
  for (const std::string& group : m.groups) {
    SCOPED_TRACE("factor_text group " + group);
    both_ways(engine_fit<Real>(m, reference_group(m, group), TieMethod::kBreslow));
  }
  std::mt19937 random(20250214);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    both_ways(untied_group<Real>(random, std::uniform_int_distribution<int>(20, 150)(random)));
  }
}

// The hand fixture's group a: with r = exp(beta) its Efron log-likelihood
// is 2 beta - log(3r + 3) - log(r + 3) - log((r + 5)/2) (the pair tied at
// time 6, one of each x, keeps half its risk in the second term). The
// engine's at a few coefficients, each evaluated once, to the rounding of
// the sums (float: of the log-likelihood stored).
TYPED_TEST(EfronFit, HandFixtureLikelihoodIsTheClosedForm) {
  using Real = TypeParam;
  const ReferenceModel m = reference_model("hand");
  const ReferenceGroup g = reference_group(m, "a");
  for (const double beta : {-1.0, 0.0, 0.5, 1.7, 3.0}) {
    SCOPED_TRACE("beta " + std::to_string(beta));
    BasicCoxFit<Real> f = engine_fit<Real>(m, g, TieMethod::kEfron);
    f.coef[0] = static_cast<Real>(beta);
    f.init = 1;
    f.maxit = 0;
    ConsoleCapture console;
    f.run();
    const double r = std::exp(beta);
    const double closed = 2 * beta - std::log(3 * r + 3) - std::log(r + 3) - std::log((r + 5) / 2);
    const double rounding = kSingle<Real> ? 0x1p-23 : 0x1p-50;
    EXPECT_LE(std::fabs(f.aloglk - closed), rounding * (std::fabs(closed) + 8.0)) << f.aloglk;
  }
}

// x = 1 rows fail at times 1, 1 and 2, x = 0 rows at 4, 4 and 5: separated
// failures, tied among themselves. Efron's fit finds the same two groups as
// Breslow's, gives them strata of their own, and holds x, constant within
// them, at zero.
TYPED_TEST(EfronFit, SeparatedTiedFailuresFormTheStrataBreslowsForm) {
  using Real = TypeParam;
  const std::vector<std::vector<float>> rows = {{1, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1},
                                                {4, 0, 1, 0}, {4, 0, 1, 0}, {5, 0, 1, 0}};
  std::vector<std::string> messages;
  std::vector<std::vector<int>> strata;
  for (const TieMethod ties : {TieMethod::kBreslow, TieMethod::kEfron}) {
    ConsoleCapture console;
    BasicCoxFit<Real> f = BasicCoxFit<Real>::from_rows(rows);
    f.ties = ties;
    f.run();
    messages.push_back(console.text());
    strata.push_back(f.istnum);
    EXPECT_EQ(f.b(1), Real(0));
    EXPECT_EQ(f.se(1), Real(0));
  }
  EXPECT_NE(messages[1].find("Additional strata have been formed"), std::string::npos);
  EXPECT_EQ(messages[1], messages[0]);
  EXPECT_EQ(strata[1], (std::vector<int>{2, 2, 2, 1, 1, 1}));
  EXPECT_EQ(strata[1], strata[0]);
}

}  // namespace
}  // namespace coxpct::testing
