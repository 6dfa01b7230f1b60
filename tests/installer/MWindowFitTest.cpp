// Every window of the installer in the program's own look on a work area of 1024 x 768: a window
// whose content needs more opens at the work area's size, with its controls laid out inside its
// edges on every page; the others open at their own size, inside the work area.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BuiltInStyleSupport.h"
#include "ControlsInsideSupport.h"
#include "WizardTestSupport.h"
#include "draw/MDrawerUsingStyle.h"
#include "draw/MFont.h"
#include "gui/MLayouts.h"
#include "gui/MRenderer.h"
#include "installer/MInfoSetupPage.h"
#include "installer/MInstallationFolder.h"
#include "installer/MUninstallWindow.h"
#include "installer/MUpdateInstallerWindow.h"
#include "lists/MDirectoryDialog.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressWindow.h"

namespace {

MRectT<int> const SmallWorkArea(0, 0, 1023, 767);

// Each text a control draws as it paints in its style: the text, its width and the width of the
// rectangle it is given.
class TextRecorder : public MDrawerUsingStyle<MDrawer> {
public:
  struct Shown {
    std::string text;
    int width, room;
  };
  explicit TextRecorder(MControl& control) : MDrawerUsingStyle(control, *control.GetEffectiveStyle()) {}
  void AlignedTextOutCore(MFont& font, MRectT<int> rect, MString const& text, MSet<char>, MColor, int) override {
    shown.push_back({Text(text), font.GetTextWidth(text), rect.right - rect.left + 1});
  }
  MRectT<int> GetClipRect() const override { return clip; }
  void SetClipRect(MRectT<int> const& rect) override { clip = rect; }

  std::vector<Shown> shown;
  MRectT<int> clip{0, 0, 9999, 9999};
};

// The windows of the run in the style the program makes from its built-in resources.
class WindowFitTest : public wizardtest::WizardFixture {
protected:
  WindowFitTest() {
    system.SetWorkArea(SmallWorkArea);
    temp.WriteFile("inst/setup.state", "<setup name=\"Demo Product\" mainpath=\"" + temp.At("inst") +
                                           "\" adminrights=\"1\" update=\"1\"/>");
  }

  // Where the shown window stands, and every visible control that does not lie inside its edges,
  // page by page: each control of a switch layout is shown in turn.
  void ExpectFits(std::string const& name, MControl& window) {
    SCOPED_TRACE(name);
    MRectT<int> const area = SmallWorkArea;
    MVector2DT<int> const size = window.GetSizeInUse();
    EXPECT_GE(window.Position.x, area.left);
    EXPECT_GE(window.Position.y, area.top);
    EXPECT_LE(window.Position.x + size.x - 1, area.right);
    EXPECT_LE(window.Position.y + size.y - 1, area.bottom);
    // Too big for the work area: all of it on that axis; else at least the content's own size.
    EXPECT_EQ(size.x, std::min(std::max(size.x, window.MinimalSize.x), area.right - area.left + 1));
    EXPECT_EQ(size.y, std::min(std::max(size.y, window.MinimalSize.y), area.bottom - area.top + 1));
    std::vector<MLayoutSwitch*> switches;
    CollectSwitchLayouts(window, switches);
    ExpectControlsInside(window, window, "first page");
    for (MLayoutSwitch* pages : switches) {
      for (int i = 0; i < pages->Controls.GetCount(); ++i) {
        pages->ShowControl(pages->Controls[i], 1);
        ExpectControlsInside(window, window, Text(pages->Controls[i]->ID));
      }
    }
    // Made smaller than its content from outside (a window manager that ignores the hints): back
    // to the least the content needs within the work area, laid out at that size.
    window.AcceptResize(MVector2DT<int>(1, 1));
    EXPECT_EQ(window.GetSizeInUse(), MVector2DT<int>(std::min(window.MinimalSize.x, area.right - area.left + 1),
                                                     std::min(window.MinimalSize.y, area.bottom - area.top + 1)));
    ExpectControlsInside(window, window, "after a resize");
  }

