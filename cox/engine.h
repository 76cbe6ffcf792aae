// What the stages of the proportional-hazards engine share: the arguments
// of one fit, its workspace, the views over the transposed data and the
// stage entries. Private to cox/.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "errors/argument_checks.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"

namespace coxpct {
namespace cox {

// Missing times, censoring codes and stratum values are replaced by this
// value while the fit runs, so that they sort and compare like numbers.
inline constexpr float kMissingMarker = 1.2344e30f;

// What the caller asked for, read only for the whole fit: the shape of X
// and the roles of its columns, the model's effects, the settings of the
// iteration and the leading dimensions of the caller's output arrays.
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
  float eps = 0.0f;
  float ratio = 0.0f;
  int nclvar = 0;
  const int* indcl = nullptr;
  int nef = 0;
  const int* nvef = nullptr;
  const int* indef = nullptr;
  int init = 0;
  int itie = 0;
  int iprint = 0;
  int maxcl = 0;
  int ldcoef = 0;
  int ldcov = 0;
  int ldcase = 0;

  // The columns of the classification variables (NCLVAR).
  Vec1<const int> class_columns() const { return {indcl, nclvar}; }
  // The number of variables of each effect (NEF).
  Vec1<const int> effect_sizes() const { return {nvef, nef}; }
};

// The caller's X, borrowed: screened, transposed and sorted on while the
// fit runs, and given back bit for bit before PHGLM returns.
struct DataView {
  float* x = nullptr;

  // X as the caller gave it: observation i is row i.
  ColMajor<float> as_given(const ModelDescription& m) const {
    return {x, m.nrow, m.ncol, m.ldx};
  }
  // X transposed in place: observation i is column i, its values
  // contiguous.
  ColMajor<float> transposed(const ModelDescription& m) const {
    return {x, m.ncol, m.ldx, m.ncol};
  }
};

// Everything the fit writes. The arrays are the caller's; the three
// scalars are the fit's own and go back to the caller when PHGLM returns.
struct FitOutputs {
  int* nclval = nullptr;
  float* clval = nullptr;
  int ncoef = 0;
  float* coef = nullptr;
  float aloglk = 0.0f;
  float* cov = nullptr;
  float* cmean = nullptr;
  float* case_stats = nullptr;
  float* step = nullptr;
  int* istnum = nullptr;
  int nmiss = 0;

  // The number of distinct values of each classification variable.
  Vec1<int> class_counts(const ModelDescription& m) const {
    return {nclval, m.nclvar};
  }
};

// A cell of X that the screening replaced by the marker, with its
// original bits, so that restoring it gives back exactly what was there.
struct MarkedCell {
  int row;
  int col;
  std::uint32_t bits;
};

// Everything a fit needs besides the caller's arrays, obtained at the
// start of every call and released with it. The six arrays of the model
// come first; the risk-set sums, the gradient and the information are
// kept in double so that long sums lose nothing to single precision.
struct Workspace {
  std::vector<float> regressors;      // one regressor vector (NCOEF + 1)
  std::vector<double> risk_sum;       // S1 of a stratum (NCOEF)
  std::vector<double> risk_square;    // S2 of a stratum (max(NCOEF^2, 2))
  std::vector<int> order_and_flags;   // processing order, then the
                                      // coefficient flags (NROW + NCOEF)
  std::vector<int> tie_counts;        // (NROW)
  std::vector<int> ordering;          // merge buffer of the sort, then the
                                      // detection of separated failures
                                      // (max(7 NROW, 3 NCOL))
  std::vector<float> reference;       // first regressors of a stratum
  std::vector<double> gradient;       // (NCOEF)
  std::vector<double> information;    // (NCOEF^2)
  std::vector<double> evaluation_scratch;  // one vector (NCOEF)
  std::vector<double> information_size;  // sum of the magnitudes of the
                                         // terms of each diagonal element
                                         // of the information (NCOEF)
  // Per coefficient: whether the last evaluation found its information to
  // be rounding only, and whether any evaluation of the fit found real
  // information. A coefficient with both was driven to where the
  // likelihood no longer changes: its maximum does not exist.
  std::vector<char> information_vanished;  // (NCOEF)
  std::vector<char> information_seen;      // (NCOEF)
  std::vector<float> x_rows;          // regressors of every row, row by
                                      // row (NROW NCOEF), formed once
  std::vector<double> z_rows;         // the same less CMEAN
  std::vector<double> linear_predictors;  // of every row, at one beta (NROW)
  std::vector<float> transpose_copy;  // X while it is transposed (LDX NCOL)
  std::vector<char> censoring_codes;  // 0 failure, 1 censored (NROW)
  std::vector<MarkedCell> marked;     // at most three cells per row
};

// Allocates every array for a fit of nrow rows, ncol columns and ncoef
// coefficients; throws std::bad_alloc when the storage cannot be had.
void obtain_workspace(Workspace& w, int nrow, int ncol, int ldx, int ncoef);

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
void check_leading_dimensions(const ModelDescription& a, ArgumentChecks& checks,
                              bool made);

// The structural checks shared by PHGLM and P2GLM: the effects and their
// variables. Codes are the caller's; returns false when a check failed.
bool effects_are_valid(const ModelDescription& a, ArgumentChecks& checks);
bool class_columns_are_valid(const ModelDescription& a, ArgumentChecks& checks);
// NCOEF from the effects; fatal errors 5 and 9 when the model has no
// regressors or COV and COEF cannot hold them.
bool coefficient_count_is_valid(const ModelDescription& a, FitOutputs& out);

class FitData;

// Stages and supporting routines. Each pushes its name while it runs.
void P2GLM(const ModelDescription& model, DataView data, FitOutputs& out,
           Workspace& w);
void P3GLM(FitData& fit, Workspace& w);

enum class Method { kNewtonRaphson, kOuterProduct };

// One evaluation of the partial likelihood at beta (NCOEF values): the
// log-likelihood, the Cholesky factor of the information in COV and the
// Newton step in STEP. strata_formed tells whether separated failures
// were split into new strata on the way.
struct Evaluation {
  float loglik = 0.0f;
  bool strata_formed = false;
};
Evaluation P4GLM(const FitData& fit, Workspace& w, Vec1<const float> beta,
                 Method method, bool zero_restricted);

// Distinct non-missing values of column icol over nrow rows of x, in
// ascending order, into clval (capacity values at most); fatal error 1
// when they do not fit.
void GCLAS(int nrow, const float* x, int ldx, int icol, int capacity,
           int& nvalues, float* clval);

// The regressor vector of one observation (row(c): its value in column
// c), from the model and the class values found for it. idummy = -2
// counts the regressors only (row and regressors are then not read).
void GRGLM(int idummy, Vec1<const float> row, const ModelDescription& a,
           const FitOutputs& classes, int& nreg, Vec1<float> regressors,
           bool& missing);
// GRGLM's work for one row, without its level of the error stack: GRGLM
// reports nothing, and the fit forms every row's regressors through this,
// so that the stack is not pushed and popped once per row. False when a
// regressor is missing.
bool generate_row_regressors(Vec1<const float> row, const ModelDescription& a,
                             const FitOutputs& classes, Vec1<float> regressors);

// Detached ascending sort of the nobs observations of the transposed data
// xt (xt(c, i) = column c of observation i) by nkeys columns; a negative
// key sorts that column descending. Fills order(1..nobs) with the rows in
// sorted order; rows with equal keys keep their order. buffer holds at
// least nobs integers.
void S2OLR(int nobs, const ColMajor<const float>& xt, int nkeys,
           const int* keys, int* order, int* buffer);

// In-place transposition of the nra x nca column-major array a (leading
// dimension nra) into its nca x nra transpose; scratch receives a copy of
// the nra nca values on the way.
void M1RAN(int nra, int nca, float* a, std::vector<float>& scratch);

// One fit seen through the transposed data: what was asked, the rows,
// their regressors, and views of the outputs. The views are like spans:
// a const FitData still reaches the arrays they show; the fit's scalar
// outputs are written through a non-const one only.
class FitData {
 public:
  FitData(const ModelDescription& model, DataView data, FitOutputs& out,
          Workspace& w);

