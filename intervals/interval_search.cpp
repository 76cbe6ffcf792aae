#include "intervals/interval_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "intervals/qualifying_pairs.h"
#include "intervals/search_reference.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct::intervals {
namespace {

template <class Real>
double count_candidates(Real range) {
  // A range that overflowed (infinite, or the NaN of infinity minus
  // infinity) holds more candidates than any count.
  if (std::isnan(range)) return std::numeric_limits<double>::infinity();
  // Divided in double: with the single-precision step, slightly above 0.1,
  // a range of exactly 10.0 holds 99 whole steps, so 100 candidates.
  const double steps = std::trunc(static_cast<double>(range) / kGridStep<Real>);
  return (steps < 0.0 ? 0.0 : steps) + 1.0;
}

template <class Real>
bool is_accepted(Real statmin, Real quantile) {
  return statmin <= quantile;
}

// t = UE2(i) + DELTA, stored in the real type.
template <class Real>
Real shifted_time(Real ue2, Real delta) {
  return store<Real>(static_cast<double>(ue2) + delta);
}

// a + b of one pair, stored in the real type.
template <class Real>
Real pair_statistic(Real a, Real b) {
  return store<Real>(static_cast<double>(a) + b);
}

// The number of group-1 event times at or before t, known to be at least
// `from`: the step j of t, as the shifted times of one walk only ascend.
template <class Real>
int steps_reached(const Vec1<const Real>& ue1, Real t, int from) {
  int j = from;
  while (j < ue1.size() && !(t < ue1(j + 1))) ++j;
  return j;
}

// The same count found by bisection, for a walk's first time.
template <class Real>
int steps_at(const Vec1<const Real>& ue1, Real t) {
  return static_cast<int>(std::upper_bound(ue1.begin(), ue1.end(), t) - ue1.begin());
}

// How many of the ascending times u come before the first whose shifted
// time satisfies `holds`, a condition that stays true once it holds.
template <class Real, class Condition>
int times_before(const Vec1<const Real>& u, int from, Real delta, Condition holds) {
  const Real* found = std::partition_point(u.begin() + from, u.end(),
                                           [&](Real t) { return !holds(shifted_time(t, delta)); });
  return static_cast<int>(found - u.begin());
}

// The smallest statistic seen, NaNs left out: a NaN (zero variance at zero
// distance) says nothing about the candidate, so it is neither accepted nor
// allowed to hide the others. kStatFill when no number was seen.
template <class Real>
class MinimumOfNumbers {
 public:
  void lower(Real stat) {
    if (std::isnan(stat)) return;
    if (!any_ || stat < min_) min_ = stat;
    any_ = true;
  }
  Real or_fill() const { return any_ ? min_ : kStatFill<Real>; }

 private:
  bool any_ = false;
  Real min_ = kStatFill<Real>;
};

// What the search reads of both groups: event times and the squared
// standardised distances a (group 1) and b (group 2).
template <class Real>
struct SearchCurves {
  Vec1<const Real> ue1;
  Vec1<const Real> ue2;
  Vec1<const Real> a;
  Vec1<const Real> b;
};

// Candidates are searched in blocks that keep their minima in the fastest
// cache: 16 KiB of candidates and as much of minima, 4096 single-precision
// values each. Where a block ends changes no statistic.
template <class Real>
constexpr int kBlockCandidates = 16384 / static_cast<int>(sizeof(Real));

// About 1 / kGridStep; it only aims a search, so it need not be exact.
constexpr double kStepsPerTimeUnit = 10.0;

// One block of consecutive candidates with the smallest statistic of each so
// far (NaN until one arrives).
//
// For one group-2 event time the shifted times of the candidates ascend, so
// the candidates that place it on group 1's step j form one run, and all of
// them get the same statistic a(j) + b(i). The block finds where each run
// starts and lowers the minima of a whole run at once: a candidate costs one
// comparison per group-2 time, where the pairs one by one would each need
// the search for their step.
template <class Real>
class CandidateBlock {
 public:
  explicit CandidateBlock(int ne1) : run_starts_(static_cast<std::size_t>(ne1)) {}

