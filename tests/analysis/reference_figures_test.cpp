// The named-column mode against R's survival package, on the models of
// tests/reference that the mode fits today (numeric and categorical
// covariates, strata, case weights, one or several censoring and event
// codes, two groups), with Breslow's ties and with Efron's (coxph's ties =
// "efron", and survfit's terms of such a fit in the curve and its
// variance): the fits, the hazard increments, the curves and their
// variances, the percentile times, each group's interval and the exact
// limits of the difference, all as R computed them once
// (tests/reference/make-figures.R), by the console's inversion (the steps
// on the plain scale), which the figures follow. Four of the models are
// real data sets of the kind the survival package ships (veteran, lung,
// gbsg, nwtco), the rest fixtures that show one thing each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "dataset/dataset.h"
#include "tests/support/reference_figures.h"

namespace coxpct::analysis {
namespace {

using coxpct::testing::FigureTable;
using coxpct::testing::ReferenceModel;
using coxpct::testing::ReferencePoint;

// How closely the mode agrees with R. The mode reads the data into
// doubles and computes in double throughout, and both it and R iterate
// until the log-likelihood changes by less than 1e-12 relatively, so each
// figure is held to 1e-9 relative, well above what is left of either
// iteration and of double rounding (the largest difference seen on these
// models is given after each). (In single precision these were 2e-4 of a
// standard error, 1e-4, 1e-6, 2e-5, 1e-5 and 2e-4, the figures
// tests/app/single_precision_agreement.h keeps for the console.)
//
// The coefficients (4.1e-11, gbsg).
constexpr double kCoefficientTolerance = 1e-9;
// The standard errors (5.1e-12).
constexpr double kStandardErrorTolerance = 1e-9;
// The maximised log-likelihood (1.0e-15).
constexpr double kLogLikelihoodTolerance = 1e-9;
// Each hazard increment at the centre, the events over a risk-set sum
// (2.4e-12), and the Breslow cumulative hazard, their running sum
// (9.4e-13).
constexpr double kHazardTolerance = 1e-9;
// The curve, a probability formed as a running product (5.7e-12).
constexpr double kCurveTolerance = 1e-9;
// The curve's variance, from running sums and the covariance of the
// coefficients (7.0e-12).
constexpr double kVarianceTolerance = 1e-9;
// Absolute, below it: a variance in the tail of a curve near 0 is formed
// from terms that cancel, and R's figure keeps no more digits there than
// the mode's (both near the least normal double).
constexpr double kVarianceFloor = 1e-300;
// A percentile time, interpolated between two event times (5.0e-12).
constexpr double kTimeTolerance = 1e-9;
// Relative to the largest event time: a limit is an event time or the
// difference of two, each the double of its decimal text in both programs
// (0 seen).
constexpr double kEventTimeTolerance = 1e-15;
// A limit is compared only where no standardised distance that could move
// it lies within this share of the chi-squared quantile: the distances
// carry the errors of the curve and its variance, and one on the other
// side of the quantile from R's moves the limit by a whole event time.
constexpr double kLimitMargin = 1e-7;

const std::vector<double> kPercentiles = {0.25, 0.5, 0.75};

dataset::ReadOptions read_options(const ReferenceModel& m) {
  dataset::ReadOptions options;
  options.time = m.time;
  options.event = m.status;
  options.group = m.group;
  options.covariates = m.covariates;
  options.groups = std::make_pair(m.groups.at(0), m.groups.at(1));
  options.event_codes = {m.censored, m.event};
  options.factors = m.factors;
  options.weights = m.weights;
  options.strata = m.strata;
  options.references = m.reference;
  return options;
}

// The p of the figures as R writes it (0.25, 0.5, 0.75).
std::string p_text(double p) { return p == 0.5 ? "0.5" : p == 0.25 ? "0.25" : "0.75"; }

// The figures files, read once for every model.
struct Figures {
  FigureTable fits{"fits"};
  FigureTable coefficients{"coefficients"};
  FigureTable hazard{"hazard"};
  FigureTable curves{"curves"};
  FigureTable percentiles{"percentiles"};
  FigureTable differences{"differences"};
};

const Figures& figures() {
  static const Figures read;
  return read;
}

double relative_error(double actual, double expected) {
  return std::fabs(actual - expected) / std::max(std::fabs(expected), 1e-300);
}

// A model of the figures with the ties it is fitted with.
struct ModelAndTies {
  const char* model;
  const char* ties;  // "breslow" or "efron", as the figures name them
};

std::ostream& operator<<(std::ostream& out, const ModelAndTies& m) {
  return out << m.model << " " << m.ties;
}

class AgainstR : public ::testing::TestWithParam<ModelAndTies> {
 protected:
  void SetUp() override {
    model_ = coxpct::testing::reference_model(GetParam().model);
    ties_ = GetParam().ties;
    data_ = dataset::read_dataset(coxpct::testing::reference_data_path(model_.data),
                                  read_options(model_));
    // The fits take the rows over: the means first.
    means_ = dataset::regressor_means(data_);
    IntervalMethods methods = console_methods();
    methods.ties = ties_ == "efron" ? TieMethod::kEfron : TieMethod::kBreslow;
    analysis_ = std::make_unique<NamedAnalysis>(data_, intervals::ShownLimits::kExact, methods);
  }

