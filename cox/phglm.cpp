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

bool dimensions_are_valid(const FitArguments& a, ArgumentChecks& checks) {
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
bool class_values_are_found(const FitArguments& a) {
  int stored = 0;
  for (int i = 1; i <= a.nclvar; ++i) {
    int& nvalues = a.nclval[i - 1];
    nvalues = 0;
    GCLAS(a.nrow, a.x, a.ldx, a.indcl[i - 1], a.maxcl - stored, nvalues,
          a.clval + stored);
    if (N1RTY(1) == type_number(ErrorType::kFatal)) {
      E1PRMI(1, a.maxcl);
      E1MES(ErrorType::kFatal, 4,
            "The number of distinct values of the classification variables "
            "exceeds MAXCL = %(I1).");
      return false;
    }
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
  return true;
}

void phglm_body(const FitArguments& a) {
  ArgumentChecks checks;
  if (!dimensions_are_valid(a, checks)) {
    return;
  }
  if (!class_columns_are_valid(a, checks) || !effects_are_valid(a, checks)) {
    return;
  }
  if (!class_values_are_found(a)) {
    return;
  }
  if (!coefficient_count_is_valid(a)) {
    return;
  }
  Workspace w;
  try {
    obtain_workspace(w, a.nrow, a.ncol, a.ldx, a.ncoef);
  } catch (const std::bad_alloc&) {
    E1PRMI(1, a.nrow);
    E1PRMI(2, a.ncoef);
    E1PRMI(3, a.ncol);
    E1PRMI(4, a.nclvar);
    E1MES(ErrorType::kTerminal, 11,
          "The required storage cannot be allocated.  The above workspace "
          "allocation is based upon NROW = %(i1), NCOEF = %(i2), and NCOL = "
          "%(i3), NCLVAR=%(i4), and the elements in arrays NVEF, INDEF, and "
          "X.");
    return;
  }
  P2GLM(a, w);
}

}  // namespace
}  // namespace cox

void PHGLM(int nrow, int ncol, float* x, int ldx, int irt, int ifrq,
           int ifix, int icen, int istrat, int maxit, float eps, float ratio,
           int nclvar, const int* indcl, int nef, const int* nvef,
           const int* indef, int init, int itie, int iprint, int maxcl,
           int* nclval, float* clval, int& ncoef, float* coef, int ldcoef,
           float& aloglk, float* cov, int ldcov, float* cmean,
           float* case_stats, int ldcase, float* step, int* istnum,
           int& nmiss) {
  const ErrorScope scope("PHGLM ");
  const cox::FitArguments a{nrow,   ncol,   x,      ldx,    irt,        ifrq,
                            ifix,   icen,   istrat, maxit,  eps,        ratio,
                            nclvar, indcl,  nef,    nvef,   indef,      init,
                            itie,   iprint, maxcl,  nclval, clval,      ncoef,
                            coef,   ldcoef, aloglk, cov,    ldcov,      cmean,
                            case_stats, ldcase, step, istnum, nmiss};
  cox::phglm_body(a);
}

}  // namespace coxpct
