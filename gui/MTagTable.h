#pragma once

#include "core/MAssert.h"
#include "core/MObject.h"

// A small open-addressed table of tagged pointers, the place where the window-system layer hangs
// its per-window (or per-cursor) objects on a framework object. An entry's home index is the
// exclusive-or of its key's four bytes modulo N; a taken home sends it to the next free index
// upwards (modulo N), and lookups walk the same sequence. A walk never takes more than N steps,
// so a missing key is simply not found, even in a full table; putting into a full table is a
// programming error (assertion) unless the caller asked to be told (TrySet). Values of kind
// Owned are MObjects that the table deletes when their entry is removed or the table dies. Not
// synchronised: the owner's lock covers it.
template <int N>
class MTagTableT {
public:
  static constexpr int FreeKey = -1;
  enum Kind { Plain = 0, Owned = 2 };

  struct Entry {
    int key = FreeKey;
    int kind = Plain;
    void* value = nullptr;
  };

  MTagTableT() = default;
  MTagTableT(MTagTableT const&) = delete;
  MTagTableT& operator=(MTagTableT const&) = delete;
  ~MTagTableT() { Clear(); }

  static int HomeIndex(int key) {
    unsigned const k = static_cast<unsigned>(key);
    return static_cast<int>(((k ^ (k >> 8) ^ (k >> 16) ^ (k >> 24)) & 0xffu) % N);
  }

  // Index of the key's entry, -1 when it has none.
  int Find(int key) const {
    if (key == FreeKey) return -1;
    int index = HomeIndex(key);
    for (int step = 0; step < N; ++step, index = (index + 1) % N) {
      if (entries_[index].key == key) return index;
    }
    return -1;
  }

  void* Get(int key) const {
    int const index = Find(key);
    return index < 0 ? nullptr : entries_[index].value;
  }
  MObject* GetObject(int key) const {
    int const index = Find(key);
    return index < 0 || entries_[index].kind != Owned ? nullptr : static_cast<MObject*>(entries_[index].value);
  }

  // Puts a borrowed value under the key (replacing an entry of the same key); returns its index.
  int Set(int key, void* value) { return Put(key, Plain, value); }
  // Puts an object the table owns from now on; returns its index.
  int SetOwned(int key, MObject* value) { return Put(key, Owned, static_cast<void*>(value)); }
  // As Set and SetOwned, but a full table takes nothing and answers -1 (the caller keeps, or
  // deletes, what it offered).
  int TrySet(int key, void* value) { return Put(key, Plain, value, false); }
  int TrySetOwned(int key, MObject* value) { return Put(key, Owned, static_cast<void*>(value), false); }

  // Frees the key's entry (deleting an owned value); false when the key has none.
  bool Remove(int key) {
    int const index = Find(key);
    if (index < 0) return false;
    Release(entries_[index]);
    return true;
  }

  void Clear() {
    for (Entry& e : entries_) {
      if (e.key != FreeKey) Release(e);
    }
  }

  Entry const& operator[](int index) const { return entries_[index]; }

private:
  int Put(int key, int kind, void* value, bool mustFit = true) {
    M_ASSERT(key != FreeKey, "the free key cannot be stored");
    int index = Find(key);
    if (index >= 0) {
      Entry& e = entries_[index];
      if (e.kind == Owned && e.value != value) delete static_cast<MObject*>(e.value);
      e.kind = kind;
      e.value = value;
      return index;
    }
    index = HomeIndex(key);
    for (int step = 0; step < N; ++step, index = (index + 1) % N) {
      Entry& e = entries_[index];
      if (e.key == FreeKey) {
        e.key = key;
        e.kind = kind;
        e.value = value;
        return index;
      }
    }
    M_ASSERT(!mustFit, "tag table is full");
    return -1;
  }

  static void Release(Entry& e) {
    MObject* owned = e.kind == Owned ? static_cast<MObject*>(e.value) : nullptr;
    e = Entry();
    delete owned;
  }

  Entry entries_[N];
};
