// The coefficient table of one group's fit, by the covariates' names:
// coefficient, standard error, z, p, and the hazard ratio exp(coef) with its
// 95% interval.
#pragma once

#include <string>
#include <vector>

#include "report/text_table.h"

namespace coxpct::report {

struct Coefficient {
  std::string name;
  double coef = 0.0;
  double se = 0.0;
  double z = 0.0;   // as the fit gives them: coef / se
  double p = 0.0;   // and the two-sided normal p-value
};

struct HazardRatio {
  double ratio = 0.0;
  double lower = 0.0;
  double upper = 0.0;
};

// exp(coef) and exp(coef -+ z0.975 se), z0.975 the 0.975 normal quantile.
// A coefficient without a positive finite standard error (aliased: held at
// 0 with no information, its z and p NaN) has no interval: NaN limits,
// shown as NA.
HazardRatio hazard_ratio(double coef, double se);

// Headings "covariate", "coef", "se(coef)", "z", "p", "exp(coef)",
// "lower 95%", "upper 95%", then a line per coefficient; a coefficient
// whose z is NaN (no test) has no interval, shown as NA, and a ratio beyond
// the range of double is shown as ">1.8e+308".
std::vector<std::string> coefficient_table(const std::vector<Coefficient>& coefficients);

// The same table as its headings and its cells, four significant digits.
std::vector<TableColumn> coefficient_columns();
std::vector<TableRow> coefficient_cells(const std::vector<Coefficient>& coefficients);

}  // namespace coxpct::report