  void start(const GridPlanOf<Real>& plan, std::int64_t candidates, std::int64_t first_candidate) {
    const std::int64_t left = candidates - first_candidate + 1;
    count_ = static_cast<int>(std::min<std::int64_t>(left, kBlockCandidates<Real>));
    for (int k = 0; k < count_; ++k) {
      delta_[k] = grid_candidate(plan, first_candidate + k);
      statmin_[k] = std::numeric_limits<Real>::quiet_NaN();
    }
  }

  int count() const { return count_; }
  Real delta(int k) const { return delta_[k]; }
  Real statmin(int k) const { return std::isnan(statmin_[k]) ? kStatFill<Real> : statmin_[k]; }

  // Group 2's event time i (1..NE2).
  void lower_for_event_time(const SearchCurves<Real>& c, int i) {
    const Real u = c.ue2(i);
    const Real first = c.ue1(1);
    const Real last = c.ue1(c.ue1.size());
    // A NaN shifted time is below nothing and not at most `last`: no run.
    const int begin = first_candidate_where(u, 0, count_, [first](Real t) { return !(t < first); });
    const int end =
        first_candidate_where(u, begin, count_, [last](Real t) { return !(t <= last); });
    if (begin >= end) return;

    // Steps j_begin .. j_end are met in turn; the starts of the later runs
    // do not depend on one another, so they are found first, in one loop.
    const int last_candidate = end - 1;
    const Real t_begin = shifted_time(u, delta_[begin]);
    const int j_begin = steps_at(c.ue1, t_begin);
    const int j_end = last_candidate == begin
                          ? j_begin
                          : steps_at(c.ue1, shifted_time(u, delta_[last_candidate]));
    const Vec1<int> run_start = vec1(run_starts_);
    for (int j = j_begin; j < j_end; ++j) {
      run_start(j) = first_reaching(c.ue1(j + 1), u, t_begin, begin, last_candidate);
    }
    int from = begin;
    for (int j = j_begin; j < j_end; ++j) {
      lower_run(from, run_start(j), pair_statistic(c.a(j), c.b(i)));
      from = run_start(j);
    }
    lower_run(from, end, pair_statistic(c.a(j_end), c.b(i)));
  }

 private:
  // The first candidate in [from, end) whose shifted time satisfies `holds`,
  // a condition that stays true once it holds; `end` if none does.
  template <class Condition>
  int first_candidate_where(Real u, int from, int end, Condition holds) const {
    const Real* found =
        std::partition_point(delta_.data() + from, delta_.data() + end,
                             [&](Real delta) { return !holds(shifted_time(u, delta)); });
    return static_cast<int>(found - delta_.data());
  }

  // The first candidate in (begin, last] whose shifted time reaches v, for
  // a v above the shifted time t_begin of `begin` and at most that of
  // `last`. The candidates lie one step apart, so the quotient lands on it
  // or next to it; one step down or up mends that without a branch, and the
  // two walks make the answer exact whatever the rounding.
  int first_reaching(Real v, Real u, Real t_begin, int begin, int last) const {
    const auto reaches = [&](int k) { return !(shifted_time(u, delta_[k]) < v); };
    const int lo = begin + 1;
    const double steps = (static_cast<double>(v) - t_begin) * kStepsPerTimeUnit;
    int m = lo;
    if (steps >= last - begin) {
      m = last;
    } else if (steps > 0.0) {
      m = begin + 1 + static_cast<int>(steps);
    }
    m -= static_cast<int>(reaches(m - 1) & (m > lo));
    m += static_cast<int>(!reaches(m) & (m < last));
    while (m > lo && reaches(m - 1)) --m;
    while (m < last && !reaches(m)) ++m;
    return m;
  }

  void lower_run(int from, int to, Real stat) {
    if (std::isnan(stat)) return;
    // Written without a branch so that the compiler can widen the loop.
    for (int k = from; k < to; ++k) {
      const Real m = statmin_[k];
      statmin_[k] = (stat < m || m != m) ? stat : m;
    }
  }

