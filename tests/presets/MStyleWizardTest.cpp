/*
 * Makes choices in the style wizard and checks where they land: in the wizard's Settings, in the
 * live style or editor mode, and in the settings file. Most tests write style folders, load one as
 * the current style, open the wizard and then select by index, pumping events after each choice.
 * The last test shows the wizard modally, so its steps are queued before the call that opens it.
 * The fixture holds one wizard at a time and restores the global editor mode at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/MEditorEnumerations.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"
#include "lists/MXmlKeywords.h"
#include "lists/RegisterLists.h"
#include "presets/MStyleWizard.h"
#include "presets/RegisterPresets.h"
#include "tests/support/MStyleFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MControlValue.h"
#include "widgets/MSelector.h"
#include "widgets/RegisterWidgets.h"

namespace {

// The first control with the id below root, depth first.
MControl* FindInWizard(MControl& root, std::string const& id) {
  if (Text(root.ID) == id) return &root;
  for (int i = 0; i < root.Children.GetCount(); ++i)
    if (MControl* found = FindInWizard(*root.Children[i], id)) return found;
  return nullptr;
}

// All schemes share one name and differ only in MainColor0, so that colour alone tells which
// scheme was applied.
std::string SchemePreset(char const* color0) {
  return std::string(R"(<preset name="s" MainColor0=")") + color0 + R"(" InvertColors="0"/>)";
}

class StyleWizardTest : public StyleFolderTest {
protected:
  void SetUp() override {
    StyleFolderTest::SetUp();
    RegisterWidgets();
    RegisterLists();
    RegisterXmlKeywords();
    RegisterPresets();
    system.SetWorkArea(MRectT<int>(0, 0, 2559, 1599));
    // The editor mode is static and a wizard choice overwrites it, so the old value is kept for
    // TearDown to put back.
    savedMode_ = MWindows::EditorMode;
  }
  void TearDown() override {
    // The wizard is destroyed first, while everything the base class set up still exists.
    wizard.reset();
    MWindows::EditorMode = savedMode_;
    StyleFolderTest::TearDown();
  }
  // Three styles: "Dark" with three colour schemes, "Light" with one, "Plain" with none.
  void ThreeStyles(char const* current) {
    WriteStyles({"Dark", "Light", "Plain"});
    WriteColorSchemes("Dark", SchemePreset("D0D0D0FF") + SchemePreset("D1D1D1FF") + SchemePreset("D2D2D2FF"));
    WriteColorSchemes("Light", SchemePreset("E0E0E0FF"));
    LoadStyle(current);
  }
  // The new wizard is built before the assignment destroys the previous one. A reference from an
  // earlier call is invalid afterwards.
  MStyleWizard& Open() {
    wizard = std::make_unique<MStyleWizard>(MString("StyleWizard"));
    return *wizard;
  }
  // The fallback text separates a setting that was not written from one that is empty.
  std::string Setting(char const* key) {
    return Text(wizard->Settings.GetAttribute(MString(key), MString("(none)")));
  }
  static void Choose(MSelector& selector, int index) {
    selector.SetSelected(MTypeStorage<int, int>(index), 1);
    guitest::PumpEvents();
  }
  // Ids such as Volume occur in several panels, so the search first narrows to one panel. A
  // missing panel or editor gives a readable text instead of a null access.
  std::string ContentOf(char const* panel, char const* id) {
    MControl* p = FindInWizard(*wizard, panel);
    auto* editor = p ? dynamic_cast<MControlValue*>(FindInWizard(*p, id)) : nullptr;
    return editor ? Text(editor->GetContent().GetText()) : "(no editor)";
  }

  std::unique_ptr<MStyleWizard> wizard;
  MEditorMode::Enum savedMode_ = MEditorMode::Sliders;
};

TEST_F(StyleWizardTest, OnlyTheFirstEightStylesAreOffered) {
  WriteStyles({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
  LoadStyle("I");
  MStyleWizard& w = Open();
  ASSERT_EQ(w.StyleSelector->GetItemCount(), 8);
  EXPECT_EQ(Text(w.StyleNames[7]), "H");
  EXPECT_EQ(w.StyleSelector->GetSelected(), 0) << "the current style is not offered";
  EXPECT_EQ(w.PageContainers.GetCount(), 5);
  EXPECT_EQ(w.CancelButton, nullptr);
}

TEST_F(StyleWizardTest, TheSizePageOpensOnTheStylesSize) {
  WriteStyles({"Minimalistic"});
  struct Case {
    char const* resizeX;
    // A factor between two entries can open on a larger size: 1.3 shows 140% and 0.85 shows 90%.
    // The factor 2.6 shows 100%, not a large size.
    char const* size;
  } const cases[] = {{"1.0", "100%"}, {"1.3", "140%"}, {"2.6", "100%"}, {"0.85", "90%"}};
  for (Case const& c : cases) {
    // The wizard takes its opening size from the loaded style, so each case loads first and opens
    // afterwards.
    LoadStyle("Minimalistic", {{"ResizeX", c.resizeX}});
    MStyleWizard& w = Open();
    EXPECT_EQ(Text(w.SizeValue.GetText()), c.size) << c.resizeX;
    EXPECT_EQ(w.SizeSelector->GetSelected(), w.SizeValue.Variable.Get()) << c.resizeX;
  }
}

TEST_F(StyleWizardTest, ASizeSetsBothFactors) {
  WriteStyles({"Minimalistic"});
  LoadStyle("Minimalistic");
  MStyleWizard& w = Open();
  // Entry 4 is the 140% size, hence the factor 1.4 for both directions.
  Choose(*w.SizeSelector, 4);
  EXPECT_EQ(std::stod(Setting("ResizeX")), 1.4);
  EXPECT_EQ(std::stod(Setting("ResizeY")), 1.4);
  EXPECT_DOUBLE_EQ(style.resizeX, 1.4);
  EXPECT_DOUBLE_EQ(style.resizeY, 1.4);
  // Choosing a colour scheme sets this attribute to 1; choosing a size must leave it out.
  EXPECT_EQ(Setting("SetDefaultColors"), "(none)");
}

TEST_F(StyleWizardTest, ColourSchemesFollowTheChosenStyle) {
  ThreeStyles("Dark");
  // Set between loading and opening, because the wizard picks its initial scheme from this field.
  style.colorScheme = 2;
  MStyleWizard& w = Open();
  ASSERT_EQ(w.StyleSelector->GetSelected(), 0);
  EXPECT_EQ(w.ColorSchemeSelector->GetItemCount(), 3);
  EXPECT_EQ(w.ColorSchemeSelector->GetSelected(), 2);

  Choose(*w.ColorSchemeSelector, 1);
  EXPECT_EQ(Setting("SetDefaultColors"), "1");
  EXPECT_EQ(Setting("ColorScheme"), "1");
  EXPECT_EQ(Header("MainColor0"), "D1D1D1FF");

  struct Step {
    int style;
    int items;
    char const* scheme;
    char const* color0;
  } const steps[] = {
      {1, 1, "0", "E0E0E0FF"},  // Light: the index is clamped to its one scheme
      {0, 3, "0", "D0D0D0FF"},  // back on Dark the clamped index stays
      {2, 1, "0", nullptr},     // Plain has none
  };
  // The steps build on each other and start from scheme 1 on Dark. Light lowers the index to 0, so
  // the return to Dark gives D0D0D0FF and not D1D1D1FF.
  for (Step const& s : steps) {
    Choose(*w.StyleSelector, s.style);
    EXPECT_EQ(w.ColorSchemeSelector->GetItemCount(), s.items) << s.style;
    EXPECT_EQ(Setting("Style"), Text(w.StyleNames[s.style]));
    EXPECT_EQ(Setting("ColorScheme"), s.scheme) << s.style;
    EXPECT_EQ(Text(style.styleName), Text(w.StyleNames[s.style]));
    if (s.color0) {
      EXPECT_EQ(Header("MainColor0"), s.color0) << s.style;
    }
  }
  // Plain stores no schemes, so the single entry is a placeholder. It can still be chosen, which
  // records index 0.
  ASSERT_EQ(w.ColorSchemeSelector->GetItemCount(), 1);
  EXPECT_EQ(Text(w.ColorSchemeSelector->Items[0]->Content.GetText()), "Default color scheme");

  Choose(*w.ColorSchemeSelector, 0);
  EXPECT_EQ(Setting("ColorScheme"), "0");
}

TEST_F(StyleWizardTest, TheEditorModeIsSetWithoutReapplyingTheStyle) {
  WriteStyles({"Minimalistic"});
  LoadStyle("Minimalistic");
  MWindows::EditorMode = MEditorMode::Sliders;
  MStyleWizard& w = Open();
  EXPECT_EQ(w.EditorModeSelector->GetItemCount(), 3);
  EXPECT_EQ(w.EditorModeControls.GetCount(), 12);
  // The marker is set only on the header in memory. Loading the style again would replace that
  // header and lose it.
  style.GetResources().header.SetAttribute(MString("marker"), MString("kept"));
  Choose(*w.EditorModeSelector, 1);
  EXPECT_EQ(MWindows::EditorMode, MEditorMode::Knobs);
  EXPECT_EQ(Setting("EditorMode"), "Knobs");
  EXPECT_EQ(Header("marker"), "kept") << "the style was not loaded again";

  std::string const before = ContentOf("EditorMode0", "Volume");
  // The value is changed directly and announced through the knob of the second panel. The other
  // two panels must then show the same new text.
  w.Volume.Variable = 0.5;
  auto* knob = dynamic_cast<MControlValue*>(FindInWizard(*FindInWizard(w, "EditorMode1"), "Volume"));
  ASSERT_NE(knob, nullptr);
  knob->ExecuteOnChange();
  guitest::PumpEvents();
  std::string const after = ContentOf("EditorMode0", "Volume");
  EXPECT_NE(after, before);
  EXPECT_EQ(ContentOf("EditorMode2", "Volume"), after);
}

TEST_F(StyleWizardTest, FinishingSavesTheSettingsEscapeDoesNot) {
  ThreeStyles("Dark");
  std::string const file = Text(windows.GetStyleSettingsPath(0));
  struct Case {
    char const* name;
    bool finish;
  } const cases[] = {{"escape", false}, {"finish", true}};
  for (Case const& c : cases) {
    // Showing the wizard blocks until it closes, so the choice and the closing step are both
    // queued beforehand and run inside its loop.
    system.ScriptCall([this] {
      auto* w = dynamic_cast<MStyleWizard*>(system.GetInnermostModalWindow());
      ASSERT_NE(w, nullptr);
      Choose(*w->StyleSelector, 1);
    });
    if (c.finish) {
      // There are five pages: four clicks on Next reach the last one and the fifth finishes.
      for (int i = 0; i < 5; ++i) system.ScriptClick(MString("StyleWizard"), MString("Next"));
    } else {
      system.ScriptCall([this] {
        system.PressKey(*system.GetInnermostModalWindow(), MSystemEventParams::KeyCodeEscape, 0);
      });
    }
    EXPECT_EQ(windows.ShowStyleSettingsWizard(nullptr, 0), c.finish) << c.name;
    EXPECT_EQ(Text(style.styleName), "Light") << c.name << ": the choice stays applied";
    EXPECT_EQ(std::filesystem::exists(file), c.finish) << c.name;
    // Returns to Dark, so that choosing Light in the next case is a real change again.
    LoadStyle("Dark");
  }
  MXmlItem saved;
  saved.Load(Utf8(file));
  EXPECT_EQ(Text(saved.GetName()), "StyleConfiguration");
  EXPECT_EQ(Text(saved.GetAttribute(MString("Style"), MString())), "Light");
  EXPECT_TRUE(saved.HasAttribute(MString("EditorMode")));
}

}  // namespace
