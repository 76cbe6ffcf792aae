/*
 * Checks whether a group's data can bear its percentile time and the covariate values asked for,
 * and puts each finding into words. covariate_spread first sums up the rows as ranges, means and a
 * triangular factor of their covariance; the covariate check needs that result and is skipped
 * without it. Each check gives either nothing or a warning carrying its numbers, data_warnings
 * gathers them, and data_warning_text later builds the sentence from those numbers alone. An empty
 * factor is the shared sign that no distance can be measured.
 */
#include "intervals/data_warnings.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "numeric/numeric.h"

namespace coxpct::intervals {
namespace {

// A pivot of the covariance this small against its diagonal element is
// rounding: the covariate is (nearly) a combination of those before it.
constexpr double kSingularPivot = 1e-10;

// Matrices lie column after column, counted from zero: with n = 3, row 0 of column 2 is element 6.
std::size_t at(int row, int col, int n) {
  return static_cast<std::size_t>(col) * static_cast<std::size_t>(n) + static_cast<std::size_t>(row);
}

// The covariance of the rows' covariates (upper triangle, nef x nef),
// about their mean, in double.
template <class Real>
std::vector<double> covariance(const curves::GroupMatrixOf<const Real>& rows, const std::vector<double>& mean) {
  const int nef = rows.covariates();
  const int n = rows.rows();
  std::vector<double> c(static_cast<std::size_t>(nef) * static_cast<std::size_t>(nef), 0.0);
  // Centred as they are read, so that no copy of the rows is held.
  for (int j = 0; j < nef; ++j) {
    // The views count from 1, while mean and c count from 0, hence the j + 1 here and the k + 1
    // below.
    const Vec1<const Real> xj = rows.covariate_values(j + 1);
    for (int k = 0; k <= j; ++k) {
      const Vec1<const Real> xk = rows.covariate_values(k + 1);
      double sum = 0.0;
      for (int i = 1; i <= n; ++i) sum += (static_cast<double>(xk(i)) - mean[k]) * (static_cast<double>(xj(i)) - mean[j]);
      // The divisor is never zero: covariate_spread calls this only with more rows than
      // covariates, so n is at least 2.
      c[at(k, j, nef)] = sum / (n - 1);
    }
  }
  return c;
}

// The upper Cholesky factor of a (upper triangle), in place; false when a
// pivot is rounding against its diagonal element.
bool cholesky_in_place(std::vector<double>& a, int nef) {
  // Builds R with R'R = a, one column at a time; column j needs the columns before it finished.
  // The divisions below are by pivots that have already passed the test. After a false return, a
  // is partly overwritten and no longer a covariance.
  for (int j = 0; j < nef; ++j) {
    for (int k = 0; k < j; ++k) {
      double sum = a[at(k, j, nef)];
      for (int i = 0; i < k; ++i) sum -= a[at(i, k, nef)] * a[at(i, j, nef)];
      a[at(k, j, nef)] = sum / a[at(k, k, nef)];
    }
    const double diagonal = a[at(j, j, nef)];
    double pivot = diagonal;
    for (int i = 0; i < j; ++i) pivot -= a[at(i, j, nef)] * a[at(i, j, nef)];
    // The tests are negated so that a NaN fails them too. Variances 4 and 9 with covariance 6 give
    // R values 2 and 3, then a pivot of 9 - 9 = 0, which is not above 9e-10, so the second
    // covariate is refused.
    if (!(diagonal > 0.0) || !(pivot > kSingularPivot * diagonal)) return false;
    a[at(j, j, nef)] = std::sqrt(pivot);
  }
  return true;
}

// |R^-T (z - mean)|, by forward substitution.
double mahalanobis(const CovariateSpread& s, const std::vector<double>& z) {
  // As the covariance is R'R, the length of y is the distance, and no inverse is needed. With one
  // covariate of mean 10 and variance 4, the factor is 2, and z = 16 gives y = 3 and a distance of
  // 3. The factor must not be empty.
  std::vector<double> y(static_cast<std::size_t>(s.nef));
  double squares = 0.0;
  for (int j = 0; j < s.nef; ++j) {
    double v = z[j] - s.mean[j];
    for (int i = 0; i < j; ++i) v -= s.factor[at(i, j, s.nef)] * y[i];
    y[j] = v / s.factor[at(j, j, s.nef)];
    squares += y[j] * y[j];
  }
  return std::sqrt(squares);
}

template <class Real>
IntervalWarningOf<Real> group_warning(WarningKind kind, int group) {
  IntervalWarningOf<Real> warning;
  warning.kind = kind;
  warning.group = group;
  return warning;
}

// Gives three significant digits, so 1234.5 reads "1.23e+03".
std::string figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// Takes a fraction and rounds to whole percents: 0.954 reads "95%", and 0.996 already reads
// "100%".
std::string percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", 100.0 * share);
  return text;
}

template <class Real>
std::string follow_up_text(const IntervalWarningOf<Real>& w) {
  const std::string group = "group " + std::to_string(w.group);
  std::string reason = w.band_open ? "its 95% band still holds the level at its last event time" : "";
  // This is the exact opposite of the test in beyond_follow_up, so a warning made there always has
  // at least one reason to print. The two must change together, or the sentence could end with
  // nothing after its colon.
  if (w.follow_up_share >= 1.0 - kFollowUpMargin) {
    reason = "the level is reached at " + percent(w.follow_up_share) + " of its follow-up" +
             (reason.empty() ? "" : ", and " + reason);
  }
  return group + "'s percentile time may lie beyond what its follow-up can estimate: " + reason;
}

template <class Real>
std::string ties_text(const IntervalWarningOf<Real>& w) {
  return "group " + std::to_string(w.group) + "'s times are heavily tied: " + std::to_string(w.tied_times) +
         " of its " + std::to_string(w.event_times) + " event times (" + percent(w.tied_share()) +
         ") hold more than one event, and its curve moves only at them";
}

template <class Real>
std::string outside_data_text(const IntervalWarningOf<Real>& w, const std::vector<std::string>& names) {
  const std::string group = "group " + std::to_string(w.group);
  // A covariate number above zero marks a value outside its range; otherwise the warning is about
  // the distance. The number counts from 1, and a missing or blank name falls back to it:
  // covariate 3 with two names reads "covariate 3".
  if (w.covariate > 0) {
    const auto k = static_cast<std::size_t>(w.covariate - 1);
    const std::string covariate =
        k < names.size() && !names[k].empty() ? names[k] : "covariate " + std::to_string(w.covariate);
    return "the covariate values lie outside " + group + "'s data: " + covariate + " is " + figure(w.value) + ", and ranges from " + figure(w.range_low) + " to " + figure(w.range_high) +
           " there";
  }
  return "the covariate values lie far from " + group + "'s data: at a Mahalanobis distance of " +
         figure(w.distance) + " from their mean, beyond the " + figure(w.distance_limit) + " within which " +
         percent(kWithinDataShare) + " of a normal sample would lie";
}

}  // namespace

