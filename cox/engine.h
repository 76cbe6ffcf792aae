// What the stages of the proportional-hazards engine share: the arguments
// of one fit, its workspace, the views over the transposed data and the
// stage entries. Private to cox/.
//
// The engine is written once over the real type of the caller's arrays and
// instantiated twice: float, the console's, every result evaluated in
// double and rounded once where it is stored (store<Real>), and double, the
// named-column mode's, stored and evaluated in double throughout. The
// risk-set sums, the gradient and the information are double in both.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <type_traits>

#include "cox/phglm.h"
#include "errors/argument_checks.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct {
namespace cox {

// Missing times, censoring codes and stratum values are replaced by this
// value while the fit runs, so that they sort and compare like numbers,
// after every value of the data. Single precision keeps its number; in
// double it is the largest finite value, which no data value exceeds.
template <class Real>
inline constexpr Real kMissingMarker = Machine<Real>::largest;
template <>
inline constexpr float kMissingMarker<float> = 1.2344e30f;

// ITIE's values: the largest a numbered ITIE may take (one failure at a
// time), and Efron's ties, which only the named tie method reaches.
inline constexpr int kOneAtATimeTies = static_cast<int>(TieMethod::kOneAtATime);
inline constexpr int kEfronTies = static_cast<int>(TieMethod::kEfron);

// What the caller asked for, read only for the whole fit: the shape of X
// and the roles of its columns, the model's effects, the settings of the
// iteration and the leading dimensions of the caller's output arrays.
template <class Real>
struct ModelDescription {
  int nrow = 0;
  int ncol = 0;
  int ldx = 0;
  int irt = 0;
  int ifrq = 0;
  int ifix = 0;
  int icen = 0;
  int istrat = 0;
  int maxit = 0;
  Real eps = Real(0);
  Real ratio = Real(0);
  int nclvar = 0;
  const int* indcl = nullptr;
  int nef = 0;
  const int* nvef = nullptr;
  const int* indef = nullptr;
  int init = 0;
  int itie = 0;
  // The largest ITIE the entry accepts: 1 through the numbered ITIE of
  // PHGLM, kEfronTies through the one that names its tie method.
  int largest_itie = 1;
  int iprint = 0;
  int maxcl = 0;
  int ldcoef = 0;
  int ldcov = 0;
  int ldcase = 0;

  // The columns of the classification variables (NCLVAR).
  Vec1<const int> class_columns() const { return {indcl, nclvar}; }
  // The number of variables of each effect (NEF).
  Vec1<const int> effect_sizes() const { return {nvef, nef}; }

  // ITIE = 1: the failures in the caller's order, each with a risk set of
  // its own. Otherwise the engine orders the rows and tied failures share
  // one risk set, whole (Breslow) or losing them a share at a time
  // (Efron).
  bool one_at_a_time() const { return itie == 1; }
  bool efron() const { return itie == kEfronTies; }
};

// The caller's X, borrowed: screened, transposed and sorted on while the
// fit runs, and given back bit for bit before PHGLM returns.
template <class Real>
struct DataView {
  Real* x = nullptr;

  // X as the caller gave it: observation i is row i.
  ColMajor<Real> as_given(const ModelDescription<Real>& m) const {
    return {x, m.nrow, m.ncol, m.ldx};
  }
  // X transposed in place: observation i is column i, its values
  // contiguous.
  ColMajor<Real> transposed(const ModelDescription<Real>& m) const {
    return {x, m.ncol, m.ldx, m.ncol};
  }
};

// Everything the fit writes. The arrays are the caller's; the three
// scalars are the fit's own and go back to the caller when PHGLM returns.
template <class Real>
struct FitOutputs {
  int* nclval = nullptr;
  Real* clval = nullptr;
  int ncoef = 0;
  Real* coef = nullptr;
  Real aloglk = Real(0);
  Real* cov = nullptr;
  Real* cmean = nullptr;
  Real* case_stats = nullptr;
  Real* step = nullptr;
  int* istnum = nullptr;
  int nmiss = 0;

