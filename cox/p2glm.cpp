// P2GLM: checks the remaining arguments, screens the observations, fixes
// the order in which they enter the risk sets, runs the fit, prints the
// report, and gives X back exactly as it came.
#include <cmath>
#include <cstring>

#include "cox/engine.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"

namespace coxpct {
namespace cox {
namespace {

template <class Real>
bool data_columns_are_valid(const ModelDescription<Real>& a, ArgumentChecks& checks) {
  checks.at_least("NROW", a.nrow, 1);
  check_leading_dimensions(a, checks, a.nrow > 0);
  checks.at_least("NCOL", a.ncol, 2);
  // Without a second column no column index can be judged.
  if (a.ncol >= 2) {
    checks.in_range("IRT", a.irt, 1, a.ncol);
    checks.in_range("IFRQ", a.ifrq, 0, a.ncol);
    checks.in_range("IFIX", a.ifix, 0, a.ncol);
    checks.in_range("ICEN", a.icen, 0, a.ncol);
    checks.in_range("ISTRAT", a.istrat, 0, a.ncol);
  } else {
    checks.skip(5);
  }
  checks.at_least("MAXIT", a.maxit, 0);
  checks.require(!(a.eps < Real(0)),
                 "EPS = %(R1).  EPS must be greater than or equal to zero.",
                 [&] { E1PRMR(1, a.eps); });
  checks.require(!(a.ratio < Real(0) && a.ratio != Real(-1)),
                 "RATIO = %(R1).  If RATIO is less than zero, it must be "
                 "equal to -1.0.",
                 [&] { E1PRMR(1, a.ratio); });
  return !any_error_so_far();
}

template <class Real>
bool model_settings_are_valid(const ModelDescription<Real>& a, ArgumentChecks& checks) {
  if (!class_columns_are_valid(a, checks)) {
    return false;
  }
  checks.at_least("NEF", a.nef, 1);
  if (!effects_are_valid(a, checks)) {
    return false;
  }
  if (a.maxit == 0) {
    checks.require(a.init == 1,
                   "INIT = %(I1) must equal 1 when MAXIT is zero.",
                   [&] { E1PRMI(1, a.init); });
  } else {
    checks.require(a.init == 0 || a.init == 1,
                   "INIT = %(I1) must equal 0 or 1 when MAXIT is greater "
                   "than zero.",
                   [&] { E1PRMI(1, a.init); });
  }
  checks.in_range("ITIE", a.itie, 0, a.largest_itie);
  checks.in_range("IPRINT", a.iprint, 0, kLargestIprint<Real>);
  checks.at_least("MAXCL", a.maxcl, 0);
  return !any_error_so_far();
}

// Screening stops once this many errors have been counted, so a file of
// bad codes does not flood the console.
constexpr int kMaxScreeningErrors = 10;

// Replaces a missing cell by the marker and remembers what it held.
template <class Real>
void mark_missing(const ColMajor<Real>& x, int i, int col, Workspace<Real>& w) {
  typename MarkedCell<Real>::Bits bits = 0;
  std::memcpy(&bits, &x(i, col), sizeof bits);
  w.marked.push_back({i, col, bits});
  x(i, col) = kMissingMarker<Real>;
}

template <class Real>
void restore_marked_cells(const ModelDescription<Real>& a, DataView<Real> data,
                          Workspace<Real>& w) {
  const ColMajor<Real> x = data.as_given(a);
  for (const MarkedCell<Real>& cell : w.marked) {
    std::memcpy(&x(cell.row, cell.col), &cell.bits, sizeof cell.bits);
  }
  w.marked.clear();
}

struct RowScreen {
  bool dropped = false;
  int errors = 0;
};

template <class Real>
void screen_frequency(const ModelDescription<Real>& a, const ColMajor<Real>& x, int i,
                      RowScreen& s) {
  const Real f = x(i, a.ifrq);
  if (std::isnan(f) || f == Real(0)) {
    s.dropped = true;
  } else if (f < Real(0)) {
    E1PRMI(1, i);
    E1PRMI(2, a.ifrq);
    E1PRMR(1, f);
    E1MES(ErrorType::kTerminal, 22,
          "X(%(i1),%(i2)) = %(r1).  All observation frequencies must be "
          "positive.");
    s.errors += 2;
  }
}

template <class Real>
void screen_censoring(const ModelDescription<Real>& a, const ColMajor<Real>& x, int i,
                      Workspace<Real>& w, RowScreen& s) {
  const Real value = x(i, a.icen);
  if (std::isnan(value)) {
    s.dropped = true;
    mark_missing(x, i, a.icen, w);
    return;
  }
  const double code = std::round(static_cast<double>(value));
  if (code > 3.0 || code < 0.0) {
    E1PRMI(1, i);
    E1PRMI(2, a.icen);
    E1PRMR(1, value);
    E1MES(ErrorType::kTerminal, 23,
          "X(%(i1),%(i2)) = %(r1).  All censoring codes must be either 0 or "
          "1.");
    s.errors += 1;
  } else if (code >= 2.0) {
    s.dropped = true;  // codes 2 and 3 take no part, without a message
  }
}

// Decides which rows take part (ISTNUM 0) and which do not (-1); false
// when a frequency or a censoring code is wrong.
template <class Real>
bool screen_observations(const ModelDescription<Real>& a, DataView<Real> data,
                         FitOutputs<Real>& out, Workspace<Real>& w) {
  const ColMajor<Real> x = data.as_given(a);
  const Vec1<int> istnum{out.istnum, a.nrow};
  out.nmiss = 0;
  int errors = 0;
  for (int i = 1; i <= a.nrow; ++i) {
    RowScreen s;
    if (a.ifrq > 0) {
      screen_frequency(a, x, i, s);
    }
    if (a.ifix > 0 && std::isnan(x(i, a.ifix))) {
      s.dropped = true;
    }
    if (a.icen > 0) {
      screen_censoring(a, x, i, w, s);
    }
    if (std::isnan(x(i, a.irt))) {
      s.dropped = true;
      mark_missing(x, i, a.irt, w);
    }
    // A missing stratum value keeps the row: such rows form one stratum
    // of their own, after every real stratum value.
    if (a.istrat > 0 && std::isnan(x(i, a.istrat))) {
      mark_missing(x, i, a.istrat, w);
    }
    istnum(i) = s.dropped ? -1 : 0;
    errors += s.errors;
    if (errors > kMaxScreeningErrors) {
      break;
    }
  }
  return errors == 0;
}

// Tied failures sharing a risk set (ITIE = 0, Efron's ties): stratum
// ascending, time descending, and at equal times censored rows before
// failures, so that a censored row is still in the risk set of failures at
// its own time.
template <class Real>
void sort_into_risk_set_order(const FitData<Real>& fit, DataView<Real> data,
                              Workspace<Real>& w) {
  const ModelDescription<Real>& a = fit.model();
  int keys[3];
  int nkeys = 0;
  if (a.istrat > 0) {
    keys[nkeys++] = a.istrat;
  }
  keys[nkeys++] = -a.irt;
  if (a.icen > 0) {
    keys[nkeys++] = -a.icen;
  }
  S2OLR(a.nrow, ColMajor<const Real>(data.transposed(a)), nkeys, keys, fit.order().data(),
        w.ordering.data());
}

// ITIE = 1: the caller's order is the processing order; it must already
// run from late to early times within each stratum.
template <class Real>
bool caller_order_is_usable(const FitData<Real>& fit) {
  const ModelDescription<Real>& a = fit.model();
  const Vec1<int> order = fit.order();
  for (int i = 1; i <= a.nrow; ++i) {
    order(i) = i;
  }
  int previous = 0;
  for (int i = 1; i <= a.nrow; ++i) {
    if (fit.stratum()(i) < 0) {
      continue;
    }
    const bool new_run =
        previous == 0 || (a.istrat > 0 && !fit.same_stratum_value(i, previous));
    if (!new_run && fit.time(i) > fit.time(previous)) {
      E1PRMI(1, a.irt);
      E1MES(ErrorType::kTerminal, 25,
            "ITIE = 1 but the data are not sorted by time within group on "
            "column IRT = %(I1) of X.");
      return false;
    }
    previous = i;
  }
  return true;
}

template <class Real>
void zero_initial_estimates(const FitData<Real>& fit) {
  const ColMajor<Real> coef = fit.coef();
  for (int j = 1; j <= fit.ncoef(); ++j) {
    coef(j, 1) = Real(0);
  }
}

// Everything between the transposition and its undoing; returns the
// outcome of the fit (the type P3GLM reported), or -1 when the data were
// out of order.
template <class Real>
int fit_transposed(const ModelDescription<Real>& a, DataView<Real> data, FitOutputs<Real>& out,
                   Workspace<Real>& w) {
  FitData<Real> fit(a, data, out, w);
  if (!a.one_at_a_time()) {
    sort_into_risk_set_order(fit, data, w);
  } else if (!caller_order_is_usable(fit)) {
    return -1;
  }
  if (a.maxit > 0 && a.init != 1 && fit.ncoef() > 0) {
    zero_initial_estimates(fit);
  }
  P3GLM(fit, w);
  return N1RTY(1);
}

template <class Real>
bool report_is_due(const ModelDescription<Real>& a, int fit_type) {
  return a.iprint != 0 && fit_type >= 0 && (fit_type <= 3 || fit_type == 6);
}

template <class Real>
void p2glm_body(const ModelDescription<Real>& a, DataView<Real> data, FitOutputs<Real>& out,
                Workspace<Real>& w) {
  ArgumentChecks checks;
  if (!data_columns_are_valid(a, checks) ||
      !model_settings_are_valid(a, checks)) {
    return;
  }
  const bool screened = screen_observations(a, data, out, w);
  // The class values found by PHGLM stand; they are not looked for again
  // here, where the markers would count as values.
  if (!screened || !coefficient_count_is_valid(a, out)) {
    restore_marked_cells(a, data, w);
    return;
  }
  M1RAN(a.ldx, a.ncol, data.x, w.transpose_copy);
  const int fit_type = fit_transposed(a, data, out, w);
  M1RAN(a.ncol, a.ldx, data.x, w.transpose_copy);
  if constexpr (kSingle<Real>) {
    if (report_is_due(a, fit_type)) {
      print_fit_report(a, out);
    }
  }
  restore_marked_cells(a, data, w);
}

}  // namespace

template <class Real>
void P2GLM(const ModelDescription<Real>& model, DataView<Real> data, FitOutputs<Real>& out,
           Workspace<Real>& w) {
  const ErrorScope scope("P2GLM ");
  p2glm_body(model, data, out, w);
}

template void P2GLM(const ModelDescription<float>&, DataView<float>, FitOutputs<float>&,
                    Workspace<float>&);
template void P2GLM(const ModelDescription<double>&, DataView<double>, FitOutputs<double>&,
                    Workspace<double>&);

}  // namespace cox
}  // namespace coxpct
