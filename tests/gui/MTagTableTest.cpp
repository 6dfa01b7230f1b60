/*
 * Checks a table that hashes an int key to a home index and probes upwards from there. The cases
 * go from the hash alone to collisions, ownership and the full table. A counting object reports
 * its own destruction through a pointer, which shows when an owned value is deleted and leaves
 * borrowed ones out of the count.
 */
#include <gtest/gtest.h>

#include "gui/MTagTable.h"

namespace {

struct Counted : MObject {
  explicit Counted(int* deaths) : deaths(deaths) {}
  ~Counted() override { ++*deaths; }
  int* deaths;
};

TEST(MTagTable, HomeIndexIsTheExclusiveOrOfTheKeyBytes) {
  struct Case {
    int key;
    // 0x44 ^ 0x57 ^ 0x33 ^ 0x57 is 0x77, and its low four bits give 7 in a table of 16.
    int index;
  } const cases[] = {{0x44573357, 7}, {0x49424343, 11}, {0, 0}, {0x01000001, 0}, {0x0000000f, 15}};
  for (Case const& c : cases) {
    MTagTableT<16> table;
    EXPECT_EQ(MTagTableT<16>::HomeIndex(c.key), c.index) << std::hex << c.key;
    EXPECT_EQ(table.Set(c.key, &table), c.index) << std::hex << c.key;
    EXPECT_EQ(table.Find(c.key), c.index);
  }
}

TEST(MTagTable, CollisionsTakeTheNextFreeIndexUpwardsAndAreFoundAlongIt) {
  MTagTableT<16> table;
  int a = 1, b = 2, c = 3;
  // 0x0f, 0x0100000e and 0x1e01 all start at index 15.
  EXPECT_EQ(table.Set(0x0f, &a), 15);
  EXPECT_EQ(table.Set(0x0100000e, &b), 0);  // wraps round
  EXPECT_EQ(table.Set(0x1e01, &c), 1);
  EXPECT_EQ(table.Get(0x0f), &a);
  EXPECT_EQ(table.Get(0x0100000e), &b);
  EXPECT_EQ(table.Find(0x1e01), 1);
  // Freeing the first of a chain keeps the later ones reachable.
  EXPECT_TRUE(table.Remove(0x0f));
  EXPECT_EQ(table.Get(0x0100000e), &b);
  EXPECT_EQ(table.Get(0x1e01), &c);
  EXPECT_EQ(table.Find(0x0f), -1);
  EXPECT_FALSE(table.Remove(0x0f));
}

TEST(MTagTable, OwnedValuesDieWithTheEntryOrTheTable) {
  int deaths = 0;
  {
    MTagTableT<16> table;
    table.SetOwned(0x44573357, new Counted(&deaths));
    table.SetOwned(0x49424343, new Counted(&deaths));
    int borrowed = 0;
    table.Set(5, &borrowed);
    EXPECT_TRUE(table.Remove(0x49424343));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(table[7].kind, 2);
    EXPECT_EQ(table[5].kind, 0);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(MTagTable, AFullTableAnswersMissingKeysAndRefusesMore) {
  MTagTableT<16> table;
  int v = 0;
  for (int key = 0; key < 16; ++key) table.Set(key << 8, &v);  // every key starts at index key
  // Key 0x7777 starts at index 0 (0x77 ^ 0x77). With no free index to stop at, the search has to
  // end after one full round.
  EXPECT_EQ(table.Find(0x7777), -1);
  EXPECT_EQ(table.Get(0x1234), nullptr);
  EXPECT_EQ(table.Find(15 << 8), 15);
  EXPECT_DEATH(table.Set(0x7777, &v), "tag table is full");
}

}  // namespace