template <class Real>
CovariateSpread covariate_spread(const curves::RiskSetsOf<Real>& risk) {
  const curves::GroupMatrixOf<const Real> rows = risk.rows();
  CovariateSpread s;
  s.nef = rows.covariates();
  const int n = rows.rows();
  if (s.nef < 1 || n < 1) return s;
  for (int k = 1; k <= s.nef; ++k) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      const double v = rows.covariate(i, k);
      // fmin and fmax pass over a NaN, but the sum does not: the mean turns NaN, and if a
      // covariance is then formed, the Cholesky step refuses it.
      low = std::fmin(low, v);
      high = std::fmax(high, v);
      sum += v;
    }
    s.low.push_back(low);
    s.high.push_back(high);
    s.mean.push_back(sum / n);
  }
  // Centred rows have a rank of at most n - 1, so three rows of three covariates always give a
  // singular covariance. The ranges and means are still returned.
  if (n <= s.nef) return s;
  s.factor = covariance(rows, s.mean);
  if (!cholesky_in_place(s.factor, s.nef)) {
    // The half-worked factor must not be used, and being empty tells covariates_outside_data to
    // stop at the ranges.
    s.factor.clear();
    return s;
  }
  // For normal data the squared distance follows a chi-squared law with nef degrees of freedom;
  // the root brings the quantile to the scale of mahalanobis, so a quantile of 9 gives a limit of
  // 3.
  s.distance_limit = std::sqrt(CHIIN(kWithinDataShare, static_cast<double>(s.nef)));
  return s;
}

template <class Real>
std::optional<IntervalWarningOf<Real>> beyond_follow_up(int group, const curves::GroupFitOf<Real>& g,
                                                        const LevelLimits<Real>& interval) {
  const curves::GroupMatrixOf<const Real> rows = g.risk.rows();
  if (rows.rows() < 1) return std::nullopt;
  // The last row's time stands for the end of follow-up, which needs the rows in increasing order
  // of time.
  const double follow_up = rows.time(rows.rows());
  IntervalWarningOf<Real> w = group_warning<Real>(WarningKind::kBeyondFollowUp, group);
  // A follow-up that ends at zero or below gives no usable ratio; the share is then 0, and only an
  // open band can raise the warning.
  w.follow_up_share = follow_up > 0.0 ? static_cast<double>(g.curve.TP) / follow_up : 0.0;
  w.band_open = interval.ci95 && interval.ci95->open.upper;
  if (w.follow_up_share < 1.0 - kFollowUpMargin && !w.band_open) return std::nullopt;
  return w;
}