  const ModelDescription& model() const { return model_; }
  const FitOutputs& outputs() const { return out_; }
  FitOutputs& outputs() { return out_; }
  int nrow() const { return model_.nrow; }
  int ncoef() const { return out_.ncoef; }

  // Observation i's values, column c at row(i)(c).
  Vec1<const float> row(int i) const { return {xt_.column(i), model_.ncol}; }
  float value(int col, int i) const { return xt_(col, i); }
  float time(int i) const { return xt_(model_.irt, i); }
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
  Vec1<const float> x(int i) const { return {x_rows_.column(i), ncoef()}; }
  Vec1<const double> z(int i) const { return {z_rows_.column(i), ncoef()}; }

  Vec1<int> order() const { return {w_.order_and_flags.data(), nrow()}; }
  Vec1<int> varies() const {
    return {w_.order_and_flags.data() + nrow(), ncoef()};
  }
  Vec1<int> ties() const { return {w_.tie_counts.data(), nrow()}; }
  Vec1<int> stratum() const { return {out_.istnum, nrow()}; }
  Vec1<float> mean() const { return {out_.cmean, ncoef()}; }
  ColMajor<float> coef() const {
    return {out_.coef, ncoef(), 4, model_.ldcoef};
  }
  ColMajor<float> cov() const {
    return {out_.cov, ncoef(), ncoef(), model_.ldcov};
  }
  ColMajor<float> cases() const {
    return {out_.case_stats, nrow(), 5, model_.ldcase};
  }
  Vec1<float> step() const { return {out_.step, ncoef()}; }

  // The used row before position p of the processing order (0 if none),
  // and its position in pos.
  int previous_used(int& pos) const;

 private:
  const ModelDescription& model_;
  FitOutputs& out_;
  Workspace& w_;
  ColMajor<float> xt_;
  // The regressors of row i are column i (NCOEF x NROW).
  ColMajor<float> x_rows_;
  ColMajor<double> z_rows_;
};

// Case statistics, covariance and the coefficient table, from
// the final evaluation.
void finish_fit_outputs(const FitData& fit, Workspace& w);

// The printed report of the fit.
void print_initial_estimates(const FitData& fit);
void print_iteration_header();
// Iteration 0 shows only the log-likelihood at the initial estimates.
void print_iteration_zero(float loglik);
void print_iteration_line(int iteration, Method method, float step_length,
                          float scaled_step, float loglik);
void print_fit_report(const ModelDescription& a, const FitOutputs& out);

}  // namespace cox
}  // namespace coxpct
