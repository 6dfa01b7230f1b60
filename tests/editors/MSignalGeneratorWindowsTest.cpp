#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editors/MEnvelopeEditor.h"
#include "editors/MSignalGeneratorEditor.h"
#include "editors/MSignalGeneratorSubEditors.h"
#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MSystemPathTestSeam.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"

namespace {

struct SigWindowsModuleHolder {
  MWindowsModule signalModule;
};

// A signal generator editor with an application module and a temporary HOME for the presets.
class SignalWindowsTest : public SigWindowsModuleHolder, public edtest::ControlTest {
protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.At("home"));
    home.emplace("HOME", folder.At("home").c_str());
    MSetSystemPathRootForTests(folder.M("root"));
    signalModule.name = "synth";
    MApplicationInstance = &signalModule;
    windows.Module = &signalModule;
    ControlTest::SetUp();
    editor = new MSignalGeneratorEditor(&window, MString("sg"), MSignalGeneratorEditor::Storage(), 0, 1);
    Fill(*editor);
  }
  void TearDown() override {
    windows.Module = nullptr;
    MApplicationInstance = nullptr;
    MSetSystemPathRootForTests(MString());
    home.reset();
  }
  int WindowsNamed(char const* id) {
    int n = 0;
    for (int i = 0; i < windows.Windows.GetCount(); ++i) n += Text(windows.Windows[i]->ID) == id;
    return n;
  }
  std::string UserFile(char const* name) {
    return folder.At(std::string("home/Library/Application Support/Quorvant/synth/") + name);
  }

  MTempFolder folder;
  std::optional<ScopedEnvironment> home;
  MSignalGeneratorEditor* editor = nullptr;
};

TEST_F(SignalWindowsTest, OpeningAWindowAgainLeavesOne) {
  for (bool envelope : {true, false}) {
    char const* const id = envelope ? "SignalGenerator_EnvelopeEditor" : "SignalGenerator_StepSequencer";
    auto open = [&] {
      MOnNotifyParams click(editor);
      if (envelope)
        editor->OnEditEnvelope(click);
      else
        editor->OnEditStep(click);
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
  EXPECT_TRUE(std::filesystem::exists(UserFile("MSignalGeneratorCustomShapepresets.xml")));
  EXPECT_FALSE(std::filesystem::exists(UserFile("menvelopepresets.xml")));
}

TEST_F(SignalWindowsTest, StepSequencerEditsTheGeneratorsSteps) {
  struct ItemTrace : MEventTarget {
    void OnItem(MOnItemParams<int>& p) { items.push_back(p.item); }
    std::vector<int> items;
  } steps, types;
  editor->OnStepChange.Add(&steps, &ItemTrace::OnItem);
  editor->OnStepTypeChange.Add(&types, &ItemTrace::OnItem);
  MSignalGenerator& g = editor->GetGenerator();
  g.StepDepth = 1;
  editor->StepDepthValue.Variable = 1.0;
  MOnNotifyParams click(editor);
  editor->OnEditStep(click);
  MSignalGeneratorStepSequencerEditor& window = *editor->StepWindow;
  EXPECT_EQ(Text(window.Caption), "Step sequencer");
  EXPECT_EQ(window.Count, &g.StepItemCount);
  std::vector<float> const before(g.Period, g.Period + MSignalGenerator::PeriodSize);
  window.SelectedType = 3;
  window.SetItem(2, 0.5);
  window.OnItemChange.Execute(MEventProcessor::Global, MOnItemParams<int>(static_cast<MGraph*>(&window), 2));
  edtest::PumpAll();
  EXPECT_EQ(g.StepValues[2], 0.5f);
  EXPECT_EQ(g.StepTypes[2], 3);
  EXPECT_EQ(steps.items, (std::vector<int>{2}));
  EXPECT_EQ(types.items, (std::vector<int>{2}));
  EXPECT_NE(std::vector<float>(g.Period, g.Period + MSignalGenerator::PeriodSize), before)
      << "the editor rendered the new steps";
}

}  // namespace
