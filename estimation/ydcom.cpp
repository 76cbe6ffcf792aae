// Risk-set size, number of events and sum of relative risks exp(W) at each
// distinct time.
//
// A console run's sums keep the rounding its printed figures rest on: each
// sum receives its terms in row order, every addition rounded to float
// (exp(W(j)) is evaluated once per row). That costs one addition per row
// and time, n * NU in all; the largest console run (2000 rows, 2000
// distinct times) needs 4 million. Beyond that the sums are formed in one
// sweep over the rows instead (risk_sets.h), in double and rounded once
// when stored: O(n), the same counts, and sums that differ from the
// row-order ones only by the float rounding of the additions. The double
// instance has no such rounding to keep and always sweeps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "estimation/estimation.h"
#include "estimation/risk_sets.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"
#include "numeric/wide_vectors.h"

namespace coxpct {
namespace {

// The most row-time pairs whose sums are added in row order.
constexpr std::int64_t kRowOrderPairs = std::int64_t{2000} * 2000;

template <class Real>
struct RiskSums {
  Vec1<Real> r;
  Vec1<Real> d;
  Vec1<Real> s;
};

// sum(1..count) = store(sum + term), element by element.
template <class Real>
[[gnu::always_inline]] inline void add_to_first_loop(Real* sum, int count, double term) {
  std::transform(sum, sum + count, sum,
                 [term](Real value) { return store<Real>(value + term); });
}

template <class Real>
COXPCT_WIDE_TARGET void add_to_first_wide(Real* sum, int count, double term) {
  add_to_first_loop(sum, count, term);
}

// Adds term to the sums of the times 1..count of the list, in the widest
// vectors available (wide_vectors.h).
template <class Real>
void add_to_first(const Vec1<Real>& sums, int count, double term) {
  if (wide_vectors_available()) {
    add_to_first_wide(sums.data(), count, term);
  } else {
    add_to_first_loop(sums.data(), count, term);
  }
}

// Where a row's time falls among the ascending times: how many are before
// it and how many at or before it. Rows met in ascending order of time move
// both counts forward only, so the list is walked once for all of them;
// otherwise each row searches it.
template <class Real>
class TimePosition {
 public:
  TimePosition(const Vec1<const Real>& u, bool rows_ascend)
      : u_(u), rows_ascend_(rows_ascend) {}

  void find(Real time) {
    if (!rows_ascend_) {
      before_ = estimation::times_before(u_, time);
      at_or_before_ = estimation::times_at_or_before(u_, time);
      return;
    }
    while (before_ < u_.size() && u_(before_ + 1) < time) ++before_;
    at_or_before_ = std::max(at_or_before_, before_);
    while (at_or_before_ < u_.size() && u_(at_or_before_ + 1) <= time) ++at_or_before_;
  }
  int before() const { return before_; }
  int at_or_before() const { return at_or_before_; }

