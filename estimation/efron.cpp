// Efron's increments of the baseline hazard, of its variance term and of
// the curve's gradient term at each event time, as the survival curve of a
// fit with Efron's ties needs them.
//
// At a time where d rows fail, with frequencies summing to D, the risk
// set's sums S0 = sum f exp(W) and S1 = sum f exp(W) x, and the failures'
// own Sd and Sd1, the k-th of d terms (k = 0 .. d-1) has the risk set less
// the share c = k/d of the failures; with s = S0 - c Sd,
//   haz  = D/d sum 1/s,   hvar = D/d sum 1/s^2,
// and the gradient term grows by z haz - D/d sum (S1 - c Sd1) / s^2, which
// is (z - zb) haz for zb = sum ((S1 - c Sd1) / s^2) / sum 1/s. A failure
// alone at its time gets Breslow's haz = D/S0, hvar = haz/S0 and
// zb = S1/S0, in those very operations.
//
// The risk-set sums are swept once over the rows (risk_sets.h) and the
// failures' sums gathered in one pass over them, a covariate at a time, so
// that the work is O(n) per covariate and the storage O(n) in all. Every
// sum is accumulated in double and rounded once when stored.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "estimation/estimation.h"
#include "estimation/risk_sets.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct {
namespace {

// The failing rows that take part, each with the event time it belongs to:
// the first entry of ue equal to its time; and for each entry the first
// entry equal to it, which gets the figures of both.
template <class Real>
class FailureTimes {
 public:
  struct Failure {
    int row;
    int time;
  };

  FailureTimes(const ColMajor<const Real>& a, const Vec1<const Real>& ue,
               const std::vector<int>& rows, const Vec1<const double>& frequency)
      : ue_(ue), ascending_(estimation::ascends(ue, ue.size())),
        first_(static_cast<std::size_t>(ue.size())) {
    for (int i = 1; i <= ue.size(); ++i) vec1(first_)(i) = first_equal(ue(i));
    for (int row : rows) {
      if (a(row, 2) != Real(0) || frequency(row) == 0.0) continue;  // -0.0 fails too
      const int time = first_equal(a(row, 1));
      if (time != 0) failures_.push_back({row, time});
    }
  }

  const std::vector<Failure>& failures() const { return failures_; }
  int first(int i) const { return vec1(first_)(i); }

 private:
  int first_equal(Real time) const {
    if (ascending_) {
      const int before = estimation::times_before(ue_, time);
      return before < ue_.size() && ue_(before + 1) == time ? before + 1 : 0;
    }
    for (int i = 1; i <= ue_.size(); ++i) {
      if (ue_(i) == time) return i;
    }
    return 0;  // a NaN time equals none
  }

  Vec1<const Real> ue_;
  bool ascending_;
  std::vector<int> first_;
  std::vector<Failure> failures_;
};

// The terms of each event time: its failures' count d, frequency D and
// risk Sd, the risk set's S0, and for a time with tied failures the d
// inverses 1/s of its terms, from term_start(i) on, with their sum.
class EventTimeTerms {
 public:
  explicit EventTimeTerms(int ne)
      : failures_(static_cast<std::size_t>(ne)),
        frequency_(static_cast<std::size_t>(ne)),
        failed_risk_(static_cast<std::size_t>(ne)),
        s0_(static_cast<std::size_t>(ne)),
        term_start_(static_cast<std::size_t>(ne)),
        inverse_sum_(static_cast<std::size_t>(ne)) {}

  Vec1<int> failures() { return vec1(failures_); }
  Vec1<double> frequency() { return vec1(frequency_); }
  Vec1<double> failed_risk() { return vec1(failed_risk_); }
  Vec1<double> s0() { return vec1(s0_); }
  Vec1<double> inverse_sum() { return vec1(inverse_sum_); }
  // 1/s of term t (0 .. d-1) of time i.
  double inverse(int i, int t) const {
    return inverses_[static_cast<std::size_t>(vec1(term_start_)(i) + t)];
  }

  // The inverses of every time with tied failures, once the sums are in.
  void form_inverses() {
    for (int i = 1; i <= failures().size(); ++i) {
      const int d = failures()(i);
      if (d < 2) continue;
      vec1(term_start_)(i) = static_cast<int>(inverses_.size());
      double sum = 0.0;
      for (int t = 0; t < d; ++t) {
        const double c = static_cast<double>(t) / d;
        inverses_.push_back(1.0 / (s0()(i) - c * failed_risk()(i)));
        sum += inverses_.back();
      }
      inverse_sum()(i) = sum;
    }
  }

