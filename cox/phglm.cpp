// PHGLM: the front door of the proportional-hazards engine. It checks the
// shape of the model, finds the class values and the number of
// coefficients, obtains the workspace and hands everything to P2GLM.
#include "cox/phglm.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "cox/engine.h"
#include "errors/errors.h"

namespace coxpct {
namespace cox {
namespace {

// Makes every shape check before taking the verdict, so a bad NROW does not skip the look at NCOL
// or NEF. The answer comes from the error state the checks leave behind, not from their individual
// results.
template <class Real>
bool dimensions_are_valid(const ModelDescription<Real>& a, ArgumentChecks& checks) {
  checks.at_least("NROW", a.nrow, 1);
  // With a single row the leading dimensions cannot matter here; P2GLM
  // still insists on them.
  check_leading_dimensions(a, checks, a.nrow > 1);
  checks.at_least("NCOL", a.ncol, 2);
  checks.at_least("NEF", a.nef, 1);
  return !any_error_so_far();
}

// The class values of every classification variable, each variable in
// the capacity the earlier ones left.
template <class Real>
bool class_values_are_found(const ModelDescription<Real>& a, DataView<Real> data,
                            FitOutputs<Real>& out) {
  // Counts the values already packed into clval, and so serves both as the offset of the next
  // variable and as the room used up. With MAXCL = 10 and counts of 3 and 4, the third variable
  // writes from clval + 7 and may store 3 values.
  int stored = 0;
  for (int i = 1; i <= a.nclvar; ++i) {
    // A reference into the class counts, so the count GCLAS finds is stored in place and remains
    // there even when this function then returns false.
    int& nvalues = out.class_counts(a)(i);
    nvalues = 0;
    GCLAS(a.nrow, data.x, a.ldx, a.class_columns()(i), a.maxcl - stored,
          nvalues, out.clval + stored);
    // GCLAS was told only the room left, so the error is raised again here with the full MAXCL,
    // the figure the caller knows.
    if (N1RTY(1) == 4) {
      E1PRMI(1, a.maxcl);
      E1MES(ErrorType::kFatal, 4,
            "The number of distinct values of the classification variables "
            "exceeds MAXCL = %(I1).");
      return false;
    }
    // Tested after the overflow, so a search that ran out of room is reported as such before its
    // count is judged.
    if (nvalues <= 1) {
      E1PRMI(1, i);
      E1PRMI(2, nvalues);
      E1MES(ErrorType::kFatal, 8,
            "NCLVAL(%(I1)) = %(I2). The number of distinct values for each "
            "classification variable must be greater than one.");
      return false;
    }
    stored += nvalues;
  }
  // Without classification variables the loop does not run, and clval is left untouched.
  return true;
}

// Runs the stages in the order they depend on each other: GCLAS reads x through the dimensions and
// class columns checked before it, and the workspace is sized from the coefficient count. A failed
// stage returns at once and leaves its error on the stack.
template <class Real>
void phglm_body(const ModelDescription<Real>& a, DataView<Real> data, FitOutputs<Real>& out) {
  ArgumentChecks checks;
  if (!dimensions_are_valid(a, checks)) {
    return;
  }
  if (!class_columns_are_valid(a, checks) || !effects_are_valid(a, checks)) {
    return;
  }
  if (!class_values_are_found(a, data, out)) {
    return;
  }
  // Until this stage out.ncoef still holds whatever the caller passed in, so nothing may be sized
  // from it earlier.
  if (!coefficient_count_is_valid(a, out)) {
    return;
  }
  Workspace<Real> w;
  try {
    // The last argument is true when the caller gave no array for the case statistics.
    obtain_workspace(w, a.nrow, a.ncol, a.ldx, out.ncoef, a.efron(), out.case_stats == nullptr);
  } catch (const std::bad_alloc&) {
    // The numbers match the message's placeholders by position: i2 is NCOEF and i3 is NCOL, so
    // reordering one side means reordering the other.
    E1PRMI(1, a.nrow);
    E1PRMI(2, out.ncoef);
    E1PRMI(3, a.ncol);
    E1PRMI(4, a.nclvar);
    E1MES(ErrorType::kTerminal, 11,
          "The required storage cannot be allocated.  The above workspace "
          "allocation is based upon NROW = %(i1), NCOEF = %(i2), and NCOL = "
          "%(i3), NCLVAR=%(i4), and the elements in arrays NVEF, INDEF, and "
          "X.");
    return;
  }
  P2GLM(a, data, out, w);
}

// The fit keeps its scalar outputs itself and hands them to the caller's
// variables however PHGLM is left, a stop included; the caller's values
// stand where the fit did not get as far as writing them.
template <class Real>
class ScalarOutputs {
 public:
  // The incoming values are copied first because the destructor writes back unconditionally. If
  // NROW = 0 ends the call early, nmiss gets its own old value back.
  ScalarOutputs(FitOutputs<Real>& out, int& ncoef, Real& aloglk, int& nmiss)
      : out_(out), ncoef_(ncoef), aloglk_(aloglk), nmiss_(nmiss) {
    out_.ncoef = ncoef;
    out_.aloglk = aloglk;
    out_.nmiss = nmiss;
  }
  // Runs on a plain return and while an exception unwinds, so the early returns in phglm_body need
  // no copying of their own.
  ~ScalarOutputs() {
    ncoef_ = out_.ncoef;
    aloglk_ = out_.aloglk;
    nmiss_ = out_.nmiss;
  }
  // A copy would have a destructor too, and would write the caller's variables a second time.
  ScalarOutputs(const ScalarOutputs&) = delete;
  ScalarOutputs& operator=(const ScalarOutputs&) = delete;

