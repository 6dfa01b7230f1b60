/*
 * Drives a step sequencer editor through its handlers, then reads back the generator's step
 * arrays, the axis labels or the recorded drawing calls. The fixture owns generator and editor;
 * Open sets the count, builds the editor over either the generator's fields or the fixture's plain
 * ones, and initializes it in a headless window. Editor and test share that data, so tests write
 * fields directly and then call the handler or axis rebuild that picks them up. Random results are
 * predicted by stepping a copy of the seed.
 */
#include "editors/MStepSequencerEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/MRand.h"
#include "editors/MGraphEditor.h"
#include "generators/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MSystemEventParams.h"
#include "io/MClipboard.h"
#include "tests/editors/EnvelopeGraphTestSupport.h"
#include "tests/editors/GraphTestSupport.h"
#include "tests/presets/PresetManagerTestSupport.h"
#include "tests/presets/PresetTestSupport.h"

namespace {

using presettest::Compact;
using presettest::Parse;

std::vector<std::pair<double, std::string>> StepEditorLabels(MAxisRendererList& axis) {
  std::vector<std::pair<double, std::string>> out;
  axis.WithLabels([&](auto& labels) {
    for (int i = 0; i < labels.GetCount(); ++i) out.emplace_back(labels[i]->Value, Text(labels[i]->Caption.GetText()));
  });
  return out;
}

// A step sequencer with or without a generator, over a sandbox holding the preset files.
class StepSequencerEditorTest : public presettest::PresetManagerTest {
protected:
  void SetUp() override {
    PresetManagerTest::SetUp();
    MSignalGenerator::Initialize();
    generator = std::make_unique<MSignalGenerator>();
    // All 32 levels start at 0.25, the value by which later checks tell untouched steps from
    // changed ones, even beyond the count.
    for (int i = 0; i < 32; ++i) generator->StepValues[i] = 0.25f;
  }
  void TearDown() override {
    // The editor is destroyed before the base fixture is torn down and before the generator it
    // points to, which lives as long as the fixture object.
    editor.reset();
    PresetManagerTest::TearDown();
  }
  // Both data sources get the same count and levels, so the two modes start equal. The count
  // variable itself is handed over, so later writes to it reach the editor. A second call
  // constructs the new editor before the old one is destroyed, unless the test resets it first.
  MStepSequencerEditor& Open(bool withGenerator, int steps = 8) {
    generator->StepItemCount = steps;
    plainCount = steps;
    levels = generator->StepValues;
    editor = std::make_unique<MStepSequencerEditor>(
        MString("steps"), MString("Step sequencer"), withGenerator ? generator->StepItemCount : plainCount,
        withGenerator ? &generator->StepValues : &levels, MEditorMode::Sliders,
        withGenerator ? generator.get() : nullptr, nullptr);
    guitest::OpenHeadlessWindow(system, *editor, MVector2DT<int>(900, 600));
    editor->Initialize();
    return *editor;
  }
  std::unique_ptr<MSignalGenerator> generator;
  MArray<float, 32> levels;
  int plainCount = 8;
  std::unique_ptr<MStepSequencerEditor> editor;
};

TEST_F(StepSequencerEditorTest, StepEdgesCarryLabelsOneToCountPlusOne) {
  MStepSequencerEditor& e = Open(true, 8);
  auto const labels = StepEditorLabels(e.XAxis);
  // Eight steps have nine edges: edge 0 lies at 0.0 and reads "1", edge 8 lies at 1.0 and reads
  // "9".
  ASSERT_EQ(labels.size(), 9u);
  for (int i = 0; i <= 8; ++i) {
    EXPECT_DOUBLE_EQ(labels[i].first, i / 8.0);
    EXPECT_EQ(labels[i].second, std::to_string(i + 1));
  }
  EXPECT_EQ(e.GraphEditor->AxisX, &e.XAxis);
  EXPECT_EQ(e.GraphEditor->AxisY, &e.YAxisPercents);
}

TEST_F(StepSequencerEditorTest, RandomValuesFollowTheQuantization) {
  MStepSequencerEditor& e = Open(true, 16);
  MOnClickParams click;
  for (int q : {3, 1}) {
    generator->StepQuantization = q;
    // A twin of the global generator. Stepping it once per level predicts the results only while
    // OnRandomValues takes exactly one draw per step, in index order.
    unsigned int state = 12345;
    MRand::Global = state;
    e.OnRandomValues(click);
    for (int i = 0; i < 16; ++i) {
      int const r = static_cast<int>((MRand::Step(state) >> 16) & 0x7FFF);
      float const v = generator->StepValues[i];
      if (q == 3) {
        EXPECT_TRUE(v == -1.0f || v == 0.0f || v == 1.0f) << v;
        // Rounds to 0, 1 or 2 and subtracts 1: r = 0 gives -1, r = 16384 gives floor(1.50003) - 1
        // = 0, r = 32767 gives floor(2.5) - 1 = 1.
        EXPECT_EQ(v, std::floor(r / 32767.0 * 2 + 0.5) - 1) << i;
      } else {
        // The range is slightly lopsided: r = 0 gives about -0.99994, while r = 32767 gives
        // exactly 1.
        EXPECT_FLOAT_EQ(v, (r - 16383) / 16384.0f) << i;
        EXPECT_GE(v, -16383.0f / 16384.0f);
        EXPECT_LE(v, 1.0f);
      }
    }
    EXPECT_EQ(generator->StepValues[16], 0.25f) << "only the count's steps change";
  }
}

TEST_F(StepSequencerEditorTest, RandomShapesTakeTheFullSixteenBits) {
  MStepSequencerEditor& e = Open(true, 8);
  MOnClickParams click;
  unsigned int state = 0xBEEF1234u;
  MRand::Global = state;
  e.OnRandomTypes(click);
  // The upper 16 bits are taken without the 0x7FFF mask used for levels, which matters once the
  // top bit is set: 40000 % 37 is 3, but the masked 7232 % 37 is 17. Shapes stay within 0 to 36.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(generator->StepTypes[i], static_cast<char>((MRand::Step(state) >> 16) % 37));
  EXPECT_EQ(generator->StepValues[0], 0.25f) << "levels stay";
}

TEST_F(StepSequencerEditorTest, CancelRestoresLevelsShapesAndCountButNotQuantizationOrBase) {
  // Set before Open, so this shape belongs to the state that OnCancel restores and is not one of
  // the edits.
  generator->StepTypes[2] = 5;
  MStepSequencerEditor& e = Open(true, 8);
  MOnClickParams click;
  MRand::Global = 99;
  e.OnRandomValues(click);
  e.OnRandomTypes(click);
  generator->StepItemCount = 20;
  generator->StepQuantization = 4;
  generator->StepBaseLowest = false;
  // Attached after the edits, so the one notification expected is that of the cancel; pumping also
  // delivers it if it was queued.
  presettest::ChangeCounter counter;
  e.OnChange.Add(&counter, &presettest::ChangeCounter::OnChange);
  e.OnCancel(click);
  guitest::PumpEvents();
  EXPECT_EQ(counter.senders.size(), 1u);
  EXPECT_EQ(generator->StepItemCount, 8);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(generator->StepValues[i], 0.25f);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(generator->StepTypes[i], i == 2 ? 5 : 0);
  EXPECT_EQ(generator->StepQuantization, 4);
  EXPECT_FALSE(generator->StepBaseLowest);
}

TEST_F(StepSequencerEditorTest, PresetsSaveEveryLevelAndOnlyShapedSteps) {
  MStepSequencerEditor& e = Open(true, 2);
  generator->StepTypes[1] = 7;
  generator->StepValues[0] = 0.5f;
  MXmlItem preset;
  preset.SetName(MString("preset"));
  ASSERT_TRUE(e.SavePreset(preset, 0, nullptr, 1));
  EXPECT_EQ(Text(preset.GetAttribute(MString("Count"), MString())), "2");
  EXPECT_FALSE(preset.HasAttribute(MString("Quantization")));
  // All 32 levels are written although the count is 2, whereas a shape of 0 is simply left out.
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(preset.HasAttribute(MString::Printf("Item%d", i))) << i;
  EXPECT_EQ(Text(preset.GetAttribute(MString("Item0"), MString())), "0.500000");
  EXPECT_FALSE(preset.HasAttribute(MString("Types0")));
  EXPECT_EQ(Text(preset.GetAttribute(MString("Types1"), MString())), "7");

  // Without "Quantization" it is 1; without "Count" the count stays.
  generator->StepQuantization = 5;
  MXmlItem bare;
  Parse(bare, "<preset Item3=\"-0.5\"/>");
  ASSERT_TRUE(e.Presets.LoadPreset(bare, nullptr));
  EXPECT_EQ(generator->StepQuantization, 1);
  EXPECT_EQ(generator->StepItemCount, 2);
  EXPECT_EQ(generator->StepValues[3], -0.5f);
  // Item0 was 0.5 before the load: a level missing from the preset becomes 0, while a missing
  // count is kept.
  EXPECT_EQ(generator->StepValues[0], 0.0f);

  // A child element stands for the attribute; one without "value" fails the load.
  MXmlItem child;
  Parse(child, "<preset Count=\"4\"><Item1 value=\"0.75\"/></preset>");
  ASSERT_TRUE(e.Presets.LoadPreset(child, nullptr));
  EXPECT_EQ(generator->StepValues[1], 0.75f);
  EXPECT_EQ(generator->StepItemCount, 4);
  Parse(child, "<preset><Item1/></preset>");
  EXPECT_FALSE(e.Presets.LoadPreset(child, nullptr));
}

// Whatever road a preset takes, the count, shapes, quantisation and levels stay within what
// the model holds.
TEST_F(StepSequencerEditorTest, LoadedValuesStayWithinTheModelOnEveryRoad) {
  // Count and quantization end at the nearer limit, within 2 to 32 and 1 to 100. Shapes 37 and -1
  // lie outside 0 to 36 and become 0 instead of the nearest shape. A level that is not finite also
  // becomes 0, so "inf" does not turn into 1.
  struct Case {
    char const* attributes;
    int count;
    int quantization;
  } const cases[] = {
      {"Count=\"99\" Quantization=\"100000\" Types0=\"37\" Types1=\"-1\" Item0=\"nan\" Item1=\"inf\"", 32, 100},
      {"Count=\"0\" Quantization=\"-3\" Types0=\"37\" Types1=\"-1\" Item0=\"nan\" Item1=\"-inf\"", 2, 1},
  };
  enum Road { Preset, Clipboard, Randomizer };
  MStepSequencerEditor& e = Open(true, 8);
  for (Road road : {Preset, Clipboard, Randomizer}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.attributes) + " road " + std::to_string(road));
      // Count and shapes restart at values that differ from the expected ones, so an earlier pass
      // cannot satisfy the checks.
      generator->StepItemCount = 8;
      generator->StepTypes[0] = generator->StepTypes[1] = 3;
      MXmlItem preset;
      Parse(preset, std::string("<preset name=\"x\" ") + c.attributes + "/>");
      if (road == Preset) {
        ASSERT_TRUE(e.Presets.LoadPreset(preset, nullptr));
      } else if (road == Clipboard) {
        MClipboard::Set(MString("MPresetManager"), preset);
        ASSERT_TRUE(e.Presets.ClipboardPaste());
      } else {
        // The preset is stored twice because a single candidate would load nothing, and Merge="0"
        // keeps the first pick unmixed. Either copy gives the same outcome; the returned 2 counts
        // the candidates.
        WriteFile(std::string(UserData) + "/synth/MStepSequencepresets.xml",
                  "<MStepSequencepresets><Directory Name=\"Randomizer\" Merge=\"0\">" + Compact(preset) +
                      Compact(preset) + "</Directory></MStepSequencepresets>");
        ASSERT_EQ(e.Presets.Randomize(), 2);
      }
      EXPECT_EQ(generator->StepItemCount, c.count);
      EXPECT_EQ(generator->StepQuantization, c.quantization);
      EXPECT_EQ(generator->StepTypes[0], 0);
      EXPECT_EQ(generator->StepTypes[1], 0);
      EXPECT_EQ(generator->StepValues[0], 0.0f);
      EXPECT_EQ(generator->StepValues[1], 0.0f);
      EXPECT_EQ(static_cast<int>(StepEditorLabels(e.XAxis).size()), c.count + 1);
      if (c.quantization > 1) {
        EXPECT_EQ(static_cast<int>(StepEditorLabels(e.YAxisSteps).size()), c.quantization);
      }
    }
  }
}

