// Level-1 vector operations of the Cox engine. Vectors are given by a
// pointer to their first element, a length n and a positive stride; with
// n < 1 nothing is touched. Sums are accumulated in double and a float
// result is rounded once.
#pragma once

namespace coxpct::linalg {

// y(i) = x(i)
void copy(int n, const float* x, int incx, float* y, int incy);
void copy(int n, const int* x, int incx, int* y, int incy);

// x(i) = a * x(i)
void scale(int n, float a, float* x, int incx);

// x(i) = a
void fill(int n, float a, float* x, int incx);
void fill(int n, int a, int* x, int incx);

// y(i) = y(i) + a * x(i), each element rounded once; a = 0 leaves y alone.
void add_scaled(int n, float a, const float* x, int incx, float* y, int incy);

// Sum of x(i) * y(i) in element order, accumulated in double.
double dot_double(int n, const float* x, int incx, const float* y, int incy);
// The same, rounded once to float.
float dot(int n, const float* x, int incx, const float* y, int incy);

// 1-based position of the first largest element; 0 when n < 1.
int index_of_max(int n, const int* x, int incx);

}  // namespace coxpct::linalg
