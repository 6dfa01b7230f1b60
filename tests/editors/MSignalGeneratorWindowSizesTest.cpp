// The signal generator's windows in the program's own look, as a user meets them on a 1440 x 900
// and a 1024 x 768 work area: each opens inside the work area, keeps its size through preset
// loads, grows only as far as an expanded section needs, gives every graph a usable height and
// reopens at its own size; the editor's shape slider shows each of its texts whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "editors/MEnvelopeEditor.h"
#include "editors/MEnvelopeGraph.h"
#include "editors/MEnvelopeGraphMenu.h"
#include "editors/MGraphEditor.h"
#include "editors/MSignalGeneratorSubEditors.h"
#include "tests/editors/SignalPresetTestSupport.h"
#include "tests/installer/BuiltInStyleSupport.h"
#include "tools/audiofixtures/MAudioFixtures.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MTracker.h"

namespace {

using sigpresettest::SignalPresetTest;

MRectT<int> const LargeWorkArea(0, 0, 1439, 899);
MRectT<int> const SmallWorkArea(0, 0, 1023, 767);
int const UsableGraphHeight = 60;

std::string SizeText(MVector2DT<int> size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

// Every visible graph editor below the control.
void CollectGraphs(MControl& control, std::vector<MGraphEditor*>& graphs) {
  for (int i = 0; i < control.Children.GetCount(); ++i) {
    MControl& child = *control.Children[i];
    if (!child.IsVisible()) continue;
    if (auto* graph = dynamic_cast<MGraphEditor*>(&child)) graphs.push_back(graph);
    CollectGraphs(child, graphs);
  }
}

class WindowSizesTest : public SignalPresetTest {
protected:
  void SetUp() override {
    // The style reads the program's system folders: inside the test's own root.
    EnterProgram("synth");
    builtIn.emplace(windows, programModule);
    SignalPresetTest::SetUp();
  }
  void TearDown() override {
    CloseAll();
    SignalPresetTest::TearDown();
  }
  // The editor's windows go before the style they were made with.
  void CloseAll() {
    delete editor->HarmonicsWindow;
    editor->HarmonicsWindow = nullptr;
    delete editor->AdvancedWindow;
    editor->AdvancedWindow = nullptr;
    delete editor->EnvelopeWindow;
    editor->EnvelopeWindow = nullptr;
    delete editor->StepWindow;
    editor->StepWindow = nullptr;
  }

  // The window stands inside the work area, and every visible graph in it has a usable height
  // and lies inside the window.
  void ExpectUsable(MControl& window, MRectT<int> const& area, std::string const& step) {
    SCOPED_TRACE(step);
    MVector2DT<int> const size = window.GetSizeInUse();
    EXPECT_GE(window.Position.x, area.left);
    EXPECT_GE(window.Position.y, area.top);
    EXPECT_LE(window.Position.x + size.x - 1, area.right) << SizeText(size);
    EXPECT_LE(window.Position.y + size.y - 1, area.bottom) << SizeText(size);
    std::vector<MGraphEditor*> graphs;
    CollectGraphs(window, graphs);
    for (MGraphEditor* graph : graphs) {
      int const top = graph->TotalPosition.y - window.TotalPosition.y;
      EXPECT_GE(graph->ClientRect.bottom - graph->ClientRect.top + 1, UsableGraphHeight) << Text(graph->ID);
      EXPECT_LE(top + graph->Size.y, size.y) << Text(graph->ID);
    }
  }

  std::optional<ScopedBuiltInStyle> builtIn;
};

// One window of the editor: how it opens, its preset file with three presets, and how every
// section of it is expanded and enabled.
struct WindowCase {
  char const* name;
  std::function<MControl*(MSignalGeneratorEditor&)> open;
  char const* manager;
  std::string presets;
  std::function<void(MControl&, std::string const& sample)> expandAll;
};

// The names of a case's first and third presets.
std::string PresetName(std::string const& presets, int index) {
  std::size_t at = 0;
  for (int i = 0; i <= index; ++i) at = presets.find("name=\"", at) + 6;
  return presets.substr(at, presets.find('"', at) - at);
}

std::vector<WindowCase> Cases() {
  auto opener = [](void (MSignalGeneratorEditor::*handler)(MOnNotifyParams&), auto member) {
    return [handler, member](MSignalGeneratorEditor& editor) -> MControl* {
      MOnNotifyParams click(&editor);
      (editor.*handler)(click);
      edtest::PumpAll();
      return editor.*member;
    };
  };
  std::string const points = "<Point x=\"0\" y=\"0\"/><Point x=\"0.5\" y=\"1\"/><Point x=\"1\" y=\"0\"/>";
  return {
      {"harmonics", opener(&MSignalGeneratorEditor::OnHarmonicsGenerator, &MSignalGeneratorEditor::HarmonicsWindow),
       "MSignalGenerator_HarmonicGenerator",
       "<preset name=\"Bright\" Seed=\"101\" Slope=\"0.5\"/><preset name=\"A much longer preset name\" Seed=\"102\" "
       "Fullness=\"1\"/><preset name=\"C\" Seed=\"103\" PostProcess.Noise=\"0.5\"/>",
       // The analyser shows its controls, log and graphs once a sample is loaded.
       [](MControl& window, std::string const& sample) {
         auto& harmonics = static_cast<MSignalGeneratorEditorHarmonicsGenerator&>(window);
         harmonics.Generator.Harmonics.SampleFilePath = Utf8(sample);
         harmonics.LoadSample();
         harmonics.Generate();
         harmonics.ActualiseSample();
       }},
      {"advanced", opener(&MSignalGeneratorEditor::OnAdvanced, &MSignalGeneratorEditor::AdvancedWindow),
       "MSignalGenerator_AdvancedSettings",
       "<preset name=\"Skewed\"><Operations Skew=\"0.5\"/></preset><preset name=\"A much longer preset "
       "name\"><Operations Phase=\"0.25\" Harmonic3=\"0.5\"/></preset><preset name=\"H\"><Operations "
       "Halve=\"-0.5\"/></preset>",
       [](MControl& window, std::string const&) {
         auto& advanced = static_cast<MSignalGeneratorEditorAdvanced&>(window);
         advanced.TransformationsPanel->SetCollapsed(0);
         for (MEnvelopeEditorControl* control : {advanced.TransformEditor, advanced.AmplitudeTransformEditor}) {
           MCaptionButton* enable = control->UserCaptionButtons[control->UserCaptionButtons.GetCount() - 1];
           // The switch as the button's click leaves it, then its handlers.
           *enable->Switch = 1;
           enable->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(control, enable));
         }
       }},
      {"custom shape", opener(&MSignalGeneratorEditor::OnEditEnvelope, &MSignalGeneratorEditor::EnvelopeWindow),
       "MSignalGeneratorCustomShape",
       "<preset name=\"Hill\">" + points + "</preset><preset name=\"A much longer preset name\"><Point x=\"0\" "
       "y=\"1\"/><Point x=\"1\" y=\"0\"/></preset><preset name=\"Flat\"/>",
       nullptr},
      {"step sequencer", opener(&MSignalGeneratorEditor::OnEditStep, &MSignalGeneratorEditor::StepWindow),
       "MStepSequence",
       "<preset name=\"Four\" Count=\"4\"/><preset name=\"A much longer preset name\" Count=\"8\" "
       "Item0=\"0.5\"/><preset name=\"Sixteen\" Count=\"16\"/>",
       nullptr},
  };
}

TEST_F(WindowSizesTest, EachWindowKeepsItsSizeGrowsOnlyAsNeededAndFitsTheWorkArea) {
  audiofixtures::Wav wav;
  for (int i = 0; i < 44100; ++i) wav.data += audiofixtures::Le16(static_cast<int>(12000 * std::sin(i * 0.0628)));
  folder.WriteFile("tone.wav", audiofixtures::MakeWAV(wav));
  std::string const sample = folder.At("tone.wav");
  for (MRectT<int> const& area : {LargeWorkArea, SmallWorkArea}) {
    system.SetWorkArea(area);
    // Each work area starts without the windows' saved places and sizes.
    std::filesystem::remove_all(folder.At("home/Library/Application Support/Quorvant/synth"));
    for (WindowCase const& c : Cases()) {
      std::string const where = std::string(c.name) + " on " + std::to_string(area.right + 1);
      SCOPED_TRACE(where);
      WritePresets(c.manager, c.presets);
      std::string const first = PresetName(c.presets, 0), third = PresetName(c.presets, 2);
      MControl* window = c.open(*editor);
      ASSERT_NE(window, nullptr);
      MVector2DT<int> const opened = window->GetSizeInUse();
      ExpectUsable(*window, area, "opened");

      // Loading presets does not resize a window whose content still fits it.
      std::vector<std::string> loaded;
      for (char const* step : {"PresetNext", "PresetNext", "PresetNext", "PresetRandom"}) {
        MVector2DT<int> const before = window->GetSizeInUse();
        ClickCaption(*window, step);
        edtest::PumpAll();
        MCaptionButton* presets = CaptionButton(*window, "PresetsButton");
        ASSERT_NE(presets, nullptr);
        loaded.push_back(ButtonText(*presets));
        MVector2DT<int> const after = window->GetSizeInUse();
        EXPECT_LE(after.x, std::max(before.x, window->MinimalSize.x)) << step << " " << SizeText(after);
        EXPECT_LE(after.y, std::max(before.y, window->MinimalSize.y)) << step << " " << SizeText(after);
        if (window->MinimalSize.x <= before.x && window->MinimalSize.y <= before.y) {
          EXPECT_EQ(after, before) << step;
        }
        ExpectUsable(*window, area, step);
      }
      EXPECT_EQ(std::vector<std::string>(loaded.begin(), loaded.begin() + 3),
                (std::vector<std::string>{first, "A much longer preset name", third}));

      // Expanding a section grows the window only as far as the section needs, within the work
      // area.
      if (c.expandAll) {
        MVector2DT<int> const before = window->GetSizeInUse();
        c.expandAll(*window, sample);
        edtest::PumpAll();
        MVector2DT<int> const after = window->GetSizeInUse();
        int const areaW = area.right - area.left + 1, areaH = area.bottom - area.top + 1;
        EXPECT_EQ(after.x, std::min(std::max(before.x, window->MinimalSize.x), areaW)) << SizeText(after);
        EXPECT_EQ(after.y, std::min(std::max(before.y, window->MinimalSize.y), areaH)) << SizeText(after);
        ExpectUsable(*window, area, "expanded");
      }

      // Reopened, the window takes the size it had, not more.
      MVector2DT<int> const last = window->GetSizeInUse();
      window->Hide();
      window = c.open(*editor);
      ASSERT_NE(window, nullptr);
      MVector2DT<int> const reopened = window->GetSizeInUse();
      EXPECT_LE(reopened.x, std::max(last.x, opened.x)) << SizeText(reopened);
      EXPECT_LE(reopened.y, std::max(last.y, opened.y)) << SizeText(reopened);
      ExpectUsable(*window, area, "reopened");
      CloseAll();
    }
  }
}

// The advanced settings window opened centred on a 1024 x 768 work area with its sections folded,
// then with Transformations expanded and both graphs enabled: it grows past the area's bottom edge
// where it stands, so it moves up just enough to stay inside, keeping its left edge.
TEST_F(WindowSizesTest, TheAdvancedSettingsWindowGrowingOnTheSmallWorkAreaStaysInsideIt) {
  system.SetWorkArea(SmallWorkArea);
  CloseAll();
  std::vector<WindowCase> const cases = Cases();
  auto const advancedCase =
      std::find_if(cases.begin(), cases.end(), [](WindowCase const& c) { return std::string(c.name) == "advanced"; });
  ASSERT_NE(advancedCase, cases.end());
  MControl* window = advancedCase->open(*editor);
  ASSERT_NE(window, nullptr);
  MRectT<int> const opened = system.GetPositionAndSize(*window);
  ExpectUsable(*window, SmallWorkArea, "opened");

  advancedCase->expandAll(*window, std::string());
  edtest::PumpAll();
  MVector2DT<int> const grown = window->GetSizeInUse();
  ASSERT_GT(opened.top + grown.y - 1, SmallWorkArea.bottom) << "the window grows past the bottom where it stood";
  ExpectUsable(*window, SmallWorkArea, "expanded");
  EXPECT_EQ(system.GetPositionAndSize(*window), MRectT<int>(opened.left, SmallWorkArea.bottom - grown.y + 1,
                                                            opened.left + grown.x - 1, SmallWorkArea.bottom));
}

// A control painted through its style into a bitmap, keeping for each text it drew the columns
// the text's ink took, as clipped and as the whole text would take them, and the rectangle the
// images painted after the text took (a tracker's pointer).
class InkDrawer : public MDrawerUsingStyle<MDrawerToMBitmap> {
public:
  struct Ink {
    std::string text;
    std::pair<int, int> clipped, whole;
  };
  InkDrawer(MControl& control, MStyle& style, MVector2DT<int> size) : MDrawerUsingStyle(control, style) {
    target.Create(size);
    targetBitmap = &target;
    SetClipRect(MRectT<int>(0, 0, size.x - 1, size.y - 1));
  }
  void AlignedTextOutCore(MFont& font, MRectT<int> rect, MString const& text, MSet<char> alignment, MColor color,
                          int op) override {
    MDrawerUsingStyle::AlignedTextOutCore(font, rect, text, alignment, color, op);
    // The faint shadow a pixel off each text is the knob's to cover: only the text's own ink.
    if (color.alpha < 128) return;
    // Room for the whole text on either side of the control, whatever its alignment, and for
    // the ink past its advance.
    int const margin = font.GetTextWidth(text) + 32;
    MBitmap clipped(MVector2DT<int>(target.GetWidth(), target.GetHeight()));
    MBitmap whole(MVector2DT<int>(target.GetWidth() + 2 * margin, target.GetHeight()));
    clipped.Fill(MColor(0, 0, 0, 0));
    whole.Fill(MColor(0, 0, 0, 0));
    clipped.SetClipRect(target.GetClipRect());
    MColorOpT<MColorOp::Overlay> const ink{MColor(255, 255, 255, 255)};
    clipped.AlignedTextOut(rect, text, font, alignment, ink);
    whole.AlignedTextOut(rect.Moved(margin, 0), text, font, alignment, ink);
    inks.push_back({Text(text), InkColumns(clipped, 0), InkColumns(whole, margin)});
  }
  void PatBltFromRect(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char a, int op) override {
    Image(d);
    MDrawerUsingStyle::PatBltFromRect(d, b, s, a, op);
  }
  void BitBlt(MRectT<int> d, MBitmap& b, MVector2DT<int> p, unsigned char a, int op) override {
    Image(d);
    MDrawerUsingStyle::BitBlt(d, b, p, a, op);
  }
  void AlphaMask(MRectT<int> d, MAlphaMask& m, MVector2DT<int> p, MColor c, int op) override {
    Image(d);
    MDrawerUsingStyle::AlphaMask(d, m, p, c, op);
  }
  void StretchBlt(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char a, int op) override {
    Image(d);
    MDrawerUsingStyle::StretchBlt(d, b, s, a, op);
  }
  void StretchBltH(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char a, int op) override {
    Image(d);
    MDrawerUsingStyle::StretchBltH(d, b, s, a, op);
  }
  void StretchBltV(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char a, int op) override {
    Image(d);
    MDrawerUsingStyle::StretchBltV(d, b, s, a, op);
  }

