#include "report/coefficients.h"

#include <cmath>
#include <limits>

#include "report/numbers.h"

namespace coxpct::report {
namespace {

// The 0.975 quantile of the standard normal distribution.
constexpr double kNormal975 = 1.959963984540054;
constexpr int kDigits = 4;

// A hazard ratio or a limit of its interval as the table shows it: one
// beyond the range of double (exp of more than about 709.8, a coefficient
// that may be infinite) is shown as above the largest double, never as
// Inf.
std::string ratio_text(double ratio) {
  if (std::isinf(ratio) && ratio > 0.0) return ">" + significant(std::numeric_limits<double>::max(), 2);
  return significant(ratio, kDigits);
}

}  // namespace

HazardRatio hazard_ratio(double coef, double se) {
  if (!(se > 0.0 && std::isfinite(se))) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    return {std::exp(coef), none, none};
  }
  return {std::exp(coef), std::exp(coef - kNormal975 * se), std::exp(coef + kNormal975 * se)};
}

std::vector<TableColumn> coefficient_columns() {
  return {{"covariate", Align::kLeft}, {"coef"}, {"se(coef)"}, {"z"}, {"p"},
          {"exp(coef)"}, {"lower 95%"}, {"upper 95%"}};
}

std::vector<TableRow> coefficient_cells(const std::vector<Coefficient>& coefficients) {
  std::vector<TableRow> rows;
  for (const Coefficient& c : coefficients) {
    // A coefficient without a test (its z not a number: aliased, or from a
    // fit that did not converge) has no interval either.
    const HazardRatio hr = hazard_ratio(c.coef, std::isnan(c.z) ? std::nan("") : c.se);
    rows.push_back({c.name, significant(c.coef, kDigits), significant(c.se, kDigits), significant(c.z, kDigits),
                    p_value(c.p), ratio_text(hr.ratio), ratio_text(hr.lower), ratio_text(hr.upper)});
  }
  return rows;
}

std::vector<std::string> coefficient_table(const std::vector<Coefficient>& coefficients) {
  return render_table(coefficient_columns(), coefficient_cells(coefficients));
}

}  // namespace coxpct::report
