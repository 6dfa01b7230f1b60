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
#include "gui/MLayouts.h"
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
