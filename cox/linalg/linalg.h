// Dense kernels of the Cox engine, on small column-major matrices.
// Upper-triangular factors are stored in the upper triangle.
#pragma once

namespace coxpct {

// Cholesky factor R (R^T R = A) of the symmetric matrix A (upper triangle
// used); r may be the storage of a. irank = number of positive pivots.
void CHFAC(int n, const float* a, int lda, float tol, int& irank, float* r,
           int ldr);

// ipath 1: solve R X = B; ipath 2: solve R^T X = B. x may share storage
// with b. Zero pivots give zero components.
void GIRTS(int n, const float* r, int ldr, int nb, const float* b, int ldb,
           int ipath, int& irank, float* x, int ldx);

// cov = s2 R^-1 R^-T, full symmetric; zero pivots give zero rows/columns.
void RCOVB(int n, const float* r, int ldr, float s2, float* cov, int ldcov);

}  // namespace coxpct
