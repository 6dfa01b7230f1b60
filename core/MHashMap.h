#pragma once

#include <utility>

#include "core/MList.h"
#include "core/MLocale.h"
#include "core/MString.h"

// The framework's hash maps: MHashMapT (bucket lists of key-value items), MHashMapString (texts to
// borrowed pointers) and MHashList (items in buckets their owner chooses), declared further down
// after the item wrappers and key traits they are built from.

// Value wrappers of map items. `Type` is what the wrapper stores.

// A value held as is (MChar, char, ...); nothing to release.
template <class T>
struct MStaticListItem {
  using Type = T;
  T value{};
};

// A value held as is whose own destructor releases it (MString).
template <class T>
struct MStaticListItemWithRelease {
  using Type = T;
  T value{};
};

// A borrowed pointer; never deleted.
template <class T>
struct MPointerListItem {
  using Type = T*;
  T* value = nullptr;
};

// An owned pointer, deleted with the item. Moves pass ownership; items are not copyable.
template <class T>
struct MListItem {
  using Type = T*;
  MListItem() = default;
  MListItem(MListItem&& other) noexcept : value(other.value) { other.value = nullptr; }
  MListItem& operator=(MListItem&& other) noexcept {
    std::swap(value, other.value);
    return *this;
  }
  MListItem(MListItem const&) = delete;
  MListItem& operator=(MListItem const&) = delete;
  ~MListItem() { delete value; }
  T* value = nullptr;
};

// Key-value item of the hash maps, kept in kind-1 lists sorted by key.
template <class K, class V>
struct MMapItemT {
  using KeyType = typename K::Type;
  using ValueType = typename V::Type;
  MMapItemT() = default;
  MMapItemT(KeyType k, ValueType v) {
    key.value = std::move(k);
    value.value = std::move(v);
  }
  K key;
  V value;
};

// Hash and order of the key types: strings by MString::GetHashCode and the case- and
// diacritic-insensitive order, characters by their code.
template <class Key>
struct MMapKeyTraits;

template <>
struct MMapKeyTraits<MString> {
  static int Hash(MString const& key) { return key.GetHashCode(); }
  static int Compare(MString const& a, MString const& b) { return MLocale::CompareStringsNoCS(a, b); }
};

template <>
struct MMapKeyTraits<MChar> {
  static int Hash(MChar key) { return key.code; }
  static int Compare(MChar a, MChar b) { return static_cast<int>(a.code) - static_cast<int>(b.code); }
};

// B bucket lists of map items; a key's bucket is its hash AND (B - 1) and each bucket stays sorted
// by key. Add does not look for an existing key, so a key may be present twice. Not synchronised.
template <class Item, int B>
class MHashMapT {
  static_assert(B > 0 && (B & (B - 1)) == 0, "the bucket count is a power of two");

public:
  using Key = typename Item::KeyType;
  using Value = typename Item::ValueType;
  using Traits = MMapKeyTraits<Key>;
  using Bucket = MList<Item, MItemType::InPlace>;

  MHashMapT() = default;
  MHashMapT(MHashMapT const&) = delete;
  MHashMapT& operator=(MHashMapT const&) = delete;
  ~MHashMapT() { Clear(); }

  // Inserts a new item sorted into the key's bucket.
  void Add(Key key, Value value) {
    Bucket& bucket = BucketOf(key);
    bucket.InsertSorted(Item(std::move(key), std::move(value)), ItemOrder());
    ++count_;
  }

  // The stored value of an item with the key, or null.
  Value* Get(Key const& key) {
    Bucket& bucket = BucketOf(key);
    int index = bucket.BinarySearch(key, KeyOrder());
    return index < 0 ? nullptr : &bucket[index].value.value;
  }
  Value const* Get(Key const& key) const { return const_cast<MHashMapT*>(this)->Get(key); }

  // Deletes one item with the key (releasing its key and value); false when there is none.
  bool Remove(Key const& key) {
    Bucket& bucket = BucketOf(key);
    int index = bucket.BinarySearch(key, KeyOrder());
    if (index < 0) return false;
    bucket.Delete(index);
    --count_;
    return true;
  }

  void Clear() {
    count_ = 0;
    for (Bucket& bucket : buckets_) bucket.Clear(false, true);
  }

  int GetCount() const { return count_; }
  static constexpr int GetBucketCount() { return B; }
  Bucket& GetBucket(int index) { return buckets_[index & (B - 1)]; }
  Bucket const& GetBucket(int index) const { return buckets_[index & (B - 1)]; }

private:
  struct ItemOrder {
    int operator()(Item const& a, Item const& b) const { return Traits::Compare(a.key.value, b.key.value); }
  };
  struct KeyOrder {
    int operator()(Item const& a, Key const& key) const { return Traits::Compare(a.key.value, key); }
  };
  Bucket& BucketOf(Key const& key) {
    return buckets_[static_cast<unsigned>(Traits::Hash(key)) & static_cast<unsigned>(B - 1)];
  }

  Bucket buckets_[B];
  int count_ = 0;
};

// String-keyed map to borrowed T*. (Kind is the ownership kind of the original container family;
// the map never owns its values.)
template <class T, int Kind, int B>
class MHashMapString : public MHashMapT<MMapItemT<MStaticListItemWithRelease<MString>, MPointerListItem<T>>, B> {
public:
  // The pointer stored under the key, or null.
  T* Find(MString const& key) const {
    T* const* value = this->Get(key);
    return value ? *value : nullptr;
  }
};

// B bucket lists of items of one kind; the owner chooses each item's bucket.
template <class T, int Kind, int B>
class MHashList {
  static_assert(B > 0 && (B & (B - 1)) == 0, "the bucket count is a power of two");

public:
  using Bucket = MList<T, Kind>;
  using Item = typename Bucket::Item;

  MHashList() = default;
  MHashList(MHashList const&) = delete;
  MHashList& operator=(MHashList const&) = delete;
  ~MHashList() { Clear(); }

  // Adds the item to bucket (bucket AND (B - 1)).
  void Add(int bucket, Item item) {
    GetBucket(bucket).Add(std::move(item));
    ++count_;
  }
  void Delete(int bucket, int index) {
    GetBucket(bucket).Delete(index);
    --count_;
  }
  void Clear() {
    count_ = 0;
    for (Bucket& bucket : buckets_) bucket.Clear(false, true);
  }

  int GetCount() const { return count_; }
  static constexpr int GetBucketCount() { return B; }
  Bucket& GetBucket(int bucket) { return buckets_[static_cast<unsigned>(bucket) & static_cast<unsigned>(B - 1)]; }
  Bucket const& GetBucket(int bucket) const {
    return buckets_[static_cast<unsigned>(bucket) & static_cast<unsigned>(B - 1)];
  }

private:
  Bucket buckets_[B];
  int count_ = 0;
};
