/*
 * Checks the style configuration window against a temporary folder holding two styles. The fixture
 * registers the control types, writes the styles and loads "Minimalistic"; a test then either
 * opens the window modally through the style, with its answers scripted beforehand, or constructs
 * the window directly over `style` and works its controls. Edits travel from a control through the
 * window into the style's fields and its definition header, and that is where the checks read
 * them. Events are pumped between an edit and its checks where a notification may still be
 * waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/MColorSelectButton.h"
#include "editors/MTexturedStyleConfigurationWindow.h"
#include "editors/RegisterEditors.h"
#include "gui/MCaptionButton.h"
#include "lists/RegisterLists.h"
#include "presets/RegisterPresets.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/support/MStyleFolder.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MSelector.h"
#include "widgets/RegisterWidgets.h"

namespace {

// Two style files; "Dark" has two colour schemes. The default style is "Minimalistic".
class StyleConfigurationWindowTest : public StyleFolderTest {
protected:
  void SetUp() override {
    StyleFolderTest::SetUp();
    RegisterWidgets();
    RegisterLists();
    RegisterEditors();
    RegisterPresets();
    WriteStyles({"Dark", "Minimalistic"});
    // Schemes are counted from 0. Scheme 0 sets one colour and scheme 1 sets two and inverts, so
    // the header tells them apart: MainColor0 is 101010FF after the first and C0C0C0FF after the
    // second.
    WriteColorSchemes("Dark",
                      R"(<preset name="one" MainColor0="101010FF"/>)"
                      R"(<preset name="two" MainColor0="C0C0C0FF" MainColor1="C1C1C1FF" InvertColors="1"/>)");
    LoadStyle("Minimalistic");
  }
  static MSelector& Selector(MControl& window, char const* id) {
    // `id` must belong to an MSelector. The check is an EXPECT because gtest's ASSERT macros
    // return without a value, which a function returning a reference cannot do.
    auto* selector = dynamic_cast<MSelector*>(kbdtest::Find(window, id));
    EXPECT_NE(selector, nullptr) << id;
    return *selector;
  }
  // Runs `check` on the open window while its loop runs.
  void Inspect(std::function<void(MTexturedStyleConfiguration&)> check) {
    // The call is only queued here and runs once a modal window is open, so Inspect has to come
    // before ShowConfiguration and before the scripted click that closes the window. `check` is
    // captured by value because it runs after Inspect has returned.
    system.ScriptCall([this, check] {
      auto* window = dynamic_cast<MTexturedStyleConfiguration*>(system.GetInnermostModalWindow());
      ASSERT_NE(window, nullptr);
      check(*window);
    });
  }
};

TEST_F(StyleConfigurationWindowTest, OkAtOnceChangesNothingCancelRestores) {
  // The answer is queued first: ShowConfiguration is modal and comes back only when something
  // closes the window.
  system.ScriptClick(MString("MBaseStyleConfiguration"), MString("ok"));
  EXPECT_FALSE(style.ShowConfiguration(nullptr));

  Inspect([this](MTexturedStyleConfiguration& window) {
    EXPECT_EQ(window.Changed, 0);
    // The header is edited directly, past the window's controls. Cancel must therefore restore the
    // whole configuration, not just undo edits the window knows about.
    style.GetResources().header.SetAttribute(MString("ResizeX"), MString("2"));
  });
  system.ScriptClick(MString("MBaseStyleConfiguration"), MString("cancel"));
  EXPECT_TRUE(style.ShowConfiguration(nullptr));
  // Compared as a number, so the way the header spells 1 does not matter.
  EXPECT_EQ(std::stod(Header("ResizeX")), 1.0) << "the configuration it opened with";
  EXPECT_EQ(Text(style.styleName), "Minimalistic");

  // The base style's window has no controls of its own.
  system.ScriptEndModal(MModalValue::Ok, MString("MBaseStyleConfiguration"));
  // The qualified name runs the base class version even though `style` is a textured style.
  EXPECT_FALSE(style.MBaseStyle::ShowConfiguration(nullptr));
  // The scripted end was used up, which shows that a window really opened; the false result alone
  // would not.
  EXPECT_EQ(system.GetPendingActionCount(), 0);

  // Without the hooks there is no window.
  auto const textured = MTexturedStyle::TexturedConfigurationWindow;
  auto const base = MBaseStyle::ConfigurationWindow;
  MTexturedStyle::TexturedConfigurationWindow = nullptr;
  MBaseStyle::ConfigurationWindow = nullptr;
  EXPECT_FALSE(style.ShowConfiguration(nullptr));
  EXPECT_FALSE(style.MBaseStyle::ShowConfiguration(nullptr));
  // The hooks are static members and would stay null for the tests that follow. The checks above
  // are EXPECTs, so a failed one does not return before this point.
  MTexturedStyle::TexturedConfigurationWindow = textured;
  MBaseStyle::ConfigurationWindow = base;
}

TEST_F(StyleConfigurationWindowTest, TheWindowOpensOnTheStylesSizes) {
  // The selector offers fixed sizes and shows a factor as one of them. 1.195 shows the nearby
  // 120%, and 1.3, halfway between 120% and 140%, shows the larger. 3.0 shows 100%, although 2.5
  // still has its own entry.
  struct Case {
    double factor;
    char const* size;
  } const cases[] = {{1.0, "100%"}, {1.3, "140%"}, {0.7, "80%"}, {3.0, "100%"}, {2.5, "250%"}, {1.195, "120%"}};
  for (Case const& c : cases) {
    style.resizeX = c.factor;
    // The height stays at 1.0 in each case, so the second check shows that an odd width does not
    // leak into the height.
    style.resizeY = 1.0;
    MTexturedStyleConfiguration window(nullptr, style);
    EXPECT_EQ(Text(window.WidthScale.GetText()), c.size) << c.factor;
    EXPECT_EQ(Text(window.HeightScale.GetText()), "100%") << c.factor;
  }
  MTexturedStyleConfiguration window(nullptr, style);
  EXPECT_EQ(window.Styles->GetCount(), 2);
  // The list holds Dark at 0 and Minimalistic at 1; the style loaded by the fixture is the one
  // selected.
  ASSERT_EQ(window.Styles->SelectedIndex, 1);
  // The manager's name contains the style's name, which keeps the colour schemes of different
  // styles apart.
  EXPECT_EQ(Text(window.PresetManager.GetName()), "StyleSettings_Minimalistic");
  for (int i = 0; i < 4; ++i) {
    MControl* button = kbdtest::Find(window, "maincoloreditor" + std::to_string(i));
    ASSERT_NE(dynamic_cast<MColorSelectButton*>(button), nullptr) << i;
    EXPECT_EQ(Text(button->Caption), "Main color " + std::to_string(i));
  }
}

TEST_F(StyleConfigurationWindowTest, LinkedSizesFollowEachOther) {
  // With the link on, changing either size to 1.4 moves both. With it off, only the changed one
  // moves and the other stays at 1.0.
  struct Case {
    char linked;
    char const* changed;
    double x, y;
  } const cases[] = {{1, "resizex", 1.4, 1.4}, {1, "resizey", 1.4, 1.4}, {0, "resizex", 1.4, 1.0}, {0, "resizey", 1.0, 1.4}};
  for (Case const& c : cases) {
    // The style outlives the window of each round, so it is reloaded; otherwise the 1.4 of one
    // case would be the starting size of the next.
    LoadStyle("Minimalistic");
    MTexturedStyleConfiguration window(nullptr, style);
    window.Linked = c.linked;
    // Index 4 stands for 1.4 and index 2 for 1.0.
    Selector(window, c.changed).SetSelected(MTypeStorage<int, int>(4), 1);
    edtest::PumpAll();
    EXPECT_DOUBLE_EQ(style.resizeX, c.x) << c.changed << " linked " << int(c.linked);
    EXPECT_DOUBLE_EQ(style.resizeY, c.y) << c.changed << " linked " << int(c.linked);
    // 1.2 merely separates the two expected factors: 1.4 gives index 4, 1.0 gives index 2. The
    // selector that was not touched must show the linked size too.
    EXPECT_EQ(Selector(window, "resizex").GetSelected(), c.x > 1.2 ? 4 : 2);
    EXPECT_EQ(Selector(window, "resizey").GetSelected(), c.y > 1.2 ? 4 : 2);
    EXPECT_EQ(window.Changed, 1);
  }
}

TEST_F(StyleConfigurationWindowTest, AnotherStyleTakesItsColourSchemeASizeDoesNot) {
  // No schemes were written for Minimalistic, so the number has no visible effect until Dark is
  // chosen below and its scheme 1 is taken.
  style.colorScheme = 1;
  style.originalMainColors[0] = MColor(1, 2, 3, 255);
  MTexturedStyleConfiguration window(nullptr, style);
  Selector(window, "resizex").SetSelected(MTypeStorage<int, int>(3), 1);
  edtest::PumpAll();
  EXPECT_EQ(Header("MainColor0"), "010203FF") << "a size keeps the configured colours";

  window.Styles->SetSelected(0, 1);
  edtest::PumpAll();
  EXPECT_EQ(Text(style.styleName), "Dark");
  EXPECT_EQ(Header("MainColor0"), "C0C0C0FF") << "scheme 1 of Dark";
  EXPECT_EQ(Header("InvertColors"), "1");
  EXPECT_EQ(style.originalMainColors[1], MColor(0xC1, 0xC1, 0xC1, 255));
  // The 1.2 comes from index 3 selected earlier: the size carries over to the new style while the
  // colours are replaced.
  EXPECT_DOUBLE_EQ(style.resizeX, 1.2);
  EXPECT_EQ(Text(window.PresetManager.GetName()), "StyleSettings_Dark");
}

TEST_F(StyleConfigurationWindowTest, ColourChangesReachTheDefinition) {
  MTexturedStyleConfiguration window(nullptr, style);
  auto* button = dynamic_cast<MColorSelectButton*>(kbdtest::Find(window, "maincoloreditor2"));
  ASSERT_NE(button, nullptr);
  button->SetColor(MColorStorage(MColor(0x12, 0x34, 0x56, 0x78)));
  // The test raises the change event itself after the setter. The four bytes then appear in the
  // header in constructor order, alpha last: 12345678.
  button->ExecuteOnChange();
  edtest::PumpAll();
  EXPECT_EQ(Header("MainColor2"), "12345678");
  EXPECT_EQ(Header("InvertColors"), "0");

  MCaptionButton* invert = nullptr;
  MControl* colors = kbdtest::Find(window, "colors");
  ASSERT_NE(colors, nullptr);
  // Caption buttons are held in a list of the panel, so the button is looked up there by name.
  for (int i = 0; i < colors->UserCaptionButtons.GetCount(); ++i)
    if (Text(colors->UserCaptionButtons[i]->Name) == "InvertColors") invert = colors->UserCaptionButtons[i];
  ASSERT_NE(invert, nullptr);
  *invert->Switch = 1;
  // The handler is called directly instead of through a click, so the switch had to be set by hand
  // first. It runs at once, and the checks below need no pumping.
  invert->OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(colors, invert));
  EXPECT_EQ(Header("InvertColors"), "1");
  EXPECT_EQ(Header("MainColor2"), "12345678") << "the configured colour, not the inverted one in use";
  EXPECT_EQ(style.inverted, 1);
  // Two edits leave Changed at 1: it marks that something changed, not how often.
  EXPECT_EQ(window.Changed, 1);
}

TEST_F(StyleConfigurationWindowTest, TheColourPanelsPresetsOpenAndApply) {
  LoadStyle("Dark");
  MTexturedStyleConfiguration window(nullptr, style);
  ASSERT_EQ(Text(window.PresetManager.GetName()), "StyleSettings_Dark");
  ASSERT_NE(window.PresetManager.PresetsButton, nullptr);
  MControl* colors = kbdtest::Find(window, "colors");
  window.PresetManager.PresetsButton->OnItem.ExecuteImmediately(
      MOnItemParams<MCaptionButton*>(colors, window.PresetManager.PresetsButton));
  ASSERT_NE(window.PresetManager.Window, nullptr) << "the Presets window";
  EXPECT_EQ(Text(window.PresetManager.Window->ID), "Presets_StyleSettings_Dark");

  // Choosing a scheme loads it through the manager, which re-applies the style.
  edtest::ChangeCounter heard;
  window.OnChange.Add(&heard, &edtest::ChangeCounter::OnNotify);
  // The first step forward lands on the first scheme, "one"; the same call below moves on to
  // "two".
  ASSERT_TRUE(window.PresetManager.LoadNextPreset(&window, 1));
  edtest::PumpAll();
  EXPECT_EQ(Header("MainColor0"), "101010FF");
  EXPECT_EQ(window.Changed, 1);
  EXPECT_EQ(heard.count, 1) << "the window's own change event";
  ASSERT_TRUE(window.PresetManager.LoadNextPreset(&window, 1));
  // Read without pumping: the scheme is already in the header when LoadNextPreset returns. The
  // pumping after the first step lets the change event reach `heard`.
  EXPECT_EQ(Header("MainColor1"), "C1C1C1FF");
  EXPECT_EQ(Header("InvertColors"), "1");
}


TEST_F(StyleConfigurationWindowTest, TheColourPanelGetsThePresetsGroupAlone) {
  LoadStyle("Dark");
  MTexturedStyleConfiguration window(nullptr, style);
  MControl* colors = kbdtest::Find(window, "colors");
  ASSERT_NE(colors, nullptr);
  std::vector<std::string> ids;
  for (int i = 0; i < colors->UserCaptionButtons.GetCount(); ++i) ids.push_back(Text(colors->UserCaptionButtons[i]->Name));
  // The vectors are compared element by element, so the order of the buttons counts as well as
  // their names.
  EXPECT_EQ(ids, (std::vector<std::string>{"PresetsButton", "PresetPrevious", "PresetNext", "PresetRandom", "InvertColors"}))
      << "the Presets group and the panel's own button: no Random, Copy or Paste";
  ASSERT_NE(window.PresetManager.PresetsButton, nullptr);
  EXPECT_EQ(window.PresetManager.PresetsButton->MinimalClientSize.x, 160);
}

}  // namespace
