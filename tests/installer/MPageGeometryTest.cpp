// Where the controls of every page and dialog of the installer stand in the program's own look, on
// work areas of 1024 x 768 and 1440 x 900: every visible control lies inside its parent and its
// window, no two visible siblings overlap, the control under a page's heading follows it at the
// style's layout space, and the wizard's buttons keep their size and place from page to page.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuiltInStyleSupport.h"
#include "ControlsInsideSupport.h"
#include "WizardTestSupport.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "installer/MProcessingSetupPage.h"
#include "installer/MSetupButtonRow.h"
#include "installer/MUninstallWindow.h"
#include "installer/MUpdateInstallerWindow.h"
#include "io/MMemoryStream.h"
#include "lists/MDirectoryDialog.h"
#include "lists/MDirectoryTreeControl.h"
#include "widgets/MButton.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressWindow.h"
#include "widgets/MScrollBar.h"

namespace mpagegeometrytest {
namespace {

MRectT<int> RectInWindow(MControl const& control) {
  MVector2DT<int> const at = control.TotalPosition, size = control.GetSizeInUse();
  return MRectT<int>(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1);
}

bool HasArea(MRectT<int> const& r) { return r.right >= r.left && r.bottom >= r.top; }

bool Inside(MRectT<int> const& inner, MRectT<int> const& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(MRectT<int> const& a, MRectT<int> const& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

std::string Describe(MControl const& control) {
  MRectT<int> const r = RectInWindow(control);
  return "\"" + Text(control.ID) + "\" (" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Every visible control of the tree below `control` that takes room: inside its parent and its
// window, and clear of its visible siblings. Overlays (caption bars) lie over their parent by design.
void ExpectTidyTree(MControl& window, MControl& control, std::string const& what) {
  MRectT<int> const windowRect(0, 0, window.GetSizeInUse().x - 1, window.GetSizeInUse().y - 1);
  MRectT<int> const parentRect = &control == &window ? windowRect : RectInWindow(control);
  std::vector<MControl*> placed;
  for (int i = 0; i < control.Children.GetCount(); ++i) {
    MControl& child = *control.Children[i];
    if (!child.Flags.Visible || child.Flags.Overlay) continue;
    MRectT<int> const r = RectInWindow(child);
    if (!HasArea(r)) continue;
    EXPECT_TRUE(Inside(r, windowRect)) << what << ": " << Describe(child) << " leaves the window";
    EXPECT_TRUE(Inside(r, parentRect)) << what << ": " << Describe(child) << " leaves " << Describe(control);
    for (MControl* other : placed) {
      EXPECT_FALSE(Overlap(r, RectInWindow(*other)))
          << what << ": " << Describe(child) << " overlaps " << Describe(*other);
    }
    placed.push_back(&child);
    ExpectTidyTree(window, child, what);
  }
}

// The nearest control below a page's heading starts one layout space under it: no band.
void ExpectNoBandUnderHeading(MControl& page, int space, std::string const& what) {
  MControl* heading = nullptr;
  for (int i = 0; i < page.Children.GetCount(); ++i) {
    MControl* child = page.Children[i];
    std::string const id = Text(child->ID);
    if ((id == "header" || id == "title") && child->Flags.Visible && HasArea(RectInWindow(*child))) heading = child;
  }
  if (!heading) return;
  int const bottom = RectInWindow(*heading).bottom;
  int next = -1;
  for (int i = 0; i < page.Children.GetCount(); ++i) {
    MControl* child = page.Children[i];
    MRectT<int> const r = RectInWindow(*child);
    if (child == heading || !child->Flags.Visible || !HasArea(r) || r.top <= bottom) continue;
    if (next < 0 || r.top < next) next = r.top;
  }
  if (next >= 0) {
    EXPECT_EQ(next, bottom + 1 + space) << what << ": the control under the heading";
  }
}

class PageGeometryTest : public wizardtest::WizardFixture {
protected:
  PageGeometryTest() {
    temp.WriteFile("inst/setup.state", "<setup name=\"Demo Product\" mainpath=\"" + temp.At("inst") +
                                           "\" adminrights=\"1\" update=\"1\"/>");
    Load(R"(<setup name="Demo Product" id="demoproduct"><onstart><info type="introduction"/></onstart>)"
         R"(<licence source="licence"/>)"
         R"(<directory id="destination" name="Install to:" default="{user}/Demo Product">The folder.</directory>)"
         R"(<files name="Demo Product" required="1" destination="{destination}">The program.</files>)"
         R"(<files name="Documentation" destination="{destination}/Documentation">The read-me.</files>)"
         R"(<files name="Examples" configurations="" destination="{destination}/Examples">Examples.</files>)"
         R"(<onsuccess><info type="success"/></onsuccess></setup>)",
         {{"licence", "The licence of the demo product.\n\n1. Install it.\n2. Remove it again."}});
  }

  // Each page of the wizard as the chain shows it (the processing page without its run), with
  // the checks above; the rectangle of every button on every page where it shows.
  void CheckWizard(std::string const& screen) {
    MSetupWindow window(*library);
    window.Show();
    int const space = window.GetEffectiveStyle()->GetMetrics(MStyleMetrics::DefLayoutSpace);
    std::map<std::string, std::vector<MRectT<int>>> buttons;
    for (int i = 0; i < window.pages.GetCount(); ++i) {
      MSetupPage* page = window.pages[i];
      std::string const what = screen + ", page " + Text(page->ID);
      if (window.currentPage) window.currentPage->SetVisible(0);
      if (!dynamic_cast<MProcessingSetupPage*>(page)) page->Do(0);
      window.currentPage = page;
      page->SetVisible(1);
      page->ActualiseButtons();
      page->Initialize();
      ExpectTidyTree(window, window, what);
      ExpectNoBandUnderHeading(*page, space, what);
      for (MButton* button : {window.prevButton, window.nextButton, window.exitButton}) {
        if (button->IsVisible()) buttons[Text(button->ID)].push_back(RectInWindow(*button));
      }
      if (auto* edit = dynamic_cast<MEdit*>(FindControl(*page, "licenceedit"))) {
        EXPECT_FALSE(edit->VScrollBar->IsEnabled()) << what << ": the agreement fits, nothing scrolls";
      }
    }
    for (auto const& [id, rects] : buttons) {
      for (MRectT<int> const& r : rects) {
        EXPECT_TRUE(r.left == rects[0].left && r.top == rects[0].top && r.right == rects[0].right &&
                    r.bottom == rects[0].bottom)
            << screen << ": " << id << " moves or changes its size from page to page";
      }
    }
    MRectT<int> const exit = buttons["Exit"].front();
    EXPECT_LT(exit.right - exit.left + 1, window.GetSizeInUse().x / 3) << screen << ": Exit keeps its own width";
    window.Hide();
  }

  // A window as it opens and made as large as the work area, then each control of its switch
  // layouts in turn.
  void CheckWindow(std::string const& what, MControl& window, MRectT<int> const& area) {
    window.Show();
    ExpectTidyTree(window, window, what);
    window.AcceptResize(MVector2DT<int>(area.right - area.left + 1, area.bottom - area.top + 1));
    ExpectTidyTree(window, window, what + ", large");
    std::vector<MLayoutSwitch*> switches;
    CollectSwitchLayouts(window, switches);
    for (MLayoutSwitch* pages : switches) {
      for (int i = 0; i < pages->Controls.GetCount(); ++i) {
        pages->ShowControl(pages->Controls[i], 1);
        ExpectTidyTree(window, window, what + ", " + Text(pages->Controls[i]->ID));
      }
    }
    window.Hide();
  }

  ScopedBuiltInStyle const builtIn_{windows, app};
};

TEST_F(PageGeometryTest, EveryPageAndDialogIsTidyOnBothScreens) {
  struct Screen {
    char const* name;
    MRectT<int> area;
  } const screens[] = {{"1024 x 768", MRectT<int>(0, 0, 1023, 767)}, {"1440 x 900", MRectT<int>(0, 0, 1439, 899)}};
  std::string const index =
      "<index><update name=\"Fix pack\" time=\"2030-01-02 03:04:05\" size=\"10240\">Fixes.</update>"
      "<package name=\"Sounds\" time=\"2030-01-02 03:04:05\" size=\"2048000\">More sounds.</package>"
      "<package name=\"Presets\" time=\"2030-01-02 03:04:05\" size=\"4096\">More presets.</package></index>";
  struct Case {
    char const* name;
    std::function<std::unique_ptr<MControl>()> open;
    std::function<void(MControl&, std::string const&)> more;
  } const cases[] = {
      {"integrity check",
       [] {
         return std::make_unique<MProgressWindow>(MContent(MString("Checking installer integrity..."), MContent::SingleLine), nullptr,
                                                  0.0, 100.0, 0.0, 1, 1, MString());
       },
       nullptr},
      {"question box",
       [] {
         return std::make_unique<MMessageDialogWindow>(
             nullptr, MString("Question"), MContent(MString("Are you sure you want to exit the installation."), MContent::SingleLine),
             MContent(), 2, 0);
       },
       nullptr},
      {"folder dialog",
       [] { return std::make_unique<MDirectoryDialog>(MString(), MString("Select directory"), MString("/"), 1); },
       // The folder buttons have a strip of their own below the rows and the scroll bar.
       [](MControl& control, std::string const& what) {
         MDirectoryTreeControl& tree = *dynamic_cast<MDirectoryDialog&>(control).Tree;
         MControl* bar = FindControl(tree, "VScrollBar");
         ASSERT_NE(bar, nullptr);
         for (char const* id : {"create", "rename", "delete", "root"}) {
           MControl* button = FindControl(tree, id);
           ASSERT_NE(button, nullptr) << id;
           EXPECT_GT(RectInWindow(*button).top, RectInWindow(*bar).bottom) << what << ": " << id;
           EXPECT_GT(button->Position.y, tree.ClientRect.bottom) << what << ": " << id << " under the rows";
         }
       }},
      {"folder name",
       [] {
         return std::make_unique<MEditTextDialog>(nullptr, MContent(MString("Enter new directory name"), MContent::SingleLine),
                                                  MString(), 1, MString(), MCharFilter::All, 0, 0);
       },
       nullptr},
      {"update manager",
       [&index] {
         auto window = std::make_unique<MUpdateInstallerWindow>(nullptr);
         MMemoryStream stream;
         stream.Write(index.data(), static_cast<int>(index.size()));
         stream.Seek(0, MStream::Begin);
         window->updateIndex.Load(stream);
         window->updateIndex.GetListOfSubItemsAnyLevel(MString("update"), window->updates);
         window->updateIndex.GetListOfSubItemsAnyLevel(MString("package"), window->packages);
         window->updatesList->Actualise();
         window->packagesList->Actualise();
         return window;
       },
       // Each list stands right under its title: the lists take the free height, not the titles.
       [](MControl& control, std::string const& what) {
         auto& window = dynamic_cast<MUpdateInstallerWindow&>(control);
         window.AcceptResize(MVector2DT<int>(900, 700));
         int const space = window.GetEffectiveStyle()->GetMetrics(MStyleMetrics::DefLayoutSpace);
         MControl& panel = *window.updatesList->Parent;
         for (MControl* list :
              {static_cast<MControl*>(window.updatesList), static_cast<MControl*>(window.packagesList)}) {
           int index = 0;
           while (index < panel.Children.GetCount() && panel.Children[index] != list) ++index;
           ASSERT_GT(index, 0);
           ASSERT_LT(index, panel.Children.GetCount());
           MControl& title = *panel.Children[index - 1];
           EXPECT_LE(RectInWindow(*list).top, RectInWindow(title).top + title.MinimalSize.y + 1 + space)
               << what << ": " << Text(list->ID) << " under its title";
         }
       }},
      {"uninstaller", [] { return std::make_unique<MUninstallWindow>(nullptr); }, nullptr},
  };
  for (Screen const& screen : screens) {
    system.SetWorkArea(screen.area);
    CheckWizard(screen.name);
    ScopedCurrentFolder in(temp.At("inst"));
    for (Case const& c : cases) {
      std::unique_ptr<MControl> window = c.open();
      std::string const what = std::string(screen.name) + ", " + c.name;
      CheckWindow(what, *window, screen.area);
      if (c.more) {
        window->Show();
        c.more(*window, what);
        window->Hide();
      }
    }
  }
}

// The installer's windows show their buttons alike: as high as the wizard's, each at its own
// width, the last one at the right end of the row; and no empty band stays between the
// uninstaller's comment box and its buttons while the progress rows wait hidden.
TEST_F(PageGeometryTest, TheButtonRowsAreAlikeAndNoBandStaysEmpty) {
  system.SetWorkArea(MRectT<int>(0, 0, 1439, 899));
  MSetupWindow wizard(*library);
  wizard.Show();
  int const height = wizard.nextButton->GetSizeInUse().y;
  ScopedCurrentFolder in(temp.At("inst"));
  MUninstallWindow uninstaller(nullptr);
  MUpdateInstallerWindow update(nullptr);
  struct Row {
    char const* what;
    MControl& window;
    std::vector<MButton*> buttons;
  } const rows[] = {
      {"wizard", wizard, {wizard.prevButton, wizard.nextButton, wizard.exitButton}},
      {"uninstaller", uninstaller, {uninstaller.uninstallButton, uninstaller.updateButton, uninstaller.cancelButton}},
      {"update manager", update, {update.processButton, update.exitButton}},
  };
  for (Row const& row : rows) {
    row.window.Show();
    MControl* band = FindControl(row.window, "Buttons");
    ASSERT_NE(band, nullptr) << row.what;
    // At their own widths the buttons leave most of a row free; stretched, they would fill it.
    int widths = 0;
    for (MButton* button : row.buttons) {
      EXPECT_EQ(button->GetSizeInUse().y, height) << row.what << ": " << Text(button->ID);
      widths += button->GetSizeInUse().x;
    }
    EXPECT_LT(widths * 5, band->GetSizeInUse().x * 4) << row.what;
    EXPECT_EQ(RectInWindow(*row.buttons.back()).right, RectInWindow(*band).right - MSetupButtonRow::Border)
        << row.what << ": the last button at the right end";
  }
  int const below = RectInWindow(*FindControl(uninstaller, "Buttons")).top - RectInWindow(*uninstaller.details).bottom;
  // The three 10-pixel gaps of the hidden rows and the layout space, nothing more.
  int const space = uninstaller.GetEffectiveStyle()->GetMetrics(MStyleMetrics::DefLayoutSpace);
  EXPECT_LE(below, 3 * 10 + 1 + space) << "the uninstaller's comment box reaches down to the gaps above the buttons";
}

}  // namespace
}  // namespace mpagegeometrytest