 private:
  // Held by reference, so the FitOutputs must be declared before this object and outlive it.
  FitOutputs<Real>& out_;
  int& ncoef_;
  Real& aloglk_;
  int& nmiss_;
};

// largest_itie: the largest ITIE the entry accepts.
template <class Real>
void fit(int nrow, int ncol, Real* x, int ldx, int irt, int ifrq, int ifix, int icen,
         int istrat, int maxit, Real eps, Real ratio, int nclvar, const int* indcl, int nef,
         const int* nvef, const int* indef, int init, int itie, int largest_itie, int iprint,
         int maxcl, int* nclval, Real* clval, int& ncoef, Real* coef, int ldcoef, Real& aloglk,
         Real* cov, int ldcov, Real* cmean, Real* case_stats, int ldcase, Real* step,
         int* istnum, int& nmiss) {
  // Opened before anything else, so errors from every stage are raised inside PHGLM's scope.
  const ErrorScope scope("PHGLM ");
  ModelDescription<Real> model;
  model.nrow = nrow;
  model.ncol = ncol;
  model.ldx = ldx;
  model.irt = irt;
  model.ifrq = ifrq;
  model.ifix = ifix;
  model.icen = icen;
  model.istrat = istrat;
  model.maxit = maxit;
  model.eps = eps;
  model.ratio = ratio;
  model.nclvar = nclvar;
  model.indcl = indcl;
  model.nef = nef;
  model.nvef = nvef;
  model.indef = indef;
  model.init = init;
  model.itie = itie;
  model.largest_itie = largest_itie;
  model.iprint = iprint;
  model.maxcl = maxcl;
  model.ldcoef = ldcoef;
  model.ldcov = ldcov;
  model.ldcase = ldcase;
  DataView<Real> data;
  data.x = x;
  FitOutputs<Real> out;
  out.nclval = nclval;
  out.clval = clval;
  out.coef = coef;
  out.cov = cov;
  out.cmean = cmean;
  out.case_stats = case_stats;
  out.step = step;
  out.istnum = istnum;
  {
    // The inner block ends this object first, so the caller's scalars are written while the error
    // scope is still open.
    const ScalarOutputs<Real> scalars(out, ncoef, aloglk, nmiss);
    phglm_body(model, data, out);
  }
}

}  // namespace
}  // namespace cox

// Real is deduced from x, eps, ratio and the other floating arguments together, so they must all
// have one type for the call to fit to compile.
void PHGLM(int nrow, int ncol, float* x, int ldx, int irt, int ifrq,
           int ifix, int icen, int istrat, int maxit, float eps, float ratio,
           int nclvar, const int* indcl, int nef, const int* nvef,
           const int* indef, int init, int itie, int iprint, int maxcl,
           int* nclval, float* clval, int& ncoef, float* coef, int ldcoef,
           float& aloglk, float* cov, int ldcov, float* cmean,
           float* case_stats, int ldcase, float* step, int* istnum,
           int& nmiss) {
  // ITIE as a plain number is bounded by kOneAtATimeTies, so 2 is refused here although the
  // entries taking a TieMethod accept it.
  cox::fit(nrow, ncol, x, ldx, irt, ifrq, ifix, icen, istrat, maxit, eps, ratio, nclvar, indcl,
           nef, nvef, indef, init, itie, cox::kOneAtATimeTies, iprint, maxcl, nclval, clval,
           ncoef, coef, ldcoef, aloglk, cov, ldcov, cmean, case_stats, ldcase, step, istnum,
           nmiss);
}

// Real is double from here on, so eps and ratio reach the checks and the fit without being
// narrowed to float.
void PHGLM(int nrow, int ncol, double* x, int ldx, int irt, int ifrq,
           int ifix, int icen, int istrat, int maxit, double eps, double ratio,
           int nclvar, const int* indcl, int nef, const int* nvef,
           const int* indef, int init, int itie, int iprint, int maxcl,
           int* nclval, double* clval, int& ncoef, double* coef, int ldcoef,
           double& aloglk, double* cov, int ldcov, double* cmean,
           double* case_stats, int ldcase, double* step, int* istnum,
           int& nmiss) {
  cox::fit(nrow, ncol, x, ldx, irt, ifrq, ifix, icen, istrat, maxit, eps, ratio, nclvar, indcl,
           nef, nvef, indef, init, itie, cox::kOneAtATimeTies, iprint, maxcl, nclval, clval,
           ncoef, coef, ldcoef, aloglk, cov, ldcov, cmean, case_stats, ldcase, step, istnum,
           nmiss);
}

// A scoped enumeration does not convert to or from int implicitly, so a plain number selects the
// ITIE entry and not this one.
void PHGLM(int nrow, int ncol, float* x, int ldx, int irt, int ifrq,
           int ifix, int icen, int istrat, int maxit, float eps, float ratio,
           int nclvar, const int* indcl, int nef, const int* nvef,
           const int* indef, int init, TieMethod ties, int iprint, int maxcl,
           int* nclval, float* clval, int& ncoef, float* coef, int ldcoef,
           float& aloglk, float* cov, int ldcov, float* cmean,
           float* case_stats, int ldcase, float* step, int* istnum,
           int& nmiss) {
  // The enumerator's value becomes ITIE, kEfron giving 2, which the higher bound admits. A value
  // cast from outside the enumeration, such as 3, still has to pass the range check.
  cox::fit(nrow, ncol, x, ldx, irt, ifrq, ifix, icen, istrat, maxit, eps, ratio, nclvar, indcl,
           nef, nvef, indef, init, static_cast<int>(ties), cox::kEfronTies, iprint, maxcl,
           nclval, clval, ncoef, coef, ldcoef, aloglk, cov, ldcov, cmean, case_stats, ldcase,
           step, istnum, nmiss);
}

void PHGLM(int nrow, int ncol, double* x, int ldx, int irt, int ifrq,
           int ifix, int icen, int istrat, int maxit, double eps, double ratio,
           int nclvar, const int* indcl, int nef, const int* nvef,
           const int* indef, int init, TieMethod ties, int iprint, int maxcl,
           int* nclval, double* clval, int& ncoef, double* coef, int ldcoef,
           double& aloglk, double* cov, int ldcov, double* cmean,
           double* case_stats, int ldcase, double* step, int* istnum,
           int& nmiss) {
  // Differs from the float entry above only in the type deduced for Real; the tie method and its
  // bound must stay the same in both.
  cox::fit(nrow, ncol, x, ldx, irt, ifrq, ifix, icen, istrat, maxit, eps, ratio, nclvar, indcl,
           nef, nvef, indef, init, static_cast<int>(ties), cox::kEfronTies, iprint, maxcl,
           nclval, clval, ncoef, coef, ldcoef, aloglk, cov, ldcov, cmean, case_stats, ldcase,
           step, istnum, nmiss);
}

}  // namespace coxpct