 private:
  std::vector<int> failures_;
  std::vector<double> frequency_;
  std::vector<double> failed_risk_;
  std::vector<double> s0_;
  std::vector<int> term_start_;
  std::vector<double> inverse_sum_;
  std::vector<double> inverses_;
};

template <class Real>
struct Increments {
  Vec1<Real> haz;
  Vec1<Real> hvar;
  ColMajor<Real> zb;
};

// haz and hvar of time i.
template <class Real>
void store_hazard(int i, EventTimeTerms& terms, const Increments<Real>& out) {
  const int d = terms.failures()(i);
  const double frequency = terms.frequency()(i);
  if (d == 1) {
    const double s0 = terms.s0()(i);
    const double h = frequency / s0;
    out.haz(i) = store<Real>(h);
    out.hvar(i) = store<Real>(h / s0);
    return;
  }
  double squares = 0.0;
  for (int t = 0; t < d; ++t) squares += terms.inverse(i, t) * terms.inverse(i, t);
  out.haz(i) = store<Real>(frequency * terms.inverse_sum()(i) / d);
  out.hvar(i) = store<Real>(frequency * squares / d);
}

// zb(i, k) from the risk set's and the failures' sums of covariate k.
template <class Real>
Real covariate_mean(int i, double s1, double failed_s1, EventTimeTerms& terms) {
  const int d = terms.failures()(i);
  if (d == 1) return store<Real>(s1 / terms.s0()(i));
  double weighted = 0.0;
  for (int t = 0; t < d; ++t) {
    const double c = static_cast<double>(t) / d;
    const double inverse = terms.inverse(i, t);
    weighted += (s1 - c * failed_s1) * inverse * inverse;
  }
  return store<Real>(weighted / terms.inverse_sum()(i));
}

template <class Real>
void efron_increments_of(int ne, int n, int nc, int m, const Real* a_ptr, const Real* ue_ptr,
                         const Real* w_ptr, const Real* f_ptr, Real* haz_ptr, Real* hvar_ptr,
                         Real* zb_ptr) {
  if (n < 1) return;
  nc = std::max(nc, 0);
  std::fill(haz_ptr, haz_ptr + n, Real(0));
  std::fill(hvar_ptr, hvar_ptr + n, Real(0));
  std::fill(zb_ptr, zb_ptr + static_cast<std::size_t>(n) * nc, Real(0));
  if (ne < 1) return;
  const ColMajor<const Real> a{a_ptr, n, m, n};
  const Vec1<const Real> ue{ue_ptr, ne};
  const Vec1<const Real> w{w_ptr, n};
  const estimation::RiskSetPlan<Real> plan(ue, Vec1<const Real>{a.column(1), n});
  // Each row's frequency (0 when it is not positive: the row takes no
  // part) and risk f exp(W), once.
  std::vector<double> frequencies(static_cast<std::size_t>(n));
  std::vector<double> risks(static_cast<std::size_t>(n));
  const Vec1<double> frequency = vec1(frequencies);
  const Vec1<double> risk = vec1(risks);
  for (int row : plan.rows()) {
    const double f = f_ptr == nullptr ? 1.0 : static_cast<double>(Vec1<const Real>{f_ptr, n}(row));
    frequency(row) = f > 0.0 ? f : 0.0;  // a NaN is not positive either
    risk(row) = frequency(row) == 0.0 ? 0.0 : frequency(row) * std::exp(double{w(row)});
  }
  const FailureTimes<Real> at(a, ue, plan.rows(), Vec1<const double>(frequency));

  EventTimeTerms terms(ne);
  plan.sums([&](int row) { return risk(row); }, [&](int i, double sum) { terms.s0()(i) = sum; });
  for (const auto& failure : at.failures()) {
    ++terms.failures()(failure.time);
    terms.frequency()(failure.time) += frequency(failure.row);
    terms.failed_risk()(failure.time) += risk(failure.row);
  }
  terms.form_inverses();
  const Increments<Real> out{Vec1<Real>{haz_ptr, ne}, Vec1<Real>{hvar_ptr, ne},
                             ColMajor<Real>{zb_ptr, ne, nc, n}};
  for (int i = 1; i <= ne; ++i) {
    if (at.first(i) == i && terms.failures()(i) > 0) store_hazard(i, terms, out);
  }

  std::vector<double> risk_sums(static_cast<std::size_t>(ne));
  std::vector<double> failed_sums(static_cast<std::size_t>(ne));
  const Vec1<double> s1 = vec1(risk_sums);
  const Vec1<double> failed_s1 = vec1(failed_sums);
  for (int k = 1; k <= nc; ++k) {
    const Vec1<const Real> covariate{a.column(k + 3), n};
    plan.sums([&](int row) { return risk(row) * covariate(row); },
              [&](int i, double sum) { s1(i) = sum; });
    std::fill(failed_sums.begin(), failed_sums.end(), 0.0);
    for (const auto& failure : at.failures()) {
      failed_s1(failure.time) += risk(failure.row) * covariate(failure.row);
    }
    for (int i = 1; i <= ne; ++i) {
      if (at.first(i) == i && terms.failures()(i) > 0) {
        out.zb(i, k) = covariate_mean<Real>(i, s1(i), failed_s1(i), terms);
      }
    }
  }
  // A time listed again gets the figures of its first listing.
  for (int i = 1; i <= ne; ++i) {
    const int first = at.first(i);
    if (first == i || first == 0) continue;
    out.haz(i) = out.haz(first);
    out.hvar(i) = out.hvar(first);
    for (int k = 1; k <= nc; ++k) out.zb(i, k) = out.zb(first, k);
  }
}

}  // namespace

void efron_increments(int ne, int n, int nc, int m, const float* a, const float* ue,
                      const float* w, const float* f, float* haz, float* hvar, float* zb) {
  efron_increments_of(ne, n, nc, m, a, ue, w, f, haz, hvar, zb);
}

void efron_increments(int ne, int n, int nc, int m, const double* a, const double* ue,
                      const double* w, const double* f, double* haz, double* hvar,
                      double* zb) {
  efron_increments_of(ne, n, nc, m, a, ue, w, f, haz, hvar, zb);
}

}  // namespace coxpct
