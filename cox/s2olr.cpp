// S2OLR: the order of the observations by several keys, without moving
// the data. A stable merge sort, so rows with equal keys keep their order
// and the result is the same on every machine.
#include "cox/engine.h"
#include "errors/errors.h"

namespace coxpct {
namespace cox {
namespace {

template <class Real>
struct KeyOrder {
  const ColMajor<const Real>& xt;
  int nkeys;
  const int* keys;

  // True when row i sorts strictly before row k.
  bool before(int i, int k) const {
    for (int n = 0; n < nkeys; ++n) {
      const int key = keys[n];
      const int col = key > 0 ? key : -key;
      const Real a = xt(col, i);
      const Real b = xt(col, k);
      if (a == b) {
        continue;
      }
      return key > 0 ? a < b : a > b;
    }
    return false;
  }
};

// Merges the sorted runs from[lo, mid) and from[mid, hi) into to[lo, hi).
template <class Real>
void merge(const KeyOrder<Real>& keys, const int* from, int* to, int lo, int mid,
           int hi) {
  int i = lo;
  int k = mid;
  for (int out = lo; out < hi; ++out) {
    // Taking the left run on equal keys keeps the sort stable.
    if (i < mid && (k >= hi || !keys.before(from[k], from[i]))) {
      to[out] = from[i++];
    } else {
      to[out] = from[k++];
    }
  }
}

template <class Real>
void s2olr_body(int nobs, const ColMajor<const Real>& xt, int nkeys,
                const int* keys, int* order, int* buffer) {
  for (int i = 0; i < nobs; ++i) {
    order[i] = i + 1;
  }
  const KeyOrder<Real> key_order{xt, nkeys, keys};
  int* from = order;
  int* to = buffer;
  for (int width = 1; width < nobs; width *= 2) {
    for (int lo = 0; lo < nobs; lo += 2 * width) {
      const int mid = lo + width < nobs ? lo + width : nobs;
      const int hi = lo + 2 * width < nobs ? lo + 2 * width : nobs;
      merge(key_order, from, to, lo, mid, hi);
    }
    int* swap = from;
    from = to;
    to = swap;
  }
  if (from != order) {
    for (int i = 0; i < nobs; ++i) {
      order[i] = from[i];
    }
  }
}

}  // namespace

template <class Real>
void S2OLR(int nobs, const ColMajor<const Real>& xt, int nkeys,
           const int* keys, int* order, int* buffer) {
  const ErrorScope scope("S2OLR ");
  s2olr_body(nobs, xt, nkeys, keys, order, buffer);
}

template void S2OLR(int, const ColMajor<const float>&, int, const int*, int*, int*);
template void S2OLR(int, const ColMajor<const double>&, int, const int*, int*, int*);

}  // namespace cox
}  // namespace coxpct
