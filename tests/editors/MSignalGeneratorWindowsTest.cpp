/*
 * Drives the sub-windows of a signal generator editor through their click handlers, events and
 * preset calls, then checks the generator's state, the windows' controls and the files they leave.
 * The fixture makes one editor, and the sub-windows edit that editor's generator in place, so the
 * tests read results straight from it. Modal dialogs are answered by scripts queued before the
 * call that opens them, and a pending count of zero afterwards shows that the scripts were used
 * up. Queued events are delivered by PumpAll, so it stands between firing such an event and
 * checking what it did.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/MException.h"
#include "editors/MEnvelopeEditor.h"
#include "editors/MSignalGeneratorEditor.h"
#include "editors/MSignalGeneratorEditorAdvanced.h"
#include "editors/MSignalGeneratorEditorHarmonicsGenerator.h"
#include "editors/MSignalGeneratorSubEditors.h"
#include "gui/MDocumentationContext.h"
#include "gui/MLayoutGrid.h"
#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MSystemPathTestSeam.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "lists/MFileDialog.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/editors/EditorProgramTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "tools/audiofixtures/MAudioFixtures.h"
#include "widgets/MEdit.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MStatic.h"
#include "widgets/MTracker.h"
#include "widgets/MValueButton.h"

namespace {

// A signal generator editor in the program "synth": a temporary HOME for the presets and a
// sandbox for sample files.
class SignalWindowsTest : public edtest::ProgramTest<edtest::ControlTest> {
protected:
  // The program is entered before the control fixture is set up and the editor is made, so
  // whatever they look up in the program's folders falls inside the temporary home.
  void SetUp() override {
    EnterProgram("synth");
    ControlTest::SetUp();
    editor = new MSignalGeneratorEditor(&window, MString("sg"), MSignalGeneratorEditor::Storage(), 0, 1);
    Fill(*editor);
  }
  void TearDown() override { LeaveProgram(); }
  // Counts the registered windows with this ID; each comparison adds 0 or 1. Tests use it to prove
  // that a second opening does not leave the first window behind.
  int WindowsNamed(char const* id) {
    int n = 0;
    for (int i = 0; i < windows.Windows.GetCount(); ++i) n += Text(windows.Windows[i]->ID) == id;
    return n;
  }
  // Where a file of the user's own lands for "synth" under the temporary home. It only builds the
  // path, so tests can also ask for a file that must not exist.
  std::string UserFile(char const* name) {
    return folder.At(std::string("home/Library/Application Support/Quorvant/synth/") + name);
  }

  MSignalGenerator& Generator() { return editor->GetGenerator(); }
  // Builds an advanced window directly on the editor's generator, without going through
  // OnAdvanced. The test owns it, so it is destroyed at the end of the test body, before TearDown
  // leaves the program.
  std::unique_ptr<MSignalGeneratorEditorAdvanced> Make(MEditorMode::Enum mode) {
    return std::make_unique<MSignalGeneratorEditorAdvanced>(Generator(), *editor, mode);
  }
  // A mono 16-bit WAV file in the sandbox; returns its absolute path.
  std::string WriteWav(char const* name, std::vector<short> const& samples, long long dataLength = -1) {
    audiofixtures::Wav wav;
    for (short s : samples) wav.data += audiofixtures::Le16(s);
    // The length goes in apart from the bytes, so a test can declare more data than the file
    // holds.
    wav.dataLength = dataLength;
    folder.WriteFile(name, audiofixtures::MakeWAV(wav));
    return folder.At(name);
  }
  // Picks the file in the next file dialog and confirms.
  void ChooseSample(std::string const& path, std::string const& caption = "Load custom sample") {
    // The script runs later, inside the modal loop of the load call, so it captures its strings by
    // value: the caller's temporaries are gone by then.
    system.ScriptCall([this, path, caption] {
      auto* dialog = dynamic_cast<MFileDialog*>(system.GetInnermostModalWindow());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(Text(dialog->Caption), caption);
      std::size_t const slash = path.rfind('/');
      // The folder goes in without its leading and trailing slash. For "/tmp/root/tone.wav" the
      // last slash is at 9, so substr(1, 8) gives "tmp/root" and the file name is "tone.wav".
      dialog->SetSubPath(Utf8(path.substr(1, slash - 1)), 1);
      dialog->SetFileName(Utf8(path.substr(slash + 1)), 1);
      MOnNotifyParams ok(dialog);
      dialog->OnOkClick(ok);
    });
  }
  // Expects an error box with the text and closes it.
  void ExpectError(std::string const& text) {
    // Two actions are queued: the first reads the box while it is still open, the second presses
    // its button. In the other order there would be no box left to read. When a file is chosen
    // first, ChooseSample must be called before this.
    system.ScriptCall([this, text] {
      auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(box, nullptr) << text;
      EXPECT_EQ(Text(box->InfoStatic->GetContent().GetText()), text);
    });
    system.ScriptClick(MString(), MString("Button0"));
  }
  // A copy of the whole period, so that a later comparison still sees the old values after a load
  // has written into the generator's buffer.
  std::vector<float> CustomSample() {
    return std::vector<float>(Generator().CustomSample, Generator().CustomSample + MSignalGenerator::PeriodSize);
  }

  MSignalGeneratorEditor* editor = nullptr;
};

TEST_F(SignalWindowsTest, OpeningAWindowAgainLeavesOne) {
  // The envelope and step windows share one body. The second call may return a different pointer;
  // what counts is that it is not null and that one window with the ID remains.
  for (bool envelope : {true, false}) {
    char const* const id = envelope ? "SignalGenerator_EnvelopeEditor" : "SignalGenerator_StepSequencer";
    auto open = [&] {
      MOnNotifyParams click(editor);
      if (envelope)
        editor->OnEditEnvelope(click);
      else
        editor->OnEditStep(click);
      // The two members have different pointer types, so both are cast to their common base for
      // the conditional expression to compile.
      return envelope ? static_cast<MControl*>(editor->EnvelopeWindow) : static_cast<MControl*>(editor->StepWindow);
    };
    ASSERT_NE(open(), nullptr) << id;
    EXPECT_NE(open(), nullptr) << id;
    EXPECT_EQ(WindowsNamed(id), 1) << id;
  }
}

TEST_F(SignalWindowsTest, CustomShapePresetsKeepToTheirOwnFile) {
  MOnNotifyParams click(editor);
  editor->OnEditEnvelope(click);
  MSignalGeneratorEnvelopeEditor& shape = *editor->EnvelopeWindow;
  EXPECT_EQ(Text(shape.Presets.ManagerName), "MSignalGeneratorCustomShape");
  EXPECT_EQ(Text(shape.Caption), "Edit signal shape");
  shape.Presets.AddPreset();
  edtest::PumpAll();
  // The file name is the manager name followed by "presets.xml", so a wrong manager name would put
  // these presets into another editor's list. The next check makes sure that did not happen.
  EXPECT_TRUE(std::filesystem::exists(UserFile("MSignalGeneratorCustomShapepresets.xml")));
  EXPECT_FALSE(std::filesystem::exists(UserFile("menvelopepresets.xml")));
}

TEST_F(SignalWindowsTest, StepSequencerEditsTheGeneratorsSteps) {
  struct ItemTrace : MEventTarget {
    void OnItem(MOnItemParams<int>& p) { items.push_back(p.item); }
    std::vector<int> items;
  } steps, types;
  // Two separate recorders, so the test can tell that one edit raised both the step event and the
  // type event, each with the index of the step.
  editor->OnStepChange.Add(&steps, &ItemTrace::OnItem);
  editor->OnStepTypeChange.Add(&types, &ItemTrace::OnItem);
  MSignalGenerator& g = editor->GetGenerator();
  // The depth is set both in the generator and in the editor's own value, so the two agree when
  // the editor renders again. The last check relies on the steps having an effect on the period.
  g.StepDepth = 1;
  editor->StepDepthValue.Variable = 1.0;
  MOnNotifyParams click(editor);
  editor->OnEditStep(click);
  MSignalGeneratorStepSequencerEditor& window = *editor->StepWindow;
  EXPECT_EQ(Text(window.Caption), "Step sequencer");
  // The window holds a pointer to the generator's own step count, not a copy, so the two cannot
  // drift apart.
  EXPECT_EQ(window.Count, &g.StepItemCount);
  // Taken after the window has opened and before the edit, so a difference at the end comes from
  // the edit and not from the opening.
  std::vector<float> const before(g.Period, g.Period + MSignalGenerator::PeriodSize);
  // The type is selected before the value is set, because a single edit of step 2 has to leave
  // both 0.5 in StepValues[2] and 3 in StepTypes[2].
  window.SelectedType = 3;
  window.SetItem(2, 0.5);
  // The change event is fired by hand, with the window's MGraph base as its sender. It goes
  // through the global event processor, so nothing below may be checked before PumpAll.
  window.OnItemChange.Execute(MEventProcessor::Global, MOnItemParams<int>(static_cast<MGraph*>(&window), 2));
  edtest::PumpAll();
  EXPECT_EQ(g.StepValues[2], 0.5f);
  EXPECT_EQ(g.StepTypes[2], 3);
  EXPECT_EQ(steps.items, (std::vector<int>{2}));
  EXPECT_EQ(types.items, (std::vector<int>{2}));
  EXPECT_NE(std::vector<float>(g.Period, g.Period + MSignalGenerator::PeriodSize), before)
      << "the editor rendered the new steps";
}

// Records who sent each notification and which index each item event carried. A sender that is not
// an MControl is stored as null but still counts, so the size of the list is the number of events.
struct AdvancedEventTrace : MEventTarget {
  void OnNotify(MOnNotifyParams& p) { senders.push_back(dynamic_cast<MControl*>(p.sender)); }
  void OnItem(MOnItemParams<int>& p) { items.push_back(p.item); }
  std::vector<MControl*> senders;
  std::vector<int> items;
};

TEST_F(SignalWindowsTest, TheAdvancedButtonLeavesOneWindowAndItsPresetManager) {
  auto* button = kbdtest::Find(*editor, "Advanced");
  ASSERT_NE(button, nullptr);
  for (int i = 0; i < 2; ++i) {
    MOnNotifyParams click(button);
    editor->OnAdvanced(click);
  }
  ASSERT_NE(editor->AdvancedWindow, nullptr);
  EXPECT_EQ(WindowsNamed("SignalGenerator_AdvancedSettings"), 1);
  MSignalGeneratorEditorAdvanced& advanced = *editor->AdvancedWindow;
  EXPECT_EQ(Text(advanced.Caption), "Advanced settings");
  EXPECT_EQ(Text(advanced.Presets.ManagerName), "MSignalGenerator_AdvancedSettings");
  // Compares addresses: the window must work on the editor's generator itself, or its changes
  // would be lost to the editor.
  EXPECT_EQ(&advanced.Generator, &Generator());
}

TEST_F(SignalWindowsTest, ModesGiveTheirShapeGridAndHarmonicControls) {
  struct ModeRow {
    MEditorMode::Enum mode;
    int shapeColumns;
    bool trackers;
  };
  for (ModeRow const& row : {ModeRow{MEditorMode::Sliders, 2, true}, ModeRow{MEditorMode::Knobs, 4, false},
                             ModeRow{MEditorMode::Buttons, 4, false}}) {
    auto advanced = Make(row.mode);
    MControl* shape = kbdtest::Find(*advanced, "Shape");
    ASSERT_NE(shape, nullptr);
    // The panel's first layout is expected to be the grid; the cast gives null for any other kind,
    // and the assertion stops before Columns is read.
    auto* grid = dynamic_cast<MLayoutGrid*>(shape->Layouts[0]);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Columns, row.shapeColumns) << row.mode;
    // A harmonic's level control has the bare number as its ID and its phase control has "phase"
    // appended. The list samples both ends of the range rather than every control.
    for (char const* id : {"1", "2", "8", "2phase", "8phase"}) {
      MControl* control = kbdtest::Find(*advanced, id);
      ASSERT_NE(control, nullptr) << id;
      // Both casts are checked, so a control of some third kind fails in every mode instead of
      // passing as "not a tracker".
      bool const tracker = dynamic_cast<MTracker*>(control) != nullptr;
      bool const button = dynamic_cast<MValueButton*>(control) != nullptr;
      EXPECT_EQ(tracker, row.trackers) << row.mode << " " << id;
      EXPECT_EQ(button, !row.trackers) << row.mode << " " << id;
    }
  }
}

TEST_F(SignalWindowsTest, TransformationsOpenCollapsedOnlyWhenBothEnablesAreOff) {
  struct EnableRow {
    bool shape;
    bool amplitude;
    bool collapsed;
  };
  for (EnableRow const& row :
       {EnableRow{false, false, true}, EnableRow{true, false, false}, EnableRow{false, true, false}}) {
    // The switches are set before the window is made, since the panel's folded state is read right
    // after construction. One enabled transform of either kind is enough to keep the panel open.
    Generator().Operations.TransformEnable = row.shape;
    Generator().Operations.AmplitudeTransformEnable = row.amplitude;
    auto advanced = Make(MEditorMode::Sliders);
    ASSERT_NE(advanced->TransformationsPanel, nullptr);
    EXPECT_EQ(advanced->TransformationsPanel->Flags.Collapsed, row.collapsed) << row.shape << row.amplitude;
  }
}

TEST_F(SignalWindowsTest, HarmonicsTwoToEightAlsoTellTheEditorLevelFromPhase) {
  MOnNotifyParams click(editor);
  editor->OnAdvanced(click);
  MSignalGeneratorEditorAdvanced& advanced = *editor->AdvancedWindow;
  AdvancedEventTrace window, shape, levels, phases;
  advanced.OnChange.Add(&window, &AdvancedEventTrace::OnNotify);
  advanced.OnShapeHarmonicChange.Add(&shape, &AdvancedEventTrace::OnNotify);
  editor->OnHarmonicLevelChange.Add(&levels, &AdvancedEventTrace::OnItem);
  editor->OnHarmonicPhaseChange.Add(&phases, &AdvancedEventTrace::OnItem);
  // Harmonics count from 1 but the editor's events count from harmonic 2, so "2" reports 0,
  // "5phase" reports 3 and "8" reports 6. Harmonic 1 has no index there and tells only the window.
  for (char const* id : {"1", "2", "5phase", "8"}) {
    auto* control = dynamic_cast<MControlValue*>(kbdtest::Find(advanced, id));
    ASSERT_NE(control, nullptr) << id;
    control->ExecuteOnChange();
  }
  edtest::PumpAll();
  EXPECT_EQ(window.senders.size(), 4u);
  // An assertion rather than an expectation, because the next line reads the first sender and must
  // not run on an empty list.
  ASSERT_EQ(shape.senders.size(), 3u) << "harmonic 1 fires only the window's change";
  EXPECT_EQ(Text(shape.senders[0]->ID), "2");
  EXPECT_EQ(levels.items, (std::vector<int>{0, 6}));
  EXPECT_EQ(phases.items, (std::vector<int>{3}));
}

TEST_F(SignalWindowsTest, ALoadedSampleIsOnePeriodNormalisedByItsPeak) {
  std::vector<short> tone(4000);
  // The tone peaks near 8000 of 32767, about a quarter of full scale, so a peak of exactly 1 in
  // the loaded period can only come from normalising.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<short>(8000 * std::sin(i * 0.05));
  std::string const path = WriteWav("root/tone.wav", tone);
  auto advanced = Make(MEditorMode::Sliders);
  AdvancedEventTrace changes;
  advanced->OnChange.Add(&changes, &AdvancedEventTrace::OnNotify);
  ChooseSample(path);
  MOnNotifyParams click(advanced.get());
  advanced->OnLoadCustomSample(click);
  edtest::PumpAll();
  // Nothing pending means that the file dialog really opened and the script confirmed it; a script
  // that never ran would otherwise go unnoticed.
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_TRUE(Generator().HasCustomSample);
  EXPECT_FALSE(advanced->CustomSamplePanel->Flags.Collapsed);
  // Kept as the reference for the failing loads and the cancelled dialog below, which must leave
  // these values untouched.
  std::vector<float> const sample = CustomSample();
  float peak = 0;
  for (float v : sample) peak = std::max(peak, std::fabs(v));
  EXPECT_FLOAT_EQ(peak, 1.0f);
  EXPECT_EQ(changes.senders.size(), 1u);

  // Loads that fail keep the sample and show the loader's text.
  auto wavBytes = [](std::string data, long long dataLength) {
    audiofixtures::Wav wav;
    wav.data = std::move(data);
    wav.dataLength = dataLength;
    return audiofixtures::MakeWAV(wav);
  };
  struct BadSampleRow {
    char const* name;
    std::string bytes;
    char const* error;
  };
  // Three ways to fail. The first declares 1000 bytes and holds 4. The second holds one byte, half
  // of a 16-bit sample, so there is no whole sample to load. The third has no RIFF header at all.
  for (BadSampleRow const& row : {BadSampleRow{"root/short.wav", wavBytes(std::string(4, '\1'), 1000),
                                               "Invalid file contents. Could not load WAV samples."},
                                  BadSampleRow{"root/odd.wav", wavBytes("x", -1), "Empty audio file."},
                                  BadSampleRow{"root/noise.wav", "not audio at all",
                                               "Invalid file contents. The stream is not a RIFF standard file."}}) {
    folder.WriteFile(row.name, row.bytes);
    // Both answers are queued before the load, in the order in which the windows appear: the file
    // dialog, then the error box.
    ChooseSample(folder.At(row.name));
    ExpectError(row.error);
    advanced->OnLoadCustomSample(click);
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.name;
    EXPECT_TRUE(Generator().HasCustomSample) << row.name;
    EXPECT_EQ(CustomSample(), sample) << row.name;
  }
  system.ScriptEndModal(MModalValue::Cancel);
  advanced->OnLoadCustomSample(click);
  EXPECT_EQ(CustomSample(), sample) << "cancel";
  EXPECT_EQ(changes.senders.size(), 1u);
}

TEST_F(SignalWindowsTest, PresetsWriteOnlyWhatIsOnAndLoadTheirFallbacks) {
  auto advanced = Make(MEditorMode::Sliders);
  MSignalGenerator& g = Generator();
  // All three optional parts are switched off first, so the saved preset shows that they are left
  // out altogether and not written as zeros.
  g.Operations.TransformEnable = false;
  g.Operations.AmplitudeTransformEnable = false;
  g.HasCustomSample = false;
  MXmlItem saved;
  ASSERT_TRUE(advanced->SavePreset(saved, -1, nullptr, 1));
  MXmlItem* operations = saved.GetExistingSubItem(MString("Operations"));
  ASSERT_NE(operations, nullptr);
  EXPECT_FALSE(operations->HasAttribute(MString("TransformEnable")));
  EXPECT_FALSE(operations->HasAttribute(MString("AmplitudeTransformEnable")));
  EXPECT_EQ(saved.GetExistingSubItem(MString("CustomSample")), nullptr);

  // A preset without the custom sample switches it off with depth 0; one without "Transform"
  // keeps the shape envelope.
  g.HasCustomSample = true;
  // A depth other than 0, so that the reset to 0 by the load can be seen.
  g.CustomSampleDepth = 0.5;
  // Extra points make the envelope differ from a fresh one; had the load reset it, the count taken
  // on the next line would no longer match.
  g.Operations.Transform.AddEnvelopePoints(0.25, 0.75);
  int const points = g.Operations.Transform.points.GetCount();
  MXmlItem preset;
  // The new item attaches itself to its parent in the constructor, which is why the pointer is
  // dropped here and the next line can find the item by name.
  new MXmlItem(preset, MString("Operations"));
  preset.GetExistingSubItem(MString("Operations"))->SetAttribute(MString("TransformEnable"), 1);
  ASSERT_TRUE(advanced->LoadPreset(preset, nullptr));
  EXPECT_FALSE(g.HasCustomSample);
  EXPECT_EQ(g.CustomSampleDepth, 0.0);
  EXPECT_TRUE(advanced->CustomSamplePanel->Flags.Collapsed);
  EXPECT_EQ(g.Operations.Transform.points.GetCount(), points);
  EXPECT_TRUE(g.Operations.TransformEnable);
}

TEST_F(SignalWindowsTest, ADamagedCustomSampleInAPresetChangesNothing) {
  auto advanced = Make(MEditorMode::Sliders);
  MSignalGenerator& g = Generator();
  g.HasCustomSample = true;
  g.CustomSampleDepth = 0.25;
  for (int i = 0; i < MSignalGenerator::PeriodSize; ++i) g.CustomSample[i] = 0.5f;
  MXmlItem saved;
  ASSERT_TRUE(advanced->SavePreset(saved, -1, nullptr, 1));
  MXmlItem* custom = saved.GetExistingSubItem(MString("CustomSample"));
  ASSERT_NE(custom, nullptr);
  // Only the sample data is damaged; the depth stays readable and gets a new value. A loader that
  // applied the depth before decoding the data would leave 0.75 behind.
  custom->SetAttribute(MString("Depth"), 0.75);
  custom->SetValue(MString("broken"));
  // The generator is moved away from what the preset holds, so a flag or depth taken from it would
  // show. The buffer keeps its 0.5 values, which also reveals a loader that clears it before
  // decoding.
  g.HasCustomSample = false;
  g.CustomSampleDepth = 0;
  // The damage may be reported; nothing may be half-applied.
  try {
    // A refusal by MException is accepted as well as a normal return; an exception of another type
    // still fails the test.
    advanced->LoadPreset(saved, nullptr);
  } catch (MException const&) {}
  EXPECT_FALSE(g.HasCustomSample);
  EXPECT_EQ(g.CustomSampleDepth, 0.0);
  EXPECT_EQ(g.CustomSample[0], 0.5f);
}

TEST_F(SignalWindowsTest, APresetsHarmonicPhaseWrapsAroundTheTurn) {
  auto advanced = Make(MEditorMode::Sliders);
  auto periodFor = [&](char const* phase) {
    MXmlItem preset;
    auto* operations = new MXmlItem(preset, MString("Operations"));
    // The harmonic needs a level, because the phase of a silent harmonic would not change the
    // period and every comparison below would be empty.
    operations->SetAttribute(MString("Harmonic2"), MString("0.5"));
    operations->SetAttribute(MString("HarmonicPhase2"), MString(phase));
    EXPECT_TRUE(advanced->LoadPreset(preset, nullptr));
    MSignalGenerator& g = Generator();
    return std::vector<float>(g.Period, g.Period + MSignalGenerator::PeriodSize);
  };
  std::vector<float> const wrapped = periodFor("-0.25");
  // Index 0 belongs to harmonic 2. The value stays negative in the settings; the wrapping happens
  // only when the period is rendered.
  EXPECT_EQ(Generator().Operations.HarmonicPhase[0], -0.25) << "stored as read";
  std::vector<float> const plain = periodFor("0.75");
  ASSERT_EQ(wrapped.size(), plain.size());
  // Phases are in turns, so -0.25 and 0.75 are the same angle and may differ only by rounding.
  // Every 97th sample is compared to keep the output short.
  for (std::size_t i = 0; i < plain.size(); i += 97) EXPECT_NEAR(wrapped[i], plain[i], 1e-5) << i;
  // The counter-check: 0.25 is half a turn away from 0.75 and must give another period, which
  // proves that the phase is used at all.
  EXPECT_NE(periodFor("0.25"), plain);
}

// A second of a 441 Hz tone, 16-bit mono.
std::string HarmonicsToneWav() {
  audiofixtures::Wav wav;
  // The step is 2π / 100 radians, so a cycle takes 100 samples and 44100 samples hold 441 whole
  // cycles.
  for (int i = 0; i < 44100; ++i) wav.data += audiofixtures::Le16(static_cast<int>(12000 * std::sin(i * 0.06283185)));
  return audiofixtures::MakeWAV(wav);
}

TEST_F(SignalWindowsTest, TheGeneratorButtonLeavesOneHarmonicsWindowReducedWithoutASample) {
  for (int i = 0; i < 2; ++i) {
    MOnNotifyParams click(editor);
    editor->OnHarmonicsGenerator(click);
  }
  ASSERT_NE(editor->HarmonicsWindow, nullptr);
  EXPECT_EQ(WindowsNamed("SignalGenerator_Harmonics_Generator"), 1);
  MSignalGeneratorEditorHarmonicsGenerator& harmonics = *editor->HarmonicsWindow;
  EXPECT_EQ(Text(harmonics.Caption), "Harmonics generator");
  EXPECT_EQ(Text(harmonics.Presets.ManagerName), "MSignalGenerator_HarmonicGenerator");
  EXPECT_TRUE(kbdtest::Find(harmonics, "File")->Flags.Visible);
  // With no sample loaded the analyser's controls, log and graphs stay hidden and only the file
  // part is offered.
  for (char const* id : {"SampleRatio", "SampleAveraging", "DetectionMode", "Log", "Sample", "SamplePeriod"})
    EXPECT_FALSE(kbdtest::Find(harmonics, id)->IsVisible()) << id;
}

TEST_F(SignalWindowsTest, HarmonicsModesGiveTheirGridColumns) {
  struct HarmonicsModeRow {
    MEditorMode::Enum mode;
    int columns;
  };
  for (HarmonicsModeRow const& row :
       {HarmonicsModeRow{MEditorMode::Sliders, 2}, HarmonicsModeRow{MEditorMode::Knobs, 4},
        HarmonicsModeRow{MEditorMode::Buttons, 4}}) {
    MSignalGeneratorEditorHarmonicsGenerator harmonics(Generator(), *editor, row.mode);
    for (char const* id : {"Generator", "PostProcessor", "SampleAnalyzer"}) {
      MControl* panel = kbdtest::Find(harmonics, id);
      ASSERT_NE(panel, nullptr) << id;
      auto* grid = dynamic_cast<MLayoutGrid*>(panel->Layouts[0]);
      ASSERT_NE(grid, nullptr) << id;
      // The analyser's grid has six columns in each mode; the other two panels follow the mode.
      EXPECT_EQ(grid->Columns, std::string(id) == "SampleAnalyzer" ? 6 : row.columns) << row.mode << " " << id;
    }
  }
}

TEST_F(SignalWindowsTest, HarmonicsSampleLoadsShowTheAnalysisAndFailuresKeepThePreviousSample) {
  folder.WriteFile("root/tone.wav", HarmonicsToneWav());
  audiofixtures::Wav promising;
  promising.data = std::string(8, '\1');
  // The header declares 100000 bytes where 8 follow, so the file opens as a WAV but its samples
  // cannot be read.
  promising.dataLength = 100000;
  folder.WriteFile("root/short.wav", audiofixtures::MakeWAV(promising));
  MSignalGeneratorEditorHarmonicsGenerator harmonics(Generator(), *editor, MEditorMode::Sliders);
  MSignalGenerator::HarmonicsSettings& h = Generator().Harmonics;
  MOnNotifyParams click(&harmonics);
  // The minimal size without a sample. A cancelled dialog must leave it alone, since showing the
  // analysis would change the layout.
  MVector2DT<int> const reduced = harmonics.MinimalSize;
  system.ScriptEndModal(MModalValue::Cancel);
  harmonics.OnLoadSample(click);
  EXPECT_EQ(harmonics.MinimalSize, reduced) << "cancel";
  EXPECT_TRUE(h.SampleFilePath.IsEmpty());

  ChooseSample(folder.At("root/tone.wav"), "Analyse audio file");
  harmonics.OnLoadSample(click);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_EQ(Text(h.SampleFilePath), folder.At("root/tone.wav"));
  EXPECT_EQ(h.Sample.GetLength(), 44100);
  EXPECT_GT(h.SamplePeriod.GetLength(), 0);
  EXPECT_NE(Text(harmonics.Log->GetText()).find("Sample analyzed successfully."), std::string::npos)
      << Text(harmonics.Log->GetText());
  for (char const* id : {"SampleRatio", "Log", "Sample", "SamplePeriod"})
    EXPECT_TRUE(kbdtest::Find(harmonics, id)->Flags.Visible) << id;

  // A file picked in the dialog replaces the sample only if it loads. After this failure both the
  // path and the sample must still be the tone's, so that they keep matching each other.
  ChooseSample(folder.At("root/short.wav"), "Analyse audio file");
  ExpectError("Invalid file contents. Could not load WAV samples.");
  harmonics.OnLoadSample(click);
  EXPECT_EQ(Text(h.SampleFilePath), folder.At("root/tone.wav"));
  EXPECT_EQ(h.Sample.GetLength(), 44100) << "the previous sample stays with its path";

  // Here the path is already stored, as after a preset load, so there is no earlier pair to go
  // back to: LoadSample drops the old sample instead of showing it under the wrong path.
  h.SampleFilePath = folder.M("root/short.wav");
  harmonics.LoadSample();
  EXPECT_EQ(h.Sample.GetLength(), 0) << "a stored path that fails leaves no sample";

  // A FIFO named by a preset neither blocks nor loads.
  ASSERT_EQ(mkfifo(folder.At("root/fifo.wav").c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer. None exists here, so a plain open
  // would hang the whole test run.
  h.SampleFilePath = folder.M("root/fifo.wav");
  harmonics.LoadSample();
  EXPECT_EQ(h.Sample.GetLength(), 0);
}

TEST_F(SignalWindowsTest, HarmonicsSeedAndPositionLineRegenerate) {
  folder.WriteFile("root/tone.wav", HarmonicsToneWav());
  MSignalGenerator::HarmonicsSettings& h = Generator().Harmonics;
  // The path is set before the window is made, because the constructor is what loads it.
  h.SampleFilePath = folder.M("root/tone.wav");
  MSignalGeneratorEditorHarmonicsGenerator harmonics(Generator(), *editor, MEditorMode::Sliders);
  ASSERT_EQ(h.Sample.GetLength(), 44100) << "the stored path loads on opening";
  AdvancedEventTrace changes;
  editor->OnChange.Add(&changes, &AdvancedEventTrace::OnNotify);
  // A new seed may change the result but not the settings it is generated from, so these four are
  // compared before and after the click.
  double const shape[4] = {h.Harmonicity, h.Slope, h.Fullness, h.FundamentalMinimum};
  unsigned long long const seed = h.Seed;
  auto* newSeed = dynamic_cast<MButton*>(kbdtest::Find(harmonics, "NewSeed"));
  ASSERT_NE(newSeed, nullptr);
  // The handlers run within this call, so the seed can be checked without pumping events first.
  newSeed->OnClick.ExecuteImmediately(MOnClickParams(newSeed, 0, 0));
  EXPECT_NE(h.Seed, seed);
  double const after[4] = {h.Harmonicity, h.Slope, h.Fullness, h.FundamentalMinimum};
  EXPECT_TRUE(std::equal(shape, shape + 4, after));

  std::vector<float> const magnitudes(Generator().Harmonics.Magnitudes, Generator().Harmonics.Magnitudes + 32);
  // The event only announces a move and carries no position, so the new position is written to the
  // settings first and the handler picks it up from there.
  h.SamplePosition = 0.7;
  harmonics.PositionLine.OnChange.ExecuteImmediately(MOnNotifyParams(&harmonics));
  edtest::PumpAll();
  // Counted after PumpAll, when the editor's queued notifications have arrived: one from the seed
  // button and one from the line.
  EXPECT_EQ(changes.senders.size(), 2u) << "the seed and the line each regenerate once";
  EXPECT_NE(std::vector<float>(h.Magnitudes, h.Magnitudes + 32), magnitudes);
}

TEST_F(SignalWindowsTest, HarmonicsPresetsOmitDefaultsAndKeepTheSamplePath) {
  MSignalGenerator::HarmonicsSettings& h = Generator().Harmonics;
  MSignalGeneratorEditorHarmonicsGenerator harmonics(Generator(), *editor, MEditorMode::Sliders);
  MXmlItem saved;
  ASSERT_TRUE(harmonics.SavePreset(saved, -1, nullptr, 1));
  for (char const* name : {"SampleAveraging", "PostProcess.Sharpen", "PostProcess.Noise", "PostProcess.Clean",
                           "PostProcess.Compress", "PostProcess.Harmonize"})
    EXPECT_FALSE(saved.HasAttribute(MString(name))) << name;
  EXPECT_TRUE(saved.HasAttribute(MString("Seed")));

  // These values are set away from their defaults to separate two rules for attributes that a
  // preset lacks: the averaging falls back to 1, while the harmonicity keeps its current value. An
  // unknown mode name falls back to AccurateByPitch.
  h.Harmonicity = 0.25;
  h.SampleAveraging = 8;
  h.DetectionMode = MHarmonicDetectionMode::Quick;
  MXmlItem preset;
  preset.SetAttribute(MString("DetectionMode"), MString("no such mode"));
  ASSERT_TRUE(harmonics.LoadPreset(preset, nullptr));
  EXPECT_EQ(h.DetectionMode, MHarmonicDetectionMode::AccurateByPitch);
  EXPECT_EQ(h.SampleAveraging, 1.0);
  EXPECT_EQ(h.Harmonicity, 0.25);

  folder.WriteFile("root/tone.wav", HarmonicsToneWav());
  preset.SetAttribute(MString("SampleFilePath"), folder.M("root/tone.wav"));
  ASSERT_TRUE(harmonics.LoadPreset(preset, nullptr));
  EXPECT_EQ(h.Sample.GetLength(), 44100);
  // Stored values are kept as they are; the analysis takes the position within the sample.
  struct StoredHarmonicsRow {
    char const* position;
    char const* averaging;
    double loadedAveraging;
  };
  // A position before the start, one that is not a number and a very large averaging: none of them
  // may make the load fail or stop the analysis, and 1000 must not be cut down on loading.
  for (StoredHarmonicsRow const& row : {StoredHarmonicsRow{"-0.5", "1", 1}, StoredHarmonicsRow{"nan", "1", 1},
                                        StoredHarmonicsRow{"0.5", "1000", 1000}}) {
    MXmlItem stored;
    stored.SetAttribute(MString("SampleFilePath"), folder.M("root/tone.wav"));
    stored.SetAttribute(MString("SamplePosition"), MString(row.position));
    stored.SetAttribute(MString("SampleAveraging"), MString(row.averaging));
    ASSERT_TRUE(harmonics.LoadPreset(stored, nullptr));
    EXPECT_EQ(h.SampleAveraging, row.loadedAveraging) << row.position;
    EXPECT_NE(Text(harmonics.Log->GetText()).find("Sample analyzed successfully."), std::string::npos)
        << row.position;
  }
  // Randomising drops the loaded sample and hides its graph but keeps the path, which is why even
  // an empty preset brings the sample back below.
  harmonics.RandomizeUsingPresets();
  EXPECT_EQ(h.Sample.GetLength(), 0);
  EXPECT_EQ(Text(h.SampleFilePath), folder.At("root/tone.wav"));
  EXPECT_FALSE(kbdtest::Find(harmonics, "Sample")->Flags.Visible);
  MXmlItem empty;
  ASSERT_TRUE(harmonics.LoadPreset(empty, nullptr));
  EXPECT_EQ(h.Sample.GetLength(), 44100) << "the next preset load reloads the kept path";
}

TEST_F(SignalWindowsTest, TheToolButtonsDocumentTheirWindows) {
  struct DocumentedWindowRow {
    char const* button;
    char const* text;
  };
  for (DocumentedWindowRow const& row :
       {DocumentedWindowRow{"Advanced", "Custom sample panel"}, DocumentedWindowRow{"Generator", "Random seed button"}}) {
    MControl* button = kbdtest::Find(*editor, row.button);
    ASSERT_NE(button, nullptr) << row.button;
    MMemoryStream stream;
    MDocumentationContext context(stream);
    context.ImagesPath = folder.M("images");
    // The folder is created before the documentation is generated, so that images written to
    // ImagesPath have somewhere to go.
    std::filesystem::create_directories(folder.At("images"));
    button->ForwardGenerateDoc(context);
    // Writing leaves the stream at its end, so it is rewound before the text is read back.
    stream.Seek(0, MStream::Begin);
    EXPECT_NE(Text(stream.GetString(true)).find(row.text), std::string::npos) << row.button;
  }
  EXPECT_EQ(editor->AdvancedWindow, nullptr) << "the documentation's windows are temporary";
  EXPECT_EQ(editor->HarmonicsWindow, nullptr);
}

}  // namespace