  MBitmap target;
  std::vector<Ink> inks;
  MRectT<int> pointer{0, 0, -1, -1};

private:
  // The first and last column with ink, (0, -1) without any.
  static std::pair<int, int> InkColumns(MBitmap const& bitmap, int shift) {
    std::pair<int, int> columns(0, -1);
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      bool ink = false;
      for (int y = 0; y < bitmap.GetHeight() && !ink; ++y) ink = bitmap.GetItem(x, y).alpha != 0;
      if (!ink) continue;
      if (columns.second < columns.first) columns.first = x - shift;
      columns.second = x - shift;
    }
    return columns;
  }
  void Image(MRectT<int> const& d) {
    if (inks.empty()) return;
    MRectT<int> const shown = d.Intersection(target.GetClipRect());
    if (shown.IsEmpty()) return;
    if (pointer.IsEmpty())
      pointer = shown;
    else
      pointer.Unite(shown);
  }
};

// The main shape's slider in a window of its own, as a plug-in shows the editor, in both grids on
// both work areas: the window fits the work area, and wherever the knob stands the shape's text
// is painted whole, inside the slider and clear of the knob, the widest mixes of two names
// included.
TEST_F(WindowSizesTest, TheShapeSliderShowsEveryMixWholeBesideItsKnob) {
  struct Grid {
    char const* name;
    int layout;
  } const grids[] = {{"five columns", 1}, {"three columns", -1}};
  for (MRectT<int> const& area : {LargeWorkArea, SmallWorkArea}) {
    system.SetWorkArea(area);
    for (Grid const& grid : grids) {
      std::string const where = std::string(grid.name) + " on " + std::to_string(area.right + 1);
      SCOPED_TRACE(where);
      MWindow host(nullptr, MString("ShapeHost"), MString("Signal generator"), 1);
      host.Flags.AutoSaveState = false;
      auto* signal = new MSignalGeneratorEditor(&host, MString("signal"), MSignalGeneratorEditor::Storage(),
                                                MEditorMode::Sliders, grid.layout);
      host.SetClientLayout(signal);
      host.Show();
      edtest::PumpAll();
      ExpectUsable(host, area, "opened");
      auto* slider = dynamic_cast<MTracker*>(signal->ParameterControls[0]);
      ASSERT_NE(slider, nullptr);
      MStyle* style = slider->GetEffectiveStyle();
      ASSERT_NE(style, nullptr);
      for (int step = 0; step <= 1500; ++step) {
        double const position = step / 100.0;
        signal->GetGenerator().Value = position;
        signal->Actualise();
        InkDrawer drawer(*slider, *style, slider->GetSizeInUse());
        EXPECT_FALSE(style->PaintBackground(*slider, drawer)) << "the style paints the slider's text";
        std::string const text = Text(MSignalGenerator::GetText(position));
        SCOPED_TRACE(std::to_string(position) + " " + text);
        // Whole, or parted at its comma on either side of the knob.
        std::string shown;
        for (InkDrawer::Ink const& ink : drawer.inks) shown += (shown.empty() ? "" : " ") + ink.text;
        ASSERT_EQ(shown, text);
        ASSERT_FALSE(drawer.pointer.IsEmpty());
        for (InkDrawer::Ink const& ink : drawer.inks) {
          SCOPED_TRACE(ink.text);
          EXPECT_EQ(ink.clipped, ink.whole) << "the text is cut";
          EXPECT_GE(ink.clipped.first, slider->ClientRect.left);
          EXPECT_LE(ink.clipped.second, slider->ClientRect.right);
          EXPECT_TRUE(ink.clipped.second < drawer.pointer.left || ink.clipped.first > drawer.pointer.right)
              << "ink " << ink.clipped.first << ".." << ink.clipped.second << " under the knob " << drawer.pointer.left
              << ".." << drawer.pointer.right;
        }
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace

namespace {

// Every check box and button with info below the control.
void CollectInfoBoxes(MControl& control, std::vector<MControl*>& boxes) {
  for (int i = 0; i < control.Children.GetCount(); ++i) {
    MControl& child = *control.Children[i];
    if (!child.IsVisible()) continue;
    if (dynamic_cast<MCheckBoxWithInfo*>(&child) || dynamic_cast<MButtonWithInfo*>(&child)) boxes.push_back(&child);
    CollectInfoBoxes(child, boxes);
  }
}

// The envelope's "Point properties" popup with both snap rows measures to its content: a few
// hundred pixels wide on either work area, every info text wrapped whole within its box, and the
// snap buttons small at their boxes' right.
TEST_F(WindowSizesTest, ThePointPropertiesPopupMeasuresToItsContent) {
  for (MRectT<int> const& area : {LargeWorkArea, SmallWorkArea}) {
    SCOPED_TRACE(area.right + 1);
    system.SetWorkArea(area);
    MOnNotifyParams click(editor);
    editor->OnEditEnvelope(click);
    MSignalGeneratorEnvelopeEditor& shape = *editor->EnvelopeWindow;
    // The grid of the last paint offers the snap rows.
    for (double at : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      shape.GraphEditor->SnapX.Add(at);
      shape.GraphEditor->SnapY.Add(at);
    }
    MPointerList<MEnvelopeItem> list;
    list.Add(shape.Graph->Envelope->points[1]);
    bool seen = false;
    system.ScriptCall([&] {
      auto* menu = dynamic_cast<MEnvelopeGraphMenu*>(system.GetInnermostModalWindow());
      ASSERT_NE(menu, nullptr);
      seen = true;
      EXPECT_EQ(Text(menu->Caption), "Point properties");
      MVector2DT<int> const size = menu->GetSizeInUse();
      // Two boxes side by side: the widest pair is two buttons whose one-line rows do not wrap.
      EXPECT_LE(size.x, 820) << SizeText(size);
      EXPECT_LE(menu->Position.x + size.x - 1, area.right) << SizeText(size);
      EXPECT_LE(menu->Position.y + size.y - 1, area.bottom) << SizeText(size);
      std::vector<MControl*> boxes;
      CollectInfoBoxes(*menu, boxes);
      EXPECT_GE(boxes.size(), 10u);
      for (MControl* box : boxes) {
        int const height = box->GetPlasticSize(0, box->Size.x);
        EXPECT_LE(height, box->Size.y) << Text(box->ID) << ": the wrapped text is cut";
        EXPECT_GE(box->Size.x, box->MinimalSize.x) << Text(box->ID) << ": narrower than its text";
        if (dynamic_cast<MButtonWithInfo*>(box)) {
          box->Flags.AutoDetectMinimalSize = true;
          box->DetectMinimalSize();
          EXPECT_GE(box->Size.x, box->MinimalSize.x) << Text(box->ID) << ": a button's row is cut";
        }
      }
      for (char const* id : {"SnapX", "SnapY"}) {
        MControl* units = kbdtest::Find(*menu, id);
        MControl* box = kbdtest::Find(*menu, id[4] == 'X' ? "SnaptogridX" : "SnaptogridY");
        ASSERT_NE(units, nullptr) << id;
        ASSERT_NE(box, nullptr) << id;
        EXPECT_LT(units->Size.x, box->Size.x / 3) << id;
      }
    });
    system.ScriptEndModal(MModalValue::Cancel, MString("EnvelopeMenu"));
    MEnvelopeGraph::MenuRunner(*shape.Graph, *shape.GraphEditor, MVector2DT<int>(10, 10), list, 1);
    EXPECT_TRUE(seen);
    CloseAll();
  }
}

}  // namespace
