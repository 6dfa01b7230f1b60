/*
 * Pins how values that pick from a fixed set convert between index, ratio and text, and how a
 * scaling wrapper bends the ratio of the number inside it. Each value is bound to a local
 * variable, so a test writes through the value and reads the variable, or changes the variable
 * directly and reads the value. Indexes and ratios are clamped to the table, yet unknown texts
 * differ: an enumeration falls back to a keyword, while a list keeps its index. Save and Load go
 * through an XML attribute that holds the shown text instead of the index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ValueTestSupport.h"
#include "core/MControlEnumerations.h"
#include "core/MLocaleNames.h"
#include "core/MStdIcon.h"
#include "styles/MTexturedStyle.h"
#include "widgets/MValueEnum.h"
#include "widgets/MValueList.h"
#include "widgets/MValueNumber.h"
#include "widgets/MValueScaleSqr.h"

namespace {

using valuetest::ContentText;
using valuetest::Parse;

// ---- enumerations ----

TEST(MValueEnumTest, CheckBoxStateRatiosAndTexts) {
  MCheckBoxState::Enum state = MCheckBoxState::On;
  MValueEnum<MCheckBoxState> value(&state);
  EXPECT_DOUBLE_EQ(value.GetRatio(), 0.5);
  EXPECT_EQ(value.GetAvailableValueCount(), 3);
  // Three keywords sit at the ratios 0, 0.5 and 1, and the nearest one wins with halves going up:
  // 0.74 * 2 = 1.48 gives index 1, 0.75 * 2 = 1.5 gives index 2.
  struct Case {
    double ratio;
    MCheckBoxState::Enum selected;
  } const ratios[] = {{0.74, MCheckBoxState::On}, {0.75, MCheckBoxState::Grayed}, {0.2, MCheckBoxState::Off}};
  for (Case const& c : ratios) {
    value.SetRatio(c.ratio);
    EXPECT_EQ(state, c.selected) << c.ratio;
  }
  EXPECT_TRUE(value.SetText(MString("GRAYED")));
  EXPECT_EQ(state, MCheckBoxState::Grayed);
  EXPECT_EQ(Text(value.GetText()), "grayed");
  // An unknown word still moves the state, from Grayed back to Off, whereas SetText_ returns false
  // for the same word.
  EXPECT_TRUE(value.SetText(MString("sideways")));
  EXPECT_EQ(state, MCheckBoxState::Off);
  EXPECT_FALSE(value.SetText_(MString("sideways")));
  EXPECT_EQ(ContentText(value.GetRatioContent(0.5)), "on");
  EXPECT_EQ(ContentText(value.GetAvailableValueContent(2)), "grayed");
}

TEST(MValueEnumTest, ConstructionClampsAndDefinitionsTakeKeywords) {
  // 7 is the largest number the five-keyword enumeration can hold.
  auto bound = static_cast<MModalValue::Enum>(7);
  // The constructor clamps the caller's variable in place, 7 to the last index 4, and takes
  // Default from the clamped result.
  MValueEnum<MModalValue> value(&bound);
  EXPECT_EQ(bound, 4);
  EXPECT_EQ(value.Default, 4);

  MModalValue::Enum modal = MModalValue::None;
  MValueEnum<MModalValue> defined(&modal);
  MXmlItem item;
  // A lone value attribute sets both the variable and Default; the next definition gives both
  // attributes and so separates them.
  Parse(item, R"(<value value="yes"/>)");
  defined.LoadDefinition(item);
  EXPECT_EQ(modal, MModalValue::Yes);
  EXPECT_EQ(defined.Default, MModalValue::Yes);
  Parse(item, R"(<value default="ok" value="cancel"/>)");
  defined.LoadDefinition(item);
  EXPECT_EQ(modal, MModalValue::Cancel);
  EXPECT_TRUE(defined.SetDefault());
  EXPECT_EQ(modal, MModalValue::Ok);
}

TEST(MValueEnumTest, SavesItsKeyword) {
  MStdIcon::Enum icon = MStdIcon::ParseString(MString("ok"));
  MValueEnum<MStdIcon> value(&icon);
  MXmlItem item;
  Parse(item, "<state/>");
  value.Save(item);
  EXPECT_EQ(Text(item.GetAttribute(MString("value"), MString())), "ok");
  auto saved = icon;
  // Overwritten so that only a working Load can bring the saved icon back.
  icon = static_cast<MStdIcon::Enum>(0);
  value.Load(item);
  EXPECT_EQ(icon, saved);
}

// Indexes and ratios from callers or restored state never read past the keyword table.
TEST(MValueEnumTest, OutOfRangeIndexesAndRatiosStayInTheTable) {
  MCheckBoxState::Enum state = MCheckBoxState::Off;
  MValueEnum<MCheckBoxState> value(&state);
  struct Case {
    double ratio;
    // Ratios beyond either end show the end keyword, and NaN counts as 0.
    char const* text;
  } const ratios[] = {{-5, "off"}, {7, "grayed"}, {1e300, "grayed"}, {std::nan(""), "off"}};
  for (Case const& c : ratios) EXPECT_EQ(ContentText(value.GetRatioContent(c.ratio)), c.text) << c.ratio;
  EXPECT_EQ(ContentText(value.GetAvailableValueContent(-1)), "off");
  EXPECT_EQ(ContentText(value.GetAvailableValueContent(1000)), "grayed");
  EXPECT_TRUE(value.SetAvailableValue(1000));
  EXPECT_EQ(state, MCheckBoxState::Grayed);
  EXPECT_TRUE(value.SetAvailableValue(-7));
  EXPECT_EQ(state, MCheckBoxState::Off);
  // The owner's variable went out of range behind the value's back.
  state = static_cast<MCheckBoxState::Enum>(3);
  // Reading clamps only what is returned; the variable itself still holds 3.
  EXPECT_EQ(Text(value.GetText()), "grayed");
  EXPECT_DOUBLE_EQ(value.GetRatio(), 1.0);
  // A step from there lands in range.
  EXPECT_TRUE(value.Increase(-1));
  // The step counts from the raw 3, so 3 - 1 = 2. Clamping to 2 before stepping would have given
  // 1.
  EXPECT_EQ(state, MCheckBoxState::Grayed);
}

// The locale's long tables: texts in any case select their keyword and show it as written,
// anything else selects "Default", and both ends of the tables are reachable.
struct LocaleCase {
  char const* typed;
  // Position in the keyword table, which is also the number of the enumerator.
  int index;
  char const* shown;
};

// Runs the typed cases in order on one variable, then probes both ends of the table. The end
// checks need the last case to select something other than the last keyword, because SetRatio(1.0)
// is expected to report a change; both callers finish on a row that selects "Default".
template <class E>
void CheckLocaleTable(std::vector<LocaleCase> const& cases, int count) {
  typename E::Enum variable = E::Default;
  MValueEnum<E> value(&variable);
  EXPECT_EQ(value.GetAvailableValueCount(), count);
  for (LocaleCase const& c : cases) {
    SCOPED_TRACE(c.typed);
    // The result is not checked, since neighbouring rows may select the same keyword.
    value.SetText(MString(c.typed));
    EXPECT_EQ(static_cast<int>(variable), c.index);
    EXPECT_EQ(Text(value.GetText()), c.shown);
    EXPECT_EQ(ContentText(value.GetAvailableValueContent(c.index)), c.shown);
    // Entries are spread evenly with the last one at 1, so index 82 of 241 countries lies at 82 /
    // 240.
    EXPECT_DOUBLE_EQ(value.GetRatio(), static_cast<double>(c.index) / (count - 1));
  }
  char const* last = E::Names[count - 1];
  EXPECT_EQ(ContentText(value.GetRatioContent(1.0)), last);
  EXPECT_EQ(ContentText(value.GetRatioContent(2.0)), last);
  EXPECT_EQ(ContentText(value.GetAvailableValueContent(count)), last);
  EXPECT_TRUE(value.SetRatio(1.0));
  EXPECT_EQ(Text(value.GetText()), last);
  EXPECT_FALSE(value.Increase(1)) << "already the last keyword";
  EXPECT_TRUE(value.SetRatio(0.0));
  EXPECT_EQ(Text(value.GetText()), "Default");
  EXPECT_FALSE(value.Increase(-1));
}

TEST(MValueEnumTest, LocaleCountriesAndLanguages) {
  {
    SCOPED_TRACE("country");
    // Letter case is ignored but spaces are not: "UNITEDKINGDOM" is found, "United Kingdom" falls
    // back to "Default".
    CheckLocaleTable<MLocale::Country>({{"germany", 82, "Germany"},
                                        {"UNITEDKINGDOM", 224, "UnitedKingdom"},
                                        {"Zimbabwe", 240, "Zimbabwe"},
                                        {"", 0, "Default"},
                                        {"Atlantis", 0, "Default"},
                                        {"Ireland", 104, "Ireland"},
                                        {"United Kingdom", 0, "Default"}},
                                       241);
  }
  {
    SCOPED_TRACE("language");
    // The table is not sorted throughout: Nynorsk follows Zulu as the last entry, so an index
    // cannot be worked out from the alphabet.
    CheckLocaleTable<MLocale::Language>({{"english", 31, "English"},
                                         {"c", 1, "C"},
                                         {"NYNORSK", 141, "Nynorsk"},
                                         {"Klingon", 0, "Default"},
                                         {"Zulu", 140, "Zulu"},
                                         {"", 0, "Default"}},
                                        142);
  }
  // Saved state holds the keyword.
  MLocale::Country::Enum country = MLocale::Country::Germany;
  MValueEnum<MLocale::Country> value(&country);
  MXmlItem item;
  Parse(item, "<state/>");
  value.Save(item);
  EXPECT_EQ(Text(item.GetAttribute(MString("value"), MString())), "Germany");
  country = MLocale::Country::Default;
  value.Load(item);
  EXPECT_EQ(country, MLocale::Country::Germany);
}

// ---- lists ----

TEST(MValueListTest, StyleSizes) {
  int index = 0;
  MValueTextList sizes(&index, MTexturedStyleSizes::Names, MTexturedStyleSizes::Count);
  EXPECT_TRUE(sizes.SetText(MString("100%")));
  EXPECT_EQ(index, 2);
  // Unlike an enumeration, a list refuses an unknown text and keeps its index.
  EXPECT_FALSE(sizes.SetText(MString("95%")));
  EXPECT_EQ(index, 2);
  // Twenty steps from index 2 stop at the last entry, index 8.
  EXPECT_TRUE(sizes.Increase(20));
  EXPECT_EQ(Text(sizes.GetText()), "250%");
  EXPECT_EQ(index, 8);
  EXPECT_DOUBLE_EQ(sizes.GetRatio(), 1.0);
  // Nine entries leave eight intervals, so 0.5 * 8 = 4.
  EXPECT_TRUE(sizes.SetRatio(0.5));
  EXPECT_EQ(index, 4);

  MXmlItem item;
  Parse(item, "<state/>");
  sizes.Save(item);
  EXPECT_EQ(Text(item.GetAttribute(MString("value"), MString())), "140%");
  // Loading a text that is not in the list leaves the index alone as well.
  Parse(item, R"(<state value="nothing"/>)");
  sizes.Load(item);
  EXPECT_EQ(index, 4);
}

TEST(MValueListTest, InitialIndexIsClamped) {
  struct Case {
    int initial, expected;
  } const cases[] = {{-3, 0}, {12, 8}, {5, 5}};
  for (Case const& c : cases) {
    int index = c.initial;
    MValueTextList sizes(&index, MTexturedStyleSizes::Names, MTexturedStyleSizes::Count);
    EXPECT_EQ(index, c.expected) << c.initial;
    // Default is taken after the clamp, so SetDefault cannot bring an invalid index back.
    EXPECT_EQ(sizes.Default, c.expected) << c.initial;
  }
}

TEST(MValueListTest, OutOfRangeIndexesAndEmptyLists) {
  int index = 0;
  MValueTextList sizes(&index, MTexturedStyleSizes::Names, MTexturedStyleSizes::Count);
  EXPECT_EQ(ContentText(sizes.GetAvailableValueContent(99)), "250%");
  EXPECT_EQ(ContentText(sizes.GetRatioContent(-1)), "80%");
  EXPECT_EQ(ContentText(sizes.GetRatioContent(std::nan(""))), "80%");
  // The largest int must be clamped before any arithmetic could overflow.
  EXPECT_TRUE(sizes.SetAvailableValue(std::numeric_limits<int>::max()));
  EXPECT_EQ(index, 8);
  index = -20;
  EXPECT_EQ(Text(sizes.GetText()), "80%");

  char const* const one[] = {"only"};
  int single = 0;
  // With one entry the divisor count - 1 is zero, so the ratio has to be a fixed 0 and no ratio
  // can cause a change.
  MValueTextList lone(&single, one, 1);
  EXPECT_EQ(lone.GetRatio(), 0.0);
  EXPECT_FALSE(lone.SetRatio(1.0));
  EXPECT_EQ(single, 0);

  int none = 3;
  // An empty list may have a null table. The index is set to 0 although no entry exists there, so
  // reads must yield empty texts and setters must refuse.
  MValueTextList empty(&none, nullptr, 0);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(Text(empty.GetText()), "");
  EXPECT_EQ(ContentText(empty.GetRatioContent(0.5)), "");
  EXPECT_EQ(ContentText(empty.GetAvailableValueContent(0)), "");
  EXPECT_FALSE(empty.SetText(MString("x")));
  EXPECT_FALSE(empty.Increase(3));
  EXPECT_EQ(none, 0);
}

// ---- square-root scale ----

TEST(MValueScaleSqrTest, RatioIsTheSquareRootOfTheWrappedRatio) {
  double variable = 25;
  // The outer ratio is the square root of the inner one: 25 of 100 is 0.25, whose root is 0.5.
  MValueScaleSqr scaled(new MValueDouble(&variable, 0, 100), true);
  EXPECT_DOUBLE_EQ(scaled.GetRatio(), 0.5);
  // Writing squares the ratio: 0.1 * 0.1 = 0.01 of the range, which is 1.
  EXPECT_TRUE(scaled.SetRatio(0.1));
  EXPECT_NEAR(variable, 1, 1e-9);
  EXPECT_EQ(ContentText(scaled.GetRatioContent(0.5)), "25.0000");
  EXPECT_EQ(Text(scaled.GetText()), "1.0000");
  // A hundred fine steps add 0.1 to the outer ratio, from 0.1 to 0.2, and 0.2 squared times 100 is
  // 4.
  EXPECT_TRUE(scaled.Increase(100));
  EXPECT_NEAR(variable, 4, 1e-9);

  // Saved state goes under the wrapped value's name.
  MXmlItem item;
  Parse(item, R"(<value id="level"/>)");
  scaled.LoadDefinition(item);
  Parse(item, "<state/>");
  scaled.Save(item);
  EXPECT_EQ(Text(item.GetAttribute(MString("level"), MString())), "4");
}

}  // namespace