  // The number of distinct values of each classification variable.
  Vec1<int> class_counts(const ModelDescription<Real>& m) const {
    return {nclval, m.nclvar};
  }
};

// A cell of X that the screening replaced by the marker, with its
// original bits, so that restoring it gives back exactly what was there.
template <class Real>
struct MarkedCell {
  using Bits = std::conditional_t<sizeof(Real) == 4, std::uint32_t, std::uint64_t>;
  static_assert(sizeof(Bits) == sizeof(Real));
  int row;
  int col;
  Bits bits;
};

// Everything a fit needs besides the caller's arrays, obtained at the
// start of every call and released with it. The six arrays of the model
// come first; the risk-set sums, the gradient and the information are
// kept in double so that long sums lose nothing to single precision.
template <class Real>
struct Workspace {
  std::vector<Real> regressors;       // one regressor vector (NCOEF + 1)
  std::vector<double> risk_sum;       // S1 of a stratum (NCOEF)
  std::vector<double> risk_square;    // S2 of a stratum (max(NCOEF^2, 2))
  std::vector<int> order_and_flags;   // processing order, then the
                                      // coefficient flags (NROW + NCOEF)
  std::vector<int> tie_counts;        // (NROW)
  std::vector<int> ordering;          // merge buffer of the sort, then the
                                      // detection of separated failures
                                      // (max(7 NROW, 3 NCOL))
  std::vector<Real> reference;        // first regressors of a stratum
  std::vector<double> gradient;       // (NCOEF)
  std::vector<double> information;    // (NCOEF^2)
  std::vector<double> evaluation_scratch;  // one vector (NCOEF)
  // Efron's ties only (empty otherwise): the tied failures' sums w z and
  // w z z^T, and three vectors of the evaluation's (4 NCOEF, NCOEF^2).
  std::vector<double> tied_vectors;
  std::vector<double> tied_square;
  std::vector<double> information_size;  // sum of the magnitudes of the
                                         // terms of each diagonal element
                                         // of the information (NCOEF)
  // Per coefficient: whether the last evaluation found its information to
  // be rounding only, and whether any evaluation of the fit found real
  // information. A coefficient with both was driven to where the
  // likelihood no longer changes: its maximum does not exist.
  std::vector<char> information_vanished;  // (NCOEF)
  std::vector<char> information_seen;      // (NCOEF)
  // Per coefficient: whether its information lies beyond the range of the
  // type from the first evaluation on (its covariate's scale squared
  // overflows, or vanishes so that the variance would overflow). Such a
  // coefficient is held at zero as a dependent one is.
  std::vector<char> information_out_of_range;  // (NCOEF)
  std::vector<Real> x_rows;           // regressors of every row, row by
                                      // row (NROW NCOEF), formed once
  std::vector<double> z_rows;         // the same less CMEAN
  std::vector<double> linear_predictors;  // of every row, at one beta (NROW)
  std::vector<Real> transpose_copy;   // X while it is transposed (LDX NCOL)
  // The five columns of the case statistics for a caller that wants none,
  // where transpose_copy cannot hold them (NROW 5, or empty).
  std::vector<Real> case_columns;
  std::vector<char> censoring_codes;  // 0 failure, 1 censored (NROW)
  std::vector<MarkedCell<Real>> marked;  // at most three cells per row
};

// Allocates every array for a fit of nrow rows, ncol columns and ncoef
// coefficients, with the tied failures' sums when Efron's ties are asked
// for and room for the case statistics' columns when the caller gives no
// array for them; throws std::bad_alloc when the storage cannot be had.
template <class Real>
void obtain_workspace(Workspace<Real>& w, int nrow, int ncol, int ldx, int ncoef, bool efron,
                      bool own_case_columns);

// True when an error of any type has been recorded at the own level.
inline bool any_error_so_far() { return N1RTY(0) != 0; }

// What a kernel called by the engine reported (a zero pivot, an
// inconsistent equation) is the engine's business, not the caller's.
// Clearing it also discards the pending message, so no warning of the
// engine may be pending while kernels run: the fit issues its warning
// after its last kernel call.
inline void clear_kernel_error() {
  if (N1RTY(1) >= type_number(ErrorType::kWarning)) {
    E1MES(ErrorType::kNone, 0, " ");
  }
}

// The same after a solve the engine makes itself (solve_triangular_in_place)
// instead of through GIRTS: where GIRTS would have warned, the warning is
// cleared as clear_kernel_error would clear it.
inline void clear_solve_warning(bool warned) {
  if (warned) {
    E1MES(ErrorType::kNone, 0, " ");
  }
}

// The leading-dimension checks of X and CASE (codes 2 and 3), shared by
// PHGLM and P2GLM; each stage decides when they are made, and when they are
// not the codes are skipped.
template <class Real>
void check_leading_dimensions(const ModelDescription<Real>& a, ArgumentChecks& checks,
                              bool made);

// The structural checks shared by PHGLM and P2GLM: the effects and their
// variables. Codes are the caller's; returns false when a check failed.
template <class Real>
bool effects_are_valid(const ModelDescription<Real>& a, ArgumentChecks& checks);
template <class Real>
bool class_columns_are_valid(const ModelDescription<Real>& a, ArgumentChecks& checks);
// NCOEF from the effects; fatal errors 5 and 9 when the model has no
// regressors or COV and COEF cannot hold them.
template <class Real>
bool coefficient_count_is_valid(const ModelDescription<Real>& a, FitOutputs<Real>& out);

template <class Real>
class FitData;

// Stages and supporting routines. Each pushes its name while it runs.
template <class Real>
void P2GLM(const ModelDescription<Real>& model, DataView<Real> data, FitOutputs<Real>& out,
           Workspace<Real>& w);
template <class Real>
void P3GLM(FitData<Real>& fit, Workspace<Real>& w);

enum class Method { kNewtonRaphson, kOuterProduct };

// One evaluation of the partial likelihood at beta (NCOEF values): the
// log-likelihood, the Cholesky factor of the information in COV and the
// Newton step in STEP. strata_formed tells whether separated failures
// were split into new strata on the way.
template <class Real>
struct Evaluation {
  Real loglik = Real(0);
  bool strata_formed = false;
};
template <class Real>
Evaluation<Real> P4GLM(const FitData<Real>& fit, Workspace<Real>& w, Vec1<const Real> beta,
                       Method method, bool zero_restricted);

// Distinct non-missing values of column icol over nrow rows of x, in
// ascending order, into clval (capacity values at most); fatal error 1
// when they do not fit.
void GCLAS(int nrow, const float* x, int ldx, int icol, int capacity,
           int& nvalues, float* clval);
void GCLAS(int nrow, const double* x, int ldx, int icol, int capacity,
           int& nvalues, double* clval);

// The regressor vector of one observation (row(c): its value in column
// c), from the model and the class values found for it. idummy = -2
// counts the regressors only (row and regressors are then not read).
template <class Real>
void GRGLM(int idummy, Vec1<const Real> row, const ModelDescription<Real>& a,
           const FitOutputs<Real>& classes, int& nreg, Vec1<Real> regressors,
           bool& missing);
// GRGLM's work for one row, without its level of the error stack: GRGLM
// reports nothing, and the fit forms every row's regressors through this,
// so that the stack is not pushed and popped once per row. False when a
// regressor is missing.
template <class Real>
bool generate_row_regressors(Vec1<const Real> row, const ModelDescription<Real>& a,
                             const FitOutputs<Real>& classes, Vec1<Real> regressors);

// Detached ascending sort of the nobs observations of the transposed data
// xt (xt(c, i) = column c of observation i) by nkeys columns; a negative
// key sorts that column descending. Fills order(1..nobs) with the rows in
// sorted order; rows with equal keys keep their order. buffer holds at
// least nobs integers.
template <class Real>
void S2OLR(int nobs, const ColMajor<const Real>& xt, int nkeys, const int* keys, int* order,
           int* buffer);

// In-place transposition of the nra x nca column-major array a (leading
// dimension nra) into its nca x nra transpose; scratch receives a copy of
// the nra nca values on the way.
template <class Real>
void M1RAN(int nra, int nca, Real* a, std::vector<Real>& scratch);

// One fit seen through the transposed data: what was asked, the rows,
// their regressors, and views of the outputs. The views are like spans:
// a const FitData still reaches the arrays they show; the fit's scalar
// outputs are written through a non-const one only.
template <class Real>
class FitData {
 public:
  FitData(const ModelDescription<Real>& model, DataView<Real> data, FitOutputs<Real>& out,
          Workspace<Real>& w);

