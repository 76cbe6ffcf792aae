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
// row-order ones only by the float rounding of the additions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "estimation/estimation.h"
#include "estimation/risk_sets.h"
#include "numeric/matrix_view.h"
#include "numeric/single.h"
#include "numeric/wide_vectors.h"

namespace coxpct {
namespace {

// The most row-time pairs whose sums are added in row order.
constexpr std::int64_t kRowOrderPairs = std::int64_t{2000} * 2000;

struct RiskSums {
  Vec1<float> r;
  Vec1<float> d;
  Vec1<float> s;
};

// sum(1..count) = f32(sum + term), element by element.
[[gnu::always_inline]] inline void add_to_first_loop(float* sum, int count, double term) {
  std::transform(sum, sum + count, sum, [term](float value) { return f32(value + term); });
}

COXPCT_WIDE_TARGET void add_to_first_wide(float* sum, int count, double term) {
  add_to_first_loop(sum, count, term);
}

// Adds term to the sums of the times 1..count of the list, in the widest
// vectors available (wide_vectors.h).
void add_to_first(const Vec1<float>& sums, int count, double term) {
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
class TimePosition {
 public:
  TimePosition(const Vec1<const float>& u, bool rows_ascend)
      : u_(u), rows_ascend_(rows_ascend) {}

  void find(float time) {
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
  Vec1<const float> u_;
  bool rows_ascend_;
  int before_ = 0;
  int at_or_before_ = 0;
};

// The times of the rows that are numbers ascend.
bool number_times_ascend(const Vec1<const float>& time) {
  float latest = -std::numeric_limits<float>::infinity();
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
int add_row_ascending(const TimePosition& position, const RiskSums& sums,
                      bool event, double risk) {
  const int count = position.at_or_before();
  add_to_first(sums.s, count, risk);
  if (!event) {
    return count;
  }
  // The times equal to this row's time end the prefix.
  const int earlier = position.before();
  for (int i = earlier + 1; i <= count; ++i) {
    sums.d(i) = f32(sums.d(i) + 1.0);
  }
  return count;
}

// r(i) = the number of rows at risk at time i, from reach(c) = the number of
// rows at risk at exactly the times 1..c. Every count is below 2^24 (the
// row-order sums are formed for at most kRowOrderPairs rows), so it is the
// float that adding 1.0 row by row would have reached.
void store_risk_set_sizes(const std::vector<int>& reach, const Vec1<float>& r) {
  int at_risk = 0;
  for (int i = r.size(); i >= 1; --i) {
    at_risk += reach[static_cast<std::size_t>(i)];
    r(i) = f32(at_risk);
  }
}

// A comparison with a NaN time is false, so such a time gets nothing.
void add_row_any_order(const Vec1<const float>& u, const RiskSums& sums,
                       float time, bool event, double risk) {
  for (int i = 1; i <= u.size(); ++i) {
    const bool at_risk = time >= u(i);
    sums.r(i) = at_risk ? f32(sums.r(i) + 1.0) : sums.r(i);
    sums.s(i) = at_risk ? f32(sums.s(i) + risk) : sums.s(i);
  }
  if (!event) {
    return;
  }
  for (int i = 1; i <= u.size(); ++i) {
    if (time == u(i)) {
      sums.d(i) = f32(sums.d(i) + 1.0);
    }
  }
}

// Each row's terms to every time it is at risk at, the rows in order.
void add_in_row_order(const ColMajor<const float>& a, const Vec1<const float>& u,
                      const Vec1<const float>& w, const RiskSums& sums) {
  const bool ascending = estimation::ascends(u, u.size());
  std::vector<int> reach(ascending ? static_cast<std::size_t>(u.size()) + 1 : 0);
  TimePosition position(u, ascending && number_times_ascend(Vec1<const float>{a.column(1), a.rows()}));
  for (int j = 1; j <= a.rows(); ++j) {
    const float time = a(j, 1);
    if (std::isnan(time)) {
      continue;  // never at risk
    }
    const bool event = a(j, 2) == 0.0f;  // -0.0 is an event too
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
void count_events(const Vec1<const float>& u, const ColMajor<const float>& a,
                  const std::vector<int>& rows, const Vec1<float>& d) {
  const auto event = [&a](int row) { return a(row, 2) == 0.0f; };  // -0.0 too
  if (!estimation::ascends(u, u.size())) {
    for (int row : rows) {
      if (!event(row)) continue;
      for (int i = 1; i <= u.size(); ++i) {
        if (a(row, 1) == u(i)) d(i) = f32(d(i) + 1.0);
      }
    }
    return;
  }
  int next = 1;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (!event(*row)) continue;
    const float time = a(*row, 1);
    while (next <= u.size() && u(next) < time) ++next;
    for (int i = next; i <= u.size() && u(i) == time; ++i) d(i) = f32(d(i) + 1.0);
  }
}

}  // namespace

void YDCOM(int n, int m, int nu, const float* u_ptr, const float* a_ptr,
           float* r_ptr, float* d_ptr, float* s_ptr, const float* w_ptr) {
  if (n < 1) {
    return;
  }
  std::fill(d_ptr, d_ptr + n, 0.0f);
  std::fill(r_ptr, r_ptr + n, 0.0f);
  std::fill(s_ptr, s_ptr + n, 0.0f);
  if (nu < 1) {
    return;
  }
  const ColMajor<const float> a{a_ptr, n, m, n};
  const Vec1<const float> u{u_ptr, nu};
  const Vec1<const float> w{w_ptr, n};
  if (static_cast<std::int64_t>(n) * nu > kRowOrderPairs) {
    const estimation::RiskSetPlan plan(u, Vec1<const float>{a.column(1), n});
    const Vec1<float> r{r_ptr, nu};
    const Vec1<float> s{s_ptr, nu};
    plan.sums([](int) { return 1.0; }, [&](int i, double size) { r(i) = f32(size); });
    plan.sums([&](int row) { return std::exp(static_cast<double>(w(row))); },
              [&](int i, double sum) { s(i) = f32(sum); });
    count_events(u, a, plan.rows(), Vec1<float>{d_ptr, nu});
    return;
  }
  add_in_row_order(a, u, w,
                   RiskSums{Vec1<float>{r_ptr, nu}, Vec1<float>{d_ptr, nu},
                            Vec1<float>{s_ptr, nu}});
}

}  // namespace coxpct
