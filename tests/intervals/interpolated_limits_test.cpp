// The interpolated inversion: a hand computation of the log-log interval,
// the steps and the interpolated inversions where they must agree, a tied
// curve where only the interpolated one gives a proper interval, and on
// random curves the symmetry of the difference's interval and the estimate
// inside it.
#include "intervals/interpolated_limits.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "intervals/distance_scale.h"
#include "intervals/qualifying_pairs.h"

namespace coxpct::intervals {
namespace {

// qchisq(0.95, 1) and qchisq(0.90, 1).
constexpr double kChi95 = 3.841458820694124;
constexpr double kChi90 = 2.7055434540954155;

using Values = std::vector<double>;

struct Curve {
  Values ue;
  Values surv;
  Values svar;

  InterpolatedCurve interpolated(double level, DistanceScale scale) const {
    return InterpolatedCurve(view(ue), view(surv), view(svar), level, scale);
  }
  static Vec1<const double> view(const Values& v) {
    return {v.data(), static_cast<int>(v.size())};
  }
  // Where the straight lines through the points meet the level, as the
  // percentile time is read: between the last point at or above it and the
  // next.
  double estimate(double level) const {
    std::size_t m = 0;
    for (std::size_t i = 0; i < surv.size(); ++i) {
      if (surv[i] >= level) m = i;
    }
    if (m + 1 == surv.size()) return ue[m];
    return ue[m + 1] + (ue[m] - ue[m + 1]) * (level - surv[m + 1]) / (surv[m] - surv[m + 1]);
  }
};

// Six event times, the curve falling through 0.5 between 3 and 4 (the
// estimate 3.8). By hand, with R's log-log band S^exp(+-z s / log S), s =
// sqrt(V) / S the standard error of the cumulative hazard: the band holds
// 0.5 at the event times 3 (0.4837, 0.7300) and 4 (0.3396, 0.5899) only, so
// the steps give [3, 5] (the right end of the step at 4). On the lines,
// with V / S^2 interpolated as well, the band's lower edge reaches 0.5 at t
// = 2.90168838870916 and its upper edge leaves it at 4.85896647200812
// (found by Brent's method on the band's edges, not on the distance).
const Curve kHandCurve{{1, 2, 3, 4, 5, 6},
                       {0.92, 0.80, 0.62, 0.47, 0.36, 0.30},
                       {0.0016, 0.0030, 0.0040, 0.0042, 0.0041, 0.0040}};

TEST(InterpolatedLimits, LogLogIntervalIsTheHandComputedBand) {
  const double level = 0.5;
  const InterpolatedCurve curve = kHandCurve.interpolated(level, DistanceScale::kLogLog);
  const std::optional<Limits<double>> limits = interpolated_time_limits(curve, kChi95);
  ASSERT_TRUE(limits.has_value());
  EXPECT_NEAR(limits->lower, 2.90168838870916, 1e-12);
  EXPECT_NEAR(limits->upper, 4.85896647200812, 1e-12);
  EXPECT_FALSE(limits->open.upper);

  // The steps on the same scale: the distances of the event times, within
  // the quantile at 3 and 4 only.
  std::vector<float> ue(kHandCurve.ue.begin(), kHandCurve.ue.end());
  std::vector<float> distance;
  for (std::size_t j = 0; j < ue.size(); ++j) {
    distance.push_back(static_cast<float>(distance_with_variance(
        DistanceScale::kLogLog, kHandCurve.surv[j], kHandCurve.svar[j], level)));
  }
  const std::optional<Limits<float>> steps =
      percentile_time_limits(vec1(std::as_const(ue)), vec1(std::as_const(distance)),
                             static_cast<float>(kChi95));
  ASSERT_TRUE(steps.has_value());
  EXPECT_EQ(steps->lower, 3.0f);
  EXPECT_EQ(steps->upper, 5.0f);
  // Both hold the estimate.
  EXPECT_LT(limits->lower, kHandCurve.estimate(level));
  EXPECT_GT(limits->upper, kHandCurve.estimate(level));
}

TEST(InterpolatedLimits, DistanceAtEachEventTimeIsTheStepsOwn) {
  for (const DistanceScale scale :
       {DistanceScale::kPlain, DistanceScale::kLogLog, DistanceScale::kLogit}) {
    const InterpolatedCurve curve = kHandCurve.interpolated(0.5, scale);
    for (int j = 1; j <= curve.events(); ++j) {
      const std::size_t k = static_cast<std::size_t>(j - 1);
      EXPECT_NEAR(curve.distance(j, 0.0),
                  distance_with_variance(scale, kHandCurve.surv[k], kHandCurve.svar[k], 0.5),
                  1e-12 * curve.distance(j, 0.0))
          << scale_name(scale) << " " << j;
    }
  }
}

// A curve of whole units tied into a few event times: the steps can only
// give the event times around the estimate, [10, 15] here (the step at 10
// holds the level, the one at 15 does not), or nothing; on the lines the
// interval lies within (5, 15), holds the estimate 11.25 and has width on
// both sides of it.
TEST(InterpolatedLimits, TiedCurveGetsAProperIntervalAroundItsEstimate) {
  const Curve tied{{5, 10, 15, 20},
                   {0.80, 0.55, 0.35, 0.20},
                   {0.80 * 0.80 * 0.004, 0.55 * 0.55 * 0.004, 0.35 * 0.35 * 0.004,
                    0.20 * 0.20 * 0.004}};
  const double level = 0.5;
  std::vector<float> ue(tied.ue.begin(), tied.ue.end());
  std::vector<float> plain;
  for (std::size_t j = 0; j < ue.size(); ++j) {
    const double gap = tied.surv[j] - level;
    plain.push_back(static_cast<float>(gap * gap / tied.svar[j]));
  }
  const std::optional<Limits<float>> steps = percentile_time_limits(
      vec1(std::as_const(ue)), vec1(std::as_const(plain)), static_cast<float>(kChi95));
  ASSERT_TRUE(steps.has_value());
  EXPECT_EQ(steps->lower, 10.0f);
  EXPECT_EQ(steps->upper, 15.0f);

  const double estimate = tied.estimate(level);
  EXPECT_DOUBLE_EQ(estimate, 11.25);
  for (const DistanceScale scale : {DistanceScale::kPlain, DistanceScale::kLogLog}) {
    const std::optional<Limits<double>> limits =
        interpolated_time_limits(tied.interpolated(level, scale), kChi95);
    ASSERT_TRUE(limits.has_value()) << scale_name(scale);
    EXPECT_GT(limits->lower, 5.0) << scale_name(scale);
    EXPECT_LT(limits->lower, 10.0) << scale_name(scale);
    EXPECT_GT(limits->upper, estimate + 0.5) << scale_name(scale);
    EXPECT_LT(limits->upper, 15.0) << scale_name(scale);
  }
}

// A smooth curve at many untied event times: the steps and the lines then
// differ by less than one time between event times, for each group and
// (two such times) for the difference; and every pair of event times the
// steps accept is inside the interpolated set, which tests the same pairs
// there.
TEST(InterpolatedLimits, AgreesWithTheStepsOnAFineUntiedCurve) {
  const auto fine_curve = [](double scale, double spread, int events, double step) {
    Curve c;
    for (int i = 1; i <= events; ++i) {
      const double t = step * i;
      const double s = std::exp(-t / scale);
      c.ue.push_back(t);
      c.surv.push_back(s);
      c.svar.push_back(s * s * spread * (t / scale));
    }
    return c;
  };
  const double step = 0.01;
  const Curve c1 = fine_curve(10.0, 0.02, 3000, step);
  const Curve c2 = fine_curve(7.0, 0.05, 3000, step);
  const double level = 0.5;
  const auto in_float = [](const Values& v) { return std::vector<float>(v.begin(), v.end()); };
  const std::vector<float> ue1 = in_float(c1.ue), ue2 = in_float(c2.ue);
  const auto plain = [level](const Curve& c) {
    std::vector<float> d;
    for (std::size_t j = 0; j < c.ue.size(); ++j) {
      const double gap = c.surv[j] - level;
      d.push_back(static_cast<float>(gap * gap / c.svar[j]));
    }
    return d;
  };
  const std::vector<float> a = plain(c1), b = plain(c2);
  const InterpolatedCurve i1 = c1.interpolated(level, DistanceScale::kPlain);
  const InterpolatedCurve i2 = c2.interpolated(level, DistanceScale::kPlain);
  for (const double q : {kChi95, kChi90}) {
    const auto qf = static_cast<float>(q);
    const std::optional<Limits<float>> s1 =
        percentile_time_limits(vec1(std::as_const(ue1)), vec1(std::as_const(a)), qf);
    const std::optional<Limits<double>> l1 = interpolated_time_limits(i1, q);
    ASSERT_TRUE(s1 && l1);
    EXPECT_NEAR(l1->lower, s1->lower, step);
    EXPECT_NEAR(l1->upper, s1->upper, step);
    const std::optional<Limits<double>> exact = exact_limits(
        vec1(std::as_const(ue1)), vec1(std::as_const(ue2)), vec1(std::as_const(a)),
        vec1(std::as_const(b)), qf);
    const std::optional<Limits<double>> lines = interpolated_difference_limits(i1, i2, q);
    ASSERT_TRUE(exact && lines);
    EXPECT_NEAR(lines->lower, exact->lower, 2 * step);
    EXPECT_NEAR(lines->upper, exact->upper, 2 * step);
    // The pairs of event times within, with a margin for the steps'
    // distances rounded to single precision.
    for (std::size_t i = 0; i < b.size(); i += 7) {
      for (std::size_t j = 0; j < a.size(); j += 7) {
        if (!(static_cast<double>(a[j]) + b[i] <= q * (1.0 - 1e-5))) continue;
        const double d = c1.ue[j] - c2.ue[i];
        EXPECT_LE(lines->lower, d);
        EXPECT_GE(lines->upper, d);
      }
    }
  }
}

// Random curves: distinct times, a curve that falls with flat stretches and
// large drops (by up to 0.9 of its value) to about the level or below,
// variances of a wide range.
Curve random_curve(std::mt19937& random, double level) {
  std::uniform_int_distribution<int> events(1, 30);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> choice(0, 9);
  const int ne = events(random);
  Curve c;
  double t = 0.0;
  double s = 1.0;
  const double fall = 1.0 - std::pow(0.6 * level, 1.0 / ne);
  for (int i = 0; i < ne; ++i) {
    t += 0.05 + 3.0 * unit(random);
    const int kind = choice(random);
    if (kind >= 2) s *= 1.0 - std::min(0.9, (kind == 9 ? 0.4 : 2.0 * fall) * unit(random));
    c.ue.push_back(t);
    c.surv.push_back(s);
    c.svar.push_back(s * s * std::pow(10.0, -3.0 + 2.5 * unit(random)));
  }
  return c;
}

bool reaches(const Curve& c, double level) { return c.surv.back() <= level && level <= c.surv.front(); }

// Swapping the groups negates the interval to the last bit, open sides
// swapped; the estimate lies inside it and in each group's interval.
TEST(InterpolatedLimits, SwappingTheGroupsNegatesTheInterval) {
  std::mt19937 random(20260125);
  int compared = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const double level = trial % 3 == 0 ? 0.25 : trial % 3 == 1 ? 0.5 : 0.75;
    const Curve c1 = random_curve(random, level);
    const Curve c2 = random_curve(random, level);
    if (!reaches(c1, level) || !reaches(c2, level)) continue;
    for (const DistanceScale scale : {DistanceScale::kPlain, DistanceScale::kLogLog}) {
      const InterpolatedCurve i1 = c1.interpolated(level, scale);
      const InterpolatedCurve i2 = c2.interpolated(level, scale);
      for (const double q : {kChi95, kChi90}) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " " << scale_name(scale) << " q "
                                          << q);
        const std::optional<Limits<double>> ab = interpolated_difference_limits(i1, i2, q);
        const std::optional<Limits<double>> ba = interpolated_difference_limits(i2, i1, q);
        ASSERT_TRUE(ab && ba);
        EXPECT_EQ(ba->lower, -ab->upper);
        EXPECT_EQ(ba->upper, -ab->lower);
        EXPECT_EQ(ba->open.lower, ab->open.upper);
        EXPECT_EQ(ba->open.upper, ab->open.lower);
        const double difference = c1.estimate(level) - c2.estimate(level);
        EXPECT_LE(ab->lower, difference + 1e-9);
        EXPECT_GE(ab->upper, difference - 1e-9);
        for (const Curve* c : {&c1, &c2}) {
          const std::optional<Limits<double>> own =
              interpolated_time_limits(c->interpolated(level, scale), q);
          ASSERT_TRUE(own);
          EXPECT_LE(own->lower, c->estimate(level) + 1e-9);
          EXPECT_GE(own->upper, c->estimate(level) - 1e-9);
        }
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 250);
}

// Every finite limit against the test it inverts, probed beside it: the
// limit itself is accepted, and nothing is a little beyond it.
TEST(InterpolatedLimits, EachLimitIsAnEndOfTheAcceptedSet) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 500; ++trial) {
    const double level = 0.5;
    const Curve c = random_curve(random, level);
    if (!reaches(c, level)) continue;
    const InterpolatedCurve curve = c.interpolated(level, DistanceScale::kLogLog);
    const std::optional<Limits<double>> limits = interpolated_time_limits(curve, kChi95);
    ASSERT_TRUE(limits);
    // The distance at a time, walking the segments.
    const auto distance_at = [&](double t) {
      const int ne = curve.events();
      for (int j = 1; j < ne; ++j) {
        const double from = c.ue[static_cast<std::size_t>(j - 1)];
        const double to = c.ue[static_cast<std::size_t>(j)];
        if (t >= from && t <= to) return curve.distance(j, (t - from) / (to - from));
      }
      return t == c.ue.back() ? curve.end_distance() : std::numeric_limits<double>::infinity();
    };
    const double span = c.ue.back() - c.ue.front();
    const double probe = 1e-7 * span;
    // A limit is accepted itself, or is the end of a set open there: the
    // log-log distance falls to 0 as the curve nears 1, and is infinite at
    // a curve value of 1 itself.
    const double within = kChi95 * (1 + 1e-12);
    EXPECT_LE(std::min(distance_at(limits->lower), distance_at(limits->lower + probe)), within)
        << trial;
    EXPECT_LE(std::min(distance_at(limits->upper), distance_at(limits->upper - probe)), within)
        << trial;
    for (double t = c.ue.front(); t < limits->lower - probe; t += span / 4096) {
      EXPECT_GT(distance_at(t), kChi95) << trial << " at " << t;
    }
    if (!limits->open.upper) {
      for (double t = limits->upper + probe; t <= c.ue.back(); t += span / 4096) {
        EXPECT_GT(distance_at(t), kChi95) << trial << " at " << t;
      }
    }
  }
}

}  // namespace
}  // namespace coxpct::intervals
