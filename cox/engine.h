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

// The arguments PHGLM received, passed down the stages unchanged.
struct FitArguments {
  int nrow;
  int ncol;
  float* x;
  int ldx;
  int irt;
  int ifrq;
  int ifix;
  int icen;
  int istrat;
  int maxit;
  float eps;
  float ratio;
  int nclvar;
  const int* indcl;
  int nef;
  const int* nvef;
  const int* indef;
  int init;
  int itie;
  int iprint;
  int maxcl;
  int* nclval;
  float* clval;
  int& ncoef;
  float* coef;
  int ldcoef;
  float& aloglk;
  float* cov;
  int ldcov;
  float* cmean;
  float* case_stats;
  int ldcase;
  float* step;
  int* istnum;
  int& nmiss;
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
  std::vector<int> ordering;          // merge buffer of the sort
                                      // (3 max(NROW, NCOL))
  std::vector<float> reference;       // first regressors of a stratum
  std::vector<double> gradient;       // (NCOEF)
  std::vector<double> information;    // (NCOEF^2)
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
  std::vector<bool> transpose_marks;  // cells already moved (LDX NCOL)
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

// The leading-dimension checks of X and CASE (codes 2 and 3), shared by
// PHGLM and P2GLM; each stage decides when they are made, and when they are
// not the codes are skipped.
void check_leading_dimensions(const FitArguments& a, ArgumentChecks& checks,
                              bool made);

// The structural checks shared by PHGLM and P2GLM: the effects and their
// variables. Codes are the caller's; returns false when a check failed.
bool effects_are_valid(const FitArguments& a, ArgumentChecks& checks);
bool class_columns_are_valid(const FitArguments& a, ArgumentChecks& checks);
// NCOEF from the effects; fatal errors 5 and 9 when the model has no
// regressors or COV and COEF cannot hold them.
bool coefficient_count_is_valid(const FitArguments& a);

// Stages and supporting routines. Each pushes its name while it runs.
void P2GLM(const FitArguments& a, Workspace& w);
void P3GLM(const FitArguments& a, Workspace& w);

enum class Method { kNewtonRaphson, kOuterProduct };

// One evaluation of the partial likelihood at beta (NCOEF values): the
// log-likelihood, the Cholesky factor of the information in COV and the
// Newton step in STEP. strata_formed tells whether separated failures
// were split into new strata on the way.
struct Evaluation {
  float loglik = 0.0f;
  bool strata_formed = false;
};
Evaluation P4GLM(const FitArguments& a, Workspace& w, const float* beta,
                 Method method, bool zero_restricted);

// Distinct non-missing values of column icol over nrow rows of x, in
// ascending order, into clval (capacity values at most); fatal error 1
// when they do not fit.
void GCLAS(int nrow, const float* x, int ldx, int icol, int capacity,
           int& nvalues, float* clval);

// The regressor vector of one observation (row: the observation's values,
// row[c - 1] for column c). idummy = -2 counts the regressors only.
void GRGLM(int idummy, const float* row, const FitArguments& a, int& nreg,
           float* regressors, bool& missing);

// Detached ascending sort of the nobs observations of the transposed data
// xt (xt(c, i) = column c of observation i) by nkeys columns; a negative
// key sorts that column descending. Fills order(1..nobs) with the rows in
// sorted order; rows with equal keys keep their order. buffer holds at
// least nobs integers.
void S2OLR(int nobs, const ColMajor<const float>& xt, int nkeys,
           const int* keys, int* order, int* buffer);

// In-place transposition of the nra x nca column-major array a (leading
// dimension nra) into its nca x nra transpose; marks holds nra nca flags.
void M1RAN(int nra, int nca, float* a, std::vector<bool>& marks);

// Part of a fit seen through the transposed data: row i's values are
// contiguous, NCOL apart.
class FitData {
 public:
  FitData(const FitArguments& a, Workspace& w);

  const FitArguments& args() const { return a_; }
  int nrow() const { return a_.nrow; }
  int ncoef() const { return a_.ncoef; }

  const float* row(int i) const { return &xt_(1, i); }
  float value(int col, int i) const { return xt_(col, i); }
  float time(int i) const { return xt_(a_.irt, i); }
  double frequency(int i) const { return a_.ifrq > 0 ? xt_(a_.ifrq, i) : 1.0; }
  double fixed_term(int i) const { return a_.ifix > 0 ? xt_(a_.ifix, i) : 0.0; }
  // 0 = failure, 1 = censored (the nearest integer of the code).
  int censoring(int i) const;
  bool same_stratum_value(int i, int k) const {
    return a_.istrat <= 0 || xt_(a_.istrat, i) == xt_(a_.istrat, k);
  }

  // The regressors of every row depend on X and the class values only,
  // so they are formed once per fit (GRGLM) and read from then on.
  // Forms row i's regressors; false when one is missing.
  bool generate_regressors(int i) const;
  // z = x - CMEAN of every used row, once the means are known.
  void centre_regressors() const;
  // Selects row i, whose regressors x() and centred regressors z() are
  // then read.
  void regressors(int i) const { current_ = i; }
  void centred_regressors(int i) const { current_ = i; }
  const float* x() const { return x_row(current_); }
  const double* z() const { return z_row(current_); }

  Vec1<int> order() const { return {w_.order_and_flags.data(), a_.nrow}; }
  Vec1<int> varies() const {
    return {w_.order_and_flags.data() + a_.nrow, a_.ncoef};
  }
  Vec1<int> ties() const { return {w_.tie_counts.data(), a_.nrow}; }
  Vec1<int> stratum() const { return {a_.istnum, a_.nrow}; }
  Vec1<float> mean() const { return {a_.cmean, a_.ncoef}; }
  ColMajor<float> coef() const { return {a_.coef, a_.ncoef, 4, a_.ldcoef}; }
  ColMajor<float> cov() const { return {a_.cov, a_.ncoef, a_.ncoef, a_.ldcov}; }
  ColMajor<float> cases() const {
    return {a_.case_stats, a_.nrow, 5, a_.ldcase};
  }
  Vec1<float> step() const { return {a_.step, a_.ncoef}; }

  // The used row before position p of the processing order (0 if none),
  // and its position in pos.
  int previous_used(int& pos) const;

 private:
  const FitArguments& a_;
  Workspace& w_;
  ColMajor<float> xt_;
  mutable int current_ = 1;

  float* x_row(int i) const {
    return w_.x_rows.data() + static_cast<std::size_t>(i - 1) * a_.ncoef;
  }
  double* z_row(int i) const {
    return w_.z_rows.data() + static_cast<std::size_t>(i - 1) * a_.ncoef;
  }
};

// Case statistics, covariance and the coefficient table, from
// the final evaluation.
void finish_fit_outputs(const FitData& fit, Workspace& w);

// The printed report of the fit.
void print_initial_estimates(const FitArguments& a);
void print_iteration_header();
// Iteration 0 shows only the log-likelihood at the initial estimates.
void print_iteration_zero(float loglik);
void print_iteration_line(int iteration, Method method, float step_length,
                          float scaled_step, float loglik);
void print_fit_report(const FitArguments& a);

}  // namespace cox
}  // namespace coxpct