TEST_F(StepSequencerEditorTest, ABarSetWithATypeSelectedTakesTheShapeToo) {
  MStepSequencerEditor& e = Open(true, 8);
  MRectT<int> const f = e.GraphEditor->Field;
  ASSERT_TRUE(e.GraphEditor->HasField());
  // The right edge is inclusive, hence the + 1. A press at (step + 0.5) * w hits the middle of a
  // column, away from borders where rounding could pick a neighbour.
  double const w = (f.right + 1 - f.left) / 8.0;
  auto press = [&](int step, int y) {
    MSystemEventParams p;
    p.type = MSystemEventParams::LeftDown;
    p.x = e.GraphEditor->TotalPosition.x + f.left + static_cast<int>((step + 0.5) * w);
    p.y = e.GraphEditor->TotalPosition.y + y;
    static_cast<MGraph&>(e).Event(*e.GraphEditor, p);
  };
  press(2, f.top);
  EXPECT_FLOAT_EQ(generator->StepValues[2], 1.0f);
  EXPECT_EQ(generator->StepTypes[2], 0) << "no type selected";
  e.SelectedType = 12;
  press(5, f.bottom);
  EXPECT_NEAR(generator->StepValues[5], -1.0f, 0.02);
  EXPECT_EQ(generator->StepTypes[5], 12);
}

