/*
 * Builds small MXmlItem trees, acts on them and compares the result with a compact text of the
 * whole tree. Three helpers carry most tests: one builds sub-items, one turns a tree into text,
 * and one checks the parent, depth and sibling links that the text can't show. The random merge
 * tests first search for a seed whose draws lead to the wanted branch, then hand it to the merge
 * through MRand::Global. Trees 300000 levels deep are walked by loops in the tests themselves,
 * since the two checking helpers recurse once per level. The translator and the random state are
 * global, so a test that needs them sets them itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "core/MEditorEnumerations.h"
#include "core/MRand.h"
#include "core/MTranslator.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tests/support/MTestText.h"

namespace {

// name[attr=value,...]"value"{sub-items}, attributes in stored order.
std::string Dump(MXmlItem const& item) {
  std::string s = Text(item.GetName());
  auto const& attributes = item.GetAttributes();
  if (attributes.GetCount() > 0) {
    s += "[";
    for (int i = 0; i < attributes.GetCount(); ++i) {
      if (i) s += ",";
      s += Text(attributes[i]->name) + "=" + Text(attributes[i]->value);
    }
    s += "]";
  }
  // An empty value prints nothing, so the text can't tell a value set to "" from one never set.
  if (!item.GetValue().IsEmpty()) s += "\"" + Text(item.GetValue()) + "\"";
  if (item.GetSubItemCount() > 0) {
    s += "{";
    for (int i = 0; i < item.GetSubItemCount(); ++i) {
      if (i) s += ",";
      s += Dump(*item.GetSubItemAt(i));
    }
    s += "}";
  }
  return s;
}

// Every sub-item's parent, depth and sibling links mirror the list.
void ExpectConsistent(MXmlItem const& item) {
  // Checks downwards from the given item; the item's own parent and siblings are not looked at. It
  // recurses once per level, so it must not be used on the very deep chains further down.
  int count = item.GetSubItemCount();
  for (int i = 0; i < count; ++i) {
    MXmlItem const* sub = item.GetSubItemAt(i);
    EXPECT_EQ(sub->GetParent(), &item);
    EXPECT_EQ(sub->GetDepth(), item.GetDepth() + 1);
    // The ends of the list must hold null: the first sub-item has no previous one and the last has
    // no next one.
    EXPECT_EQ(sub->GetPrevious(), i > 0 ? item.GetSubItemAt(i - 1) : nullptr);
    EXPECT_EQ(sub->GetNext(), i + 1 < count ? item.GetSubItemAt(i + 1) : nullptr);
    ExpectConsistent(*sub);
  }
}

// Appends a new sub-item with a name and a value.
MXmlItem* Add(MXmlItem& parent, char const* name, char const* value = "") {
  // Constructing with a parent links the new item in as the parent's last sub-item. The tree frees
  // it from then on, so callers may keep the returned pointer only while the item stays in a
  // living tree.
  auto* item = new MXmlItem(parent, MString(name));
  item->SetValue(MString(value));
  return item;
}

// ---- attributes ----

TEST(MXmlItemTest, AttributesAreSortedAndCaseBlind) {
  MXmlItem item;
  item.SetAttribute("b", "2");
  item.SetAttribute("C", "3");
  item.SetAttribute("a", "1");
  item.SetAttribute("Width", 1);
  item.SetAttribute("WIDTH", 2);
  // WIDTH replaced the value 1 with 2, but the spelling of the first insertion, Width, stays. C
  // sorts after b, which a plain byte comparison would not give.
  EXPECT_EQ(Dump(item), "[a=1,b=2,C=3,Width=2]");
  EXPECT_EQ(Text(item.GetAttribute("width", "none")), "2");
  EXPECT_EQ(Text(item.GetAttribute("height", "none")), "none");

  // Diacritics do not matter either: an accented spelling finds the plain one.
  item.SetAttribute("cafe", "x");
  EXPECT_EQ(Text(item.GetAttribute(Wide(u"caf\u00E9"), "")), "x");
  item.SetAttribute(Wide(u"CAF\u00C9"), "y");
  EXPECT_EQ(Dump(item), "[a=1,b=2,C=3,cafe=y,Width=2]");

  item.DeleteAttribute("B");
  item.DeleteAttribute("missing");
  // Deleting is case-blind as well, so "B" removes b; a name that is not there is ignored without
  // an exception.
  EXPECT_EQ(Dump(item), "[a=1,C=3,cafe=y,Width=2]");
}

TEST(MXmlItemTest, ManyAttributesStayInOrder) {
  MXmlItem item;
  // A fixed shuffle of 200 names, inserted one by one, must come out sorted and found again.
  std::vector<int> order;
  // 37 and 200 share no factor, so the products modulo 200 hit each number from 0 to 199 once: 0,
  // 37, 74, 111, 148, 185, 22 and so on.
  for (int i = 0; i < 200; ++i) order.push_back((i * 37) % 200);
  for (int k : order) item.SetAttribute(MString::Printf("n%03d", k), MString::Printf("%d", k));
  ASSERT_EQ(item.GetAttributes().GetCount(), 200);
  for (int i = 0; i < 200; ++i) {
    // The numbers are padded to three digits, so alphabetical order equals numeric order and
    // position i must hold the name made from i.
    EXPECT_EQ(Text(item.GetAttributes()[i]->name), Text(MString::Printf("n%03d", i)));
    EXPECT_EQ(Text(item.GetExistingAttribute(MString::Printf("N%03d", i))), std::to_string(i));
  }
}

// The overload picks the form. A double is written with up to 12 significant digits and an
// exponent where needed, so 1/3 gives twelve threes; a float gets six fixed decimals, which shows
// its rounding: -1234.5678f is stored as about -1234.567749. Integers keep their full range.
TEST(MXmlItemTest, TypedSettersWriteTheNumberForms) {
  MXmlItem item;
  struct Case {
    std::function<void()> set;
    char const* text;
  } const cases[] = {
      {[&] { item.SetAttribute("v", 0.1); }, "0.1"},
      {[&] { item.SetAttribute("v", 1e20); }, "1e+20"},
      {[&] { item.SetAttribute("v", 1.0 / 3.0); }, "0.333333333333"},
      {[&] { item.SetAttribute("v", 100.0); }, "100"},
      {[&] { item.SetAttribute("v", -2.5e-7); }, "-2.5e-07"},
      {[&] { item.SetAttribute("v", 0.5f); }, "0.500000"},
      {[&] { item.SetAttribute("v", -1234.5678f); }, "-1234.567749"},
      {[&] { item.SetAttribute("v", -7); }, "-7"},
      {[&] { item.SetAttribute("v", std::numeric_limits<int>::min()); }, "-2147483648"},
      {[&] { item.SetAttribute("v", -9000000000LL); }, "-9000000000"},
      {[&] { item.SetAttribute("v", std::numeric_limits<unsigned long long>::max()); }, "18446744073709551615"},
  };
  for (Case const& c : cases) {
    // Each row overwrites the same attribute, so the text read next can only come from this row's
    // setter.
    c.set();
    EXPECT_EQ(Text(item.GetAttribute("v", "")), c.text);
  }
}

TEST(MXmlItemTest, RequiredAttributesAndEnumerations) {
  MXmlItem item;
  item.SetAttribute("mode", "KNOBS");
  item.SetAttribute("odd", "dials");
  EXPECT_EQ(Text(item.GetExistingAttribute("Mode")), "KNOBS");
  ExpectMException([&] { item.GetExistingAttribute("size"); }, "Could not find required attribute (size).", 0);
  // Three outcomes: a known word is matched without regard to case, a missing attribute gives the
  // default passed in, and a word that names no mode gives Sliders, not that default.
  EXPECT_EQ(item.GetAttributeEnum<MEditorMode>("mode", MEditorMode::Buttons), MEditorMode::Knobs);
  EXPECT_EQ(item.GetAttributeEnum<MEditorMode>("absent", MEditorMode::Buttons), MEditorMode::Buttons);
  EXPECT_EQ(item.GetAttributeEnum<MEditorMode>("odd", MEditorMode::Buttons), MEditorMode::Sliders);
}

TEST(MXmlItemTest, NotFoundMessagesPassTheTranslator) {
  MTranslator translator;
  // The key is the message with its {0} still in place, so the lookup must happen before the name
  // is filled in.
  translator.Add("Could not find required attribute ({0}).", "", "Attribut ({0}) fehlt.");
  translator.Add("Could not find required subitem ({0}).", "", "Element ({0}) fehlt.");
  // The global pointer now refers to a local object and has to be reset before this test returns,
  // or later messages would go through a destroyed translator.
  MTranslator::Translator = &translator;
  MXmlItem item;
  ExpectMException([&] { item.GetExistingAttribute("x"); }, "Attribut (x) fehlt.", 0);
  ExpectMException([&] { item.GetExistingSubItemOrException("y"); }, "Element (y) fehlt.", 0);
  MTranslator::Translator = nullptr;
}

// ---- the caches ----

constexpr char const* kNoAttribute =
    "There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.";
constexpr char const* kNoSubItem =
    "There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.";

TEST(MXmlItemTest, AttributeCacheFollowsHasAttribute) {
  MXmlItem item;
  // GetAttribute without arguments reads only what the last HasAttribute found. A new item has
  // nothing remembered, so it throws.
  ExpectMException([&] { item.GetAttribute(); }, kNoAttribute, 0);
  item.SetAttribute("a", "1");
  item.SetAttribute("b", "2");
  ASSERT_TRUE(item.HasAttribute("A"));
  EXPECT_EQ(Text(item.GetAttribute()), "1");
  // A failed search also clears the cache; the earlier hit on a must not be returned for the
  // question about c.
  EXPECT_FALSE(item.HasAttribute("c"));
  ExpectMException([&] { item.GetAttribute(); }, kNoAttribute, 0);

  // Removing another attribute keeps the cache; removing the cached one clears it.
  ASSERT_TRUE(item.HasAttribute("a"));
  item.DeleteAttribute("b");
  EXPECT_EQ(Text(item.GetAttribute()), "1");
  item.DeleteAttribute("a");
  ExpectMException([&] { item.GetAttribute(); }, kNoAttribute, 0);

  // Assignment replaces every attribute.
  item.SetAttribute("a", "1");
  ASSERT_TRUE(item.HasAttribute("a"));
  MXmlItem other;
  other.SetAttribute("a", "9");
  item = other;
  // The new content has an attribute a too, yet the cache is dropped and not carried over to the
  // one of the same name.
  ExpectMException([&] { item.GetAttribute(); }, kNoAttribute, 0);
}

// Each row takes the remembered sub-item p out of the root in another way. The cache holds a
// pointer to the sub-item, so a removal that left it set would hand out an item that is gone.
TEST(MXmlItemTest, SubItemCacheIsClearedByEveryRemoval) {
  struct Case {
    char const* what;
    std::function<void(MXmlItem&)> remove;
  } const cases[] = {
      {"DeleteSubItems", [](MXmlItem& root) { root.DeleteSubItems("p"); }},
      {"Delete", [](MXmlItem& root) { root.GetExistingSubItem("p")->Delete(); }},
      {"assignment", [](MXmlItem& root) { root = MXmlItem(); }},
      {"random merge",
       [](MXmlItem& root) {
         // The item is the other side of a merge: its matched sub-item is taken away.
         MXmlItem target;
         Add(target, "p");
         // No seed is set here, so the row relies on the matched partner leaving root whatever is
         // drawn.
         target.RandomMerge(root, 0);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MXmlItem root;
    Add(root, "p");
    Add(root, "q");
    ASSERT_TRUE(root.HasSubItem("P"));
    // Without a name, GetSubItem returns the item remembered by HasSubItem; with a name it
    // searches the list, as the lookup test shows.
    EXPECT_EQ(root.GetSubItem(), root.GetSubItemAt(0));
    c.remove(root);
    ExpectMException([&] { root.GetSubItem(); }, kNoSubItem, 0);
  }

  MXmlItem root;
  Add(root, "p");
  Add(root, "q");
  ASSERT_TRUE(root.HasSubItem("p"));
  root.DeleteSubItems("q");  // another sub-item: the cache stays
  EXPECT_EQ(Text(root.GetSubItem()->GetName()), "p");
  EXPECT_FALSE(root.HasSubItem("q"));
  ExpectMException([&] { root.GetSubItem(); }, kNoSubItem, 0);
}

// ---- sub-items ----

TEST(MXmlItemTest, SubItemLookups) {
  MXmlItem root;
  MXmlItem* a = Add(root, "a", "first");
  MXmlItem* b = Add(root, "b");
  MXmlItem* a2 = Add(root, "A", "second");
  a2->SetAttribute("id", "Two");
  a->SetAttribute("id", "one");
  ExpectConsistent(root);

  EXPECT_EQ(root.GetExistingSubItem("a"), a);
  EXPECT_EQ(root.GetExistingSubItem("B"), b);
  EXPECT_EQ(root.GetExistingSubItem("c"), nullptr);
  // The extra pair narrows the search: both a and A match by name, but only the second has the
  // wanted id. The attribute's name and its value are both compared without case.
  EXPECT_EQ(root.GetExistingSubItem("a", "ID", "two"), a2);
  EXPECT_EQ(root.GetExistingSubItem("a", "id", "three"), nullptr);
  EXPECT_EQ(root.GetExistingSubItem("b", "id", "one"), nullptr);
  EXPECT_EQ(root.GetExistingSubItemOrException("a"), a);
  ExpectMException([&] { root.GetExistingSubItemOrException("zz"); }, "Could not find required subitem (zz).", 0);

  // Asking by name for a sub-item that doesn't exist creates it at the end of the list, while
  // GetExistingSubItem returns null. The second request, spelled "C", finds the same item, so the
  // count stays at 4.
  MXmlItem* c = root.GetSubItem("c");
  EXPECT_EQ(root.GetSubItemCount(), 4);
  EXPECT_EQ(root.GetSubItemAt(3), c);
  EXPECT_EQ(root.GetSubItem("C"), c);
  EXPECT_EQ(root.GetSubItemCount(), 4);
  ExpectConsistent(root);
}

TEST(MXmlItemTest, DeleteSubItemsAndDelete) {
  MXmlItem root;
  Add(root, "p");
  MXmlItem* q = Add(root, "q");
  Add(root, "p");
  Add(root, "P");
  // Removes every match, not just the first: three of the four go, spelled p, p and P, and q loses
  // both its neighbours. Its links must then be null on both sides.
  root.DeleteSubItems("p");
  ASSERT_EQ(root.GetSubItemCount(), 1);
  EXPECT_EQ(root.GetSubItemAt(0), q);
  EXPECT_EQ(q->GetPrevious(), nullptr);
  EXPECT_EQ(q->GetNext(), nullptr);

  Add(root, "r");
  MXmlItem* s = Add(root, "s");
  Add(*s, "inner");
  root.GetSubItemAt(1)->Delete();  // r, between q and s
  EXPECT_EQ(Dump(root), "{q,s{inner}}");
  ExpectConsistent(root);

  auto* detached = new MXmlItem;
  Add(*detached, "child");
  detached->Delete();  // a root made with new deletes itself (checked by the sanitizer build)
}

TEST(MXmlItemTest, ListOfSubItemsAtAnyLevel) {
  MXmlItem root;
  MXmlItem* a1 = Add(root, "a");
  Add(*a1, "b");
  MXmlItem* a2 = Add(*a1, "a");
  MXmlItem* a3 = Add(root, "a");
  MPointerList<MXmlItem> list;
  list.Add(&root);  // not emptied first
  root.GetListOfSubItemsAnyLevel("A", list);
  // One entry was there before the call and three were found. The order is depth-first: a1, then
  // a2 nested in it, then a3. The starting item itself is not tested for the name.
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list[1], a1);
  EXPECT_EQ(list[2], a2);
  EXPECT_EQ(list[3], a3);
}

// ---- iterators ----

TEST(MXmlItemTest, NameAndPrefixIterators) {
  MXmlItem root;
  MXmlItem* r1 = Add(root, "resource");
  Add(root, "res");
  MXmlItem* r2 = Add(root, "Resources");
  MXmlItem* r3 = Add(root, "RESOURCE");

  MXmlItem::Iterator it;
  ExpectMException([&] { it.GetCurrent(); }, "XML item iterator has not been initialized.", 0);
  it.Reset(root, "resource");
  // The plain iterator wants the whole name, so it passes over "res" and "Resources" and goes from
  // resource straight to RESOURCE.
  EXPECT_EQ(it.GetNext(), r1);
  EXPECT_EQ(it.GetCurrent(), r1);
  EXPECT_EQ(it.GetNext(), r3);
  EXPECT_EQ(it.GetNext(), nullptr);
  // Calling again after the end keeps giving null and doesn't start over. The end also leaves no
  // current item, so GetCurrent throws until the next Reset and a successful GetNext.
  EXPECT_EQ(it.GetNext(), nullptr);
  ExpectMException([&] { it.GetCurrent(); }, "XML item iterator has not been initialized.", 0);
  it.Reset(root, "none");
  EXPECT_EQ(it.GetNext(), nullptr);

  MXmlItem::PrefixIterator prefix;
  // The prefix iterator has no Reset call here: its item and prefix are set directly. Names longer
  // than the prefix match as well, so Resources is found, but the shorter "res" is not.
  prefix.item = &root;
  prefix.prefix = "resource";
  EXPECT_EQ(prefix.GetNext(), r1);
  EXPECT_EQ(prefix.GetNext(), r2);
  EXPECT_EQ(prefix.GetNext(), r3);
  EXPECT_EQ(prefix.current, r3);
  EXPECT_EQ(prefix.GetNext(), nullptr);
  EXPECT_EQ(prefix.current, nullptr);
}

TEST(MXmlItemTest, RecursiveIteratorWalksDepthFirst) {
  MXmlItem root;
  MXmlItem* a = Add(root, "a");
  Add(*a, "a1")->SetAttribute("k", "v");  // attributes but no sub-items: pushed and popped
  MXmlItem* a2 = Add(*a, "a2");
  Add(*a2, "a21");
  Add(root, "b");
  Add(*Add(root, "c"), "c1");

  MXmlItem::RecursiveIterator it;
  ExpectMException([&] { it.GetCurrent(); }, "XML item iterator has not been initialized.", 0);
  it.Reset(root);
  // After Reset the starting item is current, yet GetNext never returns it: the first step goes to
  // its first sub-item. A caller that wants the start too has to handle it before the loop.
  EXPECT_EQ(it.GetCurrent(), &root);
  std::string order;
  while (MXmlItem* item = it.GetNext()) {
    order += Text(item->GetName()) + " ";
    EXPECT_EQ(it.GetCurrent(), item);
  }
  // Parents come before their sub-items, and a whole branch is finished before the next sibling.
  // From a21 the walk climbs two levels to reach b.
  EXPECT_EQ(order, "a a1 a2 a21 b c c1 ");
  ExpectMException([&] { it.GetCurrent(); }, "XML item iterator has not been initialized.", 0);

  MXmlItem leaf;
  it.Reset(leaf);
  EXPECT_EQ(it.GetCurrent(), &leaf);
  EXPECT_EQ(it.GetNext(), nullptr);
}

// ---- copying ----

TEST(MXmlItemTest, AssignmentCopiesDeeplyAndKeepsThePlaceInTheTree) {
  MXmlItem source;
  source.SetName("src");
  source.SetValue("text");
  source.SetAttribute("x", "1");
  MXmlItem* s1 = Add(source, "s1", "v1");
  s1->SetAttribute("y", "2");
  Add(*Add(*s1, "deep"), "deeper");
  Add(source, "s2");

  // The target sits between two siblings so that the checks notice if assignment disturbs the
  // links on either side.
  MXmlItem root;
  Add(root, "before");
  MXmlItem* target = Add(root, "target");
  Add(*target, "old");
  target->SetAttribute("old", "1");
  Add(root, "after");

  *target = source;
  EXPECT_EQ(Dump(*target), Dump(source));
  // Name, value, attributes and sub-items are all replaced, so nothing called old is left. Parent,
  // depth and position belong to the place in the tree and stay.
  EXPECT_EQ(Dump(root), "{before,src[x=1]\"text\"{s1[y=2]\"v1\"{deep{deeper}},s2},after}");
  EXPECT_EQ(target->GetParent(), &root);
  EXPECT_EQ(target->GetDepth(), 1);
  ExpectConsistent(root);

  // The copy is independent of its source.
  source.GetSubItemAt(0)->SetValue("changed");
  source.DeleteSubItems("s2");
  // The source was changed and shortened after the copy, so shared sub-items would show up here as
  // "changed" or a count of 1.
  EXPECT_EQ(Text(target->GetSubItemAt(0)->GetValue()), "v1");
  EXPECT_EQ(target->GetSubItemCount(), 2);
}

TEST(MXmlItemTest, AssignmentWithinOneTree) {
  MXmlItem root;
  root.SetName("root");
  MXmlItem* a = Add(root, "a");
  Add(*a, "b");
  Add(root, "c");

  // Assigning an item to itself must leave it whole; emptying it before copying would lose
  // everything.
  root = root;
  EXPECT_EQ(Dump(root), "root{a{b},c}");

  // From a descendant: emptying the item would destroy the source.
  root = *a;
  // The root takes over the name a along with its sub-item b, and c is gone. The pointer a
  // belonged to the old content and must not be used from here on.
  EXPECT_EQ(Dump(root), "a{b}");
  ExpectConsistent(root);

  // From an ancestor: the copy must not include itself.
  MXmlItem* b = root.GetSubItemAt(0);
  *b = root;
  // b received the tree as it was before the assignment, a{b}, including the name, so the result
  // is exactly one level deeper. Copying from the tree while it grows would have no end.
  EXPECT_EQ(Dump(root), "a{a{b}}");
  ExpectConsistent(root);
}

TEST(MXmlItemTest, AppendingAnotherItem) {
  MXmlItem item;
  item.SetName("keep");
  item.SetValue("mine");
  item.SetAttribute("a", "1");
  item.SetAttribute("b", "2");
  Add(item, "x");
  MXmlItem other;
  other.SetName("ignored");
  other.SetValue("ignored");
  other.SetAttribute("B", "20");
  other.SetAttribute("c", "30");
  Add(*Add(other, "y"), "z");
  item += other;
  // Appending merges attributes and adds copies of the sub-items behind the existing ones, but
  // leaves name and value alone. B overwrites the value of b and keeps the old spelling.
  EXPECT_EQ(Dump(item), "keep[a=1,b=20,c=30]\"mine\"{x,y{z}}");
  ExpectConsistent(item);

  item += item;
  // Only the sub-items present at the start are appended, so two become four. A loop up to the
  // live count would chase its own additions for ever.
  EXPECT_EQ(Dump(item), "keep[a=1,b=20,c=30]\"mine\"{x,y{z},x,y{z}}");
  ExpectConsistent(item);
}

// ---- random merge ----

// The random draws that a seed gives, to find seeds for wanted outcomes.
struct Draws {
  // Keeps its own state, so searching for a seed does not disturb MRand::Global.
  explicit Draws(unsigned int seed) : state(seed) {}
  unsigned int Next() { return MRand::Step(state); }
  bool Coin() { return (Next() & 0x10000) != 0; }
  // Coin and Eighth read the same part of a draw: bit 16, and bits 16 to 18 as a number from 0 to
  // 7. A draw of 0x00050000 would be true as a coin and 5 as an eighth.
  int Eighth() { return static_cast<int>((Next() >> 16) & 7); }
  unsigned int state;
};

// The first seed whose draws satisfy the predicate.
unsigned int SeedFor(std::function<bool(Draws&)> const& wanted) {
  // There is no upper bound, so the predicate must be one that some seed can satisfy; otherwise
  // the test hangs. Every try gets fresh draws that start at that seed.
  for (unsigned int seed = 0;; ++seed) {
    Draws d(seed);
    if (wanted(d)) return seed;
  }
}

// Each predicate has to use up draws in exactly the order RandomMerge does. The && operators run
// from left to right, so the order of the terms is the order of the draws. A change to the merge's
// draw order means changing the predicates with it.
TEST(MXmlItemTest, RandomMergeFollowsItsDraws) {
  // this: {a"mine"{keep}, b"b"}; other "theirs": {A[k=v]"new"{deep}, extra{inner}} with the
  // attributes o=1 and p=2.
  auto build = [](MXmlItem& self, MXmlItem& other, bool twin) {
    MXmlItem* a = Add(self, "a", "mine");
    Add(*a, "keep");
    if (twin) Add(self, "a", "twin");
    Add(self, "b", "b");
    other.SetValue("theirs");
    other.SetAttribute("o", "1");
    other.SetAttribute("p", "2");
    MXmlItem* partner = Add(other, "A", "new");
    partner->SetAttribute("k", "v");
    Add(*partner, "deep");
    Add(*Add(other, "extra"), "inner");
  };
  // Draws in order: value coin; per matched sub-item its eighth (and a coin for 2 with a twin;
  // a recursive merge draws inside); per remaining sub-item of other a coin; per attribute of
  // other one draw (taken when the high half is divisible by 3).
  auto attrs = [](Draws& d, bool o, bool p) {
    // A high half of 6 is divisible by 3 and takes the attribute, 7 leaves it. If the first
    // attribute fails, the second draw is skipped, which is harmless as the seed is rejected
    // anyway.
    return (((d.Next() >> 16) % 3 == 0) == o) && (((d.Next() >> 16) % 3 == 0) == p);
  };
  struct Case {
    char const* what;
    bool twin;
    char recursive;
    std::function<bool(Draws&)> draws;
    char const* merged;
  } const cases[] = {
      {"leave alone, take nothing", false, 0,
       [&](Draws& d) { return !d.Coin() && d.Eighth() == 0 && !d.Coin() && attrs(d, false, false); },
       "{a\"mine\"{keep},b\"b\"}"},
      {"take the value, overwrite", false, 0,
       [&](Draws& d) { return d.Coin() && d.Eighth() == 1 && !d.Coin() && attrs(d, false, false); },
       "\"theirs\"{A[k=v]\"new\"{deep},b\"b\"}"},
      {"remove, the twin is visited next", true, 0,
       [&](Draws& d) { return !d.Coin() && d.Eighth() == 2 && d.Coin() && !d.Coin() && attrs(d, false, false); },
       "{a\"twin\",b\"b\"}"},
      {"double", true, 0,
       [&](Draws& d) { return !d.Coin() && d.Eighth() == 2 && !d.Coin() && !d.Coin() && attrs(d, false, false); },
       "{a\"mine\"{keep},a\"twin\",b\"b\",A[k=v]\"new\"{deep}}"},
      {"2 without a twin merges recursively", false, 1,
       // Inside a's merge: value coin, no matching sub-items, deep appended on a coin, attribute k.
       [&](Draws& d) {
         // Read in order: false keeps self's empty value, 2 enters the merge of a, true takes
         // "new", true appends deep and a multiple of 3 takes k. Back outside, false leaves extra
         // out, and of the attributes only p is taken.
         return !d.Coin() && d.Eighth() == 2 && d.Coin() && d.Coin() && (d.Next() >> 16) % 3 == 0 && !d.Coin() &&
                attrs(d, false, true);
       },
       "[p=2]{a[k=v]\"new\"{keep,deep},b\"b\"}"},
      {"3 without the recursive flag", false, 0,
       [&](Draws& d) { return !d.Coin() && d.Eighth() == 3 && d.Coin() && attrs(d, true, true); },
       "[o=1,p=2]{a\"mine\"{keep},b\"b\",extra}"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MXmlItem self, other;
    build(self, other, c.twin);
    // Set after the trees are built and directly before the merge, so that the first draw of the
    // merge is the first one the predicate saw.
    MRand::Global = SeedFor(c.draws);
    self.RandomMerge(other, c.recursive);
    // In the last row extra arrives without its inner, whereas a matched partner that is taken
    // whole, as in the overwrite and double rows, brings deep along.
    EXPECT_EQ(Dump(self), c.merged);
    ExpectConsistent(self);
    // The matched partner has gone from the other item; the rest stays there.
    EXPECT_EQ(Dump(other), "[o=1,p=2]\"theirs\"{extra{inner}}");
    ExpectConsistent(other);
  }
}

TEST(MXmlItemTest, RandomMergeIsDeterministicFromTheSeed) {
  auto build = [](MXmlItem& item, int salt) {
    for (int i = 0; i < 12; ++i) {
      // Names repeat, four each of x, y and z, so the merge meets twins as well as matches. For i
      // = 5 and salt 100 this gives a z with value 105, attribute a1=105 and the sub-items w with
      // 0 and x with 100.
      MXmlItem* sub = Add(item, i % 3 == 0 ? "x" : (i % 3 == 1 ? "y" : "z"), std::to_string(i + salt).c_str());
      sub->SetAttribute(MString::Printf("a%d", i % 4), i + salt);
      for (int k = 0; k < i % 3; ++k) Add(*sub, k ? "x" : "w", std::to_string(k * salt).c_str());
    }
    for (int i = 0; i < 6; ++i) item.SetAttribute(MString::Printf("t%d", i), i * salt);
  };
  std::string results[2];
  for (std::string& result : results) {
    MXmlItem self, other;
    build(self, 0);
    build(other, 100);
    // The seed is set again in each round, because the first merge has moved the global state on.
    MRand::Global = 20240611;
    self.RandomMerge(other, 1);
    ExpectConsistent(self);
    ExpectConsistent(other);
    // The final random state is part of the result, so both runs must leave the generator at the
    // same point even if the trees agree.
    result = Dump(self) + " | " + Dump(other) + " | " + std::to_string(MRand::Global);
  }
  EXPECT_EQ(results[0], results[1]);
  MXmlItem untouched;
  build(untouched, 0);
  // Guards against a merge that does nothing, which would be deterministic too. The part before
  // the first separator is the dump of self.
  EXPECT_NE(results[0].substr(0, results[0].find(" | ")), Dump(untouched));
}

TEST(MXmlItemTest, DeepTreesAreWalkedCopiedAndFreedWithoutRecursion) {
  // Deep enough that one call frame per level overflows the default 8 MB stack.
  int const depth = 300000;
  auto chain = [](MXmlItem& top, char const* value) {
    MXmlItem* item = &top;
    for (int i = 0; i < depth; ++i) {
      // Each new item becomes the parent of the next one, so the chain grows downwards without
      // recursion and the last item made is the bottom.
      item = new MXmlItem(*item, MString("a"));
      item->SetValue(MString(value));
    }
    return item;
  };
  // The chain below an item: each level must hold one sub-item with the right links.
  auto levelsBelow = [](MXmlItem const& top) {
    int levels = 0;
    for (MXmlItem const* item = &top; item->GetSubItemCount() > 0; ++levels) {
      MXmlItem const* sub = item->GetSubItemAt(0);
      // Answers -1 at the first broken level, so a fault gives one failed comparison instead of
      // hundreds of thousands.
      if (item->GetSubItemCount() != 1 || sub->GetParent() != item || sub->GetDepth() != item->GetDepth() + 1)
        return -1;
      item = sub;
    }
    return levels;
  };

  MXmlItem root;
  root.SetName("a");
  MXmlItem* const bottom = chain(root, "mine");
  MPointerList<MXmlItem> list;
  root.GetListOfSubItemsAnyLevel("A", list);
  // The root is called a as well but is not listed, so the count is the number of levels below it.
  ASSERT_EQ(list.GetCount(), depth);
  EXPECT_EQ(list[0], root.GetSubItemAt(0));
  EXPECT_EQ(list[depth - 1], bottom);

  MXmlItem::RecursiveIterator it;
  it.Reset(root);
  int visited = 0;
  while (it.GetNext()) ++visited;
  EXPECT_EQ(visited, depth);

  // Each matched level merges recursively (d 2 to 7) until a draw keeps the rest of this chain
  // (0) or copies the rest of the other one over it (1); the other chain's match is freed.
  MXmlItem other;
  chain(other, "theirs");
  MRand::Global = 7;
  // The merge can replace and free parts of the chain, so the earlier list and the pointer to the
  // bottom are not used after this.
  root.RandomMerge(other, 1);
  EXPECT_EQ(other.GetSubItemCount(), 0);
  // Both chains have the same length, so the depth comes out the same whether a level is kept,
  // overwritten or merged further.
  EXPECT_EQ(levelsBelow(root), depth);

  // A deep sub-chain removed from its parent, and a deep root created with new.
  root.GetSubItemAt(0)->GetSubItemAt(0)->Delete();
  // The second level was deleted with all that hung below it; only the root's direct sub-item is
  // left.
  EXPECT_EQ(levelsBelow(root), 1);
  auto* heap = new MXmlItem;
  chain(*heap, "");
  heap->Delete();
}

// What a folder import relies on: the sub-items of two items trade places whole, at any depth,
// with nothing copied, and trading again puts everything back.
TEST(MXmlItemTest, SwappingSubItemsMovesWholeSubtreesToTheirNewDepths) {
  MXmlItem a;
  a.SetName("a");
  // Add returns the innermost item r; two steps up lead back to p, whose address is compared after
  // the swap.
  MXmlItem* const p = Add(*Add(*Add(a, "p"), "q"), "r")->GetParent()->GetParent();
  Add(a, "s", "v");
  MXmlItem b;
  b.SetName("b");
  MXmlItem* const c = Add(*Add(b, "b1"), "c");
  Add(*Add(*c, "x"), "y");
  Add(*c, "z");
  std::string const before = Dump(a) + " " + Dump(b);
  // Fills the cache on both sides, so that the checks after the swap can show it was cleared.
  ASSERT_TRUE(a.HasSubItem("p"));
  ASSERT_TRUE(c->HasSubItem("x"));

  a.SwapSubItems(*c);
  EXPECT_EQ(Dump(a), "a{x{y},z}");
  EXPECT_EQ(Dump(b), "b{b1{c{p{q{r}},s\"v\"}}}");
  // The same address as before: the sub-item was moved, not copied.
  EXPECT_EQ(c->GetSubItemAt(0), p);
  // The items take new depths from their new parent: c is at 2, so p is at 3, q at 4 and r at 5.
  // In the old tree r was at 3.
  EXPECT_EQ(p->GetSubItemAt(0)->GetSubItemAt(0)->GetDepth(), 5);
  ExpectConsistent(a);
  ExpectConsistent(b);
  // Neither remembers a sub-item that left it.
  ExpectMException([&] { a.GetSubItem(); }, kNoSubItem, 0);
  ExpectMException([&] { c->GetSubItem(); }, kNoSubItem, 0);

  a.SwapSubItems(*c);
  EXPECT_EQ(Dump(a) + " " + Dump(b), before);
  ExpectConsistent(a);
  ExpectConsistent(b);

  // A chain deeper than the call stack allows moves two levels down, walked without recursion.
  int const depth = 300000;
  MXmlItem deep;
  MXmlItem* bottom = &deep;
  for (int i = 0; i < depth; ++i) bottom = Add(*bottom, "d");
  // The chain goes under c, and deep gets what c held, x and z, hence its count of 2. The bottom
  // moves from depth 300000 to 300002.
  c->SwapSubItems(deep);
  EXPECT_EQ(deep.GetSubItemCount(), 2);
  EXPECT_EQ(bottom->GetDepth(), c->GetDepth() + depth);
  int levels = 0;
  for (MXmlItem const* item = c; item->GetSubItemCount() > 0; item = item->GetSubItemAt(0)) {
    // ASSERT ends the test at the first bad link, where EXPECT could report one failure per level.
    ASSERT_EQ(item->GetSubItemAt(0)->GetParent(), item);
    ASSERT_EQ(item->GetSubItemAt(0)->GetDepth(), item->GetDepth() + 1);
    ++levels;
  }
  EXPECT_EQ(levels, depth);
}

// ---- binary values ----

TEST(MXmlItemTest, BinaryValuesPlain) {
  MXmlItem item;
  unsigned char const two[] = {0x01, 0xAB};
  item.SetValue(two, 2, 0);
  // Each byte becomes two uppercase hexadecimal digits, the high half first.
  EXPECT_EQ(Text(item.GetValue()), "01AB");

  // The stream is read from its start wherever it stands.
  MMemoryStream source;
  source.Write("\x10\x20\xFF", 3);
  item.SetValue(source, 0);
  EXPECT_EQ(Text(item.GetValue()), "1020FF");

  unsigned char out[3] = {};
  // The arguments are the buffer, its size, the compressed flag and the mode for values that are
  // short or malformed. The result is the number of bytes written.
  EXPECT_EQ(item.GetValue(out, 3, 0, 0), 3);
  EXPECT_EQ(out[2], 0xFF);
  unsigned char one = 0;
  EXPECT_EQ(item.GetValue(&one, 1, 0, 0), 1);  // a longer value is cut to the buffer
  EXPECT_EQ(one, 0x10);

  // The cast selects the overload for raw memory; a null pointer is accepted with a length of 0
  // and gives an empty value.
  item.SetValue(static_cast<void const*>(nullptr), 0, 0);
  EXPECT_TRUE(item.GetValue().IsEmpty());
}

TEST(MXmlItemTest, BinaryValuesRoundTrip) {
  for (int size : {0, 1, 100, 5000, 70000}) {
    for (char compress : {0, 1}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, compressed " << int(compress));
      std::vector<unsigned char> data(static_cast<std::size_t>(size));
      // The square is computed in unsigned arithmetic: from i = 46341 on it no longer fits a
      // 32-bit int, and unsigned overflow wraps by definition. For i = 5 the byte is 25 >> 3 = 3.
      for (int i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>((static_cast<unsigned>(i) * static_cast<unsigned>(i)) >> 3);
      MXmlItem item;
      item.SetValue(data.data(), size, compress);
      if (compress) {
        // Plain hexadecimal zlib data at level 9; the terminating zero is not part of it.
        EXPECT_EQ(Text(item.GetValue()).substr(0, 4), "78DA");
        // Two digits stand for each byte, so the length must be even. With compression even 0
        // bytes give a value, as the header is still written.
        EXPECT_EQ(item.GetValue().GetLength() % 2, 0);
      } else {
        EXPECT_EQ(item.GetValue().GetLength(), 2 * size);
      }
      // One byte more than asked for, filled with 0xCC. It must still be there afterwards, which
      // shows that reading stops at the given size.
      std::vector<unsigned char> back(static_cast<std::size_t>(size) + 1, 0xCC);
      EXPECT_EQ(item.GetValue(back.data(), size, compress, 0), size);
      EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.begin() + size), data);
      EXPECT_EQ(back[size], 0xCC);
    }
  }
}

TEST(MXmlItemTest, GetValueModesOnShortAndCorruptValues) {
  MXmlItem shortPlain;
  shortPlain.SetValue("0102");
  MXmlItem shortCompressed;
  unsigned char const two[] = {1, 2};
  shortCompressed.SetValue(two, 2, 1);
  for (MXmlItem const* item : {&shortPlain, &shortCompressed}) {
    char compressed = item == &shortCompressed;
    SCOPED_TRACE(int(compressed));
    unsigned char b[4] = {9, 9, 9, 9};
    // Only two bytes exist for a buffer of four. Mode 1 returns them and leaves the rest of the
    // buffer as it was, mode 2 fills the rest with zeros, and mode 0 throws.
    EXPECT_EQ(item->GetValue(b, 4, compressed, 1), 2);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 4), (std::vector<unsigned char>{1, 2, 9, 9}));
    EXPECT_EQ(item->GetValue(b, 4, compressed, 2), 2);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 4), (std::vector<unsigned char>{1, 2, 0, 0}));
    ExpectMException([&] { item->GetValue(b, 4, compressed, 0); }, "Value doesn't have correct format.", 0);
  }

  struct Corrupt {
    char const* value;
    char compressed;
    char const* message;
    int code;
  } const corrupt[] = {
      {"01G2", 0, "Invalid character to be converted to a number.", 0},
      {"0102", 1, "Source compressed stream has invalid content.", 256},
      {"78DA", 1, "Source compressed stream has invalid content.", 0},
      {"78DAZZ", 1, "Invalid character to be converted to a number.", 0},
  };
  // The rows fail at different stages. A bad digit stops the decoding to bytes, with or without
  // compression; 0102 decodes but is no zlib header; 78DA is a valid header with no data behind
  // it.
  for (Corrupt const& c : corrupt) {
    SCOPED_TRACE(c.value);
    MXmlItem item;
    item.SetValue(c.value);
    unsigned char b[4] = {9, 9, 9, 9};
    ExpectMException([&] { item.GetValue(b, 4, c.compressed, 0); }, c.message, c.code);
    for (int mode : {1, 2}) {
      // Nines again before each mode, so the zeros expected below must have been written by this
      // very call.
      std::fill(b, b + 4, 9);
      EXPECT_EQ(item.GetValue(b, 4, c.compressed, mode), 0);
      // Malformed input differs from short input: modes 1 and 2 both return 0 and clear the whole
      // buffer. Even the readable first byte of "01G2" is not kept.
      EXPECT_EQ(std::vector<unsigned char>(b, b + 4), (std::vector<unsigned char>{0, 0, 0, 0}));
    }
  }
}

}  // namespace
