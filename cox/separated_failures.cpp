// Splitting separated failures in one pass over the processing order.
//
// Splitting at each separated pair in turn, as the rule reads, moves every
// later row of the stratum at every split: work proportional to the rows
// times the splits. The same result follows from two facts. The failures
// never move relative to each other (only censored rows stay behind), so
// the splits can all be found first, from the order as it is. And a row
// stays behind at the first split before it whose threshold exceeds its
// risk score, and moves on with the failures at every split until then;
// the thresholds' running maximum within a stratum finds that split by a
// binary search.
#include "cox/separated_failures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace coxpct {
namespace cox {
namespace {

template <class Real>
class Pass {
 public:
  Pass(const ColMajor<const Real>& cases, Vec1<const int> ties, Real ratio,
       Vec1<int> order, Vec1<int> stratum, SplitWork& work)
      : cases_(cases), ties_(ties), ratio_(ratio), order_(order),
        stratum_(stratum), work_(work) {}

  bool run() {
    find_splits();
    if (count_ == 0) {
      return false;
    }
    assign_strata();
    rearrange();
    return true;
  }

 private:
  bool used(int row) const { return stratum_(row) >= 0; }
  bool is_failure(int row) const { return cases_(row, 4) == Real(0); }

  // The threshold of a split after failure row i.
  double threshold(int i) const {
    return static_cast<double>(ratio_) * cases_(i, 2);
  }
  // A censored row stays behind unless its score is at least the
  // threshold, so a threshold that is not a number keeps every one of
  // them; as the key of the search it counts as larger than any score.
  double search_key(int split) const {
    const double t = threshold(order_(work_.positions[split]));
    return std::isnan(t) ? std::numeric_limits<double>::infinity() : t;
  }
  // The largest threshold of the stratum's splits up to this one.
  double limit(int split) const { return search_key(work_.widest[split]); }

  void add_split(int position, int block) {
    const int g = count_++;
    work_.positions[g] = position;
    work_.blocks[g] = block;
    const bool same_stratum = g > 0 && work_.blocks[g - 1] == block;
    work_.widest[g] =
        same_stratum && limit(g - 1) >= search_key(g) ? work_.widest[g - 1] : g;
  }

  void find_splits() {
    int previous = 0;
    for (int q = 1; q <= order_.size(); ++q) {
      const int j = order_(q);
      if (!used(j) || !is_failure(j)) {
        continue;
      }
      if (previous != 0) {
        const int i = order_(previous);
        // A split falls only between tie groups: tied failures share one
        // risk set and cannot be separated from each other.
        if (stratum_(i) == stratum_(j) && ties_(i) > 0 &&
            cases_(j, 3) > threshold(i)) {
          add_split(previous, stratum_(i));
        }
      }
      previous = q;
    }
  }

  // The first split in first..last whose threshold exceeds the score, or
  // last + 1 when none does; a score that is not a number stays at the
  // first.
  int split_kept_at(int first, int last, double score) const {
    if (std::isnan(score)) {
      return first;
    }
    int lo = first;
    int hi = last + 1;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (limit(mid) > score) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }

  // New strata numbers for every row after a split of its stratum (split g
  // gives the number largest + g + 1), and for each position the split its
  // row stays behind at.
  void assign_strata() {
    const int largest =
        *std::max_element(stratum_.data(), stratum_.data() + stratum_.size());
    int passed = 0;  // the splits before the position
    int first = 0;   // the first split of the stratum of the last of them
    for (int q = 1; q <= order_.size(); ++q) {
      while (passed < count_ && work_.positions[passed] < q) {
        if (passed == 0 || work_.blocks[passed] != work_.blocks[passed - 1]) {
          first = passed;
        }
        ++passed;
      }
      work_.settled_at(q) = -1;
      const int r = order_(q);
      if (passed == 0 || !used(r) || stratum_(r) != work_.blocks[passed - 1]) {
        continue;
      }
      const int last = passed - 1;
      const int g = is_failure(r) ? last + 1 : split_kept_at(first, last, cases_(r, 5));
      if (g > last) {
        stratum_(r) = largest + last + 1;
        continue;
      }
      work_.settled_at(q) = g;
      stratum_(r) = g == first ? work_.blocks[last] : largest + g;
    }
  }

  // The order with each split's staying rows right after its failure,
  // every other row keeping its place relative to the rest: a counting
  // sort of the staying rows by their split, in which ends[g] first counts
  // them, then marks where split g's rows begin, then where they end.
  void rearrange() {
    std::fill(work_.ends, work_.ends + count_, 0);
    for (int q = 1; q <= order_.size(); ++q) {
      if (work_.settled_at(q) >= 0) {
        ++work_.ends[work_.settled_at(q)];
      }
    }
    int start = 0;
    for (int g = 0; g < count_; ++g) {
      const int size = work_.ends[g];
      work_.ends[g] = start;
      start += size;
    }
    for (int q = 1; q <= order_.size(); ++q) {
      if (work_.settled_at(q) >= 0) {
        work_.staying[work_.ends[work_.settled_at(q)]++] = order_(q);
      }
    }
    int out = 0;
    int g = 0;
    int begin = 0;
    for (int q = 1; q <= order_.size(); ++q) {
      if (work_.settled_at(q) >= 0) {
        continue;
      }
      work_.new_order[out++] = order_(q);
      if (g < count_ && work_.positions[g] == q) {
        for (int k = begin; k < work_.ends[g]; ++k) {
          work_.new_order[out++] = work_.staying[k];
        }
        begin = work_.ends[g];
        ++g;
      }
    }
    std::copy(work_.new_order, work_.new_order + out, order_.data());
  }

  const ColMajor<const Real>& cases_;
  Vec1<const int> ties_;
  Real ratio_;
  Vec1<int> order_;
  Vec1<int> stratum_;
  SplitWork& work_;
  int count_ = 0;
};

}  // namespace

template <class Real>
bool split_separated_failures(const ColMajor<const Real>& cases,
                              Vec1<const int> ties, Real ratio,
                              Vec1<int> order, Vec1<int> stratum,
                              SplitWork& work) {
  return Pass<Real>(cases, ties, ratio, order, stratum, work).run();
}

template bool split_separated_failures(const ColMajor<const float>&, Vec1<const int>, float,
                                       Vec1<int>, Vec1<int>, SplitWork&);
template bool split_separated_failures(const ColMajor<const double>&, Vec1<const int>, double,
                                       Vec1<int>, Vec1<int>, SplitWork&);

}  // namespace cox
}  // namespace coxpct
