/*
 * Covers what the values share: the storage that binds a value to a variable, and the base
 * behaviour for discrete choices, saved state and text conversion. Storage either points at a
 * caller's variable or holds its own, and a copy keeps that mode. A value built on it takes its
 * default from the variable at construction, so several tests change the variable afterwards to
 * tell the default from the current number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ValueTestSupport.h"
#include "core/MControlEnumerations.h"
#include "gui/MTypeStorage.h"
#include "widgets/MValueNumber.h"

namespace {

using valuetest::ContentText;
using valuetest::Parse;

// ---- binding ----

TEST(MTypeStorageTest, CopiesKeepTheirBinding) {
  int owners = 4;
  MTypeStorage<int, int> bound(&owners);
  MTypeStorage<int, int> boundCopy(bound);
  // The copy points at the same variable, so writing through it reaches the owner.
  boundCopy = 9;
  EXPECT_EQ(owners, 9);
  EXPECT_TRUE(boundCopy.IsDefined());

  MTypeStorage<int, int> own(5);
  MTypeStorage<int, int> ownCopy(own);
  // Own storage is copied by content, so the two numbers part ways here.
  ownCopy = 6;
  EXPECT_EQ(own.Get(), 5);
  EXPECT_EQ(ownCopy.Get(), 6);
  EXPECT_TRUE(ownCopy.IsOwn());

  MTypeStorage<int, int> empty;
  MTypeStorage<int, int> emptyCopy(empty);
  EXPECT_FALSE(emptyCopy.IsDefined());
  // Storage bound to no variable counts as own even while it is still undefined.
  EXPECT_TRUE(emptyCopy.IsOwn());
}

TEST(MTypeStorageTest, AssignmentWritesOnChangeAndAlwaysForNaN) {
  float variable = std::numeric_limits<float>::quiet_NaN();
  MTypeStorage<float, float> storage(&variable);
  storage = 2.0f;
  EXPECT_EQ(variable, 2.0f);
  // Two NaNs with different payloads: only a write carries the second one over.
  variable = std::nanf("1");
  float other = std::nanf("2");
  // NaN compares unequal even to itself, so a test for change lets this write through. The bytes
  // are compared below because == cannot tell the two apart.
  storage = other;
  EXPECT_EQ(std::memcmp(&variable, &other, sizeof other), 0);
  storage = 1.5f;
  EXPECT_EQ(variable, 1.5f);
  MTypeStorage<float, float> empty;
  EXPECT_FALSE(empty.IsDefined());
  empty = 3.0f;
  EXPECT_TRUE(empty.IsDefined());
}

// ---- interface ----

TEST(MValueTest, AvailableValueRoundsHalvesUp) {
  // The index is ratio * (n - 1), rounded with halves up: 0.625 * 4 = 2.5 gives 3 and 0.6 * 4 =
  // 2.4 gives 2. With n below 2 the index is 0.
  struct Case {
    int n;
    double ratio;
    int expected;
  } const cases[] = {{5, 0.625, 3}, {5, 0.6, 2}, {5, 1.0, 4}, {1, 0.9, 0}, {0, 0.9, 0}};
  for (Case const& c : cases) {
    valuetest::RatioValue value(c.n, c.ratio);
    EXPECT_EQ(value.GetAvailableValue(), c.expected) << c.n << " " << c.ratio;
  }
}

TEST(MValueTest, FewerThanTwoDiscreteValuesActAtRatioZero) {
  int variable = 7;
  MValueInt value(&variable, 7, 7);
  EXPECT_EQ(value.GetAvailableValueCount(), 1);
  // With a single choice, whatever index is passed ends up at ratio 0 and shows the 7.
  EXPECT_EQ(ContentText(value.GetAvailableValueContent(5)), "7");
  EXPECT_FALSE(value.SetAvailableValue(3));
  EXPECT_EQ(variable, 7);
  EXPECT_EQ(value.GetRatio(), 0.0);
}

TEST(MValueTest, MissingAttributeLoadsTheDefaultAndIdNamesTheAttribute) {
  int variable = 10;
  MValueInt value(&variable, 0, 100);
  // Default stays at the 10 seen by the constructor, and Load returns to it when the attribute is
  // missing.
  variable = 40;
  MXmlItem state;
  Parse(state, "<state other=\"3\"/>");
  value.Load(state);
  EXPECT_EQ(variable, 10);

  MXmlItem definition;
  // The id replaces "value" as the attribute name for both Save and Load.
  Parse(definition, "<value id=\"gain\"/>");
  value.LoadDefinition(definition);
  variable = 33;
  MXmlItem saved;
  Parse(saved, "<state/>");
  EXPECT_TRUE(value.Save(saved));
  EXPECT_EQ(Text(saved.GetAttribute(MString("gain"), MString("-"))), "33");
  EXPECT_FALSE(saved.HasAttribute(MString("value")));
  variable = 0;
  value.Load(saved);
  EXPECT_EQ(variable, 33);
}

// Turns an empty text into a word to show and passes other texts through unchanged.
MString Shout(MValue*, MString const& text) { return text.IsEmpty() ? MString("LOUD") : text; }

TEST(MValueTest, TextConvertorShowsItsTextAndTakesAnyTextThenClamps) {
  int variable = 150;
  MValueInt value(MTypeStorage<int, int>(&variable), 0, 100);
  // Set again because the constructor has already clamped the variable to 100.
  variable = 150;
  value.Convertor = Shout;
  EXPECT_EQ(Text(value.GetText()), "LOUD");
  EXPECT_EQ(ContentText(value.GetContent()), "LOUD");
  EXPECT_EQ(value.GetContent().Data().textAlignment.GetValue(), 0x18);
  // The text holds no number, yet it is accepted: the convertor does not touch the variable, and
  // only the clamp moves it from 150 to 100.
  EXPECT_TRUE(value.SetText(MString("anything")));
  EXPECT_EQ(variable, 100);
}

}  // namespace
