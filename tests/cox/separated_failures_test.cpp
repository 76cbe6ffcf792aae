// The one-pass splitting of separated failures against the rule as it
// reads: split at each separated pair in turn, moving the later rows of
// the stratum each time. Random orders, strata, ties, scores and
// thresholds, with unused rows mixed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cox/separated_failures.h"
#include "numeric/matrix_view.h"

namespace coxpct::cox {
namespace {

struct Case {
  int n = 0;
  float ratio = 0.0f;
  std::vector<float> cases;  // n x 5, columns 2 to 5 used
  std::vector<int> ties;
  std::vector<int> order;
  std::vector<int> stratum;

  ColMajor<float> view() { return {cases.data(), n, 5, n}; }
};

// The rule, split by split.
bool split_one_by_one(Case& c) {
  const ColMajor<float> cases = c.view();
  const Vec1<int> order = vec1(c.order);
  const Vec1<int> stratum = vec1(c.stratum);
  const auto failure_at = [&](int q) {
    return stratum(order(q)) >= 0 && cases(order(q), 4) == 0.0f;
  };
  const auto next_failure = [&](int pos) {
    for (int q = pos + 1; q <= c.n; ++q) {
      if (failure_at(q)) return q;
    }
    return 0;
  };
  bool formed = false;
  for (int pos = next_failure(0); pos != 0; pos = next_failure(pos)) {
    const int next = next_failure(pos);
    if (next == 0) break;
    const int i = order(pos);
    const int j = order(next);
    const double threshold = static_cast<double>(c.ratio) * cases(i, 2);
    if (!(stratum(i) == stratum(j) && c.ties[static_cast<std::size_t>(i - 1)] > 0 &&
          cases(j, 3) > threshold)) {
      continue;
    }
    formed = true;
    const int old_stratum = stratum(i);
    const int new_stratum = *std::max_element(c.stratum.begin(), c.stratum.end()) + 1;
    std::vector<int> staying, others;
    for (int q = pos + 1; q <= c.n; ++q) {
      const int k = order(q);
      if (stratum(k) != old_stratum) {
        others.push_back(k);
      } else if (cases(k, 4) == 0.0f || cases(k, 5) >= threshold) {
        stratum(k) = new_stratum;
        others.push_back(k);
      } else {
        staying.push_back(k);
      }
    }
    int q = pos + 1;
    for (const int k : staying) order(q++) = k;
    for (const int k : others) order(q++) = k;
  }
  return formed;
}

// Strata in contiguous runs of the order, a few rows unused, failures
// most of the time, scores spread over many orders of magnitude so that
// separations are common, and now and then a score or a threshold that is
// not a number.
Case random_case(std::mt19937& random, int n) {
  Case c;
  c.n = n;
  c.ratio = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 1.0f : 10.0f;
  c.cases.assign(static_cast<std::size_t>(n) * 5, 0.0f);
  c.ties.assign(static_cast<std::size_t>(n), 0);
  c.stratum.assign(static_cast<std::size_t>(n), 0);
  c.order.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) c.order[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(c.order.begin(), c.order.end(), random);
  std::uniform_real_distribution<double> exponent(-6.0, 6.0);
  std::uniform_int_distribution<int> die(0, 19);
  const ColMajor<float> cases = c.view();
  int number = 1;
  for (int q = 0; q < n; ++q) {
    const int r = c.order[static_cast<std::size_t>(q)];
    if (q > 0 && die(random) == 0) ++number;
    c.stratum[static_cast<std::size_t>(r - 1)] = die(random) == 1 ? -1 : number;
    cases(r, 4) = die(random) < 13 ? 0.0f : 1.0f;
    c.ties[static_cast<std::size_t>(r - 1)] = die(random) < 16 ? 1 : 0;
    for (int col : {2, 3, 5}) {
      cases(r, col) = static_cast<float>(std::pow(10.0, exponent(random)));
    }
    if (die(random) == 2) cases(r, 5) = std::numeric_limits<float>::quiet_NaN();
    if (die(random) == 3) cases(r, 2) = std::numeric_limits<float>::quiet_NaN();
  }
  return c;
}

TEST(SeparatedFailures, OnePassSplitsAsTheRuleDoesSplitBySplit) {
  std::mt19937 random(17);
  int passes_with_splits = 0;
  int most_splits = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int n = std::uniform_int_distribution<int>(1, 60)(random);
    Case expected = random_case(random, n);
    Case actual = expected;
    const std::vector<int> strata_before = expected.stratum;
    const bool formed = split_one_by_one(expected);
    std::vector<int> storage(static_cast<std::size_t>(SplitWork::kIntsPerRow * n), -7);
    SplitWork work(storage.data(), n);
    const ColMajor<const float> cases = actual.view();
    const bool actual_formed = split_separated_failures(
        cases, vec1(actual.ties), actual.ratio, vec1(actual.order),
        vec1(actual.stratum), work);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", n " + std::to_string(n));
    EXPECT_EQ(actual_formed, formed);
    EXPECT_EQ(actual.order, expected.order);
    EXPECT_EQ(actual.stratum, expected.stratum);
    if (formed) {
      ++passes_with_splits;
      const int largest = *std::max_element(expected.stratum.begin(), expected.stratum.end());
      const int before = *std::max_element(strata_before.begin(), strata_before.end());
      most_splits = std::max(most_splits, largest - before);
    }
  }
  // The cases must exercise many splits in one pass, not just one.
  EXPECT_GT(passes_with_splits, 100);
  EXPECT_GE(most_splits, 5);
}

}  // namespace
}  // namespace coxpct::cox
