/*
 * Tests MList over plain values, strings held in place, owned pointers and borrowed pointers, and
 * ends with the grid. Growth, shrinking and element lifetime are observed from outside through
 * capacities, array addresses, string reference counts and the live counter in Tracked. The sort
 * is checked in three ways: its result against std::sort, its steps against a plain quicksort, and
 * its number of comparisons against an adversary that makes up the order while it is being asked.
 * Random inputs come from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MList.h"
#include "core/MLocale.h"
#include "tests/support/MPlainListSort.h"
#include "tests/support/MQuicksortAdversary.h"
#include "tests/support/MTestText.h"

namespace {

// Counts live instances so that tests see what a list deletes.
struct Tracked {
  static int alive;
  explicit Tracked(int v) : value(v) { ++alive; }
  Tracked(Tracked const& other) : value(other.value) { ++alive; }
  ~Tracked() { --alive; }
  int value;
};
int Tracked::alive = 0;

// Passes only if f throws an MException with exactly this message, code 0 and no context. An
// exception of another type is not caught here and fails the test by itself.
void ExpectIndexOutOfRange(std::function<void()> const& f) {
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Index out of range.");
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
  }
}

std::vector<std::u16string> Contents(MList<MString, 1> const& list) {
  std::vector<std::u16string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(U16(list[i]));
  return out;
}

// Compares instead of subtracting, since a difference of two ints can overflow.
int CompareInts(int const& a, int const& b) { return a < b ? -1 : a > b ? 1 : 0; }

// A key and a tag that tells equal keys apart.
struct Keyed {
  int key;
  int tag;
};

// Reduces an array to its tags, which shows the order in which items with equal keys ended up.
std::vector<int> Tags(Keyed const* items, int count) {
  std::vector<int> tags;
  for (int i = 0; i < count; ++i) tags.push_back(items[i].tag);
  return tags;
}

// c·n·log2 n comparisons: the median-of-three partitions within the depth bound cost about
// 2·log2 n passes over the items, the heap sort past it 2·n·log2 n at most (about 4 in all).
long long NLogNBound(int n) { return static_cast<long long>(5.0 * n * std::log2(n)); }

}  // namespace

TEST(MListTest, CapacityGrowsByPowersOfTwoAndShrinksOnlyOnRequest) {
  MList<int, 0> list;
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.GetItems(), nullptr);
  // The capacity is the smallest power of two that holds the count, so the ninth item takes it
  // from 8 to 16.
  int expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
  for (int i = 0; i < 9; ++i) {
    list.Add(i);
    EXPECT_EQ(list.GetCapacity(), expected[i]) << "after " << i + 1 << " adds";
  }
  list.Delete(0);
  EXPECT_EQ(list.GetCapacity(), 16);  // no shrink without the flag
  while (list.GetCount() > 3) list.Delete(0, false, true);
  EXPECT_EQ(list.GetCapacity(), 4);
  // Six items have been taken from the front by now, one before the loop and five in it, so 6, 7
  // and 8 remain.
  EXPECT_EQ(list[0], 6);
  while (list.GetCount() > 0) list.Delete(0, false, true);
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.GetItems(), nullptr);
}

TEST(MListTest, BadDeleteIndexesThrowAndChangeNothing) {
  MList<MString, 1> list;
  list.Add("a");
  list.Add("b");
  list.Add("c");
  // The address is kept to show that a refused Delete does not reallocate the array.
  MString* items = list.GetItems();
  // Index 3 equals the count and is the first one past the end.
  for (int bad : {-1, 3, 100}) {
    ExpectIndexOutOfRange([&] { list.Delete(bad); });
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetCapacity(), 4);
    EXPECT_EQ(list.GetItems(), items);
    EXPECT_EQ(Contents(list), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  }
  MList<Tracked, 2> empty;
  ExpectIndexOutOfRange([&] { empty.Delete(0); });
}

TEST(MListTest, InsertClipsItsIndex) {
  MList<MString, 1> list;
  list.Add("a");
  list.Add("b");
  list.Add("c");
  // Insert returns the index actually used: 100 is cut to the count, 3, and -5 is raised to 0. The
  // third call then inserts in the middle of five items.
  EXPECT_EQ(list.Insert(100, "z"), 3);
  EXPECT_EQ(list.Insert(-5, "0"), 0);
  EXPECT_EQ(list.Insert(2, "m"), 2);
  EXPECT_EQ(Contents(list), (std::vector<std::u16string>{u"0", u"a", u"m", u"b", u"c", u"z"}));
}

TEST(MListTest, InPlaceStringsAreSharedAndReleased) {
  MString s = Wide(u"shared");
  {
    MList<MString, 1> list;
    list.Add(s);
    list.Add(s);
    list.Insert(1, s);
    // One reference belongs to s itself and three to the list. Deleting an item gives 3, copying
    // the list's two remaining items gives 5, and clearing the list gives 3 again. When the copy
    // goes out of scope, only s is left.
    EXPECT_EQ(s.GetReferenceCount(), 4);
    EXPECT_EQ(list[0].GetUnicodeText(), s.GetUnicodeText());
    list.Delete(0);
    EXPECT_EQ(s.GetReferenceCount(), 3);
    MList<MString, 1> copy = list;
    EXPECT_EQ(s.GetReferenceCount(), 5);
    list.Clear();
    EXPECT_EQ(s.GetReferenceCount(), 3);
  }
  EXPECT_EQ(s.GetReferenceCount(), 1);
}

TEST(MListTest, InsertSortedGoesBeforeEqualElements) {
  MList<MString, 1> list;
  list.Add("a");
  list.Add("B");
  list.Add("c");
  // Without case "b" equals the "B" at index 1, so the new item takes that index and pushes "B"
  // back.
  EXPECT_EQ(list.InsertSorted("b", MStringOrderNoCS()), 1);
  EXPECT_EQ(Contents(list), (std::vector<std::u16string>{u"a", u"b", u"B", u"c"}));
  EXPECT_EQ(list.InsertSorted("d", MStringOrderNoCS()), 4);
  EXPECT_EQ(list.InsertSorted("", MStringOrderNoCS()), 0);
}

TEST(MListTest, BinarySearchFindsOnlyExactKeys) {
  MList<MString, 1> list;
  auto compare = MStringOrderNoCS();
  EXPECT_EQ(list.BinarySearch(MString("a"), compare), -1);
  list.Add("b");
  EXPECT_EQ(list.BinarySearch(MString("B"), compare), 0);
  EXPECT_EQ(list.BinarySearch(MString("a"), compare), -1);
  // Appended in ascending order, because the binary search needs a sorted list.
  for (char const* s : {"d", "f", "h", "j", "l", "n"}) list.Add(s);
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.BinarySearch(list[i], compare), i);
  // The missing keys lie before the first item, between two items and after the last one.
  for (char const* missing : {"a", "c", "i", "m", "z"}) EXPECT_EQ(list.BinarySearch(MString(missing), compare), -1);
  int values[] = {1, 3, 5};
  // Both bounds are inclusive, so 1 to 0 is empty while 1 to 1 holds only the value 3. The 5 at
  // index 2 is therefore not found.
  EXPECT_EQ(MAlgorithms::BinarySearch<1>(values, 1, 0, CompareInts, 3), -1);  // empty range
  EXPECT_EQ(MAlgorithms::BinarySearch<1>(values, 1, 1, CompareInts, 3), 1);
  EXPECT_EQ(MAlgorithms::BinarySearch<1>(values, 1, 1, CompareInts, 5), -1);
}

TEST(MListTest, SortMatchesAReferenceSortForManySizesAndDuplicates) {
  std::mt19937 random(12345);
  std::vector<int> sizes;
  for (int n = 0; n <= 40; ++n) sizes.push_back(n);
  // Sizes on both sides of 1024, so that a change of behaviour around that count would show.
  for (int n : {1023, 1024, 1025, 1026, 4000}) sizes.push_back(n);
  for (int n : sizes) {
    // A range of 2 gives almost nothing but duplicates, while a range of a million gives nearly
    // distinct values.
    for (int range : {2, 10, 1000000}) {
      std::vector<int> reference;
      MList<int, 0> list;
      for (int i = 0; i < n; ++i) {
        int v = static_cast<int>(random() % range);
        reference.push_back(v);
        list.Add(v);
      }
      list.Sort(CompareInts);
      std::sort(reference.begin(), reference.end());
      std::vector<int> sorted(list.GetItems(), list.GetItems() + list.GetCount());
      ASSERT_EQ(sorted, reference) << "n=" << n << " range=" << range;
    }
  }
}

TEST(MListTest, SortHandlesPresortedAndEqualRuns) {
  // Ascending, descending and all equal, the inputs on which a simple quicksort easily turns
  // quadratic or recurses too deeply.
  for (int kind = 0; kind < 3; ++kind) {
    MList<int, 0> list;
    for (int i = 0; i < 50000; ++i) list.Add(kind == 0 ? i : kind == 1 ? 50000 - i : 7);
    list.Sort(CompareInts);
    for (int i = 1; i < list.GetCount(); ++i) ASSERT_LE(list[i - 1], list[i]) << kind;
  }
}

// Orders lists meet (names read from folders and files, tables): the sort takes exactly the plain
// quicksort's steps on them, comparison for comparison, so equal keys end in the same order.
TEST(MListTest, SortTakesThePlainQuicksortsStepsOnOrdinaryOrders) {
  enum Shape { FewKeys, ManyKeys, Distinct, Sorted, Reversed, Equal, Runs, NearlySorted };
  std::mt19937 random(2024);
  auto keyOf = [&](Shape shape, int i, int n) {
    switch (shape) {
      case FewKeys:
        return static_cast<int>(random() % 3);
      case ManyKeys:
        return static_cast<int>(random() % 100);
      case Distinct:
        return static_cast<int>(random() % 1000000000);
      case Sorted:
        // Halving gives neighbouring items the same key, as in 0, 0, 1, 1, so sorted input also
        // contains ties.
        return i / 2;
      case Reversed:
        return (n - i) / 2;
      case Equal:
        return 7;
      case Runs:
        return i % 10;
      case NearlySorted:
        // About one item in fifty gets a random key. The remainder by n cannot divide by zero, as
        // an empty list asks for no keys.
        return random() % 50 == 0 ? static_cast<int>(random() % n) : i;
    }
    return 0;
  };
  std::vector<int> sizes;
  for (int n = 0; n <= 24; ++n) sizes.push_back(n);
  for (int n : {1023, 1024, 1025, 1026, 5000}) sizes.push_back(n);
  for (int n : sizes) {
    for (Shape shape : {FewKeys, ManyKeys, Distinct, Sorted, Reversed, Equal, Runs, NearlySorted}) {
      std::vector<Keyed> plain;
      MList<Keyed, 0> list;
      for (int i = 0; i < n; ++i) {
        // The item is made once and then copied into the list. Calling keyOf again would draw new
        // random numbers and give the two sorts different input. The tag is the starting position.
        plain.push_back(Keyed{keyOf(shape, i, n), i});
        list.Add(plain.back());
      }
      std::vector<std::pair<int, int>> plainSteps, listSteps;
      MPlainListSort reference(plain, [&](Keyed const& a, Keyed const& b) {
        // Records which two items were compared, by tag, since keys alone could not tell
        // duplicates apart.
        plainSteps.push_back({a.tag, b.tag});
        return CompareInts(a.key, b.key);
      });
      reference.Sort(0, n - 1);
      list.Sort([&](Keyed const& a, Keyed const& b) {
        listSteps.push_back({a.tag, b.tag});
        return CompareInts(a.key, b.key);
      });
      ASSERT_EQ(Tags(list.GetItems(), n), Tags(plain.data(), n)) << "n=" << n << " shape=" << shape;
      // Stricter than the check above: the same pairs must be compared in the same order, and not
      // just lead to the same result.
      ASSERT_EQ(listSteps, plainSteps) << "n=" << n << " shape=" << shape;
    }
  }
}

// The adversary plays against the sort itself, and the order it wins against the plain quicksort
// (n²/4 comparisons) is given to the sort, once with distinct keys and once with each key twice
// (still quadratic for the plain quicksort, and past the depth bound with equal keys in it).
TEST(MListTest, SortStaysWithinNLogNComparisonsAgainstTheAdversary) {
  for (int n : {1000, 20000}) {
    MQuicksortAdversary adversary(n);
    MList<int, 0> list;
    for (int i = 0; i < n; ++i) list.Add(i);
    // The list holds only item numbers. Their values are settled by the adversary as the
    // comparisons come in.
    list.Sort([&](int const& x, int const& y) { return adversary.Compare(x, y); });
    EXPECT_LE(adversary.comparisons, NLogNBound(n)) << n;
    // The order has to agree with the values the adversary settled on, so few comparisons are not
    // enough without a correct result.
    for (int i = 1; i < n; ++i) ASSERT_LE(adversary.value[list[i - 1]], adversary.value[list[i]]) << n;
  }

  int const n = 4000;
  MQuicksortAdversary adversary(n);
  std::vector<int> ids(n);
  for (int i = 0; i < n; ++i) ids[i] = i;
  MPlainListSort plain(ids, [&](int x, int y) { return adversary.Compare(x, y); });
  plain.Sort(0, n - 1);
  // Makes sure the order really is a bad one: at least 2,000,000 comparisons for 4000 items, where
  // NLogNBound allows the list's sort about 239,000. Without this the limit below would prove
  // little.
  ASSERT_GE(adversary.comparisons, static_cast<long long>(n) * n / 8);
  for (int repeat : {1, 2}) {
    MList<Keyed, 0> list;
    // Dividing by 2 pairs up neighbouring values, so 6 and 7 both become key 3.
    for (int i = 0; i < n; ++i) list.Add(Keyed{adversary.value[i] / repeat, i});
    long long comparisons = 0;
    list.Sort([&](Keyed const& a, Keyed const& b) {
      ++comparisons;
      return CompareInts(a.key, b.key);
    });
    EXPECT_LE(comparisons, NLogNBound(n)) << repeat;
    std::vector<int> tags = Tags(list.GetItems(), n);
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        ASSERT_LE(list[i - 1].key, list[i].key) << repeat;
      }
      // The key must still belong to its tag, which shows that items were moved whole.
      ASSERT_EQ(list[i].key, adversary.value[tags[i]] / repeat) << repeat;
    }
    // Sorted tags must read 0 to n - 1, so no item was lost or doubled.
    std::sort(tags.begin(), tags.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(tags[i], i) << repeat;
  }
}

TEST(MListTest, SortsRandomStringsInTheCaseInsensitiveOrder) {
  std::mt19937 random(7);
  char const alphabet[] = "aAbBcC_\xE9";
  MList<MString, 1> list;
  std::vector<std::u16string> before;
  for (int i = 0; i < 3000; ++i) {
    MString s;
    int length = static_cast<int>(random() % 6);
    for (int k = 0; k < length; ++k) {
      // The alphabet has eight characters before its terminating zero, so the remainder never
      // picks the terminator.
      char c = alphabet[random() % 8];
      // The byte is mapped explicitly because a char holding 0xE9 may be negative and would not
      // convert to U+00E9.
      s.AddCharacters(c == '\xE9' ? MChar(0x00E9) : MChar(c), 1);
    }
    list.Add(s);
    before.push_back(U16(s));
  }
  list.Sort(MStringOrderNoCS());
  for (int i = 1; i < list.GetCount(); ++i) ASSERT_LE(MLocale::CompareStringsNoCS(list[i - 1], list[i]), 0) << i;
  std::vector<std::u16string> after = Contents(list);
  // "a" and "A" are equal to the list's comparison and may come out in either order. Both copies
  // are therefore put into plain code unit order, which checks only that the same texts are still
  // there.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);

  MList<MString, 1> equal;
  for (int i = 0; i < 8; ++i) equal.Add("same");
  equal.Sort(MStringOrderNoCS());
  EXPECT_EQ(Contents(equal), std::vector<std::u16string>(8, u"same"));
}

TEST(MListTest, OwnedPointersAreDeletedUnlessKept) {
  Tracked::alive = 0;
  {
    MList<Tracked, 2> list;
    for (int i = 0; i < 4; ++i) list.Add(new Tracked(i));
    Tracked* kept = list[1];
    // The second argument makes the list forget the pointer without deleting the object, so the
    // caller has to delete it.
    list.Delete(1, true);
    EXPECT_EQ(Tracked::alive, 4);
    delete kept;
    list.Delete(0);
    EXPECT_EQ(Tracked::alive, 2);
    Tracked* survivors[] = {list[0], list[1]};
    list.Clear(true, false);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(Tracked::alive, 2);  // the caller took them over
    delete survivors[0];
    delete survivors[1];
    Tracked* a = new Tracked(10);
    Tracked* b = new Tracked(11);
    list.Add(a);
    list.Add(b);
    // Copying a list of owned pointers clones the objects, so each list can delete its own. The
    // count goes from 2 to 4.
    MList<Tracked, 2> copy(list);
    EXPECT_EQ(Tracked::alive, 4);
    EXPECT_NE(copy[0], a);
    EXPECT_EQ(copy[1]->value, 11);
    list.Clear(false, true);
    // The two objects still alive belong to the copy and are deleted at the end of the block.
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(list.GetItems(), nullptr);
  }
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(MListTest, BorrowedPointersAreNeverDeleted) {
  Tracked::alive = 0;
  // These live on the stack, so a list that deleted them would be freeing memory that did not come
  // from new.
  Tracked a(1), b(2);
  {
    MList<Tracked, 3> list;
    list.Add(&a);
    list.Add(&b);
    list.Delete(0);
  }
  EXPECT_EQ(Tracked::alive, 2);
}

TEST(MListTest, MoveToList) {
  MList<MString, 1> source, empty;
  source.Add("a");
  source.Add("b");
  MString* array = source.GetItems();
  // An empty target takes over the source's array as it is, so no item is copied and the address
  // stays the same.
  source.MoveToList(empty);
  EXPECT_EQ(empty.GetItems(), array);
  EXPECT_EQ(source.GetItems(), nullptr);
  EXPECT_EQ(source.GetCount(), 0);

  MList<MString, 1> more;
  more.Add("c");
  more.Add("d");
  more.Add("e");
  // A target that already holds items gets the new ones appended, and the source still ends up
  // without an array.
  more.MoveToList(empty);
  EXPECT_EQ(Contents(empty), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
  EXPECT_EQ(more.GetItems(), nullptr);
  EXPECT_EQ(more.GetCapacity(), 0);
}

// The refilled list keeps its array; the items arrive in order, into an empty list or after what
// it holds.
TEST(MListTest, MoveItemsToKeepsTheSourceArray) {
  MList<MString, 1> source, target;
  for (char const* text : {"a", "b", "c"}) source.Add(text);
  MString* const array = source.GetItems();
  int const capacity = source.GetCapacity();
  source.MoveItemsTo(target);
  // Even an empty target gets an array of its own here, unlike with MoveToList.
  EXPECT_NE(target.GetItems(), array);
  EXPECT_EQ(source.GetCount(), 0);
  EXPECT_EQ(source.GetItems(), array);
  EXPECT_EQ(source.GetCapacity(), capacity);
  for (char const* text : {"d", "e"}) source.Add(text);
  EXPECT_EQ(source.GetItems(), array);
  source.MoveItemsTo(target);
  EXPECT_EQ(Contents(target), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
  EXPECT_EQ(source.GetCount(), 0);
}

TEST(MListTest, BubbleSortIsStableInBothDirections) {
  struct Item {
    int key, tag;
  };
  // A small key far at the end needs the backward passes; equal keys keep their order.
  MList<Item, MItemType::Value> list;
  int const keys[] = {3, 1, 3, 2, 1, 5, 4, 0};
  for (int i = 0; i < 8; ++i) list.Add({keys[i], i});
  list.BubbleSort([](Item const& a, Item const& b) { return a.key - b.key; });
  // The keys come out as 0, 1, 1, 2, 3, 3, 4, 5. The two items with key 1 keep their order, tags 1
  // and 4, and so do those with key 3, tags 0 and 2.
  int const tags[] = {7, 1, 4, 3, 0, 2, 6, 5};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i].tag, tags[i]) << i;
  MList<Item, MItemType::Value> empty;
  empty.BubbleSort([](Item const& a, Item const& b) { return a.key - b.key; });
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST(MListTest, AllocateUpAndExactFollowTheCapacityRule) {
  MList<int, 0> list;
  int const counts[] = {1, 2, 3, 5, 9};
  int const capacities[] = {1, 2, 4, 8, 16};
  for (int i = 0; i < 5; ++i) {
    list.SetCount(counts[i]);
    list.AllocateUp();
    EXPECT_EQ(list.GetCapacity(), capacities[i]) << counts[i];
  }
  list.SetCount(3);
  list.AllocateUp();
  EXPECT_EQ(list.GetCapacity(), 16) << "AllocateUp never shrinks";
  list.AllocateExact();
  // Exact still means a power of two: three items get a capacity of 4, and a count of zero frees
  // the array.
  EXPECT_EQ(list.GetCapacity(), 4);
  list.SetCount(0);
  list.AllocateExact();
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.GetItems(), nullptr);
}

TEST(MListTest, MoveClampsAndShiftsTheElementsBetween) {
  struct Case {
    int from, to;
    std::vector<int> expected;
  };
  // Both positions are clamped to the list, so moving from 10 to 1 moves the last item, 3, and
  // gives 0, 3, 1, 2.
  Case const cases[] = {
      {0, 3, {1, 2, 3, 0}}, {3, 0, {3, 0, 1, 2}}, {10, 1, {0, 3, 1, 2}}, {-4, 10, {1, 2, 3, 0}}, {2, 2, {0, 1, 2, 3}},
  };
  for (Case const& c : cases) {
    MList<int, 0> list;
    for (int i = 0; i < 4; ++i) list.Add(i);
    list.Move(c.from, c.to);
    EXPECT_EQ(std::vector<int>(list.GetItems(), list.GetItems() + 4), c.expected) << c.from << "->" << c.to;
  }
  MList<Tracked, 2> empty;
  empty.Move(0, 5);  // nothing to move
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST(MListTest, ReverseOnShortLists) {
  for (int n = 0; n <= 3; ++n) {
    MList<int, 0> list;
    std::vector<int> expected;
    for (int i = 0; i < n; ++i) {
      list.Add(i);
      expected.insert(expected.begin(), i);
    }
    list.Reverse();
    EXPECT_EQ(std::vector<int>(list.GetItems(), list.GetItems() + n), expected) << n;
  }
}

TEST(MListTest, SearchIgnoresCaseAndDiacritics) {
  MList<MString, 1> list;
  list.Add("alpha");
  list.Add(Wide(u"B\u00e9ta"));
  list.Add("beta");
  // The accented text at index 1 matches as well as the plain one at index 2, and the first match
  // is returned.
  EXPECT_EQ(list.Search(MString("BETA"), MStringOrderNoCS()), 1);
  EXPECT_EQ(list.Search(MString("Alpha"), MStringOrderNoCS()), 0);
  EXPECT_EQ(list.Search(MString("alph"), MStringOrderNoCS()), -1);
  EXPECT_EQ((MList<MString, 1>().Search(MString("a"), MStringOrderNoCS())), -1);
}

TEST(MListTest, DeleteAllFromCutsTheListAndFitsTheArray) {
  auto make = [] {
    MList<MString, 1> list;
    for (char const* s : {"a", "b", "c"}) list.Add(s);
    return list;
  };
  MList<MString, 1> list = make();
  // An index beyond the count deletes nothing.
  list.DeleteAllFrom(5);
  EXPECT_EQ(Contents(list), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  list.Add("d");
  list.Add("e");
  // Deleting without the shrink flag leaves the capacity at 8, so the next DeleteAllFrom has
  // something to trim.
  list.Delete(4);
  list.Delete(3);
  EXPECT_EQ(list.GetCapacity(), 8);
  list.DeleteAllFrom(3);
  EXPECT_EQ(Contents(list), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(list.GetCapacity(), 4) << "an index at the count only trims the array";
  list.DeleteAllFrom(1);
  EXPECT_EQ(Contents(list), (std::vector<std::u16string>{u"a"}));
  EXPECT_EQ(list.GetCapacity(), 1);
  // A negative index counts as 0, which empties the list and frees its array.
  list.DeleteAllFrom(-1);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetItems(), nullptr);

  MList<Tracked, 2> owned;
  for (int i = 0; i < 3; ++i) owned.Add(new Tracked(i));
  Tracked* kept = owned[2];
  owned.DeleteAllFrom(2, true);
  EXPECT_EQ(Tracked::alive, 3) << "kept elements are not deleted";
  delete kept;
  owned.DeleteAllFrom(0);
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(MListTest, AddMultipleAppendsCopies) {
  MList<int, 0> list;
  list.Add(7);
  // The count comes first and the value second, so this appends four threes.
  list.AddMultiple(4, 3);
  EXPECT_EQ(std::vector<int>(list.GetItems(), list.GetItems() + 5), (std::vector<int>{7, 3, 3, 3, 3}));
  EXPECT_EQ(list.GetCapacity(), 8);
  list.AddMultiple(0, 1);
  EXPECT_EQ(list.GetCount(), 5);
  MList<MString, 1> strings;
  strings.AddMultiple(2, MString("x"));
  EXPECT_EQ(Contents(strings), (std::vector<std::u16string>{u"x", u"x"}));
}

TEST(MListTest, GridClearReleasesEveryCell) {
  MGrid<MString, 1> grid;
  grid.Resize(3, 2);
  // Row 2, column 1 is the last cell of the grid, which a Clear that stopped too early would leave
  // behind.
  grid.At(2, 1) = Wide(u"a longer text that lives on the heap");
  EXPECT_EQ(grid.GetRowCount(), 3);
  EXPECT_EQ(grid.GetColumnCount(), 2);
  grid.Clear();  // LeakSanitizer sees a cell that is not released
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_EQ(grid.GetColumnCount(), 0);
  // Clearing a grid that is already empty must be harmless.
  grid.Clear();
}