  FigureTable::Filter of_group(int g) const {
    return {{"model", model_.id}, {"ties", ties_}, {"group", model_.groups.at(g - 1)}};
  }

  double fit_quantity(int g, const std::string& quantity) const {
    FigureTable::Filter where = of_group(g);
    where["quantity"] = quantity;
    return figures().fits.row(where).number("value");
  }

  // The point as an --at gives it, a level for a categorical covariate.
  CovariateSet covariate_set(const ReferencePoint& point) const {
    std::string at;
    for (const std::string& name : model_.covariates) {
      at += (at.empty() ? "" : ",") + name + "=" + point.covariates.at(name);
    }
    for (const auto& [name, value] : point.strata) at += (at.empty() ? "" : ",") + name + "=" + value;
    const std::vector<std::string> sets = at.empty() ? std::vector<std::string>{} : std::vector<std::string>{at};
    return covariate_sets(sets, data_.covariates, means_, data_.strata_columns, data_.strata).at(0);
  }

  double largest_event_time() const {
    double largest = 0.0;
    for (int g = 1; g <= 2; ++g) {
      const curves::GroupFitOf<double>& fit = analysis_->group(g);
      if (fit.risk.NE > 0) largest = std::max(largest, std::fabs(fit.risk.ue()(fit.risk.NE)));
    }
    return largest;
  }

  void expect_curves(const std::string& point, const std::string& where) const;
  void expect_percentile(const Comparison& c, int g, const std::string& point,
                         const std::string& where) const;
  void expect_difference(const Comparison& c, const std::string& point,
                         const std::string& where) const;

