// Efron's increments of the hazard, its variance term and the curve's
// gradient term: a hand computation, Breslow's figures where no failures
// are tied, and R's survfit for the Efron fits of the reference models
// (tests/reference), for both instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "estimation/estimation.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"
#include "tests/support/reference_figures.h"
#include "tests/support/reference_groups.h"

namespace coxpct {
namespace {

using testing::FigureTable;
using testing::ReferenceGroup;
using testing::ReferenceModel;
using testing::ReferencePoint;

// One stratum's rows as the routines take them: column 1 time, column 2
// censoring code (0 event), column 3 unread, then the covariates; with the
// linear predictors and frequencies of the rows.
template <class Real>
struct Rows {
  int n = 0;
  int nc = 0;
  std::vector<Real> a;
  std::vector<Real> w;
  std::vector<Real> f;
  ColMajor<Real> view() { return {a.data(), n, nc + 3, n}; }
};

template <class Real>
struct Increments {
  std::vector<Real> haz;
  std::vector<Real> hvar;
  std::vector<Real> zb;  // ne x nc, leading dimension n
  int n = 0;
  Real mean(int i, int k) const { return zb[static_cast<std::size_t>(k - 1) * n + i - 1]; }
};

template <class Real>
Increments<Real> increments(const Rows<Real>& rows, const std::vector<Real>& ue,
                            bool frequencies) {
  Increments<Real> out{std::vector<Real>(rows.n, Real(-7)), std::vector<Real>(rows.n, Real(-7)),
                       std::vector<Real>(std::size_t(rows.n) * rows.nc, Real(-7)), rows.n};
  efron_increments(static_cast<int>(ue.size()), rows.n, rows.nc, rows.nc + 3, rows.a.data(),
                   ue.data(), rows.w.data(), frequencies ? rows.f.data() : nullptr,
                   out.haz.data(), out.hvar.data(), out.zb.data());
  return out;
}

// Rows of (time, code, covariates...), W and f given.
template <class Real>
Rows<Real> rows_of(const std::vector<std::vector<double>>& values, std::vector<double> w,
                   std::vector<double> f) {
  Rows<Real> r;
  r.n = static_cast<int>(values.size());
  r.nc = static_cast<int>(values.front().size()) - 2;
  r.a.assign(std::size_t(r.n) * (r.nc + 3), Real(0));
  const ColMajor<Real> a = r.view();
  for (int i = 1; i <= r.n; ++i) {
    const std::vector<double>& v = values[std::size_t(i - 1)];
    a(i, 1) = static_cast<Real>(v[0]);
    a(i, 2) = static_cast<Real>(v[1]);
    for (int k = 1; k <= r.nc; ++k) a(i, k + 3) = static_cast<Real>(v[std::size_t(k + 1)]);
  }
  r.w.assign(w.begin(), w.end());
  r.f.assign(f.begin(), f.end());
  return r;
}

template <class Real>
class EfronIncrements : public ::testing::Test {};
using Instances = ::testing::Types<float, double>;
TYPED_TEST_SUITE(EfronIncrements, Instances);

// Times 1, 2, 2, 3, all failures, covariate 1, 2, 4, 3, W = 0. At time 2
// the risk set is 3 (x sum 9) and the tied pair 2 (x sum 6): the terms
// have S0 - c Sd = 3 and 2, S1 - c Sd1 = 9 and 6, so
//   haz = 1/3 + 1/2 = 5/6, hvar = 1/9 + 1/4 = 13/36,
//   zb = (9/9 + 6/4) / (5/6) = 3;
// the single failures are Breslow's: 1/4, 1/16, 10/4 and 1, 1, 3.
TYPED_TEST(EfronIncrements, HandComputation) {
  using Real = TypeParam;
  const Rows<Real> rows = rows_of<Real>({{1, 0, 1}, {2, 0, 2}, {2, 0, 4}, {3, 0, 3}},
                                        {0, 0, 0, 0}, {1, 1, 1, 1});
  const Increments<Real> h = increments(rows, std::vector<Real>{1, 2, 3}, false);
  EXPECT_EQ(h.haz[0], Real(0.25));
  EXPECT_EQ(h.hvar[0], Real(0.0625));
  EXPECT_EQ(h.mean(1, 1), Real(2.5));
  EXPECT_FLOAT_EQ(h.haz[1], 5.0f / 6);
  EXPECT_FLOAT_EQ(h.hvar[1], 13.0f / 36);
  EXPECT_FLOAT_EQ(h.mean(2, 1), 3.0f);
  EXPECT_EQ(h.haz[2], Real(1));
  EXPECT_EQ(h.hvar[2], Real(1));
  EXPECT_EQ(h.mean(3, 1), Real(3));
  // The extents beyond the event times are cleared.
  EXPECT_EQ(h.haz[3], Real(0));
  EXPECT_EQ(h.hvar[3], Real(0));
  EXPECT_EQ(h.mean(4, 1), Real(0));
}

// The same rows with frequencies 1, 2, 1, 1, and two rows that take no
// part: one of frequency 0 (a failure at time 2) and one without a time.
// At time 1 the risk set is 5 (x sum 12): 1/5, 1/25, 12/5. The pair at time
// 2 has D = 3 in a risk set of 4 (x sum 11) and its own risk 3 (x sum 8):
// the terms have 4 and 2.5, 11 and 7, each counting D/2, so
//   haz = 1.5 (1/4 + 1/2.5) = 0.975, hvar = 1.5 (1/16 + 1/6.25) = 0.33375,
//   zb = (11/16 + 7/6.25) / (1/4 + 1/2.5) = 1.8075 / 0.65.
TYPED_TEST(EfronIncrements, HandComputationWithFrequencies) {
  using Real = TypeParam;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Rows<Real> rows =
      rows_of<Real>({{1, 0, 1}, {2, 0, 2}, {2, 0, 4}, {3, 0, 3}, {2, 0, 50}, {nan, 0, 60}},
                    {0, 0, 0, 0, 0, 0}, {1, 2, 1, 1, 0, 1});
  const Increments<Real> h = increments(rows, std::vector<Real>{1, 2, 3}, true);
  EXPECT_FLOAT_EQ(h.haz[0], 0.2f);
  EXPECT_FLOAT_EQ(h.hvar[0], 0.04f);
  EXPECT_FLOAT_EQ(h.mean(1, 1), 2.4f);
  EXPECT_FLOAT_EQ(h.haz[1], 0.975f);
  EXPECT_FLOAT_EQ(h.hvar[1], 0.33375f);
  EXPECT_FLOAT_EQ(h.mean(2, 1), static_cast<float>(1.8075 / 0.65));
  EXPECT_EQ(h.haz[2], Real(1));
  EXPECT_EQ(h.mean(3, 1), Real(3));
}

// Where no two failures share a time, each increment is Breslow's as the
// Breslow path forms it: haz = D/S (YDCOM's S through COMB), hvar =
// haz/S0 and zb = ESTIMATE's means. Double: the same sums in the same
// order, so the same bits; float: the Breslow path rounds each sum to
// float before dividing, this routine once after, so within a few
// spacings of float.
TYPED_TEST(EfronIncrements, WithoutTiedFailuresAreBreslows) {
  using Real = TypeParam;
  std::mt19937 random(424242);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int trial = 0; trial < 10; ++trial) {
    const int n = 40 + 10 * trial;
    std::vector<std::vector<double>> values;
    std::vector<double> w;
    for (int i = 1; i <= n; ++i) {
      const bool censored = uniform(random) < 0.3;
      // Failures at times of their own; censored rows tie with them.
      const double time = censored ? std::ceil(uniform(random) * n) : i;
      values.push_back({time, censored ? 1.0 : 0.0, normal(random), std::round(uniform(random))});
      w.push_back(0.5 * normal(random));
    }
    std::sort(values.begin(), values.end(),
              [](const auto& x, const auto& y) { return x[0] < y[0]; });
    const Rows<Real> rows = rows_of<Real>(values, w, std::vector<double>(n, 1.0));
    const int m = rows.nc + 3;
    std::vector<Real> u(n), r(n), d(n), s(n), ue(n), re(n), de(n), se(n);
    int nu = 0;
    int ne = 0;
    RANK(n, m, 1, rows.a.data(), u.data(), nu);
    YDCOM(n, m, nu, u.data(), rows.a.data(), r.data(), d.data(), s.data(), rows.w.data());
    COMB(n, nu, u.data(), ue.data(), ne, s.data(), r.data(), d.data(), re.data(), de.data(),
         se.data());
    std::vector<Real> s0(n), s1(std::size_t(n) * rows.nc), zb(std::size_t(n) * rows.nc);
    ESTIMATE(ne, n, rows.nc, m, rows.a.data(), ue.data(), s0.data(), s1.data(), zb.data(),
             rows.w.data());
    ue.resize(std::size_t(ne));
    const Increments<Real> e = increments(rows, ue, false);
    const double spacing = kSingle<Real> ? 4 * 0x1p-23 : 0.0;
    for (int i = 1; i <= ne; ++i) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", time " + std::to_string(i));
      ASSERT_EQ(de[i - 1], Real(1));
      const double haz = static_cast<double>(de[i - 1]) / se[i - 1];
      EXPECT_LE(std::fabs(e.haz[i - 1] - haz), spacing * haz);
      const double hvar = haz / s0[i - 1];
      EXPECT_LE(std::fabs(e.hvar[i - 1] - hvar), spacing * hvar);
      for (int k = 1; k <= rows.nc; ++k) {
        const double mean = zb[std::size_t(k - 1) * n + i - 1];
        EXPECT_LE(std::fabs(e.mean(i, k) - mean), spacing * std::fabs(mean)) << k;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Against R's survfit

// The models with Efron fits and curves: numeric and categorical
// covariates, strata, whole and real frequencies, heavy ties.
const char* const kModels[] = {
    "veteran",     "veteran_months", "veteran_celltype", "veteran_strata", "veteran_prior_strata",
    "lung",        "lung_strata",    "pbc",              "colon",          "colon_strata",
    "nwtco",       "gbsg",           "hand",             "ties",           "factor_reference",
    "strata",      "strata_two",     "strata_factor_weights", "weights_integer", "weights_real",
    "codes_disease", "groups_three"};

FigureTable::Filter of(const std::string& model, const std::string& group) {
  return {{"model", model}, {"ties", "efron"}, {"group", group}};
}

// R's fit of one group: coefficients, centre, covariance.
struct ReferenceFit {
  std::vector<double> beta;
  std::vector<double> centre;
  std::vector<double> cov;  // p x p
  int p() const { return static_cast<int>(beta.size()); }
};

ReferenceFit reference_fit(const ReferenceModel& m, const std::string& group) {
  static const FigureTable coefficients("coefficients");
  static const FigureTable covariance("covariance");
  ReferenceFit fit;
  for (const FigureTable::Row& r : coefficients.rows(of(m.id, group))) {
    fit.beta.push_back(r.number("estimate"));
    fit.centre.push_back(r.number("centre"));
  }
  for (const FigureTable::Row& r : covariance.rows(of(m.id, group))) {
    fit.cov.push_back(r.number("value"));
  }
  return fit;
}

// The point's regressors, as the group's are formed.
std::vector<double> point_regressors(const ReferenceGroup& g, const ReferencePoint& point) {
  std::vector<double> z;
  for (const std::string& name : g.regressor_names) {
    const std::size_t equals = name.find('=');
    if (equals == std::string::npos) {
      z.push_back(std::stod(point.covariates.at(name)));
    } else {
      z.push_back(point.covariates.at(name.substr(0, equals)) == name.substr(equals + 1) ? 1.0
                                                                                         : 0.0);
    }
  }
  return z;
}

std::string point_stratum(const ReferenceModel& m, const ReferencePoint& point) {
  std::string label;
  for (const std::string& s : m.strata) {
    label += (label.empty() ? "" : ",") + s + "=" + point.strata.at(s);
  }
  return label;
}

// The rows of one stratum in ascending order of time (rows of equal times
// in their order), as the curve takes them; W = beta . (x - centre), or
// beta . x when `raw`.
template <class Real>
Rows<Real> stratum_rows(const ReferenceGroup& g, const ReferenceFit& fit,
                        const std::string& stratum, bool raw) {
  std::vector<int> kept;
  for (int i = 0; i < g.rows(); ++i) {
    if (g.stratum_label[std::size_t(i)] == stratum) kept.push_back(i);
  }
  std::stable_sort(kept.begin(), kept.end(), [&](int x, int y) { return g.time[x] < g.time[y]; });
  std::vector<std::vector<double>> values;
  std::vector<double> w, f;
  for (int i : kept) {
    std::vector<double> row = {g.time[i], 1.0 - g.event[i]};
    double eta = 0.0;
    for (int k = 0; k < fit.p(); ++k) {
      const double x = g.regressors[std::size_t(k)][std::size_t(i)];
      row.push_back(x);
      eta += fit.beta[std::size_t(k)] * (raw ? x : x - fit.centre[std::size_t(k)]);
    }
    values.push_back(row);
    w.push_back(eta);
    f.push_back(g.weight[std::size_t(i)]);
  }
  return rows_of<Real>(values, w, f);
}

double relative_error(double actual, double expected) {
  return std::fabs(actual - expected) / std::max(std::fabs(expected), 1e-300);
}

// survfit's Efron figures against the routine's: each curve's increments
// at the centre, the running sums of the variance term, and the quadratic
// form of the gradient term with coxph's covariance; the raw increments at
// regressors 0 (hazard.csv). Double to 1e-12 (sums of the same terms in
// another order; 8.2e-15 seen); float to the rounding of the data and of
// the linear predictors to float, 2e-6 (2.6e-7 seen).
TYPED_TEST(EfronIncrements, AreSurvfitsForEfronFits) {
  using Real = TypeParam;
  const double tolerance = kSingle<Real> ? 2e-6 : 1e-12;
  const FigureTable curves("curves");
  const FigureTable hazard("hazard");
  int compared = 0;
  for (const char* id : kModels) {
    const ReferenceModel m = testing::reference_model(id);
    const std::vector<ReferencePoint> points = testing::reference_points(id);
    for (const std::string& group : m.groups) {
      const ReferenceGroup g = testing::reference_group(m, group);
      const ReferenceFit fit = reference_fit(m, group);
      const bool weighted = !m.weights.empty();
      for (const ReferencePoint& point : points) {
        SCOPED_TRACE(m.id + " group " + group + " " + point.id);
        FigureTable::Filter where = of(m.id, group);
        where["point"] = point.id;
        const std::vector<FigureTable::Row> rows = curves.rows(where);
        if (rows.empty()) continue;  // no events in the point's stratum
        const std::string stratum = point_stratum(m, point);
        std::vector<Real> ue;
        for (const FigureTable::Row& r : rows) ue.push_back(static_cast<Real>(r.number("time")));
        const Rows<Real> centred = stratum_rows<Real>(g, fit, stratum, false);
        const Increments<Real> e = increments(centred, ue, weighted);
        const std::vector<double> z = point_regressors(g, point);
        double hvar = 0.0;
        std::vector<double> gradient(z.size(), 0.0);
        for (int i = 1; i <= static_cast<int>(ue.size()); ++i) {
          const FigureTable::Row& r = rows[std::size_t(i - 1)];
          EXPECT_LE(relative_error(e.haz[i - 1], r.number("hazard")), tolerance) << i;
          hvar += e.hvar[i - 1];
          EXPECT_LE(relative_error(hvar, r.number("hvar")), tolerance) << i;
          double qform = 0.0;
          for (int k = 1; k <= fit.p(); ++k) {
            gradient[k - 1] += (z[k - 1] - e.mean(i, k)) * e.haz[i - 1];
          }
          for (int k = 0; k < fit.p(); ++k) {
            for (int l = 0; l < fit.p(); ++l) {
              qform += gradient[k] * fit.cov[std::size_t(l) * fit.p() + k] * gradient[l];
            }
          }
          // The gradient's terms cancel where the point is near the risk
          // sets' means: the form is held to the variance it is part of.
          EXPECT_LE(std::fabs(qform - r.number("qform")), tolerance * (hvar + r.number("qform")))
              << i;
          ++compared;
        }
        FigureTable::Filter raw = of(m.id, group);
        raw["stratum"] = stratum;
        const std::vector<FigureTable::Row> raw_rows = hazard.rows(raw);
        ASSERT_EQ(raw_rows.size(), ue.size());
        const Increments<Real> at_zero = increments(stratum_rows<Real>(g, fit, stratum, true), ue,
                                                    weighted);
        for (std::size_t i = 0; i < ue.size(); ++i) {
          EXPECT_LE(relative_error(at_zero.haz[i], raw_rows[i].number("hazard")), tolerance) << i;
        }
      }
    }
  }
  EXPECT_GT(compared, 2000);
}

}  // namespace
}  // namespace coxpct
