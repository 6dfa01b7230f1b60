/*
 * Drives the signal generator editor through its controls, menu and handlers, then reads the
 * result back from the generator it edits. The fixture makes an editor either directly or from
 * XML, and its helpers find the parameter grid and stand in for a user's menu choice. Events are
 * counted by small listeners, and where a control is worked the queued events are pumped before
 * the counts are read. Several tests change process-wide state such as the editor mode, the system
 * path root or the module pointers, and set it back before they end so that the next test starts
 * clean.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editors/MGraphEditor.h"
#include "editors/MSignalGeneratorEditor.h"
#include "editors/MSignalGeneratorViewer.h"
#include "gui/MLayoutGrid.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MSystemPathTestSeam.h"
#include "io/MXmlItem.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"

namespace {

using E = MSystemEventParams;
using Editor = MSignalGeneratorEditor;

// Keeps the item of each event in order of arrival, so a test can compare which items came, how
// many and in what order with a single vector.
struct ItemCounter : MEventTarget {
  void OnItem(MOnItemParams<int>& p) { items.push_back(p.item); }
  std::vector<int> items;
};

// Its module closes the font library when it goes, so it must outlive the fixture's fonts.
struct SigEditorModuleHolder {
  MModule module;
};

// The holder is the first base on purpose: bases are built in the order listed and destroyed in
// reverse, so the module exists before the control fixture and goes after it. Swapping the two
// would break that.
class SignalEditorTest : private SigEditorModuleHolder, public edtest::ControlTest {
protected:
  MModule& Module() { return module; }

  // Tests assign the static mode freely, even in loops that an assertion may leave early, so it is
  // put back here and not in the test bodies.
  void TearDown() override { MWindows::EditorMode = savedMode; }

  // An empty Storage leaves the editor with a generator of its own; passing a pointer in Storage
  // makes it edit that generator instead.
  Editor* Make(int mode, int layout) {
    return new Editor(&window, MString("sg"), Editor::Storage(), mode, layout);
  }
  // Gives null when the XML builds something other than this editor, so callers check the result
  // before using it.
  Editor* FromXml(char const* text) { return dynamic_cast<Editor*>(BuildFromXml(text)); }
  // The columns of the grid the parameter controls are laid in.
  static int GridColumns(Editor& editor) {
    // The grid is looked up by type among the layouts of the page's first child, so the helper
    // depends on the trackers being child 0. Without a grid it returns 0, which matches no
    // expected width.
    MControl& trackers = *editor.NormalPage->Children[0];
    for (int i = 0; i < trackers.Layouts.GetCount(); ++i)
      if (auto* grid = dynamic_cast<MLayoutGrid*>(trackers.Layouts[i])) return grid->Columns;
    return 0;
  }
  // Plays a menu choice without any mouse input: it opens the menu, writes the chosen id as the
  // menu's result and calls the handler with the menu as sender. A failed assertion here leaves
  // this helper, not the calling test.
  static void Choose(Editor& editor, int id) {
    MOnNotifyParams empty;
    editor.OnContextMenu(empty);
    ASSERT_NE(editor.ContextMenu, nullptr);
    editor.ContextMenu->ResultID = id;
    MOnNotifyParams closed(editor.ContextMenu);
    editor.OnContextMenuHandler(closed);
  }

  // Read when the fixture is constructed, which is before a test body can change the mode.
  MEditorMode::Enum savedMode = MWindows::EditorMode;
};

TEST_F(SignalEditorTest, GridWidthFollowsTheLayoutAndTheMode) {
  // Layout 2 gives 5 columns and layout -1 gives 3 in every mode. With layout 0 the mode decides:
  // Buttons gives 5, Sliders and Knobs give 3.
  struct Case {
    int layout;  // 2: made from XML
    MEditorMode::Enum mode;
    int columns;
  } const cases[] = {
      {2, MEditorMode::Sliders, 5},  {2, MEditorMode::Knobs, 5},  {2, MEditorMode::Buttons, 5},
      {-1, MEditorMode::Sliders, 3}, {-1, MEditorMode::Knobs, 3}, {-1, MEditorMode::Buttons, 3},
      {0, MEditorMode::Sliders, 3},  {0, MEditorMode::Knobs, 3},  {0, MEditorMode::Buttons, 5},
  };
  for (Case const& c : cases) {
    // Set before the editor is made. Make passes -1 as the editor's own mode, so this global is
    // what the grid width can follow.
    MWindows::EditorMode = c.mode;
    Editor* editor = c.layout == 2 ? FromXml("<signalgeneratoreditor id=\"sg\"/>")
                                   : Make(-1, c.layout);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GridColumns(*editor), c.columns) << c.layout << " mode " << c.mode;
    EXPECT_EQ(editor->GetGridColumns(), c.columns);
    EXPECT_EQ(editor->EditorMode, -1) << "kept for the windows it opens";
    if (c.layout == 2) {
      EXPECT_EQ(editor->GetGenerator().Value, MSignalGenerator::Sine) << "a default generator";
    }
    delete editor;
  }
}

TEST_F(SignalEditorTest, TypeNamesAShapeInAnyCase) {
  Editor* editor = FromXml("<signalgeneratoreditor type=\"SAW\"/>");
  ASSERT_NE(editor, nullptr);
  // "SAW" is matched without regard to case and sets Value to 12. A name that is not in the list
  // throws MException and does not fall back to a default shape.
  EXPECT_EQ(editor->GetGenerator().Value, 12.0);
  for (char const* bad : {"<signalgeneratoreditor type=\"\"/>", "<signalgeneratoreditor type=\"Square\"/>"})
    EXPECT_THROW(FromXml(bad), MException) << bad;
}

TEST_F(SignalEditorTest, ModesShowTheirPageAndConvertSwitchesToHarmonics) {
  Editor* editor = Make(MEditorMode::Sliders, 1);
  Fill(*editor);
  edtest::ChangeCounter changes;
  editor->OnChange.Add(&changes, &edtest::ChangeCounter::OnNotify);
  MSignalGenerator& g = editor->GetGenerator();
  // Checks everything that depends on the mode at once: 0 is Normal and 1 is Harmonics. Converting
  // makes sense from the normal page, so its button is enabled in mode 0 and disabled in mode 1.
  auto shown = [&](int mode) {
    EXPECT_EQ(editor->ModeButtons[0]->IsSwitched(), mode == 0);
    EXPECT_EQ(editor->ModeButtons[1]->IsSwitched(), mode == 1);
    EXPECT_EQ(editor->NormalPage->Flags.Visible, mode == 0);
    EXPECT_EQ(editor->HarmonicsPage->Flags.Visible, mode == 1);
    EXPECT_EQ(editor->ConvertButton->Flags.Enabled, mode == 0);
  };
  shown(0);
  // Writing the mode into the generator goes past the editor, so UpdateModeButtons is called to
  // bring the buttons and pages into line.
  g.Mode = MSignalGeneratorMode::Harmonics;
  editor->UpdateModeButtons();
  shown(1);
  g.Mode = MSignalGeneratorMode::Normal;
  editor->UpdateModeButtons();
  system.ClickControl(window, MString("ConvertToHarmonics"));
  edtest::PumpAll();
  EXPECT_EQ(g.Mode, MSignalGeneratorMode::Harmonics);
  shown(1);
  EXPECT_GE(changes.count, 1);
  // The mode buttons carry their mode.
  MOnNotifyParams fromNormal(editor->ModeButtons[0]);
  editor->OnModeChange(fromNormal);
  EXPECT_EQ(g.Mode, MSignalGeneratorMode::Normal);
  shown(0);
}

TEST_F(SignalEditorTest, ShapeMenuSetsShapesAndFlipsNormalize) {
  Editor* editor = Make(MEditorMode::Sliders, 1);
  Fill(*editor);
  MSignalGenerator& g = editor->GetGenerator();
  // A value between two shapes. Choosing item 11 has to replace it whole: 11.0, not 11.37.
  g.Value = 7.37;
  Choose(*editor, 11);
  EXPECT_EQ(g.Value, 11.0) << "Rectangle, exactly";
  EXPECT_EQ(editor->ShapeValue.Variable.Get(), 11.0);
  EXPECT_EQ(Text(MSignalGenerator::TypeNames[11]), "Rectangle");

  // Runs from both starting values, because a command that merely set or merely cleared the flag
  // would pass with one of them.
  for (bool normalise : {true, false}) {
    g.Normalize = normalise;
    MOnNotifyParams empty;
    editor->OnContextMenu(empty);
    MMenu& menu = *editor->ContextMenu;
    // These checks come before Choose, which calls OnContextMenu again; the menu reference should
    // not be used after that.
    MMenuItem* last = menu.GetItem(menu.GetCount() - 1);
    EXPECT_EQ(last->ID, 102);
    EXPECT_EQ(menu.GetItem(0)->ID, 0);
    Choose(*editor, 102);
    EXPECT_EQ(g.Normalize, !normalise);
  }
  // Nothing chosen, or an id no item has, changes nothing.
  g.Value = 3;
  // The ids are tried one after another on the same value, so a single check at the end catches a
  // change made by any of them.
  for (int id : {-1, 16, 99, 103}) Choose(*editor, id);
  EXPECT_EQ(g.Value, 3.0);
}

TEST_F(SignalEditorTest, MenuRandomizeMixesTheGeneratorsPresets) {
  MTempFolder folder;
  std::filesystem::create_directories(folder.At("root"));
  ScopedEnvironment home("HOME", folder.At("home").c_str());
  MSetSystemPathRootForTests(folder.M("root"));
  Module().name = "synth";
  // The presets file is found below HOME in a folder with the module's name, so the name, this
  // pointer and the file all have to be in place before the random command runs.
  MApplicationInstance = &Module();
  folder.WriteFile("home/Library/Application Support/Quorvant/synth/MSignalGeneratorpresets.xml",
                   "<MSignalGeneratorpresets><preset name=\"a\" value=\"2\"/><preset name=\"b\" value=\"2\"/>"
                   "</MSignalGeneratorpresets>");
  Editor* editor = Make(MEditorMode::Sliders, 1);
  Fill(*editor);
  // Both presets hold 2, so any mix of them is 2 whatever the random weights are. Starting from 9
  // shows that the command did write the value.
  editor->GetGenerator().Value = 9;
  Choose(*editor, 101);
  EXPECT_EQ(editor->GetGenerator().Value, 2.0);
  // The pointer and the path root are cleared before the test ends, as the temporary folder is
  // removed and the module belongs to the fixture.
  MApplicationInstance = nullptr;
  MSetSystemPathRootForTests(MString());
}

TEST_F(SignalEditorTest, HarmonicAxisLabelsMarkTheBarBorders) {
  Editor* editor = Make(MEditorMode::Sliders, 1);
  // Three bars have four borders, so the labels 0 to 3 stand at 0, 1/3, 2/3 and 1 along the axis.
  editor->GetGenerator().Harmonics.Count = 3;
  editor->ActualiseHarmonicsAxisRenderer();
  std::vector<std::pair<double, std::string>> labels;
  editor->Graphs->Axis.WithLabels([&](auto& list) {
    for (int i = 0; i < list.GetCount(); ++i) labels.emplace_back(list[i]->Value, Text(list[i]->Caption.Data().text));
  });
  ASSERT_EQ(labels.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(labels[i].first, i / 3.0);
    EXPECT_EQ(labels[i].second, std::to_string(i));
  }
  // Both graphs point at the same axis object, so one update of the labels serves magnitudes and
  // phases alike.
  EXPECT_EQ(editor->Graphs->MagnitudesEditor->AxisX, &editor->Graphs->Axis);
  EXPECT_EQ(editor->Graphs->PhasesEditor->AxisX, &editor->Graphs->Axis);
}

// A count from a preset or a state may be anything: the bars and labels stay within 256.
TEST_F(SignalEditorTest, AnyHarmonicCountStaysWithinTheTables) {
  Editor* editor = Make(MEditorMode::Sliders, 1);
  Fill(*editor);
  MSignalGenerator& g = editor->GetGenerator();
  g.Mode = MSignalGeneratorMode::Harmonics;
  editor->UpdateModeButtons();
  // The bar counts checked below are those of a real paint, so the window needs a renderer and has
  // to be initialized before the first Invalidate.
  window.ControlType = MControlType::Window;
  window.Renderer = new MRenderer_MBitmap(0, 1);
  window.Renderer->Initialize(windows);
  window.Initialize();
  edtest::ChangeCounter paints;
  editor->Graphs->MagnitudesEditor->OnPaint.Add(&paints, &edtest::ChangeCounter::OnNotify);
  // The count is held to 0..256 and there is one label more than bars: 100000 becomes 256 bars and
  // 257 labels, -5 becomes 0 bars and 1 label.
  struct Case {
    int count;
    int labels;
  } const cases[] = {{100000, 257}, {300, 257}, {-5, 1}, {0, 1}, {256, 257}, {3, 4}};
  for (Case const& c : cases) {
    g.Harmonics.Count = c.count;
    editor->ActualiseHarmonicsAxisRenderer();
    int labels = 0;
    editor->Graphs->Axis.WithLabels([&](auto& list) { labels = list.GetCount(); });
    EXPECT_EQ(labels, c.labels) << c.count;
    // The paint counter must rise in every round; otherwise the bar counts below could be left
    // over from the previous case.
    int const before = paints.count;
    window.Invalidate();
    window.PerformInvalidate();
    system.Update(window);
    ASSERT_GT(paints.count, before) << "painted";
    MGraphEditor& bars = *editor->Graphs->MagnitudesEditor;
    // Wide enough for 300 bars of a pixel: an unbounded count would be drawn past the table.
    ASSERT_GE(bars.Field.right - bars.Field.left + 1, 300);
    for (MSignalGeneratorEditor::HarmonicBars* graph : {&editor->Graphs->Magnitudes, &editor->Graphs->Phases})
      EXPECT_EQ(*graph->Count, c.labels - 1) << "the bars painted for " << c.count;
    MSystemEventParams press;
    press.type = E::LeftDown;
    press.buttons = E::LeftButton;
    // Three pixels inside the right edge and halfway up, where the last of the drawn bars lies.
    // The release that follows ends the drag before the next case.
    press.x = bars.TotalPosition.x + bars.Size.x - 3;
    press.y = bars.TotalPosition.y + bars.Size.y / 2;
    system.SendInput(window, press);
    press.type = E::LeftUp;
    press.buttons = 0;
    system.SendInput(window, press);
    edtest::PumpAll();
    EXPECT_EQ(g.Harmonics.Count, c.count) << "the generator's count is left as it is";
    EXPECT_EQ(g.Harmonics.Phases[255], 0.0f) << "nothing written past the bars";
  }
}

TEST_F(SignalEditorTest, HarmonicsRandomNudgesWithCtrlAndDrawsAnewWithout) {
  Editor* editor = Make(MEditorMode::Sliders, 1);
  Fill(*editor);
  MSignalGenerator& g = editor->GetGenerator();
  g.Mode = MSignalGeneratorMode::Harmonics;
  editor->UpdateModeButtons();
  window.Initialize();
  edtest::ChangeCounter generatorChanges;
  editor->OnHarmonicGeneratorChange.Add(&generatorChanges, &edtest::ChangeCounter::OnNotify);
  for (bool ctrl : {true, false}) {
    // A copy, not a reference, so it still holds the old settings after the click.
    MSignalGenerator::HarmonicsSettings const before = g.Harmonics;
    system.SetHeldButtons(ctrl ? E::ControlKey : 0);
    MButton* random = nullptr;
    for (int i = 0; i < editor->HarmonicsPage->Children.GetCount(); ++i)
      if (Text(editor->HarmonicsPage->Children[i]->ID) == "Random")
        random = dynamic_cast<MButton*>(editor->HarmonicsPage->Children[i]);
    ASSERT_NE(random, nullptr);
    random->OnClick.ExecuteImmediately(MOnClickParams(random, 0, 0));
    edtest::PumpAll();
    if (ctrl) {
      EXPECT_EQ(g.Harmonics.Seed, before.Seed) << "nudged";
      // A nudge moves each setting by at most 0.1; the 1e-12 leaves room for floating-point
      // rounding in the subtraction.
      EXPECT_LE(std::abs(g.Harmonics.Harmonicity - before.Harmonicity), 0.1 + 1e-12);
      EXPECT_LE(std::abs(g.Harmonics.Fullness - before.Fullness), 0.1 + 1e-12);
    } else {
      EXPECT_NE(g.Harmonics.Seed, before.Seed) << "drawn anew";
    }
    // The counter runs on over both rounds: 1 after the Ctrl click and 2 after the plain one, so
    // each click reports exactly one change.
    EXPECT_EQ(generatorChanges.count, ctrl ? 1 : 2);
  }
  system.SetHeldButtons(0);
}

TEST_F(SignalEditorTest, AdvancedHarmonicTagsNameHarmonicAndKind) {
  Editor* editor = Make(MEditorMode::Sliders, 1);
  ItemCounter levels, phases;
  editor->OnHarmonicLevelChange.Add(&levels, &ItemCounter::OnItem);
  editor->OnHarmonicPhaseChange.Add(&phases, &ItemCounter::OnItem);
  MControl tagged(nullptr, MString("tagged"));
  // The tag is twice the item plus the kind, 0 for level and 1 for phase: 6 is the level of item
  // 3, 7 its phase, 0 the level of item 0 and 13 the phase of item 6.
  for (int tag : {6, 7, 0, 13}) {
    tagged.Properties.SetInt(0, tag);
    MOnNotifyParams p(&tagged);
    editor->OnShapeHarmonicChangeHandler(p);
  }
  EXPECT_EQ(levels.items, (std::vector<int>{3, 0})) << "at once, harmonic 5 is item 3";
  EXPECT_EQ(phases.items, (std::vector<int>{3, 6}));
}

TEST_F(SignalEditorTest, HelpAppendsTheDocumentationAndStateKeepsTheGenerator) {
  MTempFolder folder;
  std::filesystem::create_directories(folder.At("root"));
  MSetSystemPathRootForTests(folder.M("root"));
  folder.WriteFile("root/Library/Application Support/Quorvant/Data/Doc/F_SignalGenerator.txt", " More.");
  MModule* const savedModule = MModuleInstance;
  MModuleInstance = &Module();
  Editor* editor = Make(MEditorMode::Sliders, 1);
  // The documentation is joined on as it stands, so the space between the sentences comes from the
  // file's own text. An empty message stays empty and does not show the documentation alone.
  struct Case {
    char const* help;
    char const* info;
  } const cases[] = {{"", ""}, {"Edits.", "Edits. More."}};
  for (Case const& c : cases) {
    editor->SetHelpMessage(MString(c.help));
    MXmlItem item;
    item.SetName(MString("help"));
    editor->GetHelpInfo(item);
    EXPECT_EQ(Text(item.GetAttribute(MString("info"), MString("(none)"))), c.info);
  }
  EXPECT_TRUE(editor->HasHelpInfo());
  MModuleInstance = savedModule;
  MSetSystemPathRootForTests(MString());

  MSignalGenerator& g = editor->GetGenerator();
  g.Value = 9.25;
  g.Smoothness = 0.5;
  g.Operations.Phase = -0.25;
  // Renders Period from the fields just set, so that the comparison at the end is with the curve
  // of these settings and not of the defaults.
  g.Actualise();
  MXmlItem state;
  state.SetName(MString("state"));
  EXPECT_TRUE(editor->SaveState(state));
  ASSERT_NE(state.GetExistingSubItem(MString("value")), nullptr);
  // A fresh editor starts from defaults, so values that match must have come through the saved
  // state.
  Editor* other = Make(MEditorMode::Sliders, 1);
  other->LoadState(state);
  EXPECT_EQ(other->GetGenerator().Value, 9.25);
  EXPECT_EQ(other->GetGenerator().Smoothness, 0.5);
  EXPECT_EQ(other->GetGenerator().Operations.Phase, -0.25);
  for (int i = 0; i < MSignalGenerator::PeriodSize; i += 512)
    EXPECT_EQ(other->GetGenerator().Period[i], g.Period[i]) << "rendered from the loaded settings";
}

TEST_F(SignalEditorTest, ParameterControlsWriteTheGeneratorAndViewerPhaseIsReFired) {
  Editor* editor = Make(MEditorMode::Sliders, 1);
  Fill(*editor);
  edtest::ChangeCounter parameters, phases;
  editor->OnParameterChange.Add(&parameters, &edtest::ChangeCounter::OnNotify);
  editor->OnPhaseChange.Add(&phases, &edtest::ChangeCounter::OnNotify);
  // Assigning the variable alone is not the user's change; ExecuteOnChange on the matching control
  // is what carries it to the generator and raises OnParameterChange.
  editor->SmoothnessValue.Variable = 0.75;
  editor->ParameterControls[3]->ExecuteOnChange();
  edtest::PumpAll();
  EXPECT_EQ(editor->GetGenerator().Smoothness, 0.75);
  EXPECT_EQ(parameters.count, 1);
  // The viewer holds a pointer to the generator's own phase, so the wheel event writes it
  // directly. The editor then passes the change on as one OnPhaseChange.
  EXPECT_EQ(editor->Viewer->Phase, &editor->GetGenerator().Operations.Phase);
  MSystemEventParams wheel;
  wheel.type = E::Wheel;
  wheel.wheel = 120;
  editor->Viewer->Event(wheel);
  edtest::PumpAll();
  EXPECT_DOUBLE_EQ(editor->GetGenerator().Operations.Phase, 0.01);
  EXPECT_EQ(phases.count, 1);
}

// An outside generator is edited in place.
TEST_F(SignalEditorTest, AnOutsideGeneratorIsEditedInPlace) {
  auto outside = std::make_unique<MSignalGenerator>();
  outside->Value = 4;
  auto* editor = new Editor(&window, MString("sg"), Editor::Storage(outside.get()), MEditorMode::Buttons, 0);
  EXPECT_EQ(&editor->GetGenerator(), outside.get());
  EXPECT_EQ(editor->ShapeValue.Variable.Get(), 4.0);
  Choose(*editor, 0);
  EXPECT_EQ(outside->Value, 0.0);
  // The editor goes first, while the generator it points to is still alive; the unique_ptr frees
  // the generator afterwards.
  delete editor;
}

}  // namespace
