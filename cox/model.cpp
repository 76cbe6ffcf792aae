// The model shared by the stages: the structural checks that PHGLM makes
// and P2GLM repeats, the number of coefficients, the workspace, and the
// view of one observation of the transposed data.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include "cox/engine.h"
#include "cox/separated_failures.h"
#include "errors/errors.h"

namespace coxpct {
namespace cox {

// Checks NCLVAR and then each INDCL entry against the columns of X. The loop does not stop at a
// bad entry, so one call can report several.
template <class Real>
bool class_columns_are_valid(const ModelDescription<Real>& a, ArgumentChecks& checks) {
  checks.at_least("NCLVAR", a.nclvar, 0);
  // Every bad entry gets its own message, all under the one code.
  const int code = checks.code();
  for (int i = 1; i <= a.nclvar; ++i) {
    const int column = a.class_columns()(i);
    if (column < 1 || column > a.ncol) {
      E1PRMI(1, i);
      E1PRMI(2, column);
      E1PRMI(3, a.ncol);
      E1MES(ErrorType::kTerminal, code,
            "INDCL(%(i1)) = %(i2) must be greater than zero and less than "
            "NCOL = %(i3).");
    }
  }
  // The loop raises its messages directly under the current code, so the counter is moved past
  // that code here, whether or not an entry was bad.
  checks.skip(1);
  return !any_error_so_far();
}

// The caller passes made as false when NROW itself is unusable, as P2GLM does for NROW below 1.
// The two codes are then skipped, so the checks that follow keep their numbers.
template <class Real>
void check_leading_dimensions(const ModelDescription<Real>& a, ArgumentChecks& checks,
                              bool made) {
  if (!made) {
    checks.skip(2);
    return;
  }
  checks.require(a.ldx >= a.nrow,
                 "LDX = %(I1).  LDX must be greater than or equal to NROW = "
                 "%(I2).",
                 [&] { E1PRMI(1, a.ldx); E1PRMI(2, a.nrow); });
  checks.require(a.ldcase >= a.nrow,
                 "LDCASE = %(I1).  LDCASE must be greater than or equal to "
                 "NROW = %(I2).",
                 [&] { E1PRMI(1, a.ldcase); E1PRMI(2, a.nrow); });
}

// INDEF packs the variables of all effects end to end, and NVEF tells how many belong to each.
// With NVEF = 1, 2 and INDEF = 3, 1, 4, effect 1 uses column 3 and effect 2 uses columns 1 and 4.
template <class Real>
bool effects_are_valid(const ModelDescription<Real>& a, ArgumentChecks& checks) {
  // Both codes are taken before the skip, which uses them up even if the loop returns early or
  // finds nothing wrong.
  const int nvef_code = checks.code();
  const int indef_code = nvef_code + 1;
  checks.skip(2);
  const int* columns = a.indef;  // the effect's first variable in INDEF
  for (int k = 1; k <= a.nef; ++k) {
    const int nvariables = a.effect_sizes()(k);
    if (nvariables < 1) {
      E1PRMI(1, k);
      E1PRMI(2, nvariables);
      E1MES(ErrorType::kTerminal, nvef_code,
            "NVEF(%(I1)) = %(I2).  An effect must have at least one "
            "variable.");
      // A bad count also hides where the next effect starts in INDEF, so the walk cannot go on.
      return false;
    }
    const Vec1<const int> variables{columns, nvariables};
    for (int v = 1; v <= nvariables; ++v) {
      const int column = variables(v);
      if (column < 1 || column > a.ncol) {
        E1PRMI(1, k);
        E1PRMI(2, v);
        E1PRMI(3, column);
        E1PRMI(4, a.ncol);
        E1MES(ErrorType::kTerminal, indef_code,
              "Variable %(I2) in effect %(I1) is given as %(I3) in INDEF.  "
              "An index greater than NCOL = %(I4) or less than 1 is not "
              "allowed.");
        return false;
      }
    }
    columns += nvariables;
  }
  return true;
}

// Sets out.ncoef as well as judging it. FitData takes the shape of its regressor arrays from that
// value, so this must succeed before a FitData is built.
template <class Real>
bool coefficient_count_is_valid(const ModelDescription<Real>& a, FitOutputs<Real>& out) {
  bool missing = false;
  // No row and no room for regressors are passed; the result used here is the count left in
  // out.ncoef.
  GRGLM<Real>(-2, {nullptr, 0}, a, out, out.ncoef, {nullptr, 0}, missing);
  if (out.ncoef <= 0) {
    E1PRMI(1, a.nclvar);
    E1PRMI(2, a.nef);
    E1MES(ErrorType::kFatal, 5,
          "The model specified by NCLVAR = %(I1), NEF = %(I2), and the "
          "elements in INDCL, NVEF, and INDEF yields no covariates.");
    return false;
  }
  // LDCOEF is still tested when LDCOV is too small, so one call judges both.
  bool valid = true;
  if (a.ldcov < out.ncoef) {
    E1PRMI(1, a.ldcov);
    E1PRMI(2, out.ncoef);
    E1MES(ErrorType::kFatal, 9,
          "LDCOV = %(I1).  LDCOV must be greater than or equal to NCOEF = "
          "%(I2).");
    valid = false;
  }
  if (a.ldcoef < out.ncoef) {
    E1PRMI(1, a.ldcoef);
    E1PRMI(2, out.ncoef);
    E1MES(ErrorType::kFatal, 9,
          "LDCOEF = %(I1).  LDCOEF must be greater than or equal to NCOEF = "
          "%(I2).");
    valid = false;
  }
  return valid;
}

namespace {

// Sizes are formed in 64 bits: a model with very many class values must
// end in the storage message, not in an overflowed size.
template <class T>
void allocate(std::vector<T>& v, std::int64_t n) {
  // The sign is tested first because a negative n would turn into a huge unsigned value. Throwing
  // bad_alloc makes an impossible size look to the caller like memory that ran out.
  if (n < 0 || static_cast<std::uint64_t>(n) > v.max_size()) {
    throw std::bad_alloc();
  }
  // assign overwrites every element even when the vector already has the room, so nothing from an
  // earlier fit survives in a reused workspace.
  v.assign(static_cast<std::size_t>(n), T{});
}

// Room for n values that their first user writes in full before reading
// any (M1RAN copies X into it), so they are not cleared first.
template <class T>
void reserve(std::vector<T>& v, std::int64_t n) {
  if (n < 0 || static_cast<std::uint64_t>(n) > v.max_size()) {
    throw std::bad_alloc();
  }
  // The size stays 0 until M1RAN assigns the copy, and case_columns relies on that size.
  v.clear();
  v.reserve(static_cast<std::size_t>(n));
}

}  // namespace

// Sizes every array for one fit. It has to run before the observations are screened, since it
// empties the list of marked cells from which X is restored.
template <class Real>
void obtain_workspace(Workspace<Real>& w, int nrow, int ncol, int ldx, int ncoef, bool efron,
                      bool own_case_columns) {
  // Widened before any product is formed: with 50000 coefficients p * p is 2.5e9, more than a
  // 32-bit int holds.
  const std::int64_t n = nrow;
  const std::int64_t p = ncoef;
  allocate(w.regressors, p + 1);
  allocate(w.risk_sum, p);
  allocate(w.risk_square, std::max<std::int64_t>(p * p, 2));
  allocate(w.order_and_flags, n + p);
  allocate(w.tie_counts, n);
  // One buffer sized for the larger of two needs; P2GLM lends it to S2OLR as work space while
  // sorting.
  allocate(w.ordering, std::max<std::int64_t>(SplitWork::kIntsPerRow * n, 3 * ncol));
  allocate(w.reference, p);
  allocate(w.gradient, p);
  allocate(w.information, p * p);
  allocate(w.information_size, p);
  allocate(w.evaluation_scratch, p);
  // Only Efron's ties need these two, so otherwise they are left empty.
  allocate(w.tied_vectors, efron ? 4 * p : 0);
  allocate(w.tied_square, efron ? p * p : 0);
  allocate(w.information_vanished, p);
  allocate(w.information_seen, p);
  allocate(w.information_out_of_range, p);
  allocate(w.x_rows, n * p);
  allocate(w.z_rows, n * p);
  allocate(w.linear_predictors, n);
  reserve(w.transpose_copy, static_cast<std::int64_t>(ldx) * ncol);
  // This must agree with the choice made in case_columns. With 1000 rows and LDX = 1000, five
  // columns of X give a copy of 5000 values, just enough; four give 4000, and separate columns are
  // allocated if the caller asked for them.
  const bool copy_holds_cases = static_cast<std::int64_t>(ldx) * ncol >= 5 * n;
  allocate(w.case_columns, own_case_columns && !copy_holds_cases ? 5 * n : 0);
  allocate(w.censoring_codes, n);
  w.marked.clear();
  // Screening marks at most three cells in a row (censoring code, time and stratum), so its
  // push_backs find the room ready.
  w.marked.reserve(static_cast<std::size_t>(3 * n));
}

namespace {

// The caller's case statistics; without them, the copy that M1RAN made of
// X, which nothing reads until X is transposed back, or the workspace's own
// columns, cleared as the caller's new array would be.
template <class Real>
ColMajor<Real> case_columns(const ModelDescription<Real>& model, const FitOutputs<Real>& out,
                            Workspace<Real>& w) {
  if (out.case_stats != nullptr) {
    return {out.case_stats, model.nrow, 5, model.ldcase};
  }
  const std::size_t size = static_cast<std::size_t>(model.nrow) * 5;
  // The size test sees the copy only after M1RAN has filled it, so X must be transposed first. The
  // second M1RAN overwrites the copy, so statistics held there last only until then.
  std::vector<Real>& storage =
      w.transpose_copy.size() >= size ? w.transpose_copy : w.case_columns;
  // Without the caller's array, the workspace must have been obtained with own_case_columns true,
  // or a small copy would leave no room for these values.
  std::fill_n(storage.begin(), size, Real(0));
  return {storage.data(), model.nrow, 5, model.nrow};
}

}  // namespace

// Expects X already transposed, so that xt_ is indexed by variable and then observation. In
// x_rows_ and z_rows_ column i holds the regressors of observation i side by side.
template <class Real>
FitData<Real>::FitData(const ModelDescription<Real>& model, DataView<Real> data,
                       FitOutputs<Real>& out, Workspace<Real>& w)
    : model_(model),
      out_(out),
      w_(w),
      xt_(data.transposed(model)),
      cases_(case_columns(model, out, w)),
      x_rows_(w.x_rows.data(), out.ncoef, model.nrow, out.ncoef),
      z_rows_(w.z_rows.data(), out.ncoef, model.nrow, out.ncoef) {
  const Vec1<char> codes = vec1(w.censoring_codes);
  for (int i = 1; i <= model.nrow; ++i) {
    // Reduces the code to 0 or 1 after rounding: 0.4 counts as 0 and 0.5 as 1. With ICEN = 0 the
    // test stops before indexing X, and every row counts as a failure.
    codes(i) = model.icen > 0 &&
               std::round(static_cast<double>(xt_(model.icen, i))) != 0.0;
  }
}

// Writes the regressors of row i into column i of x_rows_. On false, form_means_and_strata drops
// the row and counts it as missing.
template <class Real>
bool FitData<Real>::generate_regressors(int i) const {
  return generate_row_regressors(row(i), model_, out_, {x_rows_.column(i), ncoef()});
}

// Needs the final means and the regressors of all used rows, so form_means_and_strata calls it
// last. Dropped rows are passed over, and their columns of z_rows_ hold no centred values.
template <class Real>
void FitData<Real>::centre_regressors() const {
  for (int i = 1; i <= nrow(); ++i) {
    if (stratum()(i) < 0) {
      continue;
    }
    const Vec1<const Real> xi = x(i);
    const Vec1<double> zi{z_rows_.column(i), ncoef()};
    for (int j = 1; j <= ncoef(); ++j) {
      // Subtracted and kept in double, so centring adds no rounding to float.
      zi(j) = static_cast<double>(xi(j)) - mean()(j);
    }
  }
}

// Steps back through the processing order to the nearest row not dropped, leaving its position in
// pos. pos is lowered before the first look, so a full scan starts from nrow + 1. With order 3, 1,
// 2 and row 1 dropped, starting at 4 gives row 2 at position 3, then row 3 at position 1, then 0.
template <class Real>
int FitData<Real>::previous_used(int& pos) const {
  const Vec1<int> ord = order();
  for (--pos; pos >= 1; --pos) {
    const int row = ord(pos);
    if (stratum()(row) >= 0) {
      return row;
    }
  }
  return 0;
}

// The member templates are defined in this file, so both real types are instantiated here for the
// other stages to link against.
template class FitData<float>;
template class FitData<double>;
template bool class_columns_are_valid(const ModelDescription<float>&, ArgumentChecks&);
template bool class_columns_are_valid(const ModelDescription<double>&, ArgumentChecks&);
template void check_leading_dimensions(const ModelDescription<float>&, ArgumentChecks&, bool);
template void check_leading_dimensions(const ModelDescription<double>&, ArgumentChecks&, bool);
template bool effects_are_valid(const ModelDescription<float>&, ArgumentChecks&);
template bool effects_are_valid(const ModelDescription<double>&, ArgumentChecks&);
template bool coefficient_count_is_valid(const ModelDescription<float>&, FitOutputs<float>&);
template bool coefficient_count_is_valid(const ModelDescription<double>&, FitOutputs<double>&);
template void obtain_workspace(Workspace<float>&, int, int, int, int, bool, bool);
template void obtain_workspace(Workspace<double>&, int, int, int, int, bool, bool);

}  // namespace cox
}  // namespace coxpct