  int count_ = 0;
  std::array<Real, kBlockCandidates<Real>> delta_{};
  std::array<Real, kBlockCandidates<Real>> statmin_{};
  // For the steps j = 1..NE1: the first candidate of the block on step j + 1.
  std::vector<int> run_starts_;
};

// The first candidate of 1..candidates whose shifted time UE2(i) + DELTA
// satisfies `holds`, a condition that stays true once it holds (the shifted
// times of one event time ascend with the candidates); candidates + 1 when
// none does. Each shifted time is formed exactly as the blocks form it.
template <class Real, class Condition>
std::int64_t first_candidate(const GridPlanOf<Real>& plan, std::int64_t candidates, Real u,
                             Condition holds) {
  std::int64_t low = 1;
  std::int64_t high = candidates + 1;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    if (holds(shifted_time(u, grid_candidate(plan, middle)))) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// A pair costs a few bisections where a block costs one comparison per
// candidate and event time; the pairs are used while they are this many
// times fewer than candidates times event times.
constexpr std::int64_t kPairCost = 32;

// The candidates accepted at one level, found from the pairs within its
// quantile instead of every candidate: a candidate is accepted exactly when
// its shifted time for some i lies on a step j whose pair is within, so
// for each i the runs of consecutive such steps mark runs of candidates.
// Returns, for candidates 1..L, whether each is accepted; nothing when the
// pairs are too many for this to pay, or when a candidate that forms no
// statistic at all (kStatFill) would itself be within the quantile.
template <class Real>
std::optional<std::vector<char>> accepted_from_pairs(const GridPlanOf<Real>& plan,
                                                     std::int64_t candidates,
                                                     const SearchCurves<Real>& c,
                                                     const StepsByDistance<Real>& steps,
                                                     Real quantile, GridWalk walk) {
  if (walk == GridWalk::kBlocks || is_accepted(kStatFill<Real>, quantile)) return std::nullopt;
  std::int64_t pairs = 0;
  for (int i = 1; i <= c.ue2.size(); ++i) pairs += steps.count_within(c.b(i), quantile);
  if (walk == GridWalk::kCheaper && pairs * kPairCost > candidates * c.ue2.size()) {
    return std::nullopt;
  }

  // +1 at the first candidate of a run, -1 after its last.
  std::vector<int> changes(static_cast<std::size_t>(candidates) + 1, 0);
  const Vec1<int> change = vec1(changes);
  const int ne1 = c.ue1.size();
  std::vector<int> within;
  for (int i = 1; i <= c.ue2.size(); ++i) {
    const int count = steps.count_within(c.b(i), quantile);
    within.clear();
    for (int rank = 1; rank <= count; ++rank) within.push_back(steps.step(rank));
    std::sort(within.begin(), within.end());
    const Real u = c.ue2(i);
    for (std::size_t first = 0; first < within.size();) {
      std::size_t last = first;
      while (last + 1 < within.size() && within[last + 1] == within[last] + 1) ++last;
      const int j_first = within[first];
      const int j_last = within[last];
      const Real from = c.ue1(j_first);
      const std::int64_t begin =
          first_candidate(plan, candidates, u, [from](Real t) { return !(t < from); });
      const std::int64_t end =
          j_last < ne1 ? first_candidate(plan, candidates, u,
                                         [to = c.ue1(j_last + 1)](Real t) { return !(t < to); })
                       : first_candidate(plan, candidates, u,
                                         [to = c.ue1(ne1)](Real t) { return !(t <= to); });
      if (begin < end) {
        ++change(static_cast<int>(begin));
        --change(static_cast<int>(end));
      }
      first = last + 1;
    }
  }
  std::vector<char> accepted(static_cast<std::size_t>(candidates));
  const Vec1<char> is = vec1(accepted);
  int open = 0;
  for (int l = 1; l <= is.size(); ++l) {
    open += change(l);
    is(l) = open > 0;
  }
  return accepted;
}

template <class Real>
AcceptedDifferencesOf<Real> search_blocks(const GridPlanOf<Real>& plan,
                                          const SearchCurves<Real>& curves, Real chi95,
                                          Real chi90) {
  AcceptedDifferencesOf<Real> accepted;
  CandidateBlock<Real> block(curves.ue1.size());
  const auto candidates = static_cast<std::int64_t>(plan.candidates);
  for (std::int64_t l = 1; l <= candidates; l += kBlockCandidates<Real>) {
    block.start(plan, candidates, l);
    for (int i = 1; i <= curves.ue2.size(); ++i) block.lower_for_event_time(curves, i);
    for (int k = 0; k < block.count(); ++k) {
      const Real statmin = block.statmin(k);
      if (is_accepted(statmin, chi95)) accepted.CI95.push_back(block.delta(k));
      if (is_accepted(statmin, chi90)) accepted.CI90.push_back(block.delta(k));
    }
  }
  return accepted;
}

}  // namespace

template <class Real>
std::optional<Limits<Real>> first_and_last(const std::vector<Real>& ascending,
                                           const std::optional<Limits<double>>& exact) {
  if (ascending.empty()) return std::nullopt;
  return Limits<Real>{ascending.front(), ascending.back(), open_ends(exact)};
}

template <class Real>
GridPlanOf<Real> plan_grid(const curves::GroupFitOf<Real>& g1, const curves::GroupFitOf<Real>& g2) {
  const Vec1<const Real> ue1 = g1.risk.ue();
  const Vec1<const Real> ue2 = g2.risk.ue();
  GridPlanOf<Real> plan;
  plan.DLO = store<Real>(static_cast<double>(ue1(1)) - ue2(ue2.size()));
  plan.DHI = store<Real>(static_cast<double>(ue1(ue1.size())) - ue2(1));
  const Real range = store<Real>(static_cast<double>(plan.DHI) - plan.DLO);
  plan.candidates = count_candidates(range);
  return plan;
}

template <class Real>
bool grid_is_searchable(const GridPlanOf<Real>& plan) {
  return plan.candidates <= static_cast<double>(kMaxCandidates);
}

template <class Real>
Real grid_candidate(const GridPlanOf<Real>& plan, std::int64_t l) {
  return store<Real>(static_cast<double>(l - 1) * kGridStep<Real> + plan.DLO);
}

template <class Real>
int group1_step(const curves::GroupFitOf<Real>& g1, Real t) {
  // The number of event times at or before t: the step is closed on the
  // left, and at the last event time it is the last step.
  return steps_at(g1.risk.ue(), t);
}

template <class Real>
std::vector<Real> standardised_distances(const curves::GroupFitOf<Real>& g, Real level,
                                         DistanceScale scale) {
  const int ne = g.risk.NE;
  std::vector<Real> distances(static_cast<std::size_t>(ne));
  const Vec1<Real> distance = vec1(distances);
  const OffsetVec<const Real> surv = g.curve.surv();
  const Vec1<const Real> svar = g.variance.svar();
  for (int i = 1; i <= ne; ++i) {
    distance(i) = store<Real>(distance_with_variance(scale, surv(i), svar(i), level));
  }
  return distances;
}

template <class Real>
Real smallest_statistic(const curves::GroupFitOf<Real>& g1, const curves::GroupFitOf<Real>& g2,
                        const std::vector<Real>& a, const std::vector<Real>& b, Real delta) {
  const Vec1<const Real> ue1 = g1.risk.ue();
  const Vec1<const Real> ue2 = g2.risk.ue();
  const Vec1<const Real> dist1 = vec1(a);
  const Vec1<const Real> dist2 = vec1(b);
  const Real first = ue1(1);
  const Real last = ue1(ue1.size());
  // The shifted times ascend with i, so the usable ones form one run: those
  // after the `before` that fall short of group 1's range, up to the
  // `within` that do not pass beyond it.
  const int before = times_before(ue2, 0, delta, [first](Real t) { return !(t < first); });
  const int within = times_before(ue2, before, delta, [last](Real t) { return !(t <= last); });
  MinimumOfNumbers<Real> statmin;
  int j = 0;
  for (int i = before + 1; i <= within; ++i) {
    j = steps_reached(ue1, shifted_time(ue2(i), delta), j);
    statmin.lower(pair_statistic(dist1(j), dist2(i)));
  }
  return statmin.or_fill();
}

template <class Real>
AcceptedDifferencesOf<Real> search_grid_at(const curves::GroupFitOf<Real>& g1,
                                           const curves::GroupFitOf<Real>& g2,
                                           const GridPlanOf<Real>& plan, Real level, Real chi95,
                                           Real chi90) {
  const std::vector<Real> a = standardised_distances(g1, level);
  const std::vector<Real> b = standardised_distances(g2, level);
  return search_grid(g1, g2, plan, a, b, chi95, chi90);
}

template <class Real>
AcceptedDifferencesOf<Real> search_grid(const curves::GroupFitOf<Real>& g1,
                                        const curves::GroupFitOf<Real>& g2,
                                        const GridPlanOf<Real>& plan, const std::vector<Real>& a,
                                        const std::vector<Real>& b, Real chi95, Real chi90) {
  return search_grid_walking(GridWalk::kCheaper, g1, g2, plan, a, b, chi95, chi90);
}

template <class Real>
AcceptedDifferencesOf<Real> search_grid_walking(GridWalk walk, const curves::GroupFitOf<Real>& g1,
                                                const curves::GroupFitOf<Real>& g2,
                                                const GridPlanOf<Real>& plan,
                                                const std::vector<Real>& a,
                                                const std::vector<Real>& b, Real chi95,
                                                Real chi90) {
  const SearchCurves<Real> curves{g1.risk.ue(), g2.risk.ue(), vec1(a), vec1(b)};
  const auto candidates = static_cast<std::int64_t>(plan.candidates);
  const StepsByDistance<Real> steps(curves.a);
  const auto accepted95 = accepted_from_pairs(plan, candidates, curves, steps, chi95, walk);
  const auto accepted90 = accepted95
                              ? accepted_from_pairs(plan, candidates, curves, steps, chi90, walk)
                              : std::nullopt;
  if (!accepted95 || !accepted90) return search_blocks(plan, curves, chi95, chi90);
  AcceptedDifferencesOf<Real> accepted;
  const Vec1<const char> at95 = vec1(*accepted95);
  const Vec1<const char> at90 = vec1(*accepted90);
  for (int l = 1; l <= at95.size(); ++l) {
    if (!at95(l) && !at90(l)) continue;
    const Real delta = grid_candidate(plan, l);
    if (at95(l)) accepted.CI95.push_back(delta);
    if (at90(l)) accepted.CI90.push_back(delta);
  }
  return accepted;
}

#define COXPCT_GRID_INSTANCE(Real)                                                                \
  template std::optional<Limits<Real>> first_and_last(const std::vector<Real>&,                   \
                                                      const std::optional<Limits<double>>&);      \
  template GridPlanOf<Real> plan_grid(const curves::GroupFitOf<Real>&,                            \
                                      const curves::GroupFitOf<Real>&);                           \
  template bool grid_is_searchable(const GridPlanOf<Real>&);                                      \
  template Real grid_candidate(const GridPlanOf<Real>&, std::int64_t);                            \
  template int group1_step(const curves::GroupFitOf<Real>&, Real);                                \
  template std::vector<Real> standardised_distances(const curves::GroupFitOf<Real>&, Real,        \
                                                    DistanceScale);                               \
  template Real smallest_statistic(const curves::GroupFitOf<Real>&,                               \
                                   const curves::GroupFitOf<Real>&, const std::vector<Real>&,     \
                                   const std::vector<Real>&, Real);                               \
  template AcceptedDifferencesOf<Real> search_grid_at(const curves::GroupFitOf<Real>&,            \
                                                      const curves::GroupFitOf<Real>&,            \
                                                      const GridPlanOf<Real>&, Real, Real, Real); \
  template AcceptedDifferencesOf<Real> search_grid(                                               \
      const curves::GroupFitOf<Real>&, const curves::GroupFitOf<Real>&, const GridPlanOf<Real>&,  \
      const std::vector<Real>&, const std::vector<Real>&, Real, Real);                            \
  template AcceptedDifferencesOf<Real> search_grid_walking(                                       \
      GridWalk, const curves::GroupFitOf<Real>&, const curves::GroupFitOf<Real>&,                 \
      const GridPlanOf<Real>&, const std::vector<Real>&, const std::vector<Real>&, Real, Real);
COXPCT_GRID_INSTANCE(float)
COXPCT_GRID_INSTANCE(double)
#undef COXPCT_GRID_INSTANCE

}  // namespace coxpct::intervals
