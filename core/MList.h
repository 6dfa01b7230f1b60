#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/MAssert.h"
#include "core/MMemory.h"
#include "core/MScopeGuard.h"

// MList, declared further down after the helpers it needs:
//
// Growable array of items of one ownership kind (see MItemType). Kinds 0 and 1 store T in the
// slots, kinds 2 and 3 store T*. Elements of kinds 0 and 1 must be bitwise movable: they are moved
// with memmove when the array grows or shifts. Not synchronised: one thread at a time.
//
// Comparators passed to the sorting and search members are callables returning a negative, zero
// or positive int: `compare(slotA, slotB)` for ordering, `compare(slot, key)` for searching.

// How a list holds its items (the second template argument of MList; code writes either the
// enumerator or its number).
struct MItemType {
  enum Enum {
    Value = 0,            // plain values, moved bytewise, nothing released
    InPlace = 1,          // objects in place with their own copy and release (MString, map items)
    OwnedPointer = 2,     // pointers the list owns and deletes
    BorrowedPointer = 3,  // pointers owned elsewhere, never deleted
  };
};

// Throws MException "Index out of range." (code 0).
[[noreturn]] void MThrowIndexOutOfRange();

// The slot count a list allocates for n items: n for n <= 2, else the next power of two.
// Throws "Out of memory." when that count cannot be represented.
int MListCapacityFor(int count);

// Binary search over sorted slots first..last (inclusive) for a slot comparing equal to a key.
// `compare(slot, key)` is a three-way comparison. Returns the index found or -1 (never an
// insertion point).
struct MAlgorithms {
  template <int Exact, class Slot, class Comparator, class Key>
  static int BinarySearch(Slot const* slots, int first, int last, Comparator const& compare, Key const& key) {
    static_assert(Exact == 1, "only exact searches exist");
    for (;;) {
      int d = last - first;
      if (d < 0) return -1;
      if (d == 0) return compare(slots[first], key) == 0 ? first : -1;
      int mid = first + d / 2;
      int c = compare(slots[mid], key);
      if (c == 0) return mid;
      if (c > 0)
        last = mid - 1;
      else
        first = mid + 1;
    }
  }
};

template <class T, int Kind>
class MList {
  static_assert(Kind >= 0 && Kind <= 3, "unknown item kind");

public:
  using Item = std::conditional_t<(Kind >= MItemType::OwnedPointer), T*, T>;