template <class Real>
std::optional<IntervalWarningOf<Real>> heavy_ties(int group, const curves::RiskSetsOf<Real>& risk) {
  IntervalWarningOf<Real> w = group_warning<Real>(WarningKind::kHeavyTies, group);
  const Vec1<const Real> de = risk.de();
  w.event_times = de.size();
  // Counts the times that hold more than one event, not the events: counts of 1, 3, 1 and 2 give 2
  // tied times out of 4.
  for (int i = 1; i <= de.size(); ++i) w.tied_times += de(i) > Real(1);
  // The check for no event times comes first, so that a share of nothing is never asked for.
  if (w.event_times < 1 || w.tied_share() < kHeavyTieShare) return std::nullopt;
  return w;
}

template <class Real>
std::optional<IntervalWarningOf<Real>> covariates_outside_data(int group, const CovariateSpread& spread,
                                                               const Real* at) {
  if (spread.nef < 1 || at == nullptr) return std::nullopt;
  IntervalWarningOf<Real> w = group_warning<Real>(WarningKind::kCovariatesOutsideData, group);
  std::vector<double> z(at, at + spread.nef);
  for (int k = 0; k < spread.nef; ++k) {
    // Both limits belong to the range, and a NaN falls outside it. The first covariate outside
    // ends the search: ranges 20 to 80 and 0 to 1 with the point (85, 2) report covariate 1 alone.
    if (spread.low[k] <= z[k] && z[k] <= spread.high[k]) continue;
    w.covariate = k + 1;
    w.value = z[k];
    w.range_low = spread.low[k];
    w.range_high = spread.high[k];
    return w;
  }
  if (spread.factor.empty()) return std::nullopt;
  // A point can lie inside every range and still be far off. With unit variances and correlation
  // 0.9, the offsets 1.5 and -1.5 give y values of 1.5 and about -6.54, a distance of about 6.7.
  w.distance = mahalanobis(spread, z);
  w.distance_limit = spread.distance_limit;
  if (!(w.distance > w.distance_limit)) return std::nullopt;
  return w;
}

template <class Real>
std::vector<IntervalWarningOf<Real>> data_warnings(int group, const curves::GroupFitOf<Real>& g,
                                                   const LevelLimits<Real>& interval,
                                                   const CovariateSpread* spread, const Real* at) {
  std::vector<IntervalWarningOf<Real>> warnings;
  // The three checks all run before the loop starts, and their order here is the order of the
  // warnings. A null spread leaves out the covariate check only.
  for (const std::optional<IntervalWarningOf<Real>>& w :
       {beyond_follow_up(group, g, interval), heavy_ties(group, g.risk),
        spread ? covariates_outside_data(group, *spread, at) : std::nullopt}) {
    if (w) warnings.push_back(*w);
  }
  return warnings;
}

template <class Real>
std::string data_warning_text(const IntervalWarningOf<Real>& warning,
                              const std::vector<std::string>& covariate_names) {
  switch (warning.kind) {
    case WarningKind::kBeyondFollowUp: return follow_up_text(warning);
    case WarningKind::kHeavyTies: return ties_text(warning);
    case WarningKind::kCovariatesOutsideData: return outside_data_text(warning, covariate_names);
    // Warnings of the other kinds can share a list with these, but their wording is not made here.
    default: return "unknown warning";
  }
}

// Lists the templates to be built for one real type; callers elsewhere can link only to what it
// names, so a new public template needs an entry.
#define COXPCT_DATA_WARNINGS_INSTANCE(Real)                                                              \
  template CovariateSpread covariate_spread(const curves::RiskSetsOf<Real>&);                           \
  template std::optional<IntervalWarningOf<Real>> beyond_follow_up(int, const curves::GroupFitOf<Real>&, \
                                                                   const LevelLimits<Real>&);            \
  template std::optional<IntervalWarningOf<Real>> heavy_ties(int, const curves::RiskSetsOf<Real>&);     \
  template std::optional<IntervalWarningOf<Real>> covariates_outside_data(int, const CovariateSpread&,  \
                                                                          const Real*);                  \
  template std::vector<IntervalWarningOf<Real>> data_warnings(int, const curves::GroupFitOf<Real>&,      \
                                                              const LevelLimits<Real>&,                  \
                                                              const CovariateSpread*, const Real*);      \
  template std::string data_warning_text(const IntervalWarningOf<Real>&, const std::vector<std::string>&);
COXPCT_DATA_WARNINGS_INSTANCE(float)
COXPCT_DATA_WARNINGS_INSTANCE(double)
#undef COXPCT_DATA_WARNINGS_INSTANCE

}  // namespace coxpct::intervals