  ReferenceModel model_;
  std::string ties_;
  dataset::Dataset data_;
  std::vector<double> means_;
  std::unique_ptr<NamedAnalysis> analysis_;
};

TEST_P(AgainstR, RowsEventsAndFitsAreCoxphs) {
  const FigureTable& coefficients = figures().coefficients;
  for (int g = 1; g <= 2; ++g) {
    SCOPED_TRACE("group " + model_.groups[g - 1]);
    const dataset::GroupCounts& counts = data_.groups[g - 1].counts;
    EXPECT_EQ(counts.rows, fit_quantity(g, "rows"));
    EXPECT_EQ(counts.used, fit_quantity(g, "used"));
    EXPECT_EQ(counts.missing_time + counts.missing_event + counts.missing_covariate + counts.missing_stratum,
              fit_quantity(g, "missing"));
    EXPECT_EQ(counts.events, fit_quantity(g, "events"));
    EXPECT_EQ(counts.zero_weight, fit_quantity(g, "zero_weight"));
    if (counts.weight_sum) {
      EXPECT_LE(relative_error(*counts.weight_sum, fit_quantity(g, "weight_sum")), 1e-15);
    }
    if (!analysis_->adjusted()) continue;

    const curves::GroupModelOf<double>& fit = analysis_->group(g).fit;
    EXPECT_LE(relative_error(fit.ALOGLK, fit_quantity(g, "loglik")), kLogLikelihoodTolerance)
        << fit.ALOGLK;
    const std::vector<FigureTable::Row> rows = coefficients.rows(of_group(g));
    ASSERT_EQ(static_cast<int>(rows.size()), fit.NEF);
    for (int k = 1; k <= fit.NEF; ++k) {
      const FigureTable::Row& r = rows[static_cast<std::size_t>(k - 1)];
      ASSERT_EQ(r.text("coefficient"), data_.regressors[static_cast<std::size_t>(k - 1)]);
      const double se = r.number("se");
      EXPECT_LE(relative_error(fit.coef()(k, 1), r.number("estimate")), kCoefficientTolerance)
          << r.text("coefficient") << " " << fit.coef()(k, 1);
      EXPECT_LE(relative_error(fit.coef()(k, 2), se), kStandardErrorTolerance)
          << r.text("coefficient") << " " << fit.coef()(k, 2);
    }
  }
}

// R writes the increments and their running sum, the Breslow cumulative
// hazard, at regressors 0; the mode's are at its centre, the group's
// covariate means, which multiplies them by exp(beta . mean).
TEST_P(AgainstR, HazardIncrementsAreRs) {
  const FigureTable& hazard = figures().hazard;
  const FigureTable& coefficients = figures().coefficients;
  // Each stratum's hazard (one, "", unstratified), formed by a comparison
  // in the stratum.
  const std::vector<std::vector<std::string>> strata =
      data_.strata.empty() ? std::vector<std::vector<std::string>>{{}} : data_.strata;
  for (std::size_t s = 0; s < strata.size(); ++s) {
    std::string at;
    std::string stratum;
    for (std::size_t k = 0; k < strata[s].size(); ++k) {
      at += (k == 0 ? "" : ",") + data_.strata_columns[k] + "=" + strata[s][k];
    }
    stratum = at;
    if (!at.empty()) {
      analysis_->compare(0, covariate_sets({at}, data_.covariates, means_, data_.strata_columns, data_.strata).at(0),
                         {0.5}, false);
    }
    for (int g = 1; g <= 2; ++g) {
      SCOPED_TRACE("group " + model_.groups[g - 1] + ", stratum " + stratum);
      if (!data_.strata.empty() && data_.groups[static_cast<std::size_t>(g - 1)].stratum_rows[s] == 0) continue;
      double shift = 0.0;
      for (const FigureTable::Row& r : coefficients.rows(of_group(g))) {
        shift += r.number("estimate") * r.number("centre");
      }
      const curves::GroupFitOf<double>& fit = analysis_->group(g);
      FigureTable::Filter where = of_group(g);
      where["stratum"] = stratum;
      const std::vector<FigureTable::Row> rows = hazard.rows(where);
      ASSERT_EQ(static_cast<int>(rows.size()), fit.risk.NE);
      for (int i = 1; i <= fit.risk.NE; ++i) {
        const FigureTable::Row& r = rows[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(fit.risk.ue()(i), r.number("time")) << i;
        EXPECT_LE(relative_error(fit.risk.de()(i), r.number("event_weight")), 1e-15) << i;
        EXPECT_LE(relative_error(fit.curve.haz()(i), r.number("hazard") * std::exp(shift)),
                  kHazardTolerance)
            << "event time " << r.text("time");
        EXPECT_LE(relative_error(fit.curve.cumhaz()(i), r.number("cumhaz") * std::exp(shift)),
                  kHazardTolerance)
            << "cumulative hazard at " << r.text("time");
      }
    }
  }
}

void AgainstR::expect_curves(const std::string& point, const std::string& where) const {
  const FigureTable& curves = figures().curves;
  for (int g = 1; g <= 2; ++g) {
    FigureTable::Filter filter = of_group(g);
    filter["point"] = point;
    const std::vector<FigureTable::Row> rows = curves.rows(filter);
    const curves::GroupFitOf<double>& fit = analysis_->group(g);
    ASSERT_EQ(static_cast<int>(rows.size()), fit.risk.NE) << where;
    for (int i = 1; i <= fit.risk.NE; ++i) {
      const FigureTable::Row& r = rows[static_cast<std::size_t>(i - 1)];
      EXPECT_LE(relative_error(fit.curve.surv()(i), r.number("surv")), kCurveTolerance)
          << where << ", group " << g << ", event time " << r.text("time") << ": "
          << fit.curve.surv()(i) << " against " << r.text("surv");
      const double svar = r.number("svar");
      EXPECT_LE(std::fabs(fit.variance.svar()(i) - svar),
                std::max(kVarianceTolerance * svar, kVarianceFloor))
          << where << ", group " << g << ", event time " << r.text("time") << ": "
          << fit.variance.svar()(i) << " against " << svar;
    }
  }
}

void expect_limit(double actual, const FigureTable::Row& r, const std::string& column,
                  double tolerance, const std::string& where) {
  EXPECT_NEAR(actual, r.number(column), tolerance) << where << " " << column;
}

void AgainstR::expect_percentile(const Comparison& c, int g, const std::string& point,
                                 const std::string& where) const {
  const FigureTable& percentiles = figures().percentiles;
  FigureTable::Filter filter = of_group(g);
  filter["point"] = point;
  filter["p"] = p_text(c.p);
  const FigureTable::Row r = percentiles.row(filter);
  const std::optional<double>& time = c.figures.group(g).time;
  ASSERT_EQ(time.has_value(), r.text("end") == "reported") << where << ": R says " << r.text("end");
  if (!time) return;
  EXPECT_LE(relative_error(*time, r.number("time")), kTimeTolerance)
      << where << ": " << *time << " against " << r.text("time");
  const double tolerance = kEventTimeTolerance * largest_event_time();
  const intervals::LevelLimits<double>& limits = c.figures.group(g).interval;
  const std::pair<const std::optional<intervals::Limits<double>>*, std::string> levels[] = {
      {&limits.ci95, "95"}, {&limits.ci90, "90"}};
  for (const auto& [interval, level] : levels) {
    if (r.number("margin_" + level) < kLimitMargin) continue;
    ASSERT_EQ(interval->has_value(), !r.text("lower_" + level).empty()) << where << " " << level;
    if (!*interval) continue;
    expect_limit((*interval)->lower, r, "lower_" + level, tolerance, where);
    expect_limit((*interval)->upper, r, "upper_" + level, tolerance, where);
  }
}

void AgainstR::expect_difference(const Comparison& c, const std::string& point,
                                 const std::string& where) const {
  const FigureTable& differences = figures().differences;
  const FigureTable::Row r = differences.row({{"model", model_.id},
                                              {"ties", ties_},
                                              {"point", point},
                                              {"p", p_text(c.p)},
                                              {"first", model_.groups[0]},
                                              {"second", model_.groups[1]}});
  ASSERT_TRUE(c.figures.difference.has_value()) << where;
  const double scale = std::fabs(*c.figures.group(1).time) + std::fabs(*c.figures.group(2).time);
  EXPECT_NEAR(*c.figures.difference, r.number("difference"), kTimeTolerance * scale) << where;
  const double tolerance = kEventTimeTolerance * 2.0 * largest_event_time();
  const std::pair<const std::optional<intervals::Limits<double>>*, std::string> levels[] = {
      {&c.figures.exact.ci95, "95"}, {&c.figures.exact.ci90, "90"}};
  for (const auto& [interval, level] : levels) {
    if (r.number("margin_" + level) < kLimitMargin) continue;
    ASSERT_EQ(interval->has_value(), !r.text("lower_" + level).empty()) << where << " " << level;
    if (!*interval) continue;
    EXPECT_NEAR((*interval)->lower, r.number("lower_" + level), tolerance) << where << " " << level;
    EXPECT_NEAR((*interval)->upper, r.number("upper_" + level), tolerance) << where << " " << level;
  }
}

TEST_P(AgainstR, CurvesTimesAndIntervalsFollowRsHazard) {
  for (const ReferencePoint& point : coxpct::testing::reference_points(model_.id)) {
    const std::vector<Comparison> results =
        analysis_->compare(0, covariate_set(point), kPercentiles, false);
    expect_curves(point.id, model_.id + " " + point.id);
    for (const Comparison& c : results) {
      const std::string where = model_.id + " " + point.id + " p = " + p_text(c.p);
      for (int g = 1; g <= 2; ++g) expect_percentile(c, g, point.id, where);
      if (c.figures.group(1).time && c.figures.group(2).time) expect_difference(c, point.id, where);
    }
  }
}

// Efron's ties for every model with covariates (a model without them has
// the product-limit curve, whatever the ties).
INSTANTIATE_TEST_SUITE_P(
    Models, AgainstR,
    ::testing::Values(ModelAndTies{"veteran", "breslow"}, ModelAndTies{"veteran", "efron"},
                      ModelAndTies{"veteran_months", "breslow"},
                      ModelAndTies{"veteran_months", "efron"},
                      ModelAndTies{"veteran_km", "breslow"}, ModelAndTies{"lung", "breslow"},
                      ModelAndTies{"lung", "efron"}, ModelAndTies{"gbsg_numeric", "breslow"},
                      ModelAndTies{"gbsg_numeric", "efron"},
                      ModelAndTies{"nwtco_numeric", "breslow"},
                      ModelAndTies{"nwtco_numeric", "efron"}, ModelAndTies{"hand", "breslow"},
                      ModelAndTies{"hand", "efron"}, ModelAndTies{"ties", "breslow"},
                      ModelAndTies{"ties", "efron"}, ModelAndTies{"factor_indicators", "breslow"},
                      ModelAndTies{"factor_indicators", "efron"},
                      ModelAndTies{"strata_none", "breslow"}, ModelAndTies{"strata_none", "efron"},
                      ModelAndTies{"factor_text", "breslow"}, ModelAndTies{"factor_text", "efron"},
                      ModelAndTies{"factor_reference", "breslow"}, ModelAndTies{"factor_reference", "efron"},
                      ModelAndTies{"veteran_celltype", "breslow"}, ModelAndTies{"veteran_celltype", "efron"},
                      ModelAndTies{"veteran_celltype_squamous", "breslow"}, ModelAndTies{"veteran_celltype_squamous", "efron"},
                      ModelAndTies{"pbc", "breslow"}, ModelAndTies{"pbc", "efron"},
                      ModelAndTies{"pbc_any_end", "breslow"}, ModelAndTies{"pbc_any_end", "efron"},
                      ModelAndTies{"codes_disease", "breslow"}, ModelAndTies{"codes_disease", "efron"},
                      ModelAndTies{"codes_any_death", "breslow"}, ModelAndTies{"codes_any_death", "efron"},
                      ModelAndTies{"weights_integer", "breslow"}, ModelAndTies{"weights_integer", "efron"},
                      ModelAndTies{"weights_expanded", "breslow"}, ModelAndTies{"weights_expanded", "efron"},
                      ModelAndTies{"weights_real", "breslow"}, ModelAndTies{"weights_real", "efron"},
                      ModelAndTies{"weights_real_km", "breslow"},
                      ModelAndTies{"strata", "breslow"}, ModelAndTies{"strata", "efron"},
                      ModelAndTies{"strata_one", "breslow"}, ModelAndTies{"strata_one", "efron"},
                      ModelAndTies{"strata_two", "breslow"}, ModelAndTies{"strata_two", "efron"},
                      ModelAndTies{"strata_km", "breslow"},
                      ModelAndTies{"strata_factor_weights", "breslow"}, ModelAndTies{"strata_factor_weights", "efron"},
                      ModelAndTies{"veteran_strata", "breslow"}, ModelAndTies{"veteran_strata", "efron"},
                      ModelAndTies{"lung_strata", "breslow"}, ModelAndTies{"lung_strata", "efron"},
                      ModelAndTies{"veteran_prior_strata", "breslow"}, ModelAndTies{"veteran_prior_strata", "efron"}),
    [](const ::testing::TestParamInfo<ModelAndTies>& info) {
      return std::string(info.param.model) + "_" + info.param.ties;
    });

}  // namespace
}  // namespace coxpct::analysis