  const ModelDescription<Real>& model() const { return model_; }
  const FitOutputs<Real>& outputs() const { return out_; }
  FitOutputs<Real>& outputs() { return out_; }
  int nrow() const { return model_.nrow; }
  int ncoef() const { return out_.ncoef; }

  // Observation i's values, column c at row(i)(c).
  Vec1<const Real> row(int i) const { return {xt_.column(i), model_.ncol}; }
  Real value(int col, int i) const { return xt_(col, i); }
  Real time(int i) const { return xt_(model_.irt, i); }
  double frequency(int i) const {
    return model_.ifrq > 0 ? xt_(model_.ifrq, i) : 1.0;
  }
  double fixed_term(int i) const {
    return model_.ifix > 0 ? xt_(model_.ifix, i) : 0.0;
  }
  // 0 = failure, 1 = censored (the nearest integer of the code, found
  // once when the fit's data are set up).
  int censoring(int i) const { return vec1(w_.censoring_codes)(i); }
  bool same_stratum_value(int i, int k) const {
    return model_.istrat <= 0 ||
           xt_(model_.istrat, i) == xt_(model_.istrat, k);
  }

  // The regressors of every row depend on X and the class values only,
  // so they are formed once per fit (GRGLM) and read from then on.
  // Forms row i's regressors; false when one is missing.
  bool generate_regressors(int i) const;
  // z = x - CMEAN of every used row, once the means are known.
  void centre_regressors() const;
  // Row i's regressors x(i)(j) and centred regressors z(i)(j).
  Vec1<const Real> x(int i) const { return {x_rows_.column(i), ncoef()}; }
  Vec1<const double> z(int i) const { return {z_rows_.column(i), ncoef()}; }

