/*
 * Checks how a generator's settings are written to XML and read back, including damaged, outdated
 * and extreme input. A test typically builds an element as text, with float tables packed by
 * PackedFloats, loads it through Load or one of the narrower Store methods, and then compares
 * fields, saved text or the rendered period. Load ends with a render, so the period can be
 * compared straight after it. The last test goes through the preset manager and the naming dialog,
 * which is why it alone needs the headless window system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MException.h"
#include "generators/MSignalGenerator.h"
#include "gui/MControl.h"
#include "io/MModule.h"
#include "io/MXmlItem.h"
#include "lists/MXmlKeywords.h"
#include "presets/MXmlStore.h"
#include "richtext/MContent.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/RegisterWidgets.h"

namespace {

using StoreGen = MSignalGenerator;
using presettest::Compact;

std::unique_ptr<StoreGen> NewStoreGenerator() { return std::make_unique<StoreGen>(); }

// Fills the caller's item and hands the same item back, so that parsing can sit inside a Load
// call. The caller keeps ownership.
MXmlItem& Element(MXmlItem& root, std::string const& xml) {
  presettest::Parse(root, xml);
  return root;
}

// The fallback text tells a missing attribute from one that is stored but empty.
std::string Attr(MXmlItem const& item, char const* name) {
  return Text(item.GetAttribute(MString(name), MString("<absent>")));
}

// The attribute names of an item in their stored order, joined by spaces.
std::string AttributeNames(MXmlItem const& item) {
  std::string names;
  for (int i = 0; i < item.GetAttributes().GetCount(); ++i)
    names += (names.empty() ? "" : " ") + Text(item.GetAttributes()[i]->name);
  return names;
}

std::string SubItemNames(MXmlItem const& item) {
  std::string names;
  for (int i = 0; i < item.GetSubItemCount(); ++i)
    names += (names.empty() ? "" : " ") + Text(item.GetSubItemAt(i)->GetName());
  return names;
}

// Gives the saved form as one string, which the tests use to compare whole generators. It sees
// only what Save writes in the current mode, so fields belonging to the other mode need a check of
// their own. A fresh item is used each time because saving into a used one appends to the
// transforms.
std::string Saved(StoreGen& g) {
  MXmlItem item;
  item.SetName(MString("generator"));
  g.Save(item);
  return Compact(item);
}

// Copies the 8192 samples of the period itself; the extra samples that Period holds behind them
// are left out.
std::vector<float> PeriodOf(StoreGen const& g) { return std::vector<float>(g.Period, g.Period + StoreGen::PeriodSize); }

// A compressed binary value of the given floats, as the generator writes its tables.
MString PackedFloats(std::vector<float> const& values) {
  MXmlItem holder;
  // The size is given in bytes, four for each float: a full table of 8192 samples is 32768 bytes.
  holder.SetValue(values.data(), static_cast<int>(values.size() * 4), 1);
  return holder.GetValue();
}

TEST(SignalGeneratorStorageTest, ADefaultGeneratorSavesItsNormalSettingsOnly) {
  auto g = NewStoreGenerator();
  MXmlItem item;
  item.SetName(MString("generator"));
  EXPECT_TRUE(g->Save(item));
  // The joined names pin both the set of attributes and their order, so a new attribute written by
  // default fails here.
  EXPECT_EQ(AttributeNames(item), "EnvelopeDepth Mode Normalize Smoothness value");
  EXPECT_EQ(SubItemNames(item), "Envelope Step Operations");
  EXPECT_EQ(item.GetExistingSubItem(MString("Envelope"))->GetSubItemCount(), 4);
  // This reference is used again after the second save, so Save has to refill the existing element
  // and may not replace it.
  MXmlItem& step = *item.GetExistingSubItem(MString("Step"));
  // StepBaseLowest and StepQuantization are missing because they hold their defaults; the next
  // test changes them and finds them written.
  EXPECT_EQ(AttributeNames(step), "Item0 Item1 Item2 Item3 Item4 Item5 Item6 Item7 StepDepth StepItemCount");
  struct Written {
    MXmlItem const& element;
    char const* name;
    char const* text;
  } const written[] = {
      {item, "Mode", "Normal"},    {item, "Normalize", "1"},     {item, "value", "5"},
      {item, "Smoothness", "0"},   {item, "EnvelopeDepth", "0"}, {step, "StepItemCount", "8"},
      {step, "StepDepth", "0"},    {step, "Item0", "1.000000"},  {step, "Item1", "-1.000000"},
      {step, "Item6", "1.000000"}, {step, "Item7", "-1.000000"},
  };
  for (Written const& w : written) EXPECT_EQ(Attr(w.element, w.name), w.text) << w.name;
  MXmlItem& operations = *item.GetExistingSubItem(MString("Operations"));
  // Operations at their defaults write no attributes at all, but the two transform curves are
  // written regardless.
  EXPECT_EQ(AttributeNames(operations), "");
  EXPECT_EQ(SubItemNames(operations), "Transform AmplitudeTransform");

  // A second save empties the drawn shape and the steps first; the transforms are appended to.
  g->Save(item);
  EXPECT_EQ(SubItemNames(item), "Envelope Step Operations");
  EXPECT_EQ(item.GetExistingSubItem(MString("Envelope"))->GetSubItemCount(), 4);
  EXPECT_EQ(AttributeNames(step), "Item0 Item1 Item2 Item3 Item4 Item5 Item6 Item7 StepDepth StepItemCount");
  // Two points come from each of the two saves, which makes 4. The drawn shape stays at 4 because
  // it is emptied before it is written again.
  EXPECT_EQ(operations.GetExistingSubItem(MString("Transform"))->GetSubItemCount(), 4);
  EXPECT_EQ(operations.GetExistingSubItem(MString("AmplitudeTransform"))->GetSubItemCount(), 4);
}

TEST(SignalGeneratorStorageTest, AttributesLoadWithTheirDefaultsAndOnlySmoothnessIsClamped) {
  auto g = NewStoreGenerator();
  // Values other than the defaults serve twice: they must be written by Save, and they must be
  // gone after loading an element that does not mention them.
  g->StepBaseLowest = false;
  g->StepQuantization = 4;
  MXmlItem saved;
  saved.SetName(MString("generator"));
  g->Save(saved);
  EXPECT_EQ(Attr(*saved.GetExistingSubItem(MString("Step")), "StepBaseLowest"), "0");
  EXPECT_EQ(Attr(*saved.GetExistingSubItem(MString("Step")), "StepQuantization"), "4");

  MXmlItem root;
  g->Load(Element(root, "<g Smoothness=\"3\" value=\"20\"><Step StepItemCount=\"2\"/></g>"));
  // The element has a Step without this attribute, so loading must set the default true and not
  // keep the earlier false. The same holds for the quantization, which returns from 4 to 1.
  EXPECT_TRUE(g->StepBaseLowest);
  EXPECT_EQ(g->StepQuantization, 1);
  // Smoothness 3 is limited to 1 while loading. The shape position has no such limit at load or
  // save, as the unchanged 20 further down shows; only a render brings it to 15.
  EXPECT_EQ(g->Smoothness, 1);
  EXPECT_EQ(g->Value, 15);  // stored 20, clamped by the render
  g->Value = 20;
  MXmlItem again;
  again.SetName(MString("generator"));
  g->Save(again);
  EXPECT_EQ(Attr(again, "value"), "20");

  // Without "Mode", or with a word that is not a mode, the element is a Normal one.
  for (char const* xml : {"<g/>", "<g Mode=\"Harmonic\"/>"}) {
    // Set again before each element, so that Normal can only come from the load.
    g->Mode = MSignalGeneratorMode::Harmonics;
    MXmlItem element;
    g->Load(Element(element, xml));
    EXPECT_EQ(g->Mode, MSignalGeneratorMode::Normal) << xml;
    EXPECT_TRUE(g->Normalize) << xml;
  }
}

TEST(SignalGeneratorStorageTest, HarmonicTablesLoadShortValuesAndTheOlderAttributes) {
  auto g = NewStoreGenerator();
  MXmlItem root;
  std::string const magnitudes = Text(PackedFloats({0.5f, 0.25f}));
  std::string const phases = Text(PackedFloats({0.125f, 0.75f, 0.5f}));
  // A leftover from before the load: the stored table has two values, so entry 2 must come out as
  // 0 and not as 0.9.
  g->Harmonics.Magnitudes[2] = 0.9f;
  g->Load(Element(root, "<g Mode=\"Harmonics\"><Harmonics Count=\"4\"><Magnitudes>" + magnitudes +
                            "</Magnitudes><Phases>" + phases + "</Phases></Harmonics></g>"));
  EXPECT_EQ(g->Mode, MSignalGeneratorMode::Harmonics);
  // Both tables are shorter than Count, which is 4; the entries that the stored values do not
  // reach read as 0.
  float const expectedMagnitudes[] = {0.5f, 0.25f, 0, 0};
  float const expectedPhases[] = {0.125f, 0.75f, 0.5f, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g->Harmonics.Magnitudes[i], expectedMagnitudes[i]) << i;
    EXPECT_EQ(g->Harmonics.Phases[i], expectedPhases[i]) << i;
  }

  // The older form has no packed children but one attribute per harmonic, X for magnitudes and Y
  // for phases. The six decimals of to_string hold i / 32 exactly, for example 0.031250 for X1.
  std::string older = "<g Mode=\"Harmonics\"><Harmonics Count=\"32\"";
  for (int i = 0; i < 32; ++i) older += " X" + std::to_string(i) + "=\"" + std::to_string(i / 32.0) + "\"";
  older += " Y3=\"0.5\"/></g>";
  MXmlItem element;
  g->Load(Element(element, older));
  EXPECT_EQ(g->Harmonics.Count, 32);
  for (int i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(g->Harmonics.Magnitudes[i], static_cast<float>(i / 32.0)) << i;
  EXPECT_EQ(g->Harmonics.Phases[3], 0.5f);
  // A phase without its Y attribute reads as 0.
  EXPECT_EQ(g->Harmonics.Phases[4], 0.0f);
}

// A damaged element must not spread NaN or infinity through the whole period: a non-finite number
// and one far beyond any editor's read as their default (0 in tables), and a far phase keeps its
// fraction of a cycle.
TEST(SignalGeneratorStorageTest, NonFiniteAndFarNumbersLoadAsTheirDefaultAndThePeriodStaysFinite) {
  float const nan = std::nanf("");
  float const inf = INFINITY;
  std::vector<float> const magnitudes = {1, 0.5f, nan, 0.25f};
  std::vector<float> const phases = {0, inf, 0.5f, -inf};
  std::vector<float> custom(StoreGen::PeriodSize, 0.5f);
  custom[100] = nan;
  custom[200] = -inf;
  std::string const harmonics = "<Harmonics Count=\"4\"><Magnitudes>" + Text(PackedFloats(magnitudes)) +
                                "</Magnitudes><Phases>" + Text(PackedFloats(phases)) + "</Phases></Harmonics>";
  // Each case pairs a damaged element with one that must load identically. Among the far numbers,
  // the phase 100000.25 keeps its fraction and equals 0.25, while 1e30 has no usable fraction and
  // equals 0. Fundamental 3e38 still fits a float, so a test for infinity alone would let it
  // through; it has to read as 0 because of its size.
  struct Case {
    char const* what;
    std::string damaged;  // the element with non-finite entries
    std::string clean;    // the same with 0 in their places
  } const cases[] = {
      {"packed tables", "<g Mode=\"Harmonics\">" + harmonics + "</g>",
       "<g Mode=\"Harmonics\"><Harmonics Count=\"4\"><Magnitudes>" + Text(PackedFloats({1, 0.5f, 0, 0.25f})) +
           "</Magnitudes><Phases>" + Text(PackedFloats({0, 0, 0.5f, 0})) + "</Phases></Harmonics></g>"},
      {"far beyond any table",
       "<g Mode=\"Harmonics\"><Harmonics Count=\"3\"><Magnitudes>" + Text(PackedFloats({1, -3e30f, 0.5f})) +
           "</Magnitudes><Phases>" + Text(PackedFloats({1e30f, 100000.25f, 0.5f})) + "</Phases></Harmonics></g>",
       "<g Mode=\"Harmonics\"><Harmonics Count=\"3\"><Magnitudes>" + Text(PackedFloats({1, 0, 0.5f})) +
           "</Magnitudes><Phases>" + Text(PackedFloats({0, 0.25f, 0.5f})) + "</Phases></Harmonics></g>"},
      {"depths and levels far beyond any editor's",
       "<g value=\"0\" EnvelopeDepth=\"-1e300\"><Step StepDepth=\"1.2e92\" StepItemCount=\"2\" Item0=\"0.5\" "
       "Item1=\"1e30\"/>"
       "<Operations Harmonic2=\"1e200\" Fundamental=\"3e38\"/></g>",
       "<g value=\"0\"><Step StepItemCount=\"2\" Item0=\"0.5\"/></g>"},
      {"older attributes",
       "<g Mode=\"Harmonics\"><Harmonics Count=\"3\" X0=\"1\" X1=\"nan\" Y0=\"inf\" Y2=\"0.5\"/></g>",
       "<g Mode=\"Harmonics\"><Harmonics Count=\"3\" X0=\"1\" Y2=\"0.5\"/></g>"},
      {"step values",
       "<g value=\"0\"><Step StepDepth=\"1\" StepItemCount=\"3\" Item0=\"nan\" Item1=\"-inf\" Item2=\"0.5\"/></g>",
       "<g value=\"0\"><Step StepDepth=\"1\" StepItemCount=\"3\" Item2=\"0.5\"/></g>"},
      {"custom sample", "<g><CustomSample Depth=\"1\">" + Text(PackedFloats(custom)) + "</CustomSample></g>",
       [&] {
         // The clean text comes from the same samples with only the two damaged entries set to 0,
         // so the other 8190 must survive unchanged.
         std::vector<float> zeroed = custom;
         zeroed[100] = zeroed[200] = 0;
         return "<g><CustomSample Depth=\"1\">" + Text(PackedFloats(zeroed)) + "</CustomSample></g>";
       }()},
  };
  for (Case const& c : cases) {
    // Both generators are new, so any difference after loading comes from the elements.
    auto damaged = NewStoreGenerator();
    auto clean = NewStoreGenerator();
    MXmlItem damagedRoot, cleanRoot;
    damaged->Load(Element(damagedRoot, c.damaged));
    clean->Load(Element(cleanRoot, c.clean));
    std::vector<float> const period = PeriodOf(*damaged);
    // Finite samples are counted apart from the comparison below, because two periods with the
    // same infinities would compare as equal. Counting also gives one message per case instead of
    // thousands.
    int finite = 0;
    for (float v : period) finite += std::isfinite(v) ? 1 : 0;
    EXPECT_EQ(finite, StoreGen::PeriodSize) << c.what;
    EXPECT_EQ(period, PeriodOf(*clean)) << c.what;
    // The parameters are references to arrays, so sizeof covers the whole table and not a pointer.
    // Comparing bytes includes the entries beyond Count and tells 0 from -0.
    auto const sameBytes = [](auto const& a, auto const& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    EXPECT_TRUE(sameBytes(damaged->Harmonics.Magnitudes, clean->Harmonics.Magnitudes)) << c.what;
    EXPECT_TRUE(sameBytes(damaged->Harmonics.Phases, clean->Harmonics.Phases)) << c.what;
    EXPECT_TRUE(sameBytes(damaged->StepValues, clean->StepValues)) << c.what;
    EXPECT_TRUE(sameBytes(damaged->CustomSample, clean->CustomSample)) << c.what;
  }
}

// Every stored field at a value the text forms hold exactly, different from a new generator's.
void SetEveryStoredField(StoreGen& g) {
  g.Normalize = false;
  g.Value = 3.25;
  g.Smoothness = 0.5;
  g.EnvelopeDepth = 0.25;
  g.Envelope.points[1]->y = 0.5;
  g.StepItemCount = 5;
  g.StepDepth = 0.75;
  g.StepBaseLowest = false;
  g.StepQuantization = 3;
  float const levels[] = {0.25f, -0.5f, 1, 0.125f, -1};
  // Five levels and a type at index 4 match StepItemCount, so a loop that stops one step early
  // loses a value that a test can see.
  for (int i = 0; i < 5; ++i) g.StepValues[i] = levels[i];
  g.StepTypes[1] = 11;
  g.StepTypes[4] = 36;
  StoreGen::OperationsSettings& o = g.Operations;
  o.Phase = 0.25;
  o.Skew = -0.5;
  o.FullSkew = 0.125;
  o.Halve = -0.25;
  o.Harmonic[0] = 0.5;
  o.Harmonic[6] = -0.25;
  o.HarmonicPhase[3] = 0.75;
  o.Fundamental = 0.5;
  o.TransformEnable = true;
  o.AmplitudeTransformEnable = true;
  o.Transform.points[1]->y = 0.75;
  o.AmplitudeTransform.points[0]->y = -0.5;
  g.HasCustomSample = true;
  g.CustomSampleDepth = 0.5;
  for (int n = 0; n < StoreGen::PeriodSize; ++n) g.CustomSample[n] = static_cast<float>(std::sin(n * 0.01) * 0.9);
  g.PresetManager.State->CurrentPresetID = MString("Bass~Pad");

  StoreGen::HarmonicsSettings& h = g.Harmonics;
  h.Count = 40;
  // The tables are filled to their full size although Count is 40, so entries beyond the count
  // take part in the comparisons too.
  for (int i = 0; i < StoreGen::MaxHarmonics; ++i) {
    h.Magnitudes[i] = 1.0f / static_cast<float>(i + 1);
    h.Phases[i] = static_cast<float>(i % 5) / 5;
  }
  h.Harmonicity = -0.5;
  h.Slope = 0.25;
  h.Fullness = 3;
  h.FundamentalMinimum = 0.125;
  // The top bit is set and more than 53 bits are used, so a detour through a signed number or a
  // double would change the seed.
  h.Seed = 0xfedcba9876543210ull;
  h.SampleRatio = 0.25;
  h.SamplePosition = 0.75;
  h.SampleAveraging = 2.5;
  h.DetectionMode = StoreGen::MHarmonicDetectionMode::Quick;
  h.SampleFilePath = MString("/samples/pad.wav");
  h.PostProcessSharpen = -0.5;
  h.PostProcessNoise = 0.25;
  h.PostProcessClean = 0.125;
  h.PostProcessCompress = 0.75;
  h.PostProcessHarmonize = 0.5;
  // The sample buffers are given a length on purpose: they are not stored, and the loaded
  // generator must end with empty ones.
  h.Sample.Create(1, 44100, 9000, 1);
  h.SamplePeriod.Create(1, 44100, 8192, 1);
}

TEST(SignalGeneratorStorageTest, BothModesRoundTripEveryStoredField) {
  for (auto mode : {MSignalGeneratorMode::Normal, MSignalGeneratorMode::Harmonics}) {
    auto source = NewStoreGenerator();
    SetEveryStoredField(*source);
    source->Mode = mode;
    // Renders the changed settings, so that the source's period can be compared with the one Load
    // renders in the target.
    source->Actualise();
    MXmlItem item;
    item.SetName(MString("generator"));
    source->Save(item);

    auto loaded = NewStoreGenerator();
    // A path and a sample are put in the target beforehand. Load must replace the path, or empty
    // it in Normal mode, and must drop the sample, which would otherwise belong to a different
    // file.
    loaded->Harmonics.SampleFilePath = MString("/elsewhere.wav");
    loaded->Harmonics.Sample.Create(1, 44100, 9000, 1);
    loaded->Load(item);
    EXPECT_EQ(Saved(*loaded), Saved(*source)) << mode;
    EXPECT_EQ(PeriodOf(*loaded), PeriodOf(*source)) << mode;
    EXPECT_EQ(Text(loaded->PresetManager.State->CurrentPresetID), "Bass~Pad");
    // The name is never set here; it comes from the part of the identifier after the tilde, so
    // "Bass~Pad" gives "Pad".
    EXPECT_EQ(Text(loaded->PresetManager.State->CurrentPresetName), "Pad");
    EXPECT_EQ(loaded->Harmonics.Sample.GetLength(), 0);
    EXPECT_EQ(loaded->Harmonics.SamplePeriod.GetLength(), 0);
    if (mode == MSignalGeneratorMode::Harmonics) {
      EXPECT_EQ(Text(loaded->Harmonics.SampleFilePath), "/samples/pad.wav");
      EXPECT_EQ(loaded->Harmonics.Seed, 0xfedcba9876543210ull);
      EXPECT_EQ(loaded->Harmonics.DetectionMode, StoreGen::MHarmonicDetectionMode::Quick);
      // Each mode writes its own section only: Harmonics mode has no Step element, and Normal mode
      // has no Harmonics element.
      EXPECT_EQ(item.GetExistingSubItem(MString("Step")), nullptr);
    } else {
      EXPECT_EQ(Text(loaded->Harmonics.SampleFilePath), "");
      // The sample travels as packed binary, so it must come back bit for bit, without rounding
      // through decimal text.
      EXPECT_EQ(std::memcmp(loaded->CustomSample, source->CustomSample, sizeof(source->CustomSample)), 0);
      EXPECT_EQ(loaded->StepTypes[4], 36);
      EXPECT_EQ(item.GetExistingSubItem(MString("Harmonics")), nullptr);
    }
  }
}

// A copy saves exactly what its source saves, in both modes: a field the copy forgot would show
// as the target's own earlier value.
TEST(SignalGeneratorStorageTest, ACopySavesExactlyWhatItsSourceSaves) {
  for (auto mode : {MSignalGeneratorMode::Normal, MSignalGeneratorMode::Harmonics}) {
    auto source = NewStoreGenerator();
    SetEveryStoredField(*source);
    source->Mode = mode;
    source->Actualise();
    auto target = NewStoreGenerator();
    std::string const before = Saved(*target);
    // Guards the comparison below: if the source saved the same text as a new generator, a copy
    // that did nothing would pass.
    ASSERT_NE(Saved(*source), before) << mode;
    *target = *source;
    // The current preset is the manager's, which a copy does not take.
    EXPECT_EQ(Text(target->PresetManager.State->CurrentPresetID), "") << mode;
    // The identifier is part of the saved text, so it is carried over by hand; without this the
    // two texts would differ for a reason the copy is not responsible for.
    target->PresetManager.State->CurrentPresetID = source->PresetManager.State->CurrentPresetID;
    EXPECT_EQ(Saved(*target), Saved(*source)) << mode;
    EXPECT_EQ(PeriodOf(*target), PeriodOf(*source)) << mode;
    // Compared directly because Normal mode does not save the harmonics section, so the texts
    // above cannot show a lost path there.
    EXPECT_EQ(Text(target->Harmonics.SampleFilePath), Text(source->Harmonics.SampleFilePath)) << mode;
  }
}

TEST(SignalGeneratorStorageTest, ADamagedCustomSampleThrowsAndLeavesTheSampleAsItWas) {
  std::vector<float> const shortSample(100, 0.5f);
  std::vector<float> const longSample(StoreGen::PeriodSize + 1, 0.5f);
  // The values fail in different ways: wrong characters, 100 samples, 8193 samples, nothing at
  // all, and 65536 hexadecimal digits, which is the length of 8192 floats written plainly but is
  // not compressed data.
  struct Case {
    char const* what;
    std::string value;
  } const cases[] = {
      {"not hexadecimal", "XYZ"},
      {"short", Text(PackedFloats(shortSample))},
      {"long", Text(PackedFloats(longSample))},
      {"empty", ""},
      {"uncompressed", std::string(StoreGen::PeriodSize * 8, 'A')},
  };
  for (Case const& c : cases) {
    auto g = NewStoreGenerator();
    // A marker inside the old sample, which shows whether a failed load has written into the
    // table.
    g->CustomSample[10] = 0.25f;
    MXmlItem root;
    Element(root, "<g><Operations Phase=\"0.5\"/><CustomSample Depth=\"0.7\">" + c.value + "</CustomSample></g>");
    // The same generator takes the damaged element twice, first through Load and then through the
    // advanced settings alone, and each road must throw the same exception.
    for (int pass = 0; pass < 2; ++pass) {
      try {
        if (pass == 0) {
          g->Load(root);
        } else {
          MXmlStore store(0, root);
          g->StoreAdvancedSettings(store);
        }
        ADD_FAILURE() << c.what << " was taken";
      } catch (MException const& e) {
        EXPECT_EQ(Text(e.message), "Value doesn't have correct format.") << c.what;
        EXPECT_EQ(e.code, 0) << c.what;
      }
      // The element asks for depth 0.7, but neither the depth nor the flag may be taken when the
      // sample fails; otherwise the generator would mix in a sample it never received.
      EXPECT_FALSE(g->HasCustomSample) << c.what;
      EXPECT_EQ(g->CustomSampleDepth, 0) << c.what;
      EXPECT_EQ(g->CustomSample[10], 0.25f) << c.what;
      EXPECT_EQ(g->Operations.Phase, 0.5) << c.what;  // read before the sample
    }
  }
}

TEST(SignalGeneratorStorageTest, StoredCountsAndNumbersAreMadeSafeOnEveryLoadingRoad) {
  // Each case: an element, the road it is loaded by, and the field it must give.
  enum Road { ByLoad, ByAdvancedSettings, ByHarmonics, ByHarmonicGenerator };
  struct Case {
    std::string xml;  // the generator element; the alone roads take it or its "Harmonics"
    Road road;
    std::function<double(StoreGen&)> field;
    double expected;
  };
  auto skew = [](StoreGen& g) { return g.Operations.Skew; };
  auto phase2 = [](StoreGen& g) { return g.Operations.HarmonicPhase[0]; };
  auto position = [](StoreGen& g) { return g.Harmonics.SamplePosition; };
  auto harmonicity = [](StoreGen& g) { return g.Harmonics.Harmonicity; };
  std::vector<Case> cases = {
      {"<g><Step StepItemCount=\"40\"/></g>", ByLoad, [](StoreGen& g) { return g.StepItemCount; }, 32},
      {"<g><Step StepItemCount=\"-3\"/></g>", ByLoad, [](StoreGen& g) { return g.StepItemCount; }, 1},
      {"<g><Step StepItemCount=\"3\" Types2=\"99\"/></g>", ByLoad, [](StoreGen& g) { return g.StepTypes[2]; }, 0},
      {"<g><Step StepItemCount=\"3\" Types1=\"-4\"/></g>", ByLoad, [](StoreGen& g) { return g.StepTypes[1]; }, 0},
      {"<g><Step StepDepth=\"2\"/></g>", ByLoad, [](StoreGen& g) { return g.StepDepth; }, 2},
      {"<g><Operations Harmonic3=\"5\"/></g>", ByLoad, [](StoreGen& g) { return g.Operations.Harmonic[1]; }, 5},
      {"<g Mode=\"Harmonics\"><Harmonics Count=\"1000\"/></g>", ByLoad, [](StoreGen& g) { return g.Harmonics.Count; },
       256},
      {"<g><Harmonics Count=\"1000\"/></g>", ByHarmonics, [](StoreGen& g) { return g.Harmonics.Count; }, 256},
      {"<g><Harmonics Count=\"0\"/></g>", ByHarmonics, [](StoreGen& g) { return g.Harmonics.Count; }, 1},
  };
  // Each non-finite word is tried on two roads per field and must give that field's default: 0 for
  // Skew and the harmonic phase, 0.2 for SamplePosition and 0.5 for Harmonicity.
  for (char const* number : {"nan", "inf", "-inf"}) {
    std::string const n = number;
    cases.push_back({"<g><Operations Skew=\"" + n + "\"/></g>", ByLoad, skew, 0});
    cases.push_back({"<g><Operations Skew=\"" + n + "\"/></g>", ByAdvancedSettings, skew, 0});
    cases.push_back({"<g><Operations HarmonicPhase2=\"" + n + "\"/></g>", ByLoad, phase2, 0});
    cases.push_back({"<g><Operations HarmonicPhase2=\"" + n + "\"/></g>", ByAdvancedSettings, phase2, 0});
    cases.push_back({"<g Mode=\"Harmonics\"><Harmonics SamplePosition=\"" + n + "\"/></g>", ByLoad, position, 0.2});
    cases.push_back({"<g><Harmonics SamplePosition=\"" + n + "\"/></g>", ByHarmonicGenerator, position, 0.2});
    cases.push_back({"<g Mode=\"Harmonics\"><Harmonics Harmonicity=\"" + n + "\"/></g>", ByLoad, harmonicity, 0.5});
    cases.push_back({"<g><Harmonics Harmonicity=\"" + n + "\"/></g>", ByHarmonicGenerator, harmonicity, 0.5});
  }
  // Far beyond the float arithmetic of the renderer, as if not a number; the bound itself loads.
  cases.push_back({"<g><Operations Skew=\"1e39\"/></g>", ByLoad, skew, 0});
  // The largest accepted size is 65536: -65536 loads unchanged, while a StepDepth of 65537 already
  // reads as 0.
  cases.push_back({"<g><Operations Skew=\"-65536\"/></g>", ByAdvancedSettings, skew, -65536});
  cases.push_back({"<g><Harmonics SamplePosition=\"-1e20\"/></g>", ByHarmonicGenerator, position, 0.2});
  cases.push_back({"<g><Step StepDepth=\"65537\"/></g>", ByLoad, [](StoreGen& g) { return g.StepDepth; }, 0});
  for (Case const& c : cases) {
    auto g = NewStoreGenerator();
    // These starting values differ from both the defaults and the stored numbers, so a field that
    // the road fails to write is noticed.
    g->Operations.Skew = 0.5;
    g->Operations.HarmonicPhase[0] = 0.5;
    g->Harmonics.SamplePosition = 0.7;
    g->Harmonics.Harmonicity = -0.3;
    MXmlItem root;
    Element(root, c.xml);
    // Used only by the two harmonics roads, whose elements all contain this child.
    MXmlItem* harmonics = root.GetSubItem(MString("Harmonics"));
    switch (c.road) {
      case ByLoad:
        g->Load(root);
        break;
      case ByAdvancedSettings: {
        MXmlStore store(0, root);
        g->StoreAdvancedSettings(store);
        break;
      }
      case ByHarmonics: {
        MXmlStore store(0, *harmonics);
        g->StoreHarmonics(store);
        break;
      }
      case ByHarmonicGenerator: {
        MXmlStore store(0, *harmonics);
        g->StoreHarmonicGenerator(store);
        break;
      }
    }
    EXPECT_EQ(c.field(*g), c.expected) << c.xml << " road " << c.road;
    // Nothing is compared here. The point is that a render and the harmonic generator can run on
    // whatever the road has loaded, for instance on a step count that was stored as 40.
    g->Actualise();
    g->HarmonicGenerator();
  }
}

// The module stops the font library when it goes, so it must outlive the style's font.
struct SignalGeneratorModuleHolder {
  MModule module_;
};

// The order of the bases matters. They are destroyed from last to first, so the machine with its
// font goes before the module. The module sits in a base of its own because a plain member would
// be destroyed before any base.
class SignalGeneratorPresetTest : public ::testing::Test,
                                  public SignalGeneratorModuleHolder,
                                  public guitest::HeadlessMachine<rttest::FontStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterXmlKeywords();
  }
};

TEST_F(SignalGeneratorPresetTest, PresetsAreNamedSavedAndLoadedThroughTheManager) {
  auto g = NewStoreGenerator();
  MXmlItem cancelled;
  cancelled.SetName(MString("preset"));
  // The answer is scripted before the call, because SavePreset does not return until its dialog
  // has been closed.
  system.ScriptEndModal(MModalValue::Cancel);
  EXPECT_FALSE(g->SavePreset(cancelled, 0, nullptr, 0));
  // Cancelling must leave the item exactly as it was, without a name and without settings.
  EXPECT_EQ(Compact(cancelled), "<preset/>");

  MXmlItem named;
  named.SetName(MString("preset"));
  // The text is queued before the Ok, so the name is complete when the dialog closes.
  system.ScriptTypeText(MString("Warm"));
  system.ScriptEndModal(MModalValue::Ok);
  // Set without a render: saving takes the field as it stands.
  g->Value = 2.5;
  EXPECT_TRUE(g->SavePreset(named, 3, nullptr, 0));
  EXPECT_EQ(Attr(named, "name"), "Warm");
  EXPECT_EQ(Attr(named, "value"), "2.5");
  MContent content;
  EXPECT_TRUE(StoreGen::GetPresetContent(named, content, nullptr));
  EXPECT_EQ(Text(content.GetText()), "Warm");

  // The manager loads through Store; a damaged preset reports failure.
  auto other = NewStoreGenerator();
  EXPECT_TRUE(other->PresetManager.LoadPreset(named, nullptr));
  // A new generator starts at 5, so 2.5 proves that the preset was read.
  EXPECT_EQ(other->Value, 2.5);
  MXmlItem damaged;
  // The sample is too short to be valid. Load throws for such an element, but the manager turns
  // the failure into a false result for its caller.
  presettest::Parse(damaged, "<preset name=\"x\"><CustomSample>00</CustomSample></preset>");
  EXPECT_FALSE(other->PresetManager.LoadPreset(damaged, nullptr));
}

}  // namespace
