#include "report/coefficients.h"

#include <cmath>
#include <limits>

#include "report/numbers.h"
#include "report/text_table.h"

namespace coxpct::report {
namespace {

// The 0.975 quantile of the standard normal distribution.
constexpr double kNormal975 = 1.959963984540054;
constexpr int kDigits = 4;

}  // namespace

HazardRatio hazard_ratio(double coef, double se) {
  if (!(se > 0.0 && std::isfinite(se))) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    return {std::exp(coef), none, none};
  }
  return {std::exp(coef), std::exp(coef - kNormal975 * se), std::exp(coef + kNormal975 * se)};
}

std::vector<std::string> coefficient_table(const std::vector<Coefficient>& coefficients) {
  const std::vector<TableColumn> columns{{"covariate", Align::kLeft}, {"coef"}, {"se(coef)"}, {"z"}, {"p"},
                                         {"exp(coef)"}, {"lower 95%"}, {"upper 95%"}};
  std::vector<TableRow> rows;
  for (const Coefficient& c : coefficients) {
    // A coefficient without a test (its z not a number: aliased, or from a
    // fit that did not converge) has no interval either.
    const HazardRatio hr = hazard_ratio(c.coef, std::isnan(c.z) ? std::nan("") : c.se);
    rows.push_back({c.name, significant(c.coef, kDigits), significant(c.se, kDigits), significant(c.z, kDigits),
                    p_value(c.p), significant(hr.ratio, kDigits), significant(hr.lower, kDigits),
                    significant(hr.upper, kDigits)});
  }
  return render_table(columns, rows);
}

}  // namespace coxpct::report