  Vec1<int> order() const { return {w_.order_and_flags.data(), nrow()}; }
  Vec1<int> varies() const {
    return {w_.order_and_flags.data() + nrow(), ncoef()};
  }
  Vec1<int> ties() const { return {w_.tie_counts.data(), nrow()}; }
  Vec1<int> stratum() const { return {out_.istnum, nrow()}; }
  Vec1<Real> mean() const { return {out_.cmean, ncoef()}; }
  ColMajor<Real> coef() const {
    return {out_.coef, ncoef(), 4, model_.ldcoef};
  }
  ColMajor<Real> cov() const {
    return {out_.cov, ncoef(), ncoef(), model_.ldcov};
  }
  // The case statistics, or where the fit keeps the risk scores and the
  // detection of separated failures when the caller wants none.
  ColMajor<Real> cases() const { return cases_; }
  bool case_statistics_wanted() const { return out_.case_stats != nullptr; }
  Vec1<Real> step() const { return {out_.step, ncoef()}; }

  // The used row before position p of the processing order (0 if none),
  // and its position in pos.
  int previous_used(int& pos) const;

 private:
  const ModelDescription<Real>& model_;
  FitOutputs<Real>& out_;
  Workspace<Real>& w_;
  ColMajor<Real> xt_;
  ColMajor<Real> cases_;
  // The regressors of row i are column i (NCOEF x NROW).
  ColMajor<Real> x_rows_;
  ColMajor<double> z_rows_;
};

// Case statistics (when the caller gave an array for them), covariance and
// the coefficient table, from the final evaluation.
template <class Real>
void finish_fit_outputs(const FitData<Real>& fit, Workspace<Real>& w);

// The printed report of the fit, through the single-precision matrix
// printer: the console's alone. The double instance fits quietly (IPRINT
// must be 0 there) and is never printed.
void print_initial_estimates(const FitData<float>& fit);
void print_iteration_header();
// Iteration 0 shows only the log-likelihood at the initial estimates.
void print_iteration_zero(float loglik);
void print_iteration_line(int iteration, Method method, float step_length,
                          float scaled_step, float loglik);
void print_fit_report(const ModelDescription<float>& a, const FitOutputs<float>& out);

// The largest IPRINT an instance accepts.
template <class Real>
inline constexpr int kLargestIprint = kSingle<Real> ? 2 : 0;

}  // namespace cox
}  // namespace coxpct
