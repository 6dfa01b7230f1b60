/*
 * Exercises hash maps with string keys and with character keys, and a hash list whose caller picks
 * the bucket. Each test builds its own container and checks it through lookups, removals and
 * counts. Glyph counts its live instances in a static member, so deletions by the owning map show
 * up as a change of that number.
 */
#include <gtest/gtest.h>

#include "core/MHashMap.h"
#include "tests/support/MTestText.h"

namespace {

using StringMap = MHashMapT<MMapItemT<MStaticListItemWithRelease<MString>, MStaticListItemWithRelease<MString>>, 32>;

struct Glyph {
  static int alive;
  explicit Glyph(int w) : width(w) { ++alive; }
  ~Glyph() { --alive; }
  int width;
};
int Glyph::alive = 0;

}  // namespace

TEST(MHashMapTest, AddGetAndRemoveByCaseAndDiacriticInsensitiveKey) {
  StringMap map;
  // With 200 keys in 32 buckets at least one bucket holds seven or more, so a lookup has to tell
  // apart keys that share a bucket.
  for (int i = 0; i < 200; ++i) map.Add(MString::Printf("key%d", i), MString::Printf("value%d", i));
  map.Add(Wide(u"Caf\u00E9"), "coffee");
  EXPECT_EQ(map.GetCount(), 201);
  for (int i = 0; i < 200; i += 7) {
    MString* value = map.Get(MString::Printf("KEY%d", i));
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(Text(*value), Text(MString::Printf("value%d", i)));
  }
  EXPECT_EQ(map.Get("key200"), nullptr);
  ASSERT_NE(map.Get(Wide(u"CAF\u00E9")), nullptr);
  EXPECT_EQ(Text(*map.Get(Wide(u"CAF\u00E9"))), "coffee");

  EXPECT_TRUE(map.Remove("Key5"));
  EXPECT_FALSE(map.Remove("key5"));
  EXPECT_EQ(map.Get("key5"), nullptr);
  EXPECT_EQ(map.GetCount(), 200);
  ASSERT_NE(map.Get("key6"), nullptr);

  // Buckets stay sorted by key.
  for (int b = 0; b < StringMap::GetBucketCount(); ++b) {
    auto const& bucket = map.GetBucket(b);
    for (int i = 1; i < bucket.GetCount(); ++i)
      EXPECT_LE(MLocale::CompareStringsNoCS(bucket[i - 1].key.value, bucket[i].key.value), 0);
  }
}

TEST(MHashMapTest, AddingAKeyTwiceKeepsBothItems) {
  StringMap map;
  map.Add("k", "first");
  map.Add("K", "second");
  EXPECT_EQ(map.GetCount(), 2);
  ASSERT_NE(map.Get("k"), nullptr);
  // Remove takes out one match per call, so the other item is still found until the second call.
  EXPECT_TRUE(map.Remove("k"));
  ASSERT_NE(map.Get("k"), nullptr);
  EXPECT_TRUE(map.Remove("k"));
  EXPECT_EQ(map.Get("k"), nullptr);
}

TEST(MHashMapTest, CharacterKeysWithOwnedValues) {
  Glyph::alive = 0;
  {
    MHashMapT<MMapItemT<MStaticListItem<MChar>, MListItem<Glyph>>, 64> cache;
    for (int c = 'a'; c <= 'z'; ++c) cache.Add(MChar(c), new Glyph(c));
    cache.Add(MChar(0x00E9), new Glyph(1));
    // 0xE9 is 233 and the second key is 297; both leave 41 modulo 64, so only comparing the whole
    // character separates them.
    cache.Add(MChar(0x00E9 + 64), new Glyph(2));  // same bucket
    EXPECT_EQ(Glyph::alive, 28);
    ASSERT_NE(cache.Get(MChar('q')), nullptr);
    EXPECT_EQ((*cache.Get(MChar('q')))->width, 'q');
    EXPECT_EQ((*cache.Get(MChar(0x00E9 + 64)))->width, 2);
    // Character keys match exactly, unlike the string keys, which ignore case.
    EXPECT_EQ(cache.Get(MChar('Q')), nullptr);
    EXPECT_TRUE(cache.Remove(MChar('q')));
    EXPECT_EQ(Glyph::alive, 27);
  }
  EXPECT_EQ(Glyph::alive, 0);
}

TEST(MHashMapTest, StringMapToBorrowedPointers) {
  int a = 1, b = 2;
  MHashMapString<int, 0, 8> map;
  // The values are addresses of stack variables, so the map must not delete them.
  map.Add("Alpha", &a);
  map.Add("beta", &b);
  EXPECT_EQ(map.Find("ALPHA"), &a);
  EXPECT_EQ(map.Find("Beta"), &b);
  EXPECT_EQ(map.Find("gamma"), nullptr);
}

TEST(MHashMapTest, HashListPutsItemsInTheOwnersBuckets) {
  MHashList<MString, 1, 256> list;
  list.Add(3, "x");
  // Indexes wrap at 256: 259 lands in bucket 3 and -1 in bucket 255.
  list.Add(3 + 256, "y");
  list.Add(-1, "z");
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetBucket(3).GetCount(), 2);
  EXPECT_EQ(Text(list.GetBucket(255)[0]), "z");
  list.Delete(3, 0);
  EXPECT_EQ(Text(list.GetBucket(3)[0]), "y");
  EXPECT_EQ(list.GetCount(), 2);
}
