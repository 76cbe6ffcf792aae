// The splitting of separated failures into strata of their own, on the
// arrays one evaluation of the partial likelihood leaves: the processing
// order, the strata numbers, the tie counts and the CASE columns of the
// group detection. Private to cox/; on its own so that it can be held
// against the rule it follows.
#pragma once

#include <cstddef>

#include "numeric/matrix_view.h"

namespace coxpct {
namespace cox {

// Storage for one pass over nrow rows, in kIntsPerRow x nrow integers
// the caller obtains once per fit. Per split, in order (at most one per
// row): the position of the failure it follows, the stratum it splits, and
// the split of that stratum so far with the largest threshold. Per
// position: the split its row stays behind at, or -1. The staying rows,
// split by split, where each split's end, and the new order.
struct SplitWork {
  static constexpr int kIntsPerRow = 7;
  SplitWork(int* storage, int nrow)
      : positions(storage),
        blocks(storage + nrow),
        widest(storage + 2 * static_cast<std::ptrdiff_t>(nrow)),
        settled_at(storage + 3 * static_cast<std::ptrdiff_t>(nrow), nrow),
        staying(storage + 4 * static_cast<std::ptrdiff_t>(nrow)),
        ends(storage + 5 * static_cast<std::ptrdiff_t>(nrow)),
        new_order(storage + 6 * static_cast<std::ptrdiff_t>(nrow)) {}
  int* positions;
  int* blocks;
  int* widest;
  Vec1<int> settled_at;
  int* staying;
  int* ends;
  int* new_order;
};

// One pass of the detection. Walking the used failures (stratum >= 0,
// CASE(i,4) = 0) in processing order, consecutive failures i and j of one
// stratum are separated when i ends its tie group (ties(i) > 0) and
// CASE(j,3) > ratio x CASE(i,2). At each such split, in order, the later
// rows of the stratum get the number max(stratum) + 1, except censored rows
// with CASE(k,5) below that threshold: they keep the old number and move
// to right after i, where they are in no failure's risk set. Rows of a
// stratum are contiguous in the order (unused rows aside), and stay so.
// Returns whether any split was made. O(nrow log splits). Real is the
// engine's real type (float or double).
template <class Real>
bool split_separated_failures(const ColMajor<const Real>& cases,
                              Vec1<const int> ties, Real ratio,
                              Vec1<int> order, Vec1<int> stratum,
                              SplitWork& work);

}  // namespace cox
}  // namespace coxpct
