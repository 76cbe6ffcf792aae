// The estimation routines written as plain loops, one statement per step of
// their definition, for comparing the routines' faster loops bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "numeric/matrix_view.h"
#include "numeric/single.h"

namespace coxpct::testing::reference {

// Exchange sort with fixed passes, whole rows moved through a temporary.
inline void sort(int n, int m, float* a_ptr) {
  const ColMajor<float> a{a_ptr, n, m, n};
  std::vector<float> row(m);
  for (int i = n - 1; i >= 1; --i) {
    for (int j = 1; j <= i; ++j) {
      if (a(j, 1) > a(j + 1, 1)) {
        for (int k = 1; k <= m; ++k) row[k - 1] = a(j, k);
        for (int k = 1; k <= m; ++k) a(j, k) = a(j + 1, k);
        for (int k = 1; k <= m; ++k) a(j + 1, k) = row[k - 1];
      }
    }
  }
}

// u needs n + 1 entries: a NaN in row 1 is listed twice.
inline void rank(int n, int m, int jcol, const float* a_ptr, float* u,
                 int& nu) {
  const ColMajor<const float> a{a_ptr, n, m, n};
  nu = 1;
  u[0] = a(1, jcol);
  for (int i = 1; i <= n; ++i) {
    if (a(i, jcol) != u[nu - 1]) {
      ++nu;
      u[nu - 1] = a(i, jcol);
    }
  }
}

inline void ydcom(int n, int m, int nu, const float* u, const float* a_ptr,
                  float* r, float* d, float* s, const float* w) {
  const ColMajor<const float> a{a_ptr, n, m, n};
  for (int i = 0; i < n; ++i) d[i] = 0.0f;
  for (int i = 0; i < n; ++i) r[i] = 0.0f;
  for (int i = 0; i < n; ++i) s[i] = 0.0f;
  for (int i = 1; i <= nu; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (a(j, 1) >= u[i - 1]) {
        r[i - 1] = f32(r[i - 1] + 1.0);
        s[i - 1] = f32(s[i - 1] + std::exp(double(w[j - 1])));
        if (a(j, 2) == 0.0f && a(j, 1) == u[i - 1]) {
          d[i - 1] = f32(d[i - 1] + 1.0);
        }
      }
    }
  }
}

inline void comb(int nu, const float* u, float* ue, int& ne, const float* s,
                 const float* r, const float* d, float* re, float* de,
                 float* se) {
  ne = 0;
  for (int i = 0; i < nu; ++i) {
    if (d[i] != 0.0f) {
      ue[ne] = u[i];
      re[ne] = r[i];
      de[ne] = d[i];
      se[ne] = s[i];
      ++ne;
    }
  }
}

inline void estimate(int ne, int n, int nc, int m, const float* a_ptr,
                     const float* ue, float* s0, float* s1_ptr,
                     float* zb_ptr, const float* w) {
  const ColMajor<const float> a{a_ptr, n, m, n};
  const ColMajor<float> s1{s1_ptr, n, nc, n};
  const ColMajor<float> zb{zb_ptr, n, nc, n};
  for (int i = 0; i < n; ++i) s0[i] = 0.0f;
  for (int k = 1; k <= nc; ++k)
    for (int i = 1; i <= n; ++i) s1(i, k) = 0.0f;
  for (int k = 1; k <= nc; ++k)
    for (int i = 1; i <= n; ++i) zb(i, k) = 0.0f;
  for (int i = 1; i <= ne; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (a(j, 1) >= ue[i - 1]) {
        s0[i - 1] = f32(s0[i - 1] + std::exp(double(w[j - 1])));
        for (int k = 1; k <= nc; ++k) {
          s1(i, k) = f32(s1(i, k) +
                         std::exp(double(w[j - 1])) * double(a(j, k + 3)));
          zb(i, k) = f32(double(s1(i, k)) / double(s0[i - 1]));
        }
      }
    }
  }
}

// ESTIMATE's sums as their definition states them: for each event time the
// terms of the rows at risk, added in double in row order. With the sums of
// the terms' magnitudes, which bound how far another order of the same
// additions can move the sum.
struct DirectSums {
  std::vector<double> s0, s1;          // s1 is ne x nc, leading dimension ne
  std::vector<double> s0_size, s1_size;  // sums of |term|
};

inline DirectSums direct_sums(int ne, int n, int nc, int m, const float* a_ptr,
                              const float* ue, const float* w) {
  const ColMajor<const float> a{a_ptr, n, m, n};
  DirectSums x;
  x.s0.assign(ne, 0.0);
  x.s0_size.assign(ne, 0.0);
  x.s1.assign(std::size_t(ne) * nc, 0.0);
  x.s1_size.assign(std::size_t(ne) * nc, 0.0);
  for (int i = 1; i <= ne; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (!(a(j, 1) >= ue[i - 1])) continue;
      const double risk = std::exp(double(w[j - 1]));
      x.s0[i - 1] += risk;
      x.s0_size[i - 1] += std::fabs(risk);
      for (int k = 1; k <= nc; ++k) {
        const double term = risk * double(a(j, k + 3));
        x.s1[std::size_t(k - 1) * ne + i - 1] += term;
        x.s1_size[std::size_t(k - 1) * ne + i - 1] += std::fabs(term);
      }
    }
  }
  return x;
}

}  // namespace coxpct::testing::reference

namespace coxpct::testing {

// The stored bits, so that NaN and -0.0 compare as what they are.
inline std::vector<std::uint32_t> bits(const float* x, std::size_t n) {
  std::vector<std::uint32_t> b(n);
  if (n == 0) return b;  // an empty vector's data() may be null
  std::memcpy(b.data(), x, n * sizeof(float));
  return b;
}
inline std::vector<std::uint32_t> bits(const std::vector<float>& x) {
  return bits(x.data(), x.size());
}

// Compares sums formed in double and rounded once (`rounded`) with the same
// sums added in another order (`direct`, unrounded): they must round to the
// same float except where the direct sum lies so close to the midpoint
// between two floats that the other order of the additions can carry it
// across, by at most terms * 2^-53 * size (size = the sum of |term|). Such
// a tie leaves the two one ulp apart. Returns the number of ties seen.
inline int expect_same_after_rounding(const float* rounded, const double* direct,
                                      const double* size, std::size_t count, int terms,
                                      const char* what) {
  int ties = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const float mine = rounded[i];
    const float theirs = static_cast<float>(direct[i]);
    if (bits(&mine, 1) == bits(&theirs, 1) || (std::isnan(mine) && std::isnan(theirs))) {
      continue;
    }
    ++ties;
    const double midpoint = (double(mine) + double(theirs)) / 2.0;
    const double slack = (terms + 1) * std::ldexp(size[i], -52);
    EXPECT_EQ(std::nextafter(mine, theirs), theirs) << what << " " << i << ": not one ulp apart";
    EXPECT_LE(std::fabs(direct[i] - midpoint), slack)
        << what << " " << i << ": " << mine << " against " << direct[i]
        << " is no rounding tie";
  }
  return ties;
}

}  // namespace coxpct::testing
