/*
 * Checks how MXmlStore moves fields to and from an XML item: built with 1 it writes, built with 0
 * it reads, and the same Store call serves both directions. The two table tests parse a small
 * element per row, run the row's lambda on a fresh store, and compare the resulting XML or the
 * loaded value as text. The other tests cover an array read that must fail, and a list saved to an
 * item and loaded back from it.
 */
#include "presets/MXmlStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/MStdIcon.h"
#include "tests/io/IOTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/MTestText.h"

namespace {

using presettest::Compact;
using presettest::Parse;

std::string Number(double value) { return Text(MString::Printf("%.17g", value)); }

TEST(XmlStore, SavingWritesOnlyWhatDiffersFromItsDefault) {
  struct Row {
    char const* what;
    char const* before;
    std::function<void(MXmlStore&)> save;
    char const* after;
  };
  Row const rows[] = {
      {"a double back at its default loses its attribute", "<e a=\"5\"/>",
       [](MXmlStore& s) { double v = 1; s.Store(MString("A"), v, 1.0); }, "<e/>"},
      {"1e-21 away counts as equal", "<e a=\"5\"/>",
       [](MXmlStore& s) { double v = 1e-21; s.Store(MString("a"), v, 0.0); }, "<e/>"},
      {"general notation, twelve digits", "<e/>",
       [](MXmlStore& s) {
         // Twelve significant digits are kept and trailing zeros dropped. 1e12 would need thirteen
         // digits, so it switches to an exponent. It is also written unchanged despite its range
         // of 0 to 1: saving does not clamp.
         double small = 1.5e-7, third = 1.0 / 3, big = 1e12;
         s.Store(MString("s"), small, 0.0);
         s.Store(MString("t"), third, 0.0);
         s.Store(MString("u"), big, 0.0, 0.0, 1.0);
       },
       "<e s=\"1.5e-07\" t=\"0.333333333333\" u=\"1e+12\"/>"},
      {"chars compare by truth", "<e b=\"1\"/>",
       [](MXmlStore& s) {
         // Only zero against nonzero matters: 2 equals the default 1 and is left out, while 0
         // differs from 1 and is written. What is written is the number itself, so c gets -1.
         char two = 2, zero = 0, minus = -1;
         s.Store(MString("a"), two, char(1));
         s.Store(MString("b"), zero, char(1));
         s.Store(MString("c"), minus, char(0));
       },
       "<e b=\"0\" c=\"-1\"/>"},
      {"a text differing only in case is its default", "<e n=\"x\"/>",
       [](MXmlStore& s) { MString v("Pad"); s.Store(MString("n"), v, MString("pAD")); }, "<e/>"},
      {"StoreEnum always writes", "<e/>",
       [](MXmlStore& s) { MStdIcon::Enum v = MStdIcon::Left; s.StoreEnum<MStdIcon>(MString("i"), v); },
       "<e i=\"left\"/>"},
      {"StoreEnumNoDefault at its default deletes nothing", "<e i=\"up\"/>",
       [](MXmlStore& s) {
         // v equals its default, yet the old up stays, where Store would have removed the
         // attribute. w differs and is written.
         MStdIcon::Enum v = MStdIcon::Left, w = MStdIcon::Right;
         s.StoreEnumNoDefault<MStdIcon>(MString("i"), v, MStdIcon::Left);
         s.StoreEnumNoDefault<MStdIcon>(MString("j"), w, MStdIcon::Left);
       },
       "<e i=\"up\" j=\"right\"/>"},
      {"a float array writes every element with six decimals", "<e/>",
       [](MXmlStore& s) {
         // Only the first three of 32 elements are stored, and the last argument is the number of
         // the first name, giving Item1 to Item3.
         MArray<float, 32> a{};
         a[0] = 0.5f;
         s.StoreArrayOfTypesWithCount(a, 3, MString("Item"), 1);
       },
       "<e Item1=\"0.500000\" Item2=\"0.000000\" Item3=\"0.000000\"/>"},
      {"a char array leaves out its defaults", "<e Types1=\"4\"/>",
       [](MXmlStore& s) {
         // With a default passed, element 1 equals it, so the old Types1 is removed. Element 0
         // differs and is written.
         MArray<char, 32> a{};
         a[0] = 3;
         s.StoreArrayOfTypesWithCount(a, 2, MString("Types"), 0, char(0));
       },
       "<e Types0=\"3\"/>"},
  };
  for (Row const& row : rows) {
    MXmlItem item;
    Parse(item, row.before);
    MXmlStore store(1, item);
    row.save(store);
    EXPECT_EQ(Compact(item), row.after) << row.what;
  }
}

TEST(XmlStore, LoadingFillsDefaultsAndReadsNumbersLeniently) {
  struct Row {
    char const* what;
    char const* xml;
    std::function<std::string(MXmlStore&)> load;
    std::string expected;
  };
  // Bounds apply to a value that was read, not to a default: 7 survives the range 0 to 1, while
  // abc reads as 0 and is raised to 2. For the char, the digits of 258x give 258, which is 0x102,
  // and the low byte is 2. The name A finds the attribute a, since case is ignored.
  Row const rows[] = {
      {"an absent double takes its default, even outside the range", "<e/>",
       [](MXmlStore& s) { double v = 0; s.Store(MString("a"), v, 7.0, 0.0, 1.0); return Number(v); }, "7"},
      {"1e400 clamps to the upper bound", "<e a=\"1e400\"/>",
       [](MXmlStore& s) { double v = 0; s.Store(MString("a"), v, 0.0, -2.0, 3.5); return Number(v); }, "3.5"},
      {"a text without digits is 0, clamped", "<e a=\"abc\"/>",
       [](MXmlStore& s) { double v = 9; s.Store(MString("a"), v, 0.0, 2.0, 5.0); return Number(v); }, "2"},
      {"a char keeps the low byte", "<e a=\"258x\"/>",
       [](MXmlStore& s) { char v = 0; s.Store(MString("A"), v, char(5)); return std::to_string(v); }, "2"},
      {"an absent text takes its default", "<e/>",
       [](MXmlStore& s) { MString v("x"); s.Store(MString("n"), v, MString("dflt")); return Text(v); }, "dflt"},
      {"StoreEnum leaves the field when absent", "<e/>",
       [](MXmlStore& s) { MStdIcon::Enum v = MStdIcon::Up; s.StoreEnum<MStdIcon>(MString("i"), v); return std::to_string(v); },
       std::to_string(MStdIcon::Up)},
      {"StoreEnumNoDefault reads the keyword ignoring case", "<e i=\"DOWN\"/>",
       [](MXmlStore& s) {
         // j is absent, so w changes from Up to the default Left. StoreEnum in the row above has
         // no default and keeps the field.
         MStdIcon::Enum v = MStdIcon::Up, w = MStdIcon::Up;
         s.StoreEnumNoDefault<MStdIcon>(MString("i"), v, MStdIcon::Left);
         s.StoreEnumNoDefault<MStdIcon>(MString("j"), w, MStdIcon::Left);
         return std::to_string(v) + " " + std::to_string(w);
       },
       std::to_string(MStdIcon::Down) + " " + std::to_string(MStdIcon::Left)},
      {"a float array reads 0 past what was written", "<e Item1=\"0.500000\" Item2=\"2\" Item3=\"-1\"/>",
       [](MXmlStore& s) {
         // There is no Item4, and the 9 placed here must become 0: a missing element is reset, not
         // skipped.
         MArray<float, 32> a{};
         a[3] = 9;
         s.StoreArrayOfTypesWithCount(a, 4, MString("Item"), 1);
         return Number(a[0]) + " " + Number(a[1]) + " " + Number(a[2]) + " " + Number(a[3]);
       },
       "0.5 2 -1 0"},
      {"an array element's sub-item wins over its attribute", "<e Types0=\"5\" Item0=\"1\"><Types0 value=\"3\"/><item0 value=\"0.25\"/></e>",
       [](MXmlStore& s) {
         // Types0 is present twice and the sub-item's 3 beats the attribute's 5. Types1 is in
         // neither place and takes the default 7. The sub-item item0 matches despite its case,
         // giving 0.25 instead of 1.
         MArray<char, 32> c{};
         MArray<float, 1> f{};
         s.StoreArrayOfTypesWithCount(c, 2, MString("Types"), 0, char(7));
         s.StoreArrayOfTypes(f, MString("Item"), 0);
         return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + Number(f[0]);
       },
       "3 7 0.25"},
  };
  for (Row const& row : rows) {
    MXmlItem item;
    Parse(item, row.xml);
    MXmlStore store(0, item);
    EXPECT_EQ(row.load(store), row.expected) << row.what;
  }
}

TEST(XmlStore, AnArraySubItemWithoutValueThrows) {
  MXmlItem item;
  // The sub-item is found but carries v instead of value. That is an error, not a reason to use a
  // default.
  Parse(item, "<e><Item0 v=\"1\"/></e>");
  MXmlStore store(0, item);
  MArray<float, 1> a{};
  ExpectMException([&] { store.StoreArrayOfTypes(a, MString("Item"), 0); }, "Could not find required attribute (value).",
                   0);
}

// The list calls this one Store method for saving and loading. An x of 0 is the default and writes
// no attribute.
struct StoredPoint {
  void Store(MXmlStore& store) { store.Store(MString("x"), x, 0.0); }
  double x = 0;
};

TEST(XmlStore, ListsAppendOrReplaceAndRoundTrip) {
  using Points = MList<StoredPoint, MItemType::OwnedPointer>;
  Points saved;
  // The middle value is the default, so its element has no attributes. It must still be written,
  // or the loaded list would be one entry short.
  for (double x : {1.0, 0.0, 2.5}) {
    saved.Add(new StoredPoint);
    saved[saved.GetCount() - 1]->x = x;
  }
  MXmlItem item;
  Parse(item, "<e><Other x=\"9\"/></e>");
  MXmlStore saving(1, item);
  saving.StoreList(saved, MString("Point"), 1);
  EXPECT_EQ(Compact(item), "<e><Other x=\"9\"/><Point x=\"1\"/><Point/><Point x=\"2.5\"/></e>");

  auto xs = [](Points const& list) {
    std::string out;
    for (int i = 0; i < list.GetCount(); ++i) out += Number(list[i]->x) + ";";
    return out;
  };
  Points loaded;
  // An entry that is already there shows whether loading keeps or clears the list.
  loaded.Add(new StoredPoint);
  loaded[0]->x = 7;
  MXmlStore loading(0, item);
  loading.StoreList(loaded, MString("point"), 0);
  // With 0 as last argument the loaded points follow the existing 7; with 1, as below, the list is
  // emptied first. The name point still finds the Point elements, and Other is passed over.
  EXPECT_EQ(xs(loaded), "7;1;0;2.5;");
  loading.StoreList(loaded, MString("Point"), 1);
  EXPECT_EQ(xs(loaded), "1;0;2.5;");
}

}  // namespace
