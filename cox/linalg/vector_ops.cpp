#include "cox/linalg/vector_ops.h"

#include <cstddef>

#include "numeric/matrix_view.h"
#include "numeric/single.h"

namespace coxpct::linalg {
namespace {

template <class T>
void copy_elements(int n, const T* x_ptr, int incx, T* y_ptr, int incy) {
  const Strided<const T> x{x_ptr, n, incx};
  const Strided<T> y{y_ptr, n, incy};
  for (int i = 1; i <= n; ++i) {
    y(i) = x(i);
  }
}

template <class T>
void fill_elements(int n, T a, T* x_ptr, int incx) {
  const Strided<T> x{x_ptr, n, incx};
  for (int i = 1; i <= n; ++i) {
    x(i) = a;
  }
}

}  // namespace

void copy(int n, const float* x, int incx, float* y, int incy) {
  copy_elements(n, x, incx, y, incy);
}

void copy(int n, const int* x, int incx, int* y, int incy) {
  copy_elements(n, x, incx, y, incy);
}

void scale(int n, float a, float* x_ptr, int incx) {
  const Strided<float> x{x_ptr, n, incx};
  for (int i = 1; i <= n; ++i) {
    x(i) = f32(static_cast<double>(a) * x(i));
  }
}

void fill(int n, float a, float* x, int incx) { fill_elements(n, a, x, incx); }

void fill(int n, int a, int* x, int incx) { fill_elements(n, a, x, incx); }

void add_scaled(int n, float a, const float* x_ptr, int incx, float* y_ptr,
                int incy) {
  if (a == 0.0f) {
    return;
  }
  const Strided<const float> x{x_ptr, n, incx};
  const Strided<float> y{y_ptr, n, incy};
  for (int i = 1; i <= n; ++i) {
    y(i) = f32(y(i) + static_cast<double>(a) * x(i));
  }
}

double dot_double(int n, const float* x_ptr, int incx, const float* y_ptr,
                  int incy) {
  const Strided<const float> x{x_ptr, n, incx};
  const Strided<const float> y{y_ptr, n, incy};
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    sum += static_cast<double>(x(i)) * y(i);
  }
  return sum;
}

float dot(int n, const float* x, int incx, const float* y, int incy) {
  return f32(dot_double(n, x, incx, y, incy));
}

int index_of_max(int n, const int* x_ptr, int incx) {
  if (n < 1) {
    return 0;
  }
  const Strided<const int> x{x_ptr, n, incx};
  int best = 1;
  for (int i = 2; i <= n; ++i) {
    if (x(i) > x(best)) {
      best = i;
    }
  }
  return best;
}

}  // namespace coxpct::linalg