  ScopedBuiltInStyle const builtIn_{windows, app};
};

TEST_F(WindowFitTest, EveryWindowOpensInsideTheWorkArea) {
  Load(R"(<setup name="Demo Product" id="demoproduct"><onstart><info type="introduction"/></onstart>)"
       R"(<licence source="licence"/>)"
       R"(<directory id="destination" name="Install to:" default="{user}/Demo Product">The folder.</directory>)"
       R"(<files name="Demo Product" required="1" destination="{destination}">The program.</files>)"
       R"(<files name="Documentation" enabled="1" destination="{destination}/Documentation">Read-me.</files>)"
       R"(<onsuccess><info type="success"/></onsuccess></setup>)",
       {{"licence", "The licence of the demo product."}});
  std::string const question = "Are you sure you want to close the application?";
  struct Case {
    char const* name;
    std::function<std::unique_ptr<MControl>()> open;
  } const cases[] = {
      {"wizard", [&] { return std::make_unique<MSetupWindow>(*library); }},
      {"integrity check",
       [] {
         return std::make_unique<MProgressWindow>(MContent(MString("Checking installer integrity..."), MContent::SingleLine), nullptr,
                                                  0.0, 100.0, 0.0, 1, 1, MString());
       }},
      {"question box",
       [&] {
         return std::make_unique<MMessageDialogWindow>(nullptr, MString("Question"), MContent(Utf8(question), MContent::SingleLine),
                                                       MContent(), 2, 0);
       }},
      {"installation folder",
       [] {
         return std::make_unique<MDirectoryDialog>(MString("SelectInstallation"), MString("Select installation path"),
                                                   MString("/"), 1);
       }},
      {"update manager", [] { return std::make_unique<MUpdateInstallerWindow>(nullptr); }},
      {"uninstaller", [] { return std::make_unique<MUninstallWindow>(nullptr); }},
  };
  ScopedCurrentFolder in(temp.At("inst"));
  for (Case const& c : cases) {
    std::unique_ptr<MControl> window = c.open();
    window->Show();
    ExpectFits(c.name, *window);
    window->Hide();
  }
}

// Long words do not carry a window past the work area: a box about a path of thousands of letters
// still shows the cause after it, and a product of a long name gets no wizard or uninstaller
// wider than the screen.
TEST_F(WindowFitTest, ALongPathOrNameKeepsItsWindowInsideTheWorkArea) {
  std::string path;
  while (path.size() < 4888) path += "/Folder" + std::to_string(path.size());
  std::string const cause = "Error writing to file \"" + path + "\": Input/output error.";
  std::string name;
  while (name.size() < 138) name += "Product" + std::to_string(name.size());
  temp.WriteFile("inst/setup.state", "<setup name=\"" + name + "\" mainpath=\"" + temp.At("inst") +
                                         "\" adminrights=\"1\" update=\"1\"/>");
  Load("<setup name=\"" + name + "\" id=\"demoproduct\"><onstart><info type=\"introduction\"/></onstart>"
       "<files name=\"Demo Product\" required=\"1\" destination=\"{user}/Demo\">The program.</files></setup>");
  ScopedCurrentFolder in(temp.At("inst"));
  struct Message {
    std::string text, starts, ends;
  } const messages[] = {
      {cause, "Error writing to file \"/Folder0/Folder", "\": Input/output error."},
      // As the folder page shows a path: broken into lines at its slashes.
      {"The path \"" + Text(MShownFolder(Utf8(path))) + "\" is longer than the system allows.", "The path \"/Folder0/Folder",
       "\" is longer than the system allows."},
  };
  for (Message const& message : messages) {
    SCOPED_TRACE(message.starts);
    MMessageDialogWindow box(nullptr, MString("Error"), MContent(Utf8(message.text), MContent::SingleLine),
                             MContent(MStdBitmap::Exclamation, 0), 1, 0);
    box.Show();
    ExpectFits("error box", box);
    // The whole message is laid out within the box: its cause is not cut off below it.
    MContent shown = box.InfoStatic->GetContent();
    std::string const text = Text(shown.GetText());
    EXPECT_TRUE(text.starts_with(message.starts)) << text;
    EXPECT_TRUE(text.ends_with(message.ends)) << text;
    EXPECT_LT(text.size(), 500u) << "the path shortened in its middle";
    EXPECT_NE(text.find("..."), std::string::npos) << text;
    EXPECT_LE(box.MinimalSize.y, SmallWorkArea.bottom + 1) << "the whole message fits the screen";
    box.Hide();
  }
  for (bool wizard : {true, false}) {
    std::unique_ptr<MControl> window;
    if (wizard)
      window = std::make_unique<MSetupWindow>(*library);
    else
      window = std::make_unique<MUninstallWindow>(nullptr);
    window->Show();
    ExpectFits(wizard ? "wizard" : "uninstaller", *window);
    EXPECT_LE(window->MinimalSize.x, SmallWorkArea.right + 1) << "its least width follows no caption past the screen";
    window->Hide();
  }
}

// A product of a name of 244 letters and a folder of 4,000: the one-line texts a name runs past
// (the caption bands, the uninstaller's question) end in "..." inside their controls, and the
// success page names the folder shortened as the boxes do, its sentence whole on the page.
TEST_F(WindowFitTest, ALongNameEndsInDotsAndALongFolderLeavesTheSuccessTextOnThePage) {
  std::string name = "Quorvant";
  for (int i = 0; name.size() < 244; ++i) name += " Harmonic" + std::to_string(i);
  name.resize(244);
  std::string path;
  while (path.size() < 4000) path += "/Folder" + std::to_string(path.size());
  temp.WriteFile("inst/setup.state", "<setup name=\"" + name + "\" mainpath=\"" + temp.At("inst") +
                                         "\" adminrights=\"1\" update=\"1\"/>");
  Load("<setup name=\"" + name + "\"><onsuccess><info type=\"success\"/></onsuccess></setup>");
  ScopedCurrentFolder in(temp.At("inst"));

  auto expectCut = [](MControl& window, char const* id) {
    SCOPED_TRACE(id);
    MControl* control = FindControl(window, id);
    ASSERT_NE(control, nullptr);
    TextRecorder drawer(*control);
    control->Paint(drawer);
    ASSERT_FALSE(drawer.shown.empty());
    for (TextRecorder::Shown const& s : drawer.shown) {
      EXPECT_TRUE(s.text.ends_with("...")) << s.text;
      EXPECT_LE(s.width, s.room) << s.text;
    }
  };
  MUninstallWindow uninstaller(nullptr);
  uninstaller.Show();
  ExpectFits("uninstaller", uninstaller);
  expectCut(uninstaller, "gradient");
  expectCut(uninstaller, "top");
  uninstaller.Hide();

  MSetupWindow wizard(*library);
  wizard.installedSetupPath = Utf8(path + "/setup.app");
  auto& page = dynamic_cast<MInfoSetupPage&>(*FindControl(wizard, "onsuccess"));
  page.Do(0);
  wizard.Show();
  ExpectFits("success page", wizard);
  expectCut(wizard, "gradient");
  std::string const text = Text(page.infoText->GetContent().GetText());
  EXPECT_TRUE(text.ends_with(" has been installed in " + Text(MShortenedFolder(Utf8(path))) + ".")) << text;
  EXPECT_LT(text.size(), 1000u) << "the folder shortened in its middle";
  MContent content = page.infoText->GetContent();
  std::unique_ptr<MDrawer> const drawer = MRenderer::DrawerForMeasuring(*page.infoText);
  MRectT<int> const room = page.infoText->ClientRect;
  EXPECT_LE(content.GetHeight(*drawer, room.right - room.left + 1), room.bottom - room.top + 1)
      << "the sentence's end runs off the page";
  wizard.Hide();
}

// The folder edit's on-screen keyboard: a popup placed by the edit, which the work area cuts.
TEST_F(WindowFitTest, TheOnScreenKeyboardFitsTheWorkArea) {
  for (char multiLine : {0, 1}) {
    MWindow main(nullptr, MString("main"), MString("Main"), 1);
    auto* edit = new MEdit(&main, MString("edit"), MString("ab"), 1);
    edit->SetMultiLine(multiLine);
    (new MLayoutTop(&main))->Add(edit);
    main.Show();
    MOnClickParams click(nullptr, 0, 0);
    edit->OnShowKeyboard(click);
    ASSERT_NE(edit->KeyboardWindow, nullptr);
    ExpectFits(multiLine ? "keyboard of several lines" : "keyboard of one line", *edit->KeyboardWindow);
    edit->KeyboardWindow->Hide();
    main.Hide();
  }
}

}  // namespace
