#pragma once

#include <cstddef>
#include <vector>

// McIlroy's adversary ("A Killer Adversary for Quicksort", Software: Practice and Experience,
// 1999). The items are ids 0..n-1 whose values are fixed only when a comparison needs them: while
// two are unfixed, the one that was the pivot candidate (the unfixed one compared last) gets the
// next smallest value. A quicksort that picks its pivot by a few comparisons then peels off a
// constant number of items per partition. Once the sort has run, `value` is an order (item i at
// position i) on which the same sort repeats every comparison.
class MQuicksortAdversary {
public:
  explicit MQuicksortAdversary(int n) : value(static_cast<std::size_t>(n), n), unfixed_(n) {}

  // A three-way comparison of the ids x and y.
  int Compare(int x, int y) {
    ++comparisons;
    if (value[x] == unfixed_ && value[y] == unfixed_) value[x == candidate_ ? x : y] = fixed_++;
    if (value[x] == unfixed_)
      candidate_ = x;
    else if (value[y] == unfixed_)
      candidate_ = y;
    return value[x] < value[y] ? -1 : value[x] > value[y] ? 1 : 0;
  }

  std::vector<int> value;
  long long comparisons = 0;

private:
  int const unfixed_;
  int fixed_ = 0;
  int candidate_ = 0;
};
