// Agreement with independent software on real data: the veteran
// lung-cancer trial, each treatment group fitted with the driver's
// settings (Breslow ties, one stratum, no weights). The reference figures
// were computed in double precision by another statistical package.
#include <gtest/gtest.h>

#include <cmath>

#include "fit_support.h"
#include "tests/support/console_capture.h"

namespace coxpct::testing {
namespace {

struct Reference {
  int group;
  double loglik;
  double coef[3];
  double se[3];
  double z[3];
  double p[3];
};

// Covariates karno, age, diagtime.
const Reference kReference[] = {
    {1, -205.258248,
     {-0.0231682, 0.0007934, 0.0079742},
     {0.0081602, 0.0123902, 0.0181159},
     {-2.83916, 0.06404, 0.44018},
     {0.004523, 0.9489, 0.6598}},
    {2, -192.919862,
     {-0.0432430, -0.0085735, -0.0044939},
     {0.0074573, 0.0132126, 0.0095895},
     {-5.79878, -0.64889, -0.46863},
     {6.68e-09, 0.5164, 0.6393}},
};

// The reference figures are given to 6 significant digits (a coefficient
// near zero to fewer), so they are matched to 1e-4 relative, with an
// absolute floor of half a unit in their last printed digit, plus
// `slack` where the fit stopped short of the maximum.
void expect_close(double actual, double expected, double half_unit,
                  const char* what, int j, double slack = 0.0) {
  const double tol = std::max(1.0e-4 * std::fabs(expected), half_unit) + slack;
  EXPECT_NEAR(actual, expected, tol) << what << " " << j;
}

void expect_reference_fit(const Reference& ref, float eps,
                          bool allow_remaining_step) {
  ConsoleCapture console;
  CoxFit fit = veteran_group(ref.group);
  fit.eps = eps;
  const auto before = bits_of(fit.x);
  fit.run();

  EXPECT_EQ(fit.ncoef, 3);
  EXPECT_EQ(fit.nmiss, 0);
  expect_close(fit.aloglk, ref.loglik, 5e-7, "log-likelihood", 0);
  for (int j = 1; j <= 3; ++j) {
    // STEP is the Newton step still outstanding at the estimates: how far
    // the iteration stopped from the maximum.
    const double remaining =
        allow_remaining_step ? std::fabs(fit.step[j - 1]) : 0.0;
    expect_close(fit.b(j), ref.coef[j - 1], 5e-8, "coefficient", j,
                 remaining);
    expect_close(fit.se(j), ref.se[j - 1], 5e-8, "standard error", j);
    expect_close(fit.z(j), ref.z[j - 1], 5e-6, "z", j,
                 remaining / fit.se(j));
  }
  // p-values are given to 4 digits.
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(fit.p(j), ref.p[j - 1], std::max(2e-4 * ref.p[j - 1], 5e-5))
        << "p " << j;
  }
  EXPECT_EQ(bits_of(fit.x), before);
  EXPECT_EQ(console.text(), "");
}

class VeteranFit : public ::testing::TestWithParam<Reference> {};

// With the driver's tolerance (1e-6 on the relative change of the
// log-likelihood) the iteration stops one small Newton step short of the
// maximum: for diagtime in group 2 that step is 5.0e-7, 1.1e-4 of the
// coefficient (5e-5 of its standard error). Coefficients are matched up
// to that remaining step.
TEST_P(VeteranFit, ReproducesReferenceFitWithDriverSettings) {
  expect_reference_fit(GetParam(), 1.0e-6f, true);
}

// Iterated closer to the maximum, every figure is within 1e-4.
TEST_P(VeteranFit, ReproducesReferenceFitAtTightTolerance) {
  expect_reference_fit(GetParam(), 1.0e-8f, false);
}

INSTANTIATE_TEST_SUITE_P(BothGroups, VeteranFit,
                         ::testing::ValuesIn(kReference),
                         [](const auto& info) {
                           return "Group" + std::to_string(info.param.group);
                         });

TEST(VeteranFit, CovarianceIsSymmetricWithSquaredErrorsOnItsDiagonal) {
  ConsoleCapture console;
  CoxFit fit = veteran_group(1);
  fit.run();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(fit.se(i), std::sqrt(fit.v(i, i)));
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(fit.v(i, j), fit.v(j, i));
    }
  }
}

TEST(VeteranFit, MeansAreTheCovariateMeansOfTheGroup) {
  ConsoleCapture console;
  CoxFit fit = veteran_group(2);
  fit.run();
  for (int k = 1; k <= 3; ++k) {
    double sum = 0.0;
    for (int i = 1; i <= fit.nrow; ++i) sum += fit.data(i, k + 3);
    EXPECT_FLOAT_EQ(fit.cmean[k - 1], static_cast<float>(sum / fit.nrow));
  }
}

}  // namespace
}  // namespace coxpct::testing