TEST_F(StepSequencerEditorTest, AnOwnersBarBaseHoldsUntilTheCountChanges) {
  MStepSequencerEditor& e = Open(false, 8);
  // Stands for an owner writing the base from outside. An axis rebuild overwrites it, whereas new
  // random levels leave it alone.
  e.BaseValue = 0.5;
  e.ActualiseAxisRenderer();
  EXPECT_EQ(e.BaseValue, 0.0) << "the axis rebuild puts the base back";
  e.BaseValue = 0.5;
  MOnClickParams click;
  e.OnRandomValues(click);
  EXPECT_EQ(e.BaseValue, 0.5);
  plainCount = 12;
  MOnNotifyParams change;
  e.OnCountChange(change);
  EXPECT_EQ(e.BaseValue, 0.0);
  EXPECT_EQ(StepEditorLabels(e.XAxis).size(), 13u);
}

TEST_F(StepSequencerEditorTest, WithoutAGeneratorOnlyTheCountIsEdited) {
  struct Case {
    bool withGenerator;
    int columns;
  } const cases[] = {{false, 2}, {true, 4}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.withGenerator);
    MStepSequencerEditor& e = Open(c.withGenerator, 8);
    for (char const* id : {"Types", "Quantization", "RandomValues", "RandomShapes", "Type36"})
      EXPECT_EQ(graphtest::FindControl(e, id) != nullptr, c.withGenerator) << id;
    EXPECT_NE(graphtest::FindControl(e, "Count"), nullptr);
    bool base = false;
    for (int i = 0; i < e.UserCaptionButtons.GetCount(); ++i)
      base |= Text(e.UserCaptionButtons[i]->Name) == "StepBaseLowest";
    EXPECT_EQ(base, c.withGenerator);
    int columns = 0;
    // If the list holds several grids, the last one decides the number that is compared.
    for (int i = 0; i < e.Layouts.GetCount(); ++i)
      if (auto* grid = dynamic_cast<MLayoutGrid*>(e.Layouts[i])) columns = grid->Columns;
    EXPECT_EQ(columns, c.columns);
    // Random shapes without a generator change nothing.
    MOnClickParams click;
    unsigned int const before = MRand::Global;
    if (!c.withGenerator) {
      e.OnRandomTypes(click);
      EXPECT_EQ(MRand::Global, before);
    }
    editor.reset();
  }
}

