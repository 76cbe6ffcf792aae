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
  EXPECT_DOUBLE_EQ(hazard_ratio(0.0, 0.0).lower, 1.0);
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

}  // namespace
}  // namespace coxpct::report
