// Level-1 vector operations of the Cox engine, over the real type (float or
// double; copy and fill over int too). Vectors are given by a pointer to
// their first element, a length n and a positive stride; with n < 1 nothing
// is touched. Sums are accumulated in double and a result is rounded once
// as it is stored (store<Real>: to float for floats).
#pragma once

namespace coxpct::linalg {

// y(i) = x(i)
template <class T>
void copy(int n, const T* x, int incx, T* y, int incy);

// x(i) = a * x(i)
template <class Real>
void scale(int n, Real a, Real* x, int incx);

// x(i) = a
template <class T>
void fill(int n, T a, T* x, int incx);

// y(i) = y(i) + a * x(i), each element rounded once; a = 0 leaves y alone.
template <class Real>
void add_scaled(int n, Real a, const Real* x, int incx, Real* y, int incy);

// Sum of x(i) * y(i) in element order, accumulated in double.
template <class Real>
double dot_double(int n, const Real* x, int incx, const Real* y, int incy);
// The same, rounded once as it is stored.
template <class Real>
Real dot(int n, const Real* x, int incx, const Real* y, int incy);

// 1-based position of the first largest element; 0 when n < 1.
int index_of_max(int n, const int* x, int incx);

}  // namespace coxpct::linalg