 private:
  Vec1<const Real> u_;
  bool rows_ascend_;
  int before_ = 0;
  int at_or_before_ = 0;
};

// The times of the rows that are numbers ascend.
template <class Real>
bool number_times_ascend(const Vec1<const Real>& time) {
  Real latest = -std::numeric_limits<Real>::infinity();
  for (int j = 1; j <= time.size(); ++j) {
    if (std::isnan(time(j))) continue;
    if (time(j) < latest) return false;
    latest = time(j);
  }
  return true;
}

// Adds the row's terms to the times at or before its time; returns how
// many times that is. The risk-set sizes are counted apart
// (store_risk_set_sizes): adding 1 to a float count is exact.
template <class Real>
int add_row_ascending(const TimePosition<Real>& position, const RiskSums<Real>& sums,
                      bool event, double risk) {
  const int count = position.at_or_before();
  add_to_first(sums.s, count, risk);
  if (!event) {
    return count;
  }
  // The times equal to this row's time end the prefix.
  const int earlier = position.before();
  for (int i = earlier + 1; i <= count; ++i) {
    sums.d(i) = store<Real>(sums.d(i) + 1.0);
  }
  return count;
}

// r(i) = the number of rows at risk at time i, from reach(c) = the number of
// rows at risk at exactly the times 1..c. Every count is below 2^24 (the
// row-order sums are formed for at most kRowOrderPairs rows), so it is the
// float that adding 1.0 row by row would have reached.
template <class Real>
void store_risk_set_sizes(const std::vector<int>& reach, const Vec1<Real>& r) {
  int at_risk = 0;
  for (int i = r.size(); i >= 1; --i) {
    at_risk += reach[static_cast<std::size_t>(i)];
    r(i) = store<Real>(at_risk);
  }
}

// A comparison with a NaN time is false, so such a time gets nothing.
template <class Real>
void add_row_any_order(const Vec1<const Real>& u, const RiskSums<Real>& sums, Real time,
                       bool event, double risk) {
  for (int i = 1; i <= u.size(); ++i) {
    const bool at_risk = time >= u(i);
    sums.r(i) = at_risk ? store<Real>(sums.r(i) + 1.0) : sums.r(i);
    sums.s(i) = at_risk ? store<Real>(sums.s(i) + risk) : sums.s(i);
  }
  if (!event) {
    return;
  }
  for (int i = 1; i <= u.size(); ++i) {
    if (time == u(i)) {
      sums.d(i) = store<Real>(sums.d(i) + 1.0);
    }
  }
}

// Each row's terms to every time it is at risk at, the rows in order.
template <class Real>
void add_in_row_order(const ColMajor<const Real>& a, const Vec1<const Real>& u,
                      const Vec1<const Real>& w, const RiskSums<Real>& sums) {
  const bool ascending = estimation::ascends(u, u.size());
  std::vector<int> reach(ascending ? static_cast<std::size_t>(u.size()) + 1 : 0);
  TimePosition<Real> position(
      u, ascending && number_times_ascend(Vec1<const Real>{a.column(1), a.rows()}));
  for (int j = 1; j <= a.rows(); ++j) {
    const Real time = a(j, 1);
    if (std::isnan(time)) {
      continue;  // never at risk
    }
    const bool event = a(j, 2) == Real(0);  // -0.0 is an event too
    const double risk = std::exp(static_cast<double>(w(j)));
    if (ascending) {
      position.find(time);
      ++reach[static_cast<std::size_t>(add_row_ascending(position, sums, event, risk))];
    } else {
      add_row_any_order(u, sums, time, event, risk);
    }
  }
  if (ascending) {
    store_risk_set_sizes(reach, sums.r);
  }
}

// d(i) counts the event rows whose time equals u(i); a NaN time equals no
// time. Ascending times are met by the rows in ascending order of time
// (`rows` holds them latest first), one merge of the two lists.
template <class Real>
void count_events(const Vec1<const Real>& u, const ColMajor<const Real>& a,
                  const std::vector<int>& rows, const Vec1<Real>& d) {
  const auto event = [&a](int row) { return a(row, 2) == Real(0); };  // -0.0 too
  if (!estimation::ascends(u, u.size())) {
    for (int row : rows) {
      if (!event(row)) continue;
      for (int i = 1; i <= u.size(); ++i) {
        if (a(row, 1) == u(i)) d(i) = store<Real>(d(i) + 1.0);
      }
    }
    return;
  }
  int next = 1;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (!event(*row)) continue;
    const Real time = a(*row, 1);
    while (next <= u.size() && u(next) < time) ++next;
    for (int i = next; i <= u.size() && u(i) == time; ++i) d(i) = store<Real>(d(i) + 1.0);
  }
}

// The console's sums keep their row-order rounding up to its largest run;
// the double instance has none to keep.
template <class Real>
bool sums_in_row_order(int n, int nu) {
  return kSingle<Real> && static_cast<std::int64_t>(n) * nu <= kRowOrderPairs;
}

template <class Real>
void risk_set_sums(int n, int m, int nu, const Real* u_ptr, const Real* a_ptr, Real* r_ptr,
                   Real* d_ptr, Real* s_ptr, const Real* w_ptr) {
  if (n < 1) {
    return;
  }
  std::fill(d_ptr, d_ptr + n, Real(0));
  std::fill(r_ptr, r_ptr + n, Real(0));
  std::fill(s_ptr, s_ptr + n, Real(0));
  if (nu < 1) {
    return;
  }
  const ColMajor<const Real> a{a_ptr, n, m, n};
  const Vec1<const Real> u{u_ptr, nu};
  const Vec1<const Real> w{w_ptr, n};
  if (!sums_in_row_order<Real>(n, nu)) {
    const estimation::RiskSetPlan<Real> plan(u, Vec1<const Real>{a.column(1), n});
    const Vec1<Real> r{r_ptr, nu};
    const Vec1<Real> s{s_ptr, nu};
    plan.sums([](int) { return 1.0; }, [&](int i, double size) { r(i) = store<Real>(size); });
    plan.sums([&](int row) { return std::exp(static_cast<double>(w(row))); },
              [&](int i, double sum) { s(i) = store<Real>(sum); });
    count_events(u, a, plan.rows(), Vec1<Real>{d_ptr, nu});
    return;
  }
  add_in_row_order(a, u, w,
                   RiskSums<Real>{Vec1<Real>{r_ptr, nu}, Vec1<Real>{d_ptr, nu},
                                  Vec1<Real>{s_ptr, nu}});
}

}  // namespace

void YDCOM(int n, int m, int nu, const float* u, const float* a, float* r, float* d,
           float* s, const float* w) {
  risk_set_sums(n, m, nu, u, a, r, d, s, w);
}

void YDCOM(int n, int m, int nu, const double* u, const double* a, double* r, double* d,
           double* s, const double* w) {
  risk_set_sums(n, m, nu, u, a, r, d, s, w);
}

}  // namespace coxpct
