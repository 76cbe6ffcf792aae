// The coefficient table on the veteran trial's group 1 fit: coefficients,
// standard errors, z and p as another statistical package gives them in
// double precision; the hazard ratios and limits checked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "report/coefficients.h"

namespace coxpct::report {
namespace {

TEST(HazardRatio, IsExpOfTheCoefficientAndItsNormalInterval) {
  const HazardRatio hr = hazard_ratio(-0.0231682, 0.0081602);
  EXPECT_DOUBLE_EQ(hr.ratio, std::exp(-0.0231682));
  EXPECT_NEAR(hr.lower, 0.961595, 1e-6);  // exp(-0.0231682 - 1.959964 * 0.0081602)
  EXPECT_NEAR(hr.upper, 0.992851, 1e-6);
}

// An aliased coefficient is held at 0 with a standard error of 0: it has no
// interval, whatever exp(0) is; nor has one whose standard error is not a
// number or infinite.
TEST(HazardRatio, HasNoIntervalWithoutAPositiveFiniteStandardError) {
  for (const double se : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    const HazardRatio hr = hazard_ratio(0.0, se);
    EXPECT_DOUBLE_EQ(hr.ratio, 1.0) << se;
    EXPECT_TRUE(std::isnan(hr.lower)) << se;
    EXPECT_TRUE(std::isnan(hr.upper)) << se;
  }
}

TEST(CoefficientTable, VeteranGroupOne) {
  const std::vector<Coefficient> fit{{"karno", -0.0231682, 0.0081602, -2.83916, 0.004523},
                                     {"age", 0.0007934, 0.0123902, 0.06404, 0.9489},
                                     {"diagtime", 0.0079742, 0.0181159, 0.44018, 0.6598}};
  EXPECT_EQ(coefficient_table(fit),
            (std::vector<std::string>{
                "covariate       coef  se(coef)        z         p  exp(coef)  lower 95%  upper 95%",
                "karno       -0.02317   0.00816   -2.839  0.004523     0.9771     0.9616     0.9929",
                "age        0.0007934   0.01239  0.06404    0.9489      1.001     0.9768      1.025",
                "diagtime    0.007974   0.01812   0.4402    0.6598      1.008     0.9728      1.044"}));
}

TEST(CoefficientTable, AnUnestimableCoefficientShowsNA) {
  const double nan = std::nan("");
  const std::vector<std::string> lines = coefficient_table({{"dose", nan, nan, nan, nan}});
  EXPECT_EQ(lines[1], "dose         NA        NA  NA  NA         NA         NA         NA");
}

// As the fit reports an aliased covariate: coefficient and standard error 0,
// z and p NaN. The interval of its hazard ratio is NA as they are, not (1, 1).
TEST(CoefficientTable, AnAliasedCoefficientHasNoHazardRatioInterval) {
  const double nan = std::nan("");
  const std::vector<std::string> lines =
      coefficient_table({{"karno", -0.0231682, 0.0081602, -2.83916, 0.004523},
                         {"karno2", 0.0, 0.0, nan, nan}});
  EXPECT_EQ(lines[2], "karno2            0         0      NA        NA          1         NA         NA");
}

// A coefficient that runs off (the fit warns that it may be infinite) or
// whose interval reaches past exp(709.8): the ratio or limit beyond the
// range of double is shown as such, never as Inf; one that underflows is
// a number, 0.
TEST(CoefficientTable, ARatioBeyondTheRangeOfDoubleIsShownAsAboveIt) {
  const double nan = std::nan("");
  const std::vector<std::string> lines = coefficient_table(
      {{"x", 280683.8, 0.0, nan, nan}, {"y", 700.0, 10.0, 70.0, 0.0}, {"w", -800.0, 1.0, -800.0, 0.0}});
  EXPECT_EQ(lines[1], "x          2.807e+05         0    NA       NA   >1.8e+308         NA         NA");
  EXPECT_EQ(lines[2], "y                700        10    70  <1e-300  1.014e+304  3.12e+295  >1.8e+308");
  EXPECT_EQ(lines[3], "w               -800         1  -800  <1e-300           0          0          0");
}

}  // namespace
}  // namespace coxpct::report
