/*
 * Pins the values that carry a unit, such as frequency, volume or pan, and the XML factory that
 * builds values from type keywords. Unit values store a plain number and convert it when it is
 * shown or typed, so the tables pair a stored number with its text in both directions. Ratio tests
 * cover logarithmic ranges, whose bounds must have a logarithm. The factory tests need the widget
 * and keyword registrations made in SetUp, except the last one, which fills a loader of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "ValueTestSupport.h"
#include "core/MControlEnumerations.h"
#include "core/MLocaleNames.h"
#include "gui/MControl.h"
#include "gui/MXmlLoader.h"
#include "widgets/MValueEnum.h"
#include "widgets/MValueUnits.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

using valuetest::ContentText;
using valuetest::Parse;

std::string Shown(MValue const& value) { return Text(value.GetText()); }

// ---- texts ----

TEST(MValueUnitsTest, EachUnitShowsItsText) {
  // The values all share this one variable. Their constructors clamp it in turn, so each row
  // assigns it afresh before reading.
  double x = 0;
  MValueFrequency frequency(&x, 0.0001, 100000);
  MValueFrequencyLog frequencyLog(&x, -5, 5);
  MValueFrequencyLinear frequencyLinear(&x, 0, 100000);
  MValueVolume volume(&x, 0, 1);
  MValuePan pan(&x, -1, 1);
  MValuePitch pitch(&x, 0.25, 4);
  MValuePercents percents(&x, 0, 1);
  MValueTimeMS time(&x, 0, 1);
  MValueDegreesFrom01 degrees(&x, -1, 1);
  // The stored number is converted first: volume 0.5 is 20 * log10(0.5) = -6.02 dB, the
  // logarithmic frequency 3 is 10^3 = 1000 Hz, and 0.25 of a turn is 90 degrees. Pan cuts its
  // percent instead of rounding it, so 0.256 shows 25%.
  struct Case {
    MValue const& value;
    double variable;
    char const* text;
  } const cases[] = {
      {frequency, 0, "0 Hz"},         {frequency, 0.5, "0.5000 Hz"},
      {frequency, 2.5, "2.50 Hz"},    {frequency, 44.1, "44.1 Hz"},
      {frequency, 440, "440 Hz"},     {frequency, 999.5, "1000 Hz"},
      {frequency, 12345, "12.3 kHz"}, {frequency, 20000, "20.0 kHz"},
      {frequencyLog, 3, "1000 Hz"},   {frequencyLinear, 440, "440 Hz"},
      {volume, 1, "0.00 dB"},         {volume, 0.5, "-6.02 dB"},
      {volume, 0.01, "-40.0 dB"},     {volume, 0, "silence"},
      {pan, -1, "100% left"},         {pan, 0, "center"},
      {pan, 0.256, "25% right"},      {pitch, 1, "+1.00"},
      {pitch, 0.25, "+0.25"},         {percents, 0.5, "50.0%"},
      {percents, 0.005, "0.50%"},     {time, 0.25, "250 ms"},
      {time, 0.0005, "0.50 ms"},      {degrees, 0.25, "90\\u00B0 (25.0%)"},
  };
  for (Case const& c : cases) {
    x = c.variable;
    EXPECT_EQ(Shown(c.value), c.text) << c.variable;
  }
}

// Typing reads the leading number in the unit; the result is then clamped.
TEST(MValueUnitsTest, TypedTextsReadTheLeadingNumberInTheUnit) {
  double x = 0;
  MValueFrequency frequency(&x, 20, 20000);
  MValueFrequencyLog frequencyLog(&x, -5, 5);
  MValueVolume volume(&x, 0, 1);
  MValuePan pan(&x, -1, 1);
  MValuePercents percents(&x, 0, 1);
  MValueTimeMS time(&x, 0, 1);
  MValueDegreesFrom01 degrees(&x, -1, 1);
  MValueStepDouble quarter(&x, 0.25, 0, 10);
  MValueStepDouble three(&x, 3, 0, 10);
  // Stepped values snap to the nearest multiple, halves up: 1.3 / 0.25 = 5.2 gives 5 * 0.25 =
  // 1.25, 1.375 / 0.25 = 5.5 gives 6 * 0.25 = 1.5, and 10 / 3 gives 3 * 3 = 9. For volume, -6 dB
  // is 10^(-6 / 20) = 10^-0.3.
  struct Case {
    MValue& value;
    char const* typed;
    double expected;
  } const cases[] = {
      {frequency, "440 Hz", 440},
      {frequency, "1e3", 1000},
      {frequency, "nan", 20},  // no number: 0, clamped to the minimum
      {frequency, "inf", 20},
      {frequencyLog, "1000", 3},
      {volume, "-6", std::pow(10.0, -0.3)},
      {volume, "-6 dB", std::pow(10.0, -0.3)},
      {volume, "silence", 1},  // 0 dB
      {pan, "50% left", 0.5},  // a word gives no sign
      {pan, "-50", -0.5},
      {percents, "25", 0.25},
      {time, "250 ms", 0.25},
      {degrees, "90", 0.25},
      {quarter, "1.3", 1.25},
      {quarter, "1.375", 1.5},
      {three, "10", 9},
  };
  for (Case const& c : cases) {
    // Outside the range of every value above, so a text that failed to write anything would show
    // up.
    x = -99;
    c.value.SetText(MString(c.typed));
    EXPECT_NEAR(x, c.expected, 1e-12) << c.typed;
  }
}

TEST(MValueUnitsTest, FrequencyLogRefusesWhatIsNoFrequency) {
  double x = 2;
  MValueFrequencyLog value(&x, 0, 5);
  // The variable stores a logarithm, which zero and negative frequencies do not have, and the last
  // two texts hold no number. Each is refused and the 2 stays.
  for (char const* typed : {"0", "-5", "Hz", ""}) {
    EXPECT_FALSE(value.SetText_(MString(typed))) << typed;
    EXPECT_EQ(x, 2) << typed;
  }
}

// ---- ratios and steps ----

TEST(MValueUnitsTest, FrequencyRatioIsLogarithmic) {
  double x = 1000;
  MValueFrequency value(&x, 20, 20000);
  // The geometric mean of the bounds, about 632 Hz, is the middle of a logarithmic range.
  x = std::sqrt(20.0 * 20000.0);
  EXPECT_NEAR(value.GetRatio(), 0.5, 1e-12);
  value.SetRatio(1);
  EXPECT_DOUBLE_EQ(x, 20000);
  EXPECT_EQ(ContentText(value.GetRatioContent(0)), "20.0 Hz");
  EXPECT_EQ(ContentText(value.GetRatioContent(0.5)), "632 Hz");
  // Fine steps move a thousandth of the logarithmic range.
  value.SetRatio(0.5);
  value.Increase(100);
  // A hundred steps of 0.001 lift the ratio from 0.5 to 0.6.
  EXPECT_NEAR(value.GetRatio(), 0.6, 1e-9);
  MValueFrequency flat(&x, 440, 440);
  // An empty frequency range reports 1, unlike the plain integer and double ranges, which report
  // 0.
  EXPECT_EQ(flat.GetRatio(), 1);
}

TEST(MValueUnitsTest, ConstructorsChooseStepsFromTheRange) {
  double x = 30;
  // Over the narrow range the steps are a hundredth and a tenth of its width, 30 / 100 and 30 /
  // 10. The wide range would give far larger steps and stays at 1 and 100.
  MValueFrequency narrow(&x, 20, 50);
  MValueFrequency wide(&x, 20, 20000);
  // Both quanta are larger than a hundredth of the range, so the steps come from the range and not
  // from the quantum.
  MValueStepDouble fine(&x, 0.25, 0, 10);
  MValueStepDouble coarse(&x, 3, 0, 10);
  struct Case {
    char const* name;
    double small, large, expectedSmall, expectedLarge;
  } const cases[] = {
      {"frequency 20..50", narrow.SmallStep, narrow.LargeStep, 0.3, 3},
      {"frequency 20..20000", wide.SmallStep, wide.LargeStep, 1, 100},
      {"quantum 0.25 over 0..10", fine.SmallStep, fine.LargeStep, 0.1, 1},
      {"quantum 3 over 0..10", coarse.SmallStep, coarse.LargeStep, 0.1, 1},
  };
  for (Case const& c : cases) {
    EXPECT_NEAR(c.small, c.expectedSmall, 1e-12) << c.name;
    EXPECT_NEAR(c.large, c.expectedLarge, 1e-12) << c.name;
  }
  MValueStepDouble grid(&x, 0.5, 0, 100);
  // Here the quantum 0.5 is below a hundredth of the range, so it becomes the small step, and ten
  // times it the large one.
  EXPECT_EQ(grid.SmallStep, 0.5);
  EXPECT_EQ(grid.LargeStep, 5);
}

// A zero or negative bound has no logarithm: it must not turn ratios into NaN.
TEST(MValueUnitsTest, FrequencyBoundsWithoutALogarithmAreIgnored) {
  for (char const* xml : {R"(<value min="0"/>)", R"(<value min="-5" max="0"/>)", R"(<value min="inf"/>)"}) {
    double x = 1000;
    MValueFrequency value(&x, 20, 20000);
    MXmlItem item;
    Parse(item, xml);
    value.LoadDefinition(item);
    // A rejected bound keeps its constructed number, even when both attributes are unusable.
    EXPECT_EQ(value.Minimum, 20) << xml;
    EXPECT_EQ(value.Maximum, 20000) << xml;
    EXPECT_TRUE(std::isfinite(value.GetRatio())) << xml;
    value.SetRatio(0.5);
    EXPECT_TRUE(std::isfinite(x)) << xml;
    EXPECT_NEAR(value.GetRatio(), 0.5, 1e-12) << xml;
  }
  // A variable without a logarithm reads as the ratio 0, as does a NaN ratio.
  double x = 0;
  MValueFrequency value(&x, 20, 20000);
  // Set again because the constructor has raised the variable to the minimum 20.
  x = 0;
  EXPECT_EQ(value.GetRatio(), 0);
  value.SetRatio(std::nan(""));
  // NaN as a ratio lands on the minimum instead of spreading into the variable.
  EXPECT_DOUBLE_EQ(x, 20);
}

TEST(MValueUnitsTest, StepDoubleKeepsAPositiveQuantum) {
  struct Case {
    char const* xml;
    double quantum;
  } const cases[] = {
      {R"(<value step="0.5"/>)", 0.5},
      {R"(<value step="0"/>)", 0.25},
      {R"(<value step="-1"/>)", 0.25},
      {R"(<value step="inf"/>)", 0.25},
  };
  for (Case const& c : cases) {
    double x = 0;
    MValueStepDouble value(&x, 0.25, 0, 10);
    MXmlItem item;
    Parse(item, c.xml);
    value.LoadDefinition(item);
    EXPECT_EQ(value.Quantum, c.quantum) << c.xml;
    value.SetText(MString("2.3"));
    EXPECT_TRUE(std::isfinite(x)) << c.xml;
    // A remainder of 0 means x is a whole multiple: 2.3 snaps to 2.5 with quantum 0.5 and to 2.25
    // with 0.25.
    EXPECT_NEAR(std::remainder(x, c.quantum), 0, 1e-12) << c.xml;
  }
}

TEST(MValueUnitsTest, PanRatioContentIsRoundedToSinglePrecision) {
  double x = 0;
  MValuePan pan(&x, -1, 1);
  // -1 + 2 * 0.51 is a hair above 0.02 in double (2%) but a hair below in single precision.
  EXPECT_EQ(ContentText(pan.GetRatioContent(0.51)), "1% right");
  EXPECT_EQ(ContentText(pan.GetRatioContent(0)), "100% left");
}

TEST(MValueUnitsTest, SpecialIntegerShowsItsWordInTextAndMenu) {
  int x = 1;
  MValueIntWithSpecialValue0 value(&x, 1, 100);
  // Moved to the minimum, so menu index 0, which stands for the number 1, shows the word, and
  // index 99 stands for 100.
  value.SpecialValue = 1;
  value.SpecialText = MString("Off");
  EXPECT_EQ(Shown(value), "Off");
  EXPECT_EQ(ContentText(value.GetAvailableValueContent(0)), "Off");
  EXPECT_EQ(ContentText(value.GetAvailableValueContent(1)), "2");
  EXPECT_EQ(ContentText(value.GetAvailableValueContent(99)), "100");
  x = 5;
  EXPECT_EQ(Shown(value), "5");
  // The word is not read back.
  EXPECT_FALSE(value.SetText(MString("Off")));
  EXPECT_EQ(x, 5);
}

// ---- factories ----

class ValueFactoryTest : public ::testing::Test {
protected:
  // CreateValue looks types up in the shared loader, so both registrations must run before Create
  // is used.
  void SetUp() override { RegisterWidgets(); RegisterXmlKeywords(); }
  // The caller owns the result, which is null when the type keyword is unknown.
  std::unique_ptr<MValue> Create(std::string const& xml) {
    MXmlItem item;
    Parse(item, xml);
    return std::unique_ptr<MValue>(MControl::XmlLoader.CreateValue(item));
  }
};

// A dynamic_cast also accepts classes derived from T, so this shows that the value is at least a
// T.
template <class T>
bool Is(MValue* value) {
  return dynamic_cast<T*>(value) != nullptr;
}

TEST_F(ValueFactoryTest, KeywordsBuildTheirClassesWithDefaultRanges) {
  // Built without attributes, a value takes the range and start from its type. Most steps are the
  // range / 2000 and / 200: pitch has 3.75 / 2000 = 0.001875, and the logarithmic frequency spans
  // log10(20000) - log10(20) = 3, so 3 / 2000 = 0.0015.
  struct Case {
    char const* type;
    std::function<bool(MValue*)> isClass;
    double value, minimum, maximum, small, large;
    char const* text;
  } const cases[] = {
      {"int", Is<MValueInt>, 0, 0, 100, 1, 10, "0"},
      {"INT", Is<MValueInt>, 0, 0, 100, 1, 10, "0"},
      {"Int32", Is<MValueInt>, 0, 0, 100, 1, 10, "0"},
      {"int64", Is<MValueInt64>, 0, 0, 100, 1, 10, "0"},
      {"int16", Is<MValueInt16>, 0, 0, 100, 1, 10, "0"},
      {"float", Is<MValueFloat>, 0, 0, 100, 0.05, 0.5, "0.0000"},
      {"double", Is<MValueDouble>, 0, 0, 100, 0.05, 0.5, "0.0000"},
      {"stepdouble", Is<MValueStepDouble>, 0, 0, 100, 0.05, 0.5, "0.0000"},
      {"percents", Is<MValuePercents>, 0, 0, 1, 0.0005, 0.005, "0.00%"},
      {"frequency", Is<MValueFrequency>, 1000, 20, 20000, 1, 100, "1000 Hz"},
      {"frequencylog", Is<MValueFrequencyLog>, 2, std::log10(20.0), std::log10(20000.0), 0.0015, 0.015, "100 Hz"},
      {"frequencylinear", Is<MValueFrequencyLinear>, 1000, 20, 20000, 9.99, 99.9, "1000 Hz"},
      {"volume", Is<MValueVolume>, 1, 0, 1, 0.0005, 0.005, "0.00 dB"},
      {"panorama", Is<MValuePan>, 0, -1, 1, 0.001, 0.01, "center"},
      {"pitch", Is<MValuePitch>, 1, 0.25, 4, 0.001875, 0.01875, "+1.00"},
      {"timems", Is<MValueTimeMS>, 1, 0, 1, 0.0005, 0.005, "1000 ms"},
  };
  for (Case const& c : cases) {
    auto value = Create(std::string("<value type=\"") + c.type + "\"/>");
    ASSERT_NE(value, nullptr) << c.type;
    EXPECT_TRUE(c.isClass(value.get())) << c.type;
    EXPECT_EQ(Shown(*value), c.text) << c.type;
    auto* number = dynamic_cast<MValueDouble*>(value.get());
    // The integer and float rows end here: only their class and text are checked, and their
    // numbers in the table are not compared.
    if (!number) continue;
    EXPECT_NEAR(number->Variable.Get(), c.value, 1e-12) << c.type;
    EXPECT_NEAR(number->Default, c.value, 1e-12) << c.type;
    EXPECT_NEAR(number->Minimum, c.minimum, 1e-12) << c.type;
    EXPECT_NEAR(number->Maximum, c.maximum, 1e-12) << c.type;
    EXPECT_NEAR(number->SmallStep, c.small, 1e-12) << c.type;
    EXPECT_NEAR(number->LargeStep, c.large, 1e-12) << c.type;
  }
  auto step = Create(R"(<value type="stepdouble"/>)");
  EXPECT_EQ(static_cast<MValueStepDouble*>(step.get())->Quantum, 0.01);
  // Letter case is free, but the keyword must match as a whole; an unknown one yields null.
  EXPECT_EQ(Create(R"(<value type="integer"/>)"), nullptr);
}

TEST_F(ValueFactoryTest, EnumerationKeywordsStartAtTheirFirstKeyword) {
  struct Case {
    char const* type;
    std::function<bool(MValue*)> isClass;
    char const* first;
  } const cases[] = {
      {"checkboxstate", Is<MValueEnum<MCheckBoxState>>, MCheckBoxState::Names[0]},
      {"country", Is<MValueEnum<MLocale::Country>>, MLocale::Country::Names[0]},
      {"language", Is<MValueEnum<MLocale::Language>>, MLocale::Language::Names[0]},
      {"stdcolor", Is<MValueEnum<MStdColor>>, MStdColor::Names[0]},
      {"modalvalue", Is<MValueEnum<MModalValue>>, MModalValue::Names[0]},
  };
  for (Case const& c : cases) {
    auto value = Create(std::string("<value type=\"") + c.type + "\"/>");
    ASSERT_NE(value, nullptr) << c.type;
    EXPECT_TRUE(c.isClass(value.get())) << c.type;
    EXPECT_EQ(Shown(*value), c.first) << c.type;
  }
  auto state = Create(R"(<value type="checkboxstate"/>)");
  EXPECT_EQ(Shown(*state), "off");
  // Moved away from the first keyword so that SetDefault has something to restore.
  state->SetText(MString("on"));
  state->SetDefault();
  EXPECT_EQ(Shown(*state), "off");
}

TEST_F(ValueFactoryTest, DefinitionsKeepTheConstructedSteps) {
  // The value is first constructed over 0..100, which fixes the steps, and the attributes are
  // applied afterwards. Over 0..1 the small step would otherwise be 0.0005.
  auto d = Create(R"(<value type="double" min="0" max="1"/>)");
  auto* number = static_cast<MValueDouble*>(d.get());
  EXPECT_EQ(number->SmallStep, 0.05);
  d = Create(R"(<value type="double" min="0" max="1" inc="0.01"/>)");
  number = static_cast<MValueDouble*>(d.get());
  EXPECT_EQ(number->SmallStep, 0.01);
  // An inc below the present large step leaves that step alone.
  EXPECT_EQ(number->LargeStep, 0.5);

  auto f = Create(R"(<value type="frequency" min="100" max="200" value="150"/>)");
  auto* frequency = static_cast<MValueFrequency*>(f.get());
  EXPECT_EQ(frequency->SmallStep, 1);
  EXPECT_EQ(frequency->LargeStep, 100);
  // The cached logarithms must follow new bounds, log10(100) = 2, or ratios would still refer to
  // the old range.
  EXPECT_DOUBLE_EQ(frequency->LogMinimum, 2);
  EXPECT_DOUBLE_EQ(frequency->LogMaximum, std::log10(200.0));
  // In a logarithmic range the ratio is log(150 / 100) / log(200 / 100), about 0.585, and not the
  // linear 0.5.
  EXPECT_NEAR(frequency->GetRatio(), std::log10(1.5) / std::log10(2.0), 1e-12);

  auto s = Create(R"(<value type="stepdouble" step="0.5" value="2.3"/>)");
  // EnsureRange snaps as well as clamps: 2.3 / 0.5 = 4.6 rounds to 5, giving 2.5.
  s->EnsureRange();
  EXPECT_EQ(static_cast<MValueStepDouble*>(s.get())->Variable.Get(), 2.5);
}

TEST(ValueFactoryRegistryTest, AKeywordRegisteredTwiceKeepsBothCreators) {
  // A loader of its own keeps the duplicate keyword out of the shared one.
  MControl::MXmlLoader loader;
  loader.RegisterValue<MValueVolume>("gain");
  loader.RegisterValue<MValuePan>("gain");
  EXPECT_EQ(loader.GetValueCreatorCount(), 2);
  auto const& bucket = loader.GetValueBucket(MString("gain").GetHashCode());
  // Creators are kept in buckets by the keyword's hash, and a second registration is added next to
  // the first instead of replacing it.
  EXPECT_EQ(bucket.GetCount(), 2);
  MXmlItem item;
  Parse(item, R"(<value type="Gain"/>)");
  std::unique_ptr<MValue> value(loader.CreateValue(item));
  // "Gain" must find the "gain" entries in spite of its capital. Which of the two creators is used
  // is left open, so do not rely on their order.
  EXPECT_TRUE(Is<MValueVolume>(value.get()) || Is<MValuePan>(value.get()));
}

}  // namespace
