/*
 * Pins the arithmetic of the numeric values: default steps, clamping, text forms, ratios and the
 * limits of each integer type. A value works on a variable that the test owns or on storage of its
 * own; construction clamps that variable, but LoadDefinition and Load may leave it out of range
 * until the next write. Many tests are tables whose rows get a fresh variable and value, so rows
 * do not influence each other. The last test drives the integer types to their extremes, where
 * plain arithmetic would overflow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ValueTestSupport.h"
#include "widgets/MValueNumber.h"

namespace {

using valuetest::ContentText;
using valuetest::Parse;

// ---- construction and definitions ----

TEST(MValueNumberTest, StepsComeFromTheConstructedRange) {
  struct Case {
    char const* name;
    double small, large, expectedSmall, expectedLarge;
  };
  double d = 0;
  int i = 0;
  // The steps are the range divided by 2000 and by 200, as in 10000 / 2000 = 5. Integers get at
  // least 1 and 10, since 100 / 2000 would vanish, and an empty range also uses 1 and 10.
  MValueDouble d100(&d, 0, 100);
  MValueInt i100(&i, 0, 100);
  MValueInt i10000(&i, 0, 10000);
  MValueDouble empty(&d, 5, 5);
  Case const cases[] = {
      {"double 0..100", d100.SmallStep, d100.LargeStep, 0.05, 0.5},
      {"int 0..100", double(i100.SmallStep), double(i100.LargeStep), 1, 10},
      {"int 0..10000", double(i10000.SmallStep), double(i10000.LargeStep), 5, 50},
      {"double 5..5", empty.SmallStep, empty.LargeStep, 1, 10},
  };
  for (Case const& c : cases) {
    EXPECT_DOUBLE_EQ(c.small, c.expectedSmall) << c.name;
    EXPECT_DOUBLE_EQ(c.large, c.expectedLarge) << c.name;
  }
}

TEST(MValueNumberTest, DefinitionsReadTheirAttributes) {
  // A lone default or value attribute sets both the variable and Default. A lone inc raises
  // LargeStep when it would otherwise be smaller than SmallStep: with inc 2 the old 0.5 becomes 2.
  struct Case {
    char const* xml;
    double variable, deflt, small, large, minimum, maximum;
  } const cases[] = {
      // A new range keeps the steps of the constructed one.
      {R"(<value min="0" max="1"/>)", 50, 50, 0.05, 0.5, 0, 1},
      {R"(<value inc="2"/>)", 50, 50, 2, 2, 0, 100},
      {R"(<value inc="0.1" maxinc="0.2"/>)", 50, 50, 0.1, 0.2, 0, 100},
      {R"(<value value="7"/>)", 7, 7, 0.05, 0.5, 0, 100},
      {R"(<value default="3" value="7"/>)", 7, 3, 0.05, 0.5, 0, 100},
      {R"(<value default="3"/>)", 3, 3, 0.05, 0.5, 0, 100},
      // Not clamped until the next write.
      {R"(<value value="250"/>)", 250, 250, 0.05, 0.5, 0, 100},
  };
  for (Case const& c : cases) {
    double variable = 50;
    MValueDouble value(&variable, 0, 100);
    MXmlItem item;
    Parse(item, c.xml);
    value.LoadDefinition(item);
    EXPECT_DOUBLE_EQ(variable, c.variable) << c.xml;
    EXPECT_DOUBLE_EQ(value.Default, c.deflt) << c.xml;
    EXPECT_DOUBLE_EQ(value.SmallStep, c.small) << c.xml;
    EXPECT_DOUBLE_EQ(value.LargeStep, c.large) << c.xml;
    EXPECT_DOUBLE_EQ(value.Minimum, c.minimum) << c.xml;
    EXPECT_DOUBLE_EQ(value.Maximum, c.maximum) << c.xml;
  }
}

TEST(MValueNumberTest, ConstructionClampsAndTakesTheDefault) {
  int variable = 500;
  MValueInt value(&variable, 0, 100);
  EXPECT_EQ(variable, 100);
  EXPECT_EQ(value.Default, 100);
  // Here the value holds the number itself, and the constructor clamps it just like a caller's
  // variable, -4 to 0.
  MValueInt own(MTypeStorage<int, int>(-4), 0, 100);
  EXPECT_EQ(own.Variable.Get(), 0);
  EXPECT_TRUE(own.Variable.IsOwn());
}

TEST(MValueNumberTest, RangeClampTakesTheMaximumThenTheMinimum) {
  // The order matters only when the bounds are reversed: 7 in 10..5 is first lowered to 5, then
  // raised to 10, so the minimum wins.
  struct Case {
    double variable, minimum, maximum, expected;
  } const cases[] = {{7, 10, 5, 10}, {3, 10, 5, 10}, {12, 0, 5, 5}, {-1, 0, 5, 0}, {2.5, 0, 5, 2.5}};
  for (Case const& c : cases) {
    double variable = 0;
    MValueDouble value(&variable, 0, 100);
    // The bounds are set after construction and the variable after them, so that EnsureRange alone
    // does the clamping under test.
    value.Minimum = c.minimum;
    value.Maximum = c.maximum;
    variable = c.variable;
    value.EnsureRange();
    EXPECT_EQ(variable, c.expected) << c.variable << " in " << c.minimum << ".." << c.maximum;
  }
}

// ---- texts ----

TEST(MValueNumberTest, TextsReadThroughTheFormat) {
  int i = 5;
  MValueInt decibels(&i, -100, 100);
  MXmlItem item;
  Parse(item, R"(<value format="{0} dB"/>)");
  decibels.LoadDefinition(item);
  EXPECT_EQ(Text(decibels.GetText()), "5 dB");
  EXPECT_TRUE(decibels.SetText(MString("12 dB")));
  EXPECT_EQ(i, 12);
  // With a format, a text without a number is refused and the variable keeps its 12.
  EXPECT_FALSE(decibels.SetText(MString("abc")));
  EXPECT_FALSE(decibels.SetText(MString("")));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(decibels.SetText(MString("900 dB")));
  EXPECT_EQ(i, 100);

  double d = 50;
  MValueDouble plain(&d, 10, 100);
  // Without a format this type reads such a text as 0, which the clamp then lifts to the minimum
  // 10.
  EXPECT_TRUE(plain.SetText(MString("abc")));
  EXPECT_EQ(d, 10);

  long long wide = 7;
  MValueInt64 big(&wide, -10, 10);
  // The same reading as 0, but 0 lies inside -10..10 and stays.
  EXPECT_TRUE(big.SetText(MString("abc")));
  EXPECT_EQ(wide, 0);
}

TEST(MValueNumberTest, SavedAndShownForms) {
  double d = 12.5;
  MValueDouble value(&d, 0, 100);
  // One number has three text forms: four decimals for display, six from GetString, and the
  // shortest form when saved.
  EXPECT_EQ(Text(value.GetText()), "12.5000");
  EXPECT_EQ(Text(value.GetString()), "12.500000");
  MXmlItem item;
  Parse(item, "<state/>");
  EXPECT_TRUE(value.Save(item));
  EXPECT_EQ(Text(item.GetAttribute(MString("value"), MString())), "12.5");

  float f = 0.5f;
  MValueFloat single(&f, 0, 1);
  // Saving again into the same item replaces the attribute, so the next read sees the new number.
  single.Save(item);
  EXPECT_EQ(Text(item.GetAttribute(MString("value"), MString())), "0.500000");

  short s = -7;
  MValueInt16 narrow(&s, -100, 100);
  EXPECT_EQ(Text(narrow.GetString()), "-7");
  narrow.Save(item);
  EXPECT_EQ(Text(item.GetAttribute(MString("value"), MString())), "-7");
}

TEST(MValueNumberTest, LoadKeepsOutOfRangeNumbersUntilTheNextWrite) {
  int variable = 10;
  MValueInt value(&variable, 0, 100);
  MXmlItem item;
  Parse(item, R"(<state value="150"/>)");
  value.Load(item);
  EXPECT_EQ(variable, 150);
  // The step starts from 150 and the clamp then brings 151 down to 100, which still counts as a
  // change.
  EXPECT_TRUE(value.Increase(1));
  EXPECT_EQ(variable, 100);
  // A saved text that holds no number leaves the variable.
  Parse(item, R"(<state value="abc"/>)");
  value.Load(item);
  EXPECT_EQ(variable, 100);
}

// ---- steps and ratios ----

TEST(MValueNumberTest, StepsMoveAsTheirRulesSay) {
  // UpDown moves by count * 2^exponent small steps, capped at LargeStep: 2^5 = 32 is cut to 10,
  // and 2^-1 rounds down to no move for an integer. Increase multiplies the count by SmallStep for
  // doubles, 3 * 0.05 = 0.15, while the integer rows take about a quarter of the count and at
  // least one step: 3 gives 1, 8 gives 2.
  struct Case {
    char const* name;
    int count, exponent;  // exponent < -100: Increase, else UpDown
    double moved;
    bool changed;
  } const intCases[] = {
      {"Increase(3)", 3, -1000, 1, true},  {"Increase(-9)", -9, -1000, -2, true}, {"Increase(8)", 8, -1000, 2, true},
      {"Increase(0)", 0, -1000, 0, false}, {"UpDown(1, 2)", 1, 2, 4, true},       {"UpDown(1, 5)", 1, 5, 10, true},
      {"UpDown(1, -1)", 1, -1, 0, false},
  };
  for (Case const& c : intCases) {
    int variable = 50;
    MValueInt value(&variable, 0, 100);
    bool changed = c.exponent < -100 ? value.Increase(c.count) : value.UpDown(c.count, c.exponent);
    EXPECT_EQ(changed, c.changed) << c.name;
    EXPECT_EQ(variable, 50 + c.moved) << c.name;
  }
  Case const doubleCases[] = {
      {"UpDown(1, 3)", 1, 3, 0.4, true},
      {"UpDown(1, 4)", 1, 4, 0.5, true},
      {"UpDown(-2, 0)", -2, 0, -0.1, true},
      {"Increase(3)", 3, -1000, 0.15, true},
  };
  for (Case const& c : doubleCases) {
    double variable = 50;
    MValueDouble value(&variable, 0, 100);
    bool changed = c.exponent < -100 ? value.Increase(c.count) : value.UpDown(c.count, c.exponent);
    EXPECT_EQ(changed, c.changed) << c.name;
    EXPECT_NEAR(variable, 50 + c.moved, 1e-9) << c.name;
  }
}

TEST(MValueNumberTest, RatiosMapTheRange) {
  int i = 0;
  MValueInt small(&i, 0, 3);
  // Halfway through 0..3 is 1.5, which rounds up to 2.
  EXPECT_TRUE(small.SetRatio(0.5));
  EXPECT_EQ(i, 2);
  EXPECT_DOUBLE_EQ(small.GetRatio(), 2.0 / 3);
  EXPECT_EQ(ContentText(small.GetRatioContent(1.0 / 3)), "1");
  EXPECT_EQ(ContentText(small.GetAvailableValueContent(3)), "3");
  // Both ends count: 3 - 0 + 1 = 4.
  EXPECT_EQ(small.GetAvailableValueCount(), 4);
  // A ratio outside 0..1 reports a change even when clamping restores the variable.
  i = 3;
  EXPECT_TRUE(small.SetRatio(1.5));
  EXPECT_EQ(i, 3);

  int e = 4;
  MValueInt empty(&e, 4, 4);
  // An empty range would divide by zero, so its ratio is fixed at 0.
  EXPECT_EQ(empty.GetRatio(), 0.0);

  double d = 0;
  MValueDouble wide(&d, -1, 1);
  // The middle of -1..1 is 0, which the variable already holds, so nothing changes.
  EXPECT_FALSE(wide.SetRatio(0.5));
  EXPECT_TRUE(wide.SetRatio(0.75));
  EXPECT_DOUBLE_EQ(d, 0.5);
  // A continuous value has no discrete choices and reports 0.
  EXPECT_EQ(wide.GetAvailableValueCount(), 0);
}

TEST(MValueNumberTest, LogarithmicFineStepsMoveTheRatio) {
  // Only 0.0005 of the range is left above 99.95, so one step and five must both stop exactly at
  // 1.
  for (int count : {1, 5}) {
    double variable = 99.95;
    MValueDoubleLog value(&variable, 0, 100);
    EXPECT_NEAR(value.GetRatio(), 0.9995, 1e-12);
    EXPECT_TRUE(value.Increase(count)) << count;
    EXPECT_DOUBLE_EQ(value.GetRatio(), 1.0) << count;
  }
}

// Integer arithmetic stays inside the variable's type whatever the ratio, step or range.
TEST(MValueNumberTest, IntegerArithmeticNeverOverflows) {
  int const top = std::numeric_limits<int>::max();
  int const bottom = std::numeric_limits<int>::min();
  int i = 0;
  MValueInt full(&i, bottom, top);
  // The full range holds 2^32 numbers, more than an int can count, so the count saturates at the
  // largest int.
  EXPECT_EQ(full.GetAvailableValueCount(), top);
  // Subtracting the bounds in int arithmetic would overflow, and a step derived from that could
  // end up zero or negative.
  EXPECT_GT(full.SmallStep, 0);
  EXPECT_TRUE(full.SetRatio(1e300));
  EXPECT_EQ(i, top);
  EXPECT_TRUE(full.SetRatio(-1e300));
  EXPECT_EQ(i, bottom);
  i = 0;
  // NaN passes through ordinary comparisons, so it needs its own rule: it counts as ratio 0, the
  // minimum.
  EXPECT_TRUE(full.SetRatio(std::nan("")));
  EXPECT_EQ(i, bottom);
  EXPECT_EQ(ContentText(full.GetRatioContent(1e300)), std::to_string(top));
  // A million times 2^30 does not fit an int. The move must stop at the bottom, where the variable
  // already is, and so reports no change.
  EXPECT_FALSE(full.UpDown(-1000000, 30));
  EXPECT_EQ(i, bottom);
  i = top;
  EXPECT_FALSE(full.Increase(std::numeric_limits<int>::max()));
  EXPECT_EQ(i, top);

  // A typed number past the type's limit saturates rather than wrapping to the other end.
  int typed = 50;
  MValueInt percent(&typed, 0, 100);
  // This is 2^31, one past the largest int. Wrapped, it would turn negative and clamp to 0;
  // saturated, it clamps to 100.
  EXPECT_TRUE(percent.SetText(MString("2147483648")));
  EXPECT_EQ(typed, 100);

  short s = 0;
  MValueInt16 narrow(&s, -100, 100);
  EXPECT_TRUE(narrow.SetText(MString("70000")));
  EXPECT_EQ(s, 100);
  MXmlItem item;
  Parse(item, R"(<value value="-99999"/>)");
  narrow.LoadDefinition(item);
  // Definitions do not clamp to the range, so the result is the limit of short and not the minimum
  // -100.
  EXPECT_EQ(s, std::numeric_limits<short>::min());

  long long w = 0;
  long long const wtop = std::numeric_limits<long long>::max();
  long long const wbottom = std::numeric_limits<long long>::min();
  MValueInt64 huge(&w, wbottom, wtop);
  // Only the low 32 bits of the count: 2^64 wraps to 0.
  EXPECT_EQ(huge.GetAvailableValueCount(), 0);
  EXPECT_TRUE(huge.SetRatio(2.0));
  EXPECT_EQ(w, wtop);
  EXPECT_TRUE(huge.SetRatio(-2.0));
  EXPECT_EQ(w, wbottom);

  // 64-bit steps and texts stay exact far beyond a double's 53 bits.
  w = (1LL << 62) + 1;
  EXPECT_TRUE(huge.Increase(1));
  EXPECT_EQ(w, (1LL << 62) + 1 + huge.SmallStep);
  EXPECT_TRUE(huge.SetText(MString("4611686018427387905")));
  EXPECT_EQ(w, (1LL << 62) + 1);
  EXPECT_EQ(Text(huge.GetText()), "4611686018427387905");

  int reversed = 0;
  MValueInt backwards(&reversed, 10, 0);
  // Reversed bounds follow the same clamp order: down to the maximum 0, then up to the minimum 10.
  // The count would be negative and is reported as 0.
  EXPECT_EQ(reversed, 10);
  EXPECT_EQ(backwards.GetAvailableValueCount(), 0);
}

}  // namespace