  MList() = default;
  MList(MList const& other) {
    // The destructor does not run for a half-built copy.
    MScopeGuard clear([&] { Clear(false, true); });
    CopyFrom(other);
    clear.Dismiss();
  }
  MList& operator=(MList const& other) {
    if (this != &other) {
      Clear(false, true);
      CopyFrom(other);
    }
    return *this;
  }
  ~MList() { Clear(false, true); }

  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }
  Item* GetItems() { return items_; }
  Item const* GetItems() const { return items_; }

  Item& operator[](int index) {
    M_ASSERT(index >= 0 && index < count_, "list index out of range");
    return items_[index];
  }
  Item const& operator[](int index) const {
    M_ASSERT(index >= 0 && index < count_, "list index out of range");
    return items_[index];
  }

  // Appends x. A kind-2 list takes ownership of the pointer.
  void Add(Item x) {
    Reserve(GrownCount());
    Construct(items_ + count_, std::move(x));
    ++count_;
  }

  // Inserts x at index, clipped to 0..count; returns the index used.
  int Insert(int index, Item x) {
    Reserve(GrownCount());
    if (index < 0) index = 0;
    if (index > count_) index = count_;
    std::memmove(static_cast<void*>(items_ + index + 1), static_cast<void const*>(items_ + index),
                 sizeof(Item) * static_cast<std::size_t>(count_ - index));
    Construct(items_ + index, std::move(x));
    ++count_;
    return index;
  }

  // Inserts x before the first slot that compares greater than or equal to it (a linear scan, so
  // x goes before its equals); returns its index.
  template <class Comparator>
  int InsertSorted(Item x, Comparator const& compare) {
    for (int i = 0; i < count_; ++i) {
      if (compare(items_[i], x) >= 0) return Insert(i, std::move(x));
    }
    Add(std::move(x));
    return count_ - 1;
  }

  // Removes the slot at index. keep: the caller takes the element over (it is neither released
  // nor deleted). shrink: the array is fitted to the new count afterwards.
  void Delete(int index, bool keep = false, bool shrink = false) {
    if (index < 0 || index >= count_) MThrowIndexOutOfRange();
    if (!keep) Release(items_ + index);
    if constexpr (Kind >= MItemType::OwnedPointer) items_[index] = nullptr;
    std::memmove(static_cast<void*>(items_ + index), static_cast<void const*>(items_ + index + 1),
                 sizeof(Item) * static_cast<std::size_t>(count_ - index - 1));
    --count_;
    if (shrink) AllocateExact();
  }

  // Releases every slot as Delete does with the same keep flag; freeArray also frees the array.
  void Clear(bool keep = false, bool freeArray = false) {
    if (!keep) {
      for (int i = 0; i < count_; ++i) Release(items_ + i);
    }
    count_ = 0;
    if (freeArray && items_) {
      std::free(items_);
      items_ = nullptr;
      capacity_ = 0;
    }
  }

  // Sets the count of a list of plain values without touching the array; the caller then fits the
  // array with AllocateUp or AllocateExact before it uses the slots (new slots hold no set value).
  void SetCount(int count) {
    static_assert(Kind == MItemType::Value, "only a list of plain values takes a count");
    M_ASSERT(count >= 0, "list count below zero");
    count_ = count;
  }

  // Grows the array to the capacity the count asks for; never shrinks.
  void AllocateUp() { Reserve(count_); }

  // Fits the array to the capacity the count asks for, growing or shrinking.
  void AllocateExact() {
    int wanted = MListCapacityFor(count_);
    if (wanted == capacity_) return;
    if (wanted == 0) {
      std::free(items_);
      items_ = nullptr;
    } else {
      items_ = static_cast<Item*>(MReallocateOrThrow(items_, sizeof(Item) * static_cast<std::size_t>(wanted)));
    }
    capacity_ = wanted;
  }

  // Takes the element at from out and puts it back at to; the elements between shift by one place.
  // Both indexes are clamped to the list; an empty list stays as it is.
  void Move(int from, int to) {
    if (count_ == 0) return;
    from = from < 0 ? 0 : from >= count_ ? count_ - 1 : from;
    to = to < 0 ? 0 : to >= count_ ? count_ - 1 : to;
    if (from == to) return;
    alignas(Item) unsigned char moving[sizeof(Item)];
    std::memcpy(moving, static_cast<void const*>(items_ + from), sizeof(Item));
    if (from < to)
      std::memmove(static_cast<void*>(items_ + from), static_cast<void const*>(items_ + from + 1),
                   sizeof(Item) * static_cast<std::size_t>(to - from));
    else
      std::memmove(static_cast<void*>(items_ + to + 1), static_cast<void const*>(items_ + to),
                   sizeof(Item) * static_cast<std::size_t>(from - to));
    std::memcpy(static_cast<void*>(items_ + to), moving, sizeof(Item));
  }

  // Reverses the order in place.
  void Reverse() {
    for (int i = 0; i < count_ - 1 - i; ++i) Swap(i, count_ - 1 - i);
  }

  // Index of the first slot comparing equal to key (`compare(slot, key)` gives 0), or -1. For
  // texts ignoring case and diacritics: Search(text, MStringOrderNoCS()).
  template <class Key, class Comparator>
  int Search(Key const& key, Comparator const& compare) const {
    for (int i = 0; i < count_; ++i) {
      if (compare(items_[i], key) == 0) return i;
    }
    return -1;
  }

  // Cuts the list at index: the slots from max(index, 0) on are released (unless keep) and the
  // array is fitted to the new count. An index past the count changes nothing.
  void DeleteAllFrom(int index, bool keep = false) {
    if (count_ < index) return;
    int const start = index < 0 ? 0 : index;
    if (!keep) {
      for (int i = start; i < count_; ++i) Release(items_ + i);
    }
    count_ = start;
    AllocateExact();
  }

  // Appends n copies of value (n >= 0).
  void AddMultiple(int n, Item const& value) {
    M_ASSERT(n >= 0, "negative number of copies");
    Reserve(SumCount(count_, n));
    for (int i = 0; i < n; ++i) {
      Item copy = value;
      Construct(items_ + count_, std::move(copy));
      ++count_;
    }
  }

  // Exchanges the items (and arrays) of the two lists; nothing is copied, allocated or released.
  void Exchange(MList& other) noexcept {
    std::swap(items_, other.items_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
  }

  // Moves every item to the end of dest in order without copying or releasing them; this list
  // ends empty with no array.
  void MoveToList(MList& dest) {
    if (&dest == this) return;
    if (dest.count_ == 0) {
      std::free(dest.items_);
      dest.items_ = items_;
      dest.capacity_ = capacity_;
      dest.count_ = count_;
      items_ = nullptr;
      capacity_ = 0;
      count_ = 0;
      return;
    }
    MoveItemsTo(dest);
    Clear(true, true);
  }

  // Appends the items to dest, which takes them over into an array of its own sized for them; this
  // list ends empty but keeps its array, so a list refilled many times grows only once.
  void MoveItemsTo(MList& dest) {
    if (&dest == this || count_ == 0) return;
    dest.Reserve(SumCount(dest.count_, count_));
    std::memcpy(static_cast<void*>(dest.items_ + dest.count_), static_cast<void const*>(items_),
                sizeof(Item) * static_cast<std::size_t>(count_));
    dest.count_ += count_;
    count_ = 0;
  }

  // Sorts slots first..last (inclusive) ascending; equal elements may change order. A quicksort
  // with a median-of-three pivot; ranges of more than 1024 slots are split through an explicit
  // stack, so the recursion stays shallow. Ranges split more than about 2·log2(n) times deep are
  // heap sorted, so no order costs more than O(n log n) comparisons (an adversary can otherwise
  // drive the median of three to n²/4).
  template <class Comparator>
  void Sort(int first, int last, Comparator const& compare) {
    SortWithin(first, last, compare, SortDepthBound(last - first + 1));
  }

  template <class Comparator>
  void Sort(Comparator const& compare) {
    Sort(0, count_ - 1, compare);
  }

  // Cocktail sort: forward and backward passes swapping neighbours that compare greater, until a
  // pass swaps nothing. Stable, and quick on a list that is nearly sorted already.
  template <class Comparator>
  void BubbleSort(Comparator const& compare) {
    for (;;) {
      bool swapped = false;
      for (int i = 1; i < count_; ++i) {
        if (Compare(i - 1, i, compare) > 0) {
          Swap(i - 1, i);
          swapped = true;
        }
      }
      if (!swapped) return;
      swapped = false;
      for (int i = count_ - 1; i >= 1; --i) {
        if (Compare(i - 1, i, compare) > 0) {
          Swap(i - 1, i);
          swapped = true;
        }
      }
      if (!swapped) return;
    }
  }

  // Index of a slot comparing equal to key in a list sorted by the same order, or -1.
  template <class Key, class Comparator>
  int BinarySearch(Key const& key, Comparator const& compare) const {
    return MAlgorithms::BinarySearch<1>(items_, 0, count_ - 1, compare, key);
  }

private:
  int GrownCount() const {
    if (count_ == 0x7fffffff) MThrowOutOfMemory();
    return count_ + 1;
  }
  static int SumCount(int a, int b) {
    if (b > 0x7fffffff - a) MThrowOutOfMemory();
    return a + b;
  }

  // Makes room for n items (capacity rule, never shrinking).
  void Reserve(int n) {
    // Every Add comes here; a capacity that holds n already is what the rule would give or more.
    if (n <= capacity_) return;
    int wanted = MListCapacityFor(n);
    if (wanted <= capacity_) return;
    items_ = static_cast<Item*>(MReallocateOrThrow(items_, sizeof(Item) * static_cast<std::size_t>(wanted)));
    capacity_ = wanted;
  }

  static void Construct(Item* slot, Item&& x) {
    if constexpr (Kind == MItemType::InPlace)
      ::new (static_cast<void*>(slot)) Item(std::move(x));
    else
      *slot = x;
  }

  static void Release(Item* slot) {
    if constexpr (Kind == MItemType::InPlace) {
      slot->~Item();
    } else if constexpr (Kind == MItemType::OwnedPointer) {
      delete *slot;
      *slot = nullptr;
    }
  }

  void CopyFrom(MList const& other) {
    count_ = 0;
    int n = other.count_;
    if (n == 0) return;
    Reserve(n);
    for (int i = 0; i < n; ++i) {
      if constexpr (Kind == MItemType::InPlace)
        ::new (static_cast<void*>(items_ + i)) Item(other.items_[i]);
      else if constexpr (Kind == MItemType::OwnedPointer)
        items_[i] = other.items_[i] ? new T(*other.items_[i]) : nullptr;
      else
        items_[i] = other.items_[i];
      count_ = i + 1;
    }
    AllocateExact();
  }

  void Swap(int a, int b) {
    if (a == b) return;
    alignas(Item) unsigned char temp[sizeof(Item)];
    std::memcpy(temp, static_cast<void const*>(items_ + a), sizeof(Item));
    std::memcpy(static_cast<void*>(items_ + a), static_cast<void const*>(items_ + b), sizeof(Item));
    std::memcpy(static_cast<void*>(items_ + b), temp, sizeof(Item));
  }

  template <class Comparator>
  int Compare(int a, int b, Comparator const& compare) const {
    return compare(items_[a], items_[b]);
  }

  // Partition levels allowed below a range of n slots: 2·floor(log2 n) + 4. The margin keeps
  // random orders of millions of slots (deepest about 2·log2 n + 1) on the quicksort's own steps.
  static int SortDepthBound(int n) {
    int bound = 4;
    for (; n > 1; n >>= 1) bound += 2;
    return bound;
  }

  // Sort with depth partition levels left to the ranges below first..last.
  template <class Comparator>
  void SortWithin(int first, int last, Comparator const& compare, int depth) {
    if (last - first + 1 <= 7) {
      InsertSort(first, last, compare);
      return;
    }
    struct Range {
      int first, last, depth;
    };
    MList<Range, MItemType::Value> stack;
    for (;;) {
      if (last - first >= 1024) {
        if (depth == 0) {
          HeapSort(first, last, compare);
        } else {
          int i, j;
          Sort_Partition(first, last, compare, i, j);
          stack.Add(Range{first, j, depth - 1});
          stack.Add(Range{i, last, depth - 1});
        }
      } else {
        Sort_Recursive(first, last, compare, depth);
      }
      if (stack.GetCount() == 0) break;
      Range r = stack[stack.GetCount() - 1];
      stack.Delete(stack.GetCount() - 1);
      first = r.first;
      last = r.last;
      depth = r.depth;
    }
  }

  template <class Comparator>
  void Sort_Recursive(int first, int last, Comparator const& compare, int depth) {
    if (last - first + 1 <= 7) {
      InsertSort(first, last, compare);
      return;
    }
    if (depth == 0) {
      HeapSort(first, last, compare);
      return;
    }
    int i, j;
    Sort_Partition(first, last, compare, i, j);
    SortWithin(first, j, compare, depth - 1);
    SortWithin(i, last, compare, depth - 1);
  }

  // Heap sort of first..last: n log n comparisons whatever the order.
  template <class Comparator>
  void HeapSort(int first, int last, Comparator const& compare) {
    int const n = last - first + 1;
    for (int root = n / 2 - 1; root >= 0; --root) SiftDown(first, root, n, compare);
    for (int end = n - 1; end > 0; --end) {
      Swap(first, first + end);
      SiftDown(first, 0, end, compare);
    }
  }

  // Moves the heap's slot root (an offset from base) down below every larger child; the heap holds
  // offsets 0..n-1.
  template <class Comparator>
  void SiftDown(int base, int root, int n, Comparator const& compare) {
    while (root < n / 2) {
      int child = 2 * root + 1;
      if (child + 1 < n && Compare(base + child + 1, base + child, compare) > 0) ++child;
      if (Compare(base + child, base + root, compare) <= 0) return;
      Swap(base + root, base + child);
      root = child;
    }
  }

  // Selection sort: the largest remaining element (the first found among equals) moves to the end.
  template <class Comparator>
  void InsertSort(int first, int last, Comparator const& compare) {
    for (int e = last; e > first; --e) {
      int m = first;
      for (int k = first + 1; k <= e; ++k) {
        if (Compare(k, m, compare) > 0) m = k;
      }
      Swap(m, e);
    }
  }

  // Splits first..last around a median-of-three pivot into first..j and i..last; every slot
  // strictly between j and i equals the pivot.
  template <class Comparator>
  void Sort_Partition(int first, int last, Comparator const& compare, int& iOut, int& jOut) {
    if (Compare(first, last, compare) > 0) Swap(first, last);
    int mid = (first + last) / 2;
    if (Compare(first, mid, compare) > 0) Swap(first, mid);
    if (Compare(mid, last, compare) > 0) Swap(mid, last);
    int p = mid, i = first, r = last, s;
    for (;;) {
      if (i < p) {
        ++i;
        while (i < p && Compare(i, p, compare) <= 0) ++i;
      }
      if (i >= p) {
        int k = i;
        while (k < last && Compare(k + 1, p, compare) <= 0) ++k;
        i = k + 1;
      }
      int e = r;
      while (e - 1 > p && Compare(e - 1, p, compare) > 0) --e;
      s = e - 1;
      if (s < i) break;
      Swap(i, s);
      if (s == p) p = i;
      r = s;
    }
    int e = s + 1;
    int j;
    if (p < e) {
      --e;
      while (e > p && Compare(e, p, compare) == 0) --e;
    }
    if (e > p) {
      j = e;
    } else {
      --e;
      while (e > first && Compare(e, p, compare) == 0) --e;
      j = e;
    }
    iOut = i;
    jOut = j;
  }

  // The two ints side by side: a list is 16 bytes, which keeps tree nodes holding one small.
  Item* items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

// A list of pointers owned elsewhere.
template <class T>
using MPointerList = MList<T, MItemType::BorrowedPointer>;

// A list of plain values, copied bytewise.
template <class T>
using MStaticList = MList<T, MItemType::Value>;

// A table of rows x columns cells of one kind (0 plain values, 1 objects in place with their own
// release), each row an array of its own. Resizing keeps nothing; Clear releases every cell.
// Not synchronised: one thread at a time.
template <class T, int Kind>
class MGrid {
  static_assert(Kind == MItemType::Value || Kind == MItemType::InPlace, "grids hold values");

public:
  MGrid() = default;
  MGrid(MGrid const&) = delete;
  MGrid& operator=(MGrid const&) = delete;
  ~MGrid() { Clear(); }

  int GetRowCount() const { return rowCount_; }
  int GetColumnCount() const { return columnCount_; }

  // Empties the grid, then makes rows x columns default cells. Throws "Out of memory." with the
  // grid left empty when the storage cannot be had.
  void Resize(int rows, int columns) {
    M_ASSERT(rows >= 0 && columns >= 0, "negative grid size");
    Clear();
    if (rows == 0 || columns == 0) return;
    rows_ = static_cast<T**>(MReallocateOrThrow(nullptr, sizeof(T*) * static_cast<std::size_t>(rows)));
    for (int r = 0; r < rows; ++r) rows_[r] = nullptr;
    rowCount_ = rows;
    columnCount_ = columns;
    MScopeGuard clear([&] { Clear(); });
    for (int r = 0; r < rows; ++r) {
      rows_[r] = static_cast<T*>(MReallocateOrThrow(nullptr, sizeof(T) * static_cast<std::size_t>(columns)));
      for (int c = 0; c < columns; ++c) ::new (static_cast<void*>(rows_[r] + c)) T();
    }
    clear.Dismiss();
  }

  T& At(int row, int column) {
    M_ASSERT(row >= 0 && row < rowCount_ && column >= 0 && column < columnCount_, "grid cell out of range");
    return rows_[row][column];
  }

  // Releases every cell and frees the rows and the row table; both counts become 0.
  void Clear() {
    for (int r = 0; r < rowCount_; ++r) {
      if (!rows_[r]) continue;
      if constexpr (Kind == MItemType::InPlace) {
        for (int c = 0; c < columnCount_; ++c) rows_[r][c].~T();
      }
      std::free(rows_[r]);
      rows_[r] = nullptr;
    }
    std::free(rows_);
    rows_ = nullptr;
    rowCount_ = 0;
    columnCount_ = 0;
  }

private:
  T** rows_ = nullptr;
  int columnCount_ = 0;
  int rowCount_ = 0;
};