TEST_F(StepSequencerEditorTest, QuantizationAndBaseSwitchRebuildTheValueAxis) {
  MStepSequencerEditor& e = Open(true, 8);
  generator->StepQuantization = 3;
  generator->StepBaseLowest = true;
  e.ActualiseAxisRenderer();
  EXPECT_EQ(e.GraphEditor->AxisY, &e.YAxisSteps);
  EXPECT_EQ(e.QuantizationSteps, 3);
  auto const labels = StepEditorLabels(e.YAxisSteps);
  ASSERT_EQ(labels.size(), 3u);
  // The second of three levels sits at 1 / (3 - 1) = 0.5, and numbering starts at 0, so the third
  // reads "2".
  EXPECT_DOUBLE_EQ(labels[1].first, 0.5);
  EXPECT_EQ(labels[2].second, "2");
  EXPECT_EQ(e.BaseValue, -1.0);
  EXPECT_EQ(e.GraphEditor->RangeY.min, 0.0);
  generator->StepQuantization = 1;
  generator->StepBaseLowest = false;
  e.ActualiseAxisRenderer();
  EXPECT_EQ(e.GraphEditor->AxisY, &e.YAxisPercents);
  EXPECT_EQ(e.GraphEditor->RangeY.min, -1.0);
  EXPECT_EQ(e.BaseValue, 0.0);
}

// With a generator the rendered waveform is filled down to the base row; without one the bars are
// drawn.
TEST_F(StepSequencerEditorTest, AGeneratorShowsTheRenderedWaveformInsteadOfBars) {
  for (bool withGenerator : {true, false}) {
    SCOPED_TRACE(withGenerator);
    generator->StepBaseLowest = true;
    MStepSequencerEditor& e = Open(withGenerator, 8);
    MRectT<int> const f = e.GraphEditor->Field;
    envgraphtest::EnvelopeDrawer drawer;
    drawer.SetClipRect(MRectT<int>(0, 0, 2000, 2000));
    static_cast<MGraph&>(e).Paint(*e.GraphEditor, drawer);
    int graphs = 0, fills = 0;
    for (auto const& call : drawer.calls) {
      if (call.name == "Graph") {
        ++graphs;
        EXPECT_GE(call.rect.top, f.bottom) << "based on the lowest level the fill reaches the bottom";
        // Here rect.right carries the number of points, which must equal the inclusive pixel width
        // of the field.
        EXPECT_EQ(call.rect.right, f.right - f.left + 1) << "one point per column";
      }
      fills += call.name == "Fill";
    }
    EXPECT_EQ(graphs, withGenerator ? 1 : 0);
    EXPECT_EQ(fills > 0, !withGenerator);
    editor.reset();
  }
}

}  // namespace
