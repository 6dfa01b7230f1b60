/*
 * Checks how MPresetManagerBase::Merge brings one preset tree into another and how
 * SetExchangeIndex marks presets. Trees are parsed from short XML and compared as text afterwards,
 * together with the count returned. A source preset replaces a target preset of matching name, is
 * skipped or is appended, and folders of matching name are merged level by level. One test builds
 * large trees full of duplicate names and checks the preset chosen against a separate name map.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MHashMap.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"

namespace {

using presettest::Compact;
using presettest::Parse;

TEST(PresetMerge, Table) {
  struct Row {
    char const* what;
    char const* target;
    char const* source;
    // Written as ExchangeIndex on each preset taken from the source; target presets that are not
    // replaced keep what they had.
    int index;
    char replace;
    // Counts source presets that were put into the target, not folders and not the resulting size:
    // two that replace the same preset one after the other count as 2.
    int count;
    char const* merged;
  };
  // Names are matched against the presets the target had before the merge, so one just appended is
  // no match for the next: both presets named n go in, even without replace. New elements go to
  // the end of their level, which is why top lands behind the existing folder F but before the new
  // folder N.
  Row const rows[] = {
      {"an empty target receives everything; the count covers every depth", "<p/>",
       "<s><preset name=\"a\"/><Directory Name=\"F\"><preset name=\"b\"/><Directory Name=\"G\"><preset "
       "name=\"c\"/></Directory></Directory></s>",
       4, 1, 3,
       "<p><preset ExchangeIndex=\"4\" name=\"a\"/><Directory Name=\"F\"><preset ExchangeIndex=\"4\" name=\"b\"/>"
       "<Directory Name=\"G\"><preset ExchangeIndex=\"4\" name=\"c\"/></Directory></Directory></p>"},
      {"Bass replaces bass in its place and takes the source's name", "<p><preset name=\"bass\" v=\"1\"/><preset name=\"x\"/></p>",
       "<s><preset name=\"Bass\" v=\"2\"/></s>", 0, 1, 1,
       "<p><preset ExchangeIndex=\"0\" name=\"Bass\" v=\"2\"/><preset name=\"x\"/></p>"},
      {"a new folder without presets is appended and adds nothing", "<p><preset name=\"a\"/></p>",
       "<s><Directory Name=\"Empty\"><Directory Name=\"Deeper\"/></Directory></s>", 0, 1, 0,
       "<p><preset name=\"a\"/><Directory Name=\"Empty\"><Directory Name=\"Deeper\"/></Directory></p>"},
      {"two source presets of one name replace the target's twice: the later wins",
       "<p><preset name=\"a\" v=\"0\"/></p>", "<s><preset name=\"A\" v=\"1\"/><preset name=\"a\" v=\"2\"/></s>", 7, 1, 2,
       "<p><preset ExchangeIndex=\"7\" name=\"a\" v=\"2\"/></p>"},
      {"two source presets the target lacks are both appended", "<p/>",
       "<s><preset name=\"n\" v=\"1\"/><preset name=\"n\" v=\"2\"/></s>", 1, 0, 2,
       "<p><preset ExchangeIndex=\"1\" name=\"n\" v=\"1\"/><preset ExchangeIndex=\"1\" name=\"n\" v=\"2\"/></p>"},
      {"without replace a known name changes nothing", "<p><preset name=\"a\" v=\"0\"/></p>",
       "<s><preset name=\"a\" v=\"1\"/></s>", 3, 0, 0, "<p><preset name=\"a\" v=\"0\"/></p>"},
      {"a level's presets come before its folders; folders merge recursively",
       "<p><Directory Name=\"F\"><preset name=\"old\"/></Directory></p>",
       "<s><Directory Name=\"f\"><preset name=\"new\"/></Directory><preset name=\"top\"/><Directory Name=\"N\"/></s>",
       2, 1, 2,
       "<p><Directory Name=\"F\"><preset name=\"old\"/><preset ExchangeIndex=\"2\" name=\"new\"/></Directory>"
       "<preset ExchangeIndex=\"2\" name=\"top\"/><Directory Name=\"N\"/></p>"},
  };
  for (Row const& row : rows) {
    MXmlItem target;
    MXmlItem source;
    Parse(target, row.target);
    Parse(source, row.source);
    std::string const sourceBefore = Compact(source);
    EXPECT_EQ(MPresetManagerBase::Merge(target, source, row.index, row.replace), row.count) << row.what;
    EXPECT_EQ(Compact(target), row.merged) << row.what;
    EXPECT_EQ(Compact(source), sourceBefore) << row.what << ": the source is only read";
  }
}

// Among target presets whose names are equal ignoring case and diacritics, the one a source preset replaces is
// the one the name map of sorted insertion finds: checked against that map over many duplicates.
TEST(PresetMerge, DuplicateTargetNamesResolveAsTheSortedMapDoes) {
  using SortedInsertionMap = MHashMapT<MMapItemT<MStaticListItemWithRelease<MString>, MPointerListItem<MXmlItem>>, 8>;
  unsigned seed = 12345;
  // The fixed seed gives the same names on every run. Unsigned arithmetic wraps by definition, and
  // the shift drops the low bits, which vary least in such a generator.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  // Equal ignoring case and diacritics: name7e, NAME7\u00C9, Name7\u00E9, ...
  char const* const endings[] = {"e", "E", "\xC3\xA9", "\xC3\x89", "\xC3\xA8", "a\xCC\x81"};
  auto name = [&](unsigned k) {
    std::string text = "name" + std::to_string(k);
    // Case is changed before the ending is added, so toupper never touches the bytes of a
    // multi-byte letter.
    for (char& c : text)
      if (next() & 1) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text + endings[next() % 6];
  };
  MXmlItem target;
  MXmlItem source;
  SortedInsertionMap map;
  // 2000 presets share 97 numbers, about 20 for each, so nearly every lookup has several
  // candidates. The map is filled in the order of the target, which is what makes its choice
  // comparable.
  for (int i = 0; i < 2000; ++i) {
    auto* preset = new MXmlItem(target, MString("preset"));
    preset->SetAttribute(MString("name"), Utf8(name(next() % 97)));
    map.Add(preset->GetAttribute(MString("name"), MString()), preset);
  }
  std::map<int, int> expected;  // target position -> the last source preset's number
  std::vector<int> appended;
  for (int k = 0; k < 300; ++k) {
    auto* preset = new MXmlItem(source, MString("preset"));
    preset->SetAttribute(MString("name"), Utf8(name(next() % 97)));
    // Only source presets carry v, so a target preset that was not replaced reads back as empty
    // text.
    preset->SetAttribute(MString("v"), k);
    // A name the map does not find (its hash folds no diacritics) is appended.
    MXmlItem** found = map.Get(preset->GetAttribute(MString("name"), MString()));
    if (!found) {
      appended.push_back(k);
      continue;
    }
    // The match is stored as a position because Merge puts the new preset in the same place. A
    // later source preset that hits the same position overwrites k, just as the later one wins in
    // the merge.
    for (int i = 0; i < target.GetSubItemCount(); ++i)
      if (target.GetSubItemAt(i) == *found) expected[i] = k;
  }
  EXPECT_EQ(MPresetManagerBase::Merge(target, source, 1, 1), 300);
  ASSERT_EQ(target.GetSubItemCount(), 2000 + static_cast<int>(appended.size()));
  // Appended presets follow the 2000 old ones in source order, so the first is expected at 2000
  // and the next at 2001.
  for (std::size_t j = 0; j < appended.size(); ++j)
    expected[2000 + static_cast<int>(j)] = appended[j];
  for (int i = 0; i < target.GetSubItemCount(); ++i) {
    auto const hit = expected.find(i);
    std::string const v = Text(target.GetSubItemAt(i)->GetAttribute(MString("v"), MString()));
    EXPECT_EQ(v, hit == expected.end() ? "" : std::to_string(hit->second)) << "target preset " << i;
  }
}

// Target and source are the same object here. Without replace each name is found and skipped, so
// nothing is added to the tree while it is being read.
TEST(PresetMerge, ATreeMergedIntoItselfWithoutReplaceAddsNothing) {
  MXmlItem tree;
  Parse(tree, "<p><preset name=\"a\"/><preset name=\"b\"/><Directory Name=\"F\"><preset name=\"c\"/></Directory></p>");
  std::string const before = Compact(tree);
  EXPECT_EQ(MPresetManagerBase::Merge(tree, tree, 5, 0), 0);
  EXPECT_EQ(Compact(tree), before);
}

// Merge does not roll back: a is already in the target when the nameless preset throws, and c is
// never reached. A caller that needs all or nothing has to merge into a copy.
TEST(PresetMerge, AMissingNameThrowsWithTheTargetPartlyMerged) {
  MXmlItem target;
  MXmlItem source;
  Parse(target, "<p/>");
  Parse(source, "<s><preset name=\"a\"/><preset title=\"nameless\"/><preset name=\"c\"/></s>");
  try {
    MPresetManagerBase::Merge(target, source, 0, 1);
    ADD_FAILURE() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Could not find required attribute (name).");
  }
  EXPECT_EQ(Compact(target), "<p><preset ExchangeIndex=\"0\" name=\"a\"/></p>");

  // Folders are looked up by Name with a capital letter and presets by name, and the message tells
  // which was missing.
  MXmlItem folders;
  Parse(folders, "<s><Directory title=\"nameless\"/></s>");
  try {
    MPresetManagerBase::Merge(target, folders, 0, 1);
    ADD_FAILURE() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Could not find required attribute (Name).");
  }
}

// With 0, an existing mark is kept whatever its value or the case of its attribute name: a and c
// are skipped, b and d are marked, which gives 2. With 1, all four are marked.
TEST(PresetMerge, SetExchangeIndexWithoutAllSkipsStampedPresets) {
  MXmlItem tree;
  Parse(tree,
        "<p><preset name=\"a\" ExchangeIndex=\"9\"/><preset name=\"b\"/><Directory Name=\"F\"><preset name=\"c\" "
        "exchangeindex=\"-1\"/><preset name=\"d\"/></Directory></p>");
  EXPECT_EQ(MPresetManagerBase::SetExchangeIndex(tree, 0, MString("0")), 2);
  EXPECT_EQ(Compact(tree),
            "<p><preset ExchangeIndex=\"9\" name=\"a\"/><preset ExchangeIndex=\"0\" name=\"b\"/><Directory Name=\"F\">"
            "<preset exchangeindex=\"-1\" name=\"c\"/><preset ExchangeIndex=\"0\" name=\"d\"/></Directory></p>");
  EXPECT_EQ(MPresetManagerBase::SetExchangeIndex(tree, 1, MString("12")), 4);
}

}  // namespace
