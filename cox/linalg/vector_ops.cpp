/*
 * Loops over strided arrays, with elements numbered from 1 through a Strided view made of the raw
 * pointer, length and stride. The template bodies live here and not in the header, so other files
 * can link only the types instantiated below. dot has no loop of its own and narrows what
 * dot_double returns.
 */
#include "cox/linalg/vector_ops.h"

#include <cstddef>

#include "numeric/matrix_view.h"
#include "numeric/real.h"

namespace coxpct::linalg {

template <class T>
void copy(int n, const T* x_ptr, int incx, T* y_ptr, int incy) {
  const Strided<const T> x{x_ptr, n, incx};
  const Strided<T> y{y_ptr, n, incy};
  for (int i = 1; i <= n; ++i) {
    y(i) = x(i);
  }
}

template <class Real>
void scale(int n, Real a, Real* x_ptr, int incx) {
  const Strided<Real> x{x_ptr, n, incx};
  for (int i = 1; i <= n; ++i) {
    // Widening a makes the whole product double, so store does the only narrowing.
    x(i) = store<Real>(static_cast<double>(a) * x(i));
  }
}

template <class T>
void fill(int n, T a, T* x_ptr, int incx) {
  const Strided<T> x{x_ptr, n, incx};
  for (int i = 1; i <= n; ++i) {
    x(i) = a;
  }
}

template <class Real>
void add_scaled(int n, Real a, const Real* x_ptr, int incx, Real* y_ptr, int incy) {
  // Returning here also keeps a NaN or infinity in x out of y, which 0 * x(i) would let in.
  if (a == Real(0)) {
    return;
  }
  const Strided<const Real> x{x_ptr, n, incx};
  const Strided<Real> y{y_ptr, n, incy};
  for (int i = 1; i <= n; ++i) {
    y(i) = store<Real>(y(i) + static_cast<double>(a) * x(i));
  }
}

template <class Real>
double dot_double(int n, const Real* x_ptr, int incx, const Real* y_ptr, int incy) {
  const Strided<const Real> x{x_ptr, n, incx};
  const Strided<const Real> y{y_ptr, n, incy};
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    // For float the product of two 24-bit significands fits in double exactly, so only the
    // additions round.
    sum += static_cast<double>(x(i)) * y(i);
  }
  return sum;
}

template <class Real>
Real dot(int n, const Real* x, int incx, const Real* y, int incy) {
  return store<Real>(dot_double(n, x, incx, y, incy));
}

// int gets only copy and fill; a further element type needs its own lines here.
template void copy(int, const int*, int, int*, int);
template void fill(int, int, int*, int);
template void copy(int, const float*, int, float*, int);
template void scale(int, float, float*, int);
template void fill(int, float, float*, int);
template void add_scaled(int, float, const float*, int, float*, int);
template double dot_double(int, const float*, int, const float*, int);
template float dot(int, const float*, int, const float*, int);
template void copy(int, const double*, int, double*, int);
template void scale(int, double, double*, int);
template void fill(int, double, double*, int);
template void add_scaled(int, double, const double*, int, double*, int);
template double dot_double(int, const double*, int, const double*, int);
template double dot(int, const double*, int, const double*, int);

int index_of_max(int n, const int* x_ptr, int incx) {
  if (n < 1) {
    return 0;
  }
  const Strided<const int> x{x_ptr, n, incx};
  int best = 1;
  for (int i = 2; i <= n; ++i) {
    // Strictly greater, so the first of equal values wins: 3, 7, 7 gives 2.
    if (x(i) > x(best)) {
      best = i;
    }
  }
  return best;
}

}  // namespace coxpct::linalg
