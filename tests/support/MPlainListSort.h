#pragma once

#include <utility>
#include <vector>

// The list sort's quicksort written out plainly, step by step as the list's order is defined, over
// a vector, with no bound on its depth: the reference whose comparisons and result the list's own
// sort must repeat wherever its depth bound is not reached. `compare(a, b)` is a three-way
// comparison of two slots.
template <class Slot, class Compare>
class MPlainListSort {
public:
  MPlainListSort(std::vector<Slot>& slots, Compare compare) : a(slots), compare_(std::move(compare)) {}

  void Sort(int first, int last) {
    if (last - first + 1 <= 7) {
      InsertSort(first, last);
      return;
    }
    std::vector<std::pair<int, int>> stack;
    for (;;) {
      if (last - first >= 1024) {
        int R, L;
        Partition(first, last, R, L);
        stack.push_back({first, L});
        stack.push_back({R, last});
        ++stackPushes;
      } else {
        Recursive(first, last);
      }
      if (stack.empty()) return;
      first = stack.back().first;
      last = stack.back().second;
      stack.pop_back();
    }
  }
  void Recursive(int first, int last) {
    if (last - first + 1 <= 7) {
      InsertSort(first, last);
      return;
    }
    int R, L;
    Partition(first, last, R, L);
    Sort(first, L);
    Sort(R, last);
  }
  void Partition(int first, int last, int& R, int& L) {
    ++partitions;
    if (Greater(first, last)) Swap(first, last);
    int const mid = (first + last) / 2;
    if (Greater(first, mid)) Swap(first, mid);
    if (Greater(mid, last)) Swap(mid, last);
    int p = mid, i = first, j = last;
    for (;;) {
      if (p > i) {
        ++i;
        while (i < p && !Greater(i, p)) ++i;
      }
      if (i >= p) {
        int k = i;
        while (k < last && !Greater(k + 1, p)) ++k;
        i = k + 1;
      }
      while (j - 1 > p && Greater(j - 1, p)) --j;
      if (j <= i) break;
      Swap(i, j - 1);
      if (j - 1 == p) p = i;
      j = j - 1;
    }
    L = j;
    if (p < L) {
      L = j - 1;
      while (L > p && Equal(L, p)) --L;
    }
    if (L <= p) {
      --L;
      while (L > first && Equal(L, p)) --L;
    }
    R = i;
  }
  void InsertSort(int first, int last) {
    ++selectionSorts;
    for (int end = last; end >= first + 1; --end) {
      int best = first;
      for (int k = first + 1; k <= end; ++k)
        if (Greater(k, best)) best = k;
      Swap(best, end);
    }
  }

  int partitions = 0;
  int stackPushes = 0;
  int selectionSorts = 0;

private:
  bool Greater(int x, int y) const { return compare_(a[x], a[y]) > 0; }
  bool Equal(int x, int y) const { return compare_(a[x], a[y]) == 0; }
  void Swap(int x, int y) { std::swap(a[x], a[y]); }
  std::vector<Slot>& a;
  Compare compare_;
};
