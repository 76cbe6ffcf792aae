#include "cox/linalg/vector_ops.h"

#include <cstddef>

#include "numeric/single.h"

namespace coxpct::linalg {
namespace {

// Position of element i (1-based) of a vector with stride inc.
inline std::ptrdiff_t at(int i, int inc) {
  return static_cast<std::ptrdiff_t>(i - 1) * inc;
}

template <class T>
void copy_elements(int n, const T* x, int incx, T* y, int incy) {
  for (int i = 1; i <= n; ++i) {
    y[at(i, incy)] = x[at(i, incx)];
  }
}

template <class T>
void fill_elements(int n, T a, T* x, int incx) {
  for (int i = 1; i <= n; ++i) {
    x[at(i, incx)] = a;
  }
}

}  // namespace

void copy(int n, const float* x, int incx, float* y, int incy) {
  copy_elements(n, x, incx, y, incy);
}

void copy(int n, const int* x, int incx, int* y, int incy) {
  copy_elements(n, x, incx, y, incy);
}

void scale(int n, float a, float* x, int incx) {
  for (int i = 1; i <= n; ++i) {
    x[at(i, incx)] = f32(static_cast<double>(a) * x[at(i, incx)]);
  }
}

void fill(int n, float a, float* x, int incx) { fill_elements(n, a, x, incx); }

void fill(int n, int a, int* x, int incx) { fill_elements(n, a, x, incx); }

void add_scaled(int n, float a, const float* x, int incx, float* y,
                int incy) {
  if (a == 0.0f) {
    return;
  }
  for (int i = 1; i <= n; ++i) {
    float& yi = y[at(i, incy)];
    yi = f32(yi + static_cast<double>(a) * x[at(i, incx)]);
  }
}

double dot_double(int n, const float* x, int incx, const float* y,
                  int incy) {
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    sum += static_cast<double>(x[at(i, incx)]) * y[at(i, incy)];
  }
  return sum;
}

float dot(int n, const float* x, int incx, const float* y, int incy) {
  return f32(dot_double(n, x, incx, y, incy));
}

int index_of_max(int n, const int* x, int incx) {
  if (n < 1) {
    return 0;
  }
  int best = 1;
  for (int i = 2; i <= n; ++i) {
    if (x[at(i, incx)] > x[at(best, incx)]) {
      best = i;
    }
  }
  return best;
}

}  // namespace coxpct::linalg
