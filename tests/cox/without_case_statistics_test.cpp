// A caller with no use for the case statistics gives the fit no array for
// them: the fit then keeps its per-row scratch elsewhere and skips their
// pass, and every other output must be the fit with them, bit for bit,
// the messages and the error state included, in both instances.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "fit_support.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {
namespace {

template <class Real>
struct FitOutcome {
  BasicCoxFit<Real> fit;
  std::string printed;
  int error_type = 0;
  int error_code = 0;
};

template <class Real>
FitOutcome<Real> run(BasicCoxFit<Real> fit, bool without_case_statistics) {
  fit.without_case_statistics = without_case_statistics;
  ConsoleCapture console;
  fit.run();
  return {fit, console.text(), N1RTY(1), N1RCD(1)};
}

template <class Real>
void expect_same_fit(const BasicCoxFit<Real>& model) {
  const FitOutcome<Real> with = run(model, false);
  const FitOutcome<Real> without = run(model, true);
  EXPECT_EQ(without.fit.ncoef, with.fit.ncoef);
  EXPECT_EQ(bits_of(without.fit.coef), bits_of(with.fit.coef));
  EXPECT_EQ(bits_of(without.fit.cov), bits_of(with.fit.cov));
  EXPECT_EQ(bits_of(without.fit.cmean), bits_of(with.fit.cmean));
  EXPECT_EQ(bits_of(std::vector<Real>{without.fit.aloglk}),
            bits_of(std::vector<Real>{with.fit.aloglk}));
  EXPECT_EQ(bits_of(without.fit.step), bits_of(with.fit.step));
  EXPECT_EQ(without.fit.istnum, with.fit.istnum);
  EXPECT_EQ(without.fit.nmiss, with.fit.nmiss);
  EXPECT_EQ(bits_of(without.fit.x), bits_of(model.x)) << "X not given back";
  EXPECT_EQ(without.printed, with.printed);
  EXPECT_EQ(without.error_type, with.error_type);
  EXPECT_EQ(without.error_code, with.error_code);
  // The caller's array, given none, is not written.
  EXPECT_EQ(bits_of(without.fit.cases), bits_of(model.cases));
}

// Ties, censoring, case weights (one of them 0), a missing time, a
// stratum column and two covariates, one continuous and one of three
// values: rows in no order of time.
template <class Real>
BasicCoxFit<Real> weighted_strata(int n, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < n; ++i) {
    const double time = i == 3 ? std::nan("") : 1 + static_cast<int>(u(engine) * 20);
    const double censored = u(engine) < 0.3 ? 1 : 0;
    const double weight = i == 5 ? 0 : 1 + static_cast<int>(u(engine) * 3);
    rows.push_back({time, censored, weight, normal(engine), static_cast<double>(i % 3),
                    static_cast<double>(1 + i % 2)});
  }
  BasicCoxFit<Real> f = BasicCoxFit<Real>::from_values(rows);
  f.ifrq = 3;
  f.istrat = 6;
  f.nef = 2;
  f.nvef = {1, 1};
  f.indef = {4, 5};
  return f;
}

template <class Real>
class WithoutCaseStatistics : public ::testing::Test {};
using Instances = ::testing::Types<float, double>;
TYPED_TEST_SUITE(WithoutCaseStatistics, Instances);

TYPED_TEST(WithoutCaseStatistics, VeteranGroupsFitAlike) {
  for (const int group : {1, 2}) {
    SCOPED_TRACE(group);
    expect_same_fit(veteran_group<TypeParam>(group));
    BasicCoxFit<TypeParam> efron = veteran_group<TypeParam>(group);
    efron.ties = TieMethod::kEfron;
    expect_same_fit(efron);
  }
}

// One covariate: fewer columns than the case statistics have, so the fit
// keeps its scratch in columns of its own.
TYPED_TEST(WithoutCaseStatistics, NarrowDataFitAlike) {
  using Fit = BasicCoxFit<TypeParam>;
  const std::vector<std::vector<float>> separated = {{1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1},
                                                     {4, 0, 1, 0}, {5, 0, 1, 0}, {6, 0, 1, 0}};
  const std::vector<std::vector<float>> tied = {
      {5, 1, 1, 0}, {5, 0, 1, 1}, {5, 0, 1, 2}, {5, 0, 1, 3}, {2, 0, 1, 0.5f}};
  {
    SCOPED_TRACE("separated failures");
    expect_same_fit(Fit::from_rows(separated));
  }
  {
    SCOPED_TRACE("tied failures one at a time");
    Fit f = Fit::from_rows(tied);
    f.itie = 1;
    expect_same_fit(f);
  }
  {
    SCOPED_TRACE("tied failures, Efron's");
    Fit f = Fit::from_rows(tied);
    f.ties = TieMethod::kEfron;
    expect_same_fit(f);
  }
}

TYPED_TEST(WithoutCaseStatistics, WeightedStrataFitAlike) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    expect_same_fit(weighted_strata<TypeParam>(200, seed));
    BasicCoxFit<TypeParam> efron = weighted_strata<TypeParam>(200, seed);
    efron.ties = TieMethod::kEfron;
    expect_same_fit(efron);
  }
}

}  // namespace
}  // namespace coxpct::testing
