/*
 * Turns two groups' curves into one value with their times, limits, warnings and the way the
 * comparison ended. For each finished group compare prepares the distances or interpolated lines
 * of its tests and draws the group's own interval from them; the difference is formed only when
 * both groups are finished. The helpers fill one PassFiguresOf in turn, while the grid's accepted
 * lists travel beside it. Order matters: the warnings read limits that must already be stored, and
 * a last step looks for a figure the real type cannot hold and takes back what rests on it.
 */
#include "intervals/compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "intervals/interpolated_limits.h"
#include "intervals/qualifying_pairs.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct::intervals {
namespace {

// Any state but kOutOfRange counts as not computable here, kNotReached included, so this is to be
// called for unfinished groups only.
Outcome failure_of(int group, CurveState state) {
  if (state == CurveState::kOutOfRange) {
    return group == 1 ? Outcome::kGroup1OutOfRange : Outcome::kGroup2OutOfRange;
  }
  return group == 1 ? Outcome::kGroup1NotComputable : Outcome::kGroup2NotComputable;
}

template <class Real>
void append(std::vector<IntervalWarningOf<Real>>& to,
            const std::vector<IntervalWarningOf<Real>>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// A finished group's curve as the tests read it: the distances of its
// event times on the scale of its own interval and on that of the
// difference's test, for the steps; the lines between them, for the
// interpolated inversion.
template <class Real>
struct TestedCurve {
  // The distance lists are left empty when the chosen options do not need them, and the lines are
  // set only for the interpolated inversion. Later code reads that presence as the sign of which
  // inversion is in use.
  std::vector<Real> own;
  std::vector<Real> in_difference;
  std::optional<InterpolatedCurve> own_lines;
  std::optional<InterpolatedCurve> lines_in_difference;
};

template <class Real>
InterpolatedCurve lines_of(const curves::GroupFitOf<Real>& g, Real level, DistanceScale scale) {
  // The view starts one element into SURV, so that its NE values pair with the NE event times of
  // ue(); starting at the front would shift every pair by one. It points into g's storage and
  // holds no copy.
  const Vec1<const Real> surv{g.curve.SURV.data() + 1, g.risk.NE};
  return InterpolatedCurve(g.risk.ue(), surv, g.variance.svar(), level, scale);
}

template <class Real>
TestedCurve<Real> tested_curve(const curves::GroupFitOf<Real>& g, Real level,
                               const CompareOptionsOf<Real>& options) {
  TestedCurve<Real> c;
  if (options.inversion == Inversion::kInterpolated) {
    c.own_lines = lines_of(g, level, options.group_scale);
    c.lines_in_difference = lines_of(g, level, options.difference_scale);
  }
  // The steps' distances for each group's interval, and for the grid and
  // the exact limits whenever the steps' are wanted.
  const bool grid_shown = options.shown == ShownLimits::kGrid;
  if (options.inversion == Inversion::kSteps) c.own = standardised_distances(g, level, options.group_scale);
  if (options.inversion == Inversion::kSteps || grid_shown) {
    // Equal scales give equal distances, so the list just formed is copied. With the interpolated
    // inversion and the grid shown, own is still empty, and the distances are worked out here even
    // when the scales agree. This is why own has to be filled first.
    c.in_difference = options.difference_scale == options.group_scale && !c.own.empty()
                          ? c.own
                          : standardised_distances(g, level, options.difference_scale);
  }
  return c;
}

template <class Real>
LevelLimits<Real> stored(const std::optional<Limits<double>>& ci95,
                         const std::optional<Limits<double>>& ci90) {
  // A level without limits stays without them, and the open flags pass through unchanged; only the
  // two numbers are converted.
  const auto one = [](const std::optional<Limits<double>>& l) -> std::optional<Limits<Real>> {
    if (!l) return std::nullopt;
    return Limits<Real>{store<Real>(l->lower), store<Real>(l->upper), l->open};
  };
  return {one(ci95), one(ci90)};
}

// A finished group's time and its interval: it needs no other group.
template <class Real>
GroupFiguresOf<Real> finished_group(const curves::GroupFitOf<Real>& g, const TestedCurve<Real>& c,
                                    const CompareOptionsOf<Real>& options) {
  GroupFiguresOf<Real> figures;
  figures.state = CurveState::kFinished;
  figures.time = g.curve.TP;
  if (c.own_lines) {
    figures.interval = stored<Real>(interpolated_time_limits(*c.own_lines, options.chi95),
                                    interpolated_time_limits(*c.own_lines, options.chi90));
  } else {
    figures.interval =
        percentile_time_limits(g.risk.ue(), vec1(c.own), options.chi95, options.chi90);
  }
  return figures;
}

// The warnings of the shown limits at each level whose accepted set is not
// empty.
template <class Real>
void add_shown_limit_warnings(PassFiguresOf<Real>& f, const curves::GroupFitOf<Real>& g1,
                              const curves::GroupFitOf<Real>& g2,
                              const AcceptedDifferencesOf<Real>& accepted) {
  // The exact limits tell by their presence whether a level has anything to warn of, the grid by
  // whether its accepted list is empty. The difference must be set before either branch runs.
  if (f.shown == ShownLimits::kExact) {
    if (f.exact.ci95) {
      append(f.warnings, exact_interval_warnings(95, *f.difference, g1, g2, *f.exact.ci95));
    }
    if (f.exact.ci90) {
      append(f.warnings, exact_interval_warnings(90, *f.difference, g1, g2, *f.exact.ci90));
    }
    return;
  }
  // Which ends are open is read from the exact limits even though the grid's are shown, so f.exact
  // has to be filled before this point.
  if (!accepted.CI95.empty()) {
    append(f.warnings, interval_warnings(95, *f.difference, f.plan, accepted.CI95,
                                         open_ends(f.exact.ci95)));
  }
  if (!accepted.CI90.empty()) {
    append(f.warnings, interval_warnings(90, *f.difference, f.plan, accepted.CI90,
                                         open_ends(f.exact.ci90)));
  }
}

// The difference of two finished curves, its limits at both levels and the
// outcome the shown ones give.
template <class Real>
void compare_finished(PassFiguresOf<Real>& f, const curves::GroupFitOf<Real>& g1,
                      const curves::GroupFitOf<Real>& g2, const TestedCurve<Real>& c1,
                      const TestedCurve<Real>& c2, const CompareOptionsOf<Real>& options,
                      AcceptedDifferencesOf<Real>& accepted) {
  // The subtraction is done in double, so that for float only the storing can overflow: times of
  // 3e38 and -3e38 differ by 6e38, which double holds and float, ending near 3.4e38, does not.
  f.difference = store<Real>(static_cast<double>(g1.curve.TP) - g2.curve.TP);
  // A difference beyond the type has no limits to search for.
  if (!std::isfinite(*f.difference)) return;
  const std::vector<Real>& a = c1.in_difference;
  const std::vector<Real>& b = c2.in_difference;
  if (options.inversion == Inversion::kInterpolated) {
    // Both lines exist here because tested_curve made them under the same options.
    const InterpolatedCurve& lines1 = *c1.lines_in_difference;
    const InterpolatedCurve& lines2 = *c2.lines_in_difference;
    f.exact = {interpolated_difference_limits(lines1, lines2, options.chi95),
               interpolated_difference_limits(lines1, lines2, options.chi90)};
  } else {
    f.exact = exact_limits(g1.risk.ue(), g2.risk.ue(), vec1(a), vec1(b), options.chi95,
                           options.chi90);
  }
  f.plan = plan_grid(g1, g2);
  const bool grid_shown = f.shown == ShownLimits::kGrid;
  const bool searchable = grid_is_searchable(f.plan);
  const bool steps = options.inversion == Inversion::kSteps;
  // Whenever this holds, a and b are filled: tested_curve forms them for the steps and whenever
  // the grid is shown, and f.shown is a copy of options.shown.
  if (searchable && (grid_shown || (steps && options.search_grid))) {
    accepted = search_grid(g1, g2, f.plan, a, b, options.chi95, options.chi90);
    f.grid = {first_and_last(accepted.CI95, f.exact.ci95),
              first_and_last(accepted.CI90, f.exact.ci90)};
  }
  // With the exact limits shown, a grid too wide to search is no failure and the comparison goes
  // on. Here it ends early, with f.exact filled but f.grid unset and no warnings for the
  // difference.
  if (grid_shown && !searchable) {
    f.outcome = Outcome::kGridTooWide;
    return;
  }
  add_shown_limit_warnings(f, g1, g2, accepted);
  const LevelLimits<double> shown = f.shown_limits();
  if (!shown.ci95 || !shown.ci90) f.outcome = Outcome::kEmptyInterval;
}

// The first figure a report of the comparison would print that the real
// type cannot represent; none when every one is finite.
template <class Real>
std::optional<Unrepresentable> unrepresentable_figure(const PassFiguresOf<Real>& f) {
  // The times are looked at before the difference, since an infinite time spoils the difference
  // too: with group 1's time infinite the answer names group 1, the cause, and not the difference.
  for (int g = 1; g <= 2; ++g) {
    const std::optional<Real>& time = f.group(g).time;
    if (time && !std::isfinite(*time)) return Unrepresentable{g};
  }
  if (!f.both_finished()) return std::nullopt;
  if (!std::isfinite(*f.difference)) return Unrepresentable{0, false};
  // The exact limits are found in double and shown in the real type.
  const auto shown_finite = [](double limit) { return std::isfinite(store<Real>(limit)); };
  const LevelLimits<double> shown = f.shown_limits();
  for (const std::optional<Limits<double>>* limits : {&shown.ci95, &shown.ci90}) {
    // A level with no limits has nothing to print and is passed over; compare_finished has already
    // marked it as an empty interval.
    if (!*limits) continue;
    // An open end counts as fine whatever number is stored for it, because there is no limit on
    // that side.
    const bool lower = (*limits)->open.lower || shown_finite((*limits)->lower);
    const bool upper = (*limits)->open.upper || shown_finite((*limits)->upper);
    if (!lower || !upper) return Unrepresentable{0, true};
  }
  return std::nullopt;
}

// Ends the comparison at that figure, as beyond_range says.
template <class Real>
void end_at(PassFiguresOf<Real>& f, const Unrepresentable& figure) {
  if (figure.group != 0) {
    // Group 1's failure, when there is one, stays the first.
    const bool group1_failed = f.outcome == Outcome::kGroup1OutOfRange ||
                               f.outcome == Outcome::kGroup1NotComputable;
    // If group 1 missed the level and group 2's time is infinite, group 1's outcome stays. If
    // group 2 missed it and group 1's time is infinite, the outcome changes to group 1's, so the
    // lower group number wins either way.
    if (!(group1_failed && figure.group == 2)) {
      f.outcome = failure_of(figure.group, CurveState::kNotComputable);
    }
    // The group keeps its kFinished state and its interval; only the time is dropped.
    f.groups[static_cast<std::size_t>(figure.group - 1)].time.reset();
  } else {
    f.outcome = Outcome::kDifferenceNotComputable;
  }
  // The warnings of the difference go with it, and with a group's time the
  // warning that it lies outside its interval; those of the curves and of
  // the intervals stay.
  const auto gone = [&figure](const IntervalWarningOf<Real>& w) {
    // This test comes first so that a curve's tail warning is kept whatever its other fields say.
    if (w.kind == WarningKind::kSparseTail) return false;
    if (w.interval == IntervalOf::kDifference) return true;
    return w.kind == WarningKind::kEstimateOutsideInterval && w.group == figure.group;
  };
  // remove_if keeps the remaining warnings in their order, which readers of the list rely on.
  f.warnings.erase(std::remove_if(f.warnings.begin(), f.warnings.end(), gone), f.warnings.end());
  // With the difference unset, both_finished() turns false. The plan of the grid is left as it
  // was.
  f.difference.reset();
  f.grid = LevelLimits<Real>();
  f.exact = LevelLimits<double>();
  f.beyond_range = figure;
}

}  // namespace

const char* outcome_name(Outcome outcome) {
  // There is no default case, so a compiler that checks enum switches can point out an Outcome
  // added without a name; the last return serves values outside the list.
  switch (outcome) {
    case Outcome::kReported: return "reported";
    case Outcome::kGroup1OutOfRange: return "group1_out_of_range";
    case Outcome::kGroup2OutOfRange: return "group2_out_of_range";
    case Outcome::kEmptyInterval: return "empty_interval";
    case Outcome::kGridTooWide: return "grid_too_wide";
    case Outcome::kGroup1NotComputable: return "group1_not_computable";
    case Outcome::kGroup2NotComputable: return "group2_not_computable";
    case Outcome::kDifferenceNotComputable: return "difference_not_computable";
  }
  return "unknown";
}

template <class Real>
PassFiguresOf<Real> compare(const GroupCurveOf<Real>& group1, const GroupCurveOf<Real>& group2,
                            Real level, const CompareOptionsOf<Real>& options,
                            AcceptedDifferencesOf<Real>* accepted) {
  PassFiguresOf<Real> f;
  f.shown = options.shown;
  const std::array<const GroupCurveOf<Real>*, 2> curves = {&group1, &group2};
  std::array<TestedCurve<Real>, 2> tested;
  bool failed = false;
  // The loop goes on after a failure, so that the other group's time and interval are still given.
  // Only the first failure sets the outcome: with group 1 out of range and group 2 not reached, it
  // is kGroup1OutOfRange.
  for (std::size_t k = 0; k < curves.size(); ++k) {
    const GroupCurveOf<Real>& curve = *curves[k];
    if (curve.state == CurveState::kFinished) {
      tested[k] = tested_curve(curve.fit, level, options);
      f.groups[k] = finished_group(curve.fit, tested[k], options);
      continue;
    }
    f.groups[k].state = curve.state;
    if (!failed) f.outcome = failure_of(static_cast<int>(k) + 1, curve.state);
    failed = true;
  }
  // The tail warnings need both fits, so they wait until both states are known, and they go in
  // ahead of the groups' own warnings. That is why the warnings have a second loop.
  if (!failed) f.warnings = tail_warnings(group1.fit, group2.fit);
  for (std::size_t k = 0; k < curves.size(); ++k) {
    if (f.groups[k].state != CurveState::kFinished) continue;
    const GroupCurveOf<Real>& curve = *curves[k];
    if (options.data_warnings) {
      append(f.warnings, data_warnings(static_cast<int>(k) + 1, curve.fit, f.groups[k].interval,
                                       curve.spread, curve.at));
    }
    append(f.warnings,
           percentile_time_warnings(static_cast<int>(k) + 1, curves[k]->fit, f.groups[k].interval));
  }
  AcceptedDifferencesOf<Real> lists;
  if (!failed) {
    compare_finished(f, group1.fit, group2.fit, tested[0], tested[1], options, lists);
  }
  // This runs after a failed group as well, since the other group's time may still be infinite.
  if (const std::optional<Unrepresentable> figure = unrepresentable_figure(f)) {
    end_at(f, *figure);
    lists = AcceptedDifferencesOf<Real>();
  }
  // The caller's lists are replaced even when nothing was searched, so an object used again keeps
  // nothing from an earlier call.
  if (accepted != nullptr) *accepted = std::move(lists);
  return f;
}


// The template's body is visible only in this source file, so callers can link to these two real
// types and no others.
template PassFiguresOf<float> compare(const GroupCurveOf<float>&, const GroupCurveOf<float>&, float,
                                      const CompareOptionsOf<float>&,
                                      AcceptedDifferencesOf<float>*);
template PassFiguresOf<double> compare(const GroupCurveOf<double>&, const GroupCurveOf<double>&,
                                       double, const CompareOptionsOf<double>&,
                                       AcceptedDifferencesOf<double>*);

}  // namespace coxpct::intervals
