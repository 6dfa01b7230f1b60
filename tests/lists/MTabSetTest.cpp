// The tab set: geometry in both modes, selection and its binding, pages, torn-out popups,
// painting order, input, saved state and the XML definition.
#include <gtest/gtest.h>

#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "io/MXmlItem.h"
#include "lists/MMenu.h"
#include "lists/MTabSet.h"
#include "tests/lists/BarTestSupport.h"
#include "widgets/MButton.h"

namespace {

using listtest::E;

class Changes : public MEventTarget {
public:
  void OnChange(MOnNotifyParams&) { ++count; }
  void OnEnable(MOnItemParams<int>& p) { enabled.push_back(p.item); }
  int count = 0;
  std::vector<int> enabled;
};

// A window of 400 x 300 holding a tab set of 200 x 20 at its top left; the style's tab metrics
// are L 4, R 4, O 3.
class TabSetTest : public listtest::WindowFixture<bartest::BarStyle> {
protected:
  // Each call adds another tab set to the same window and moves `tabs` to it, so a test that loops
  // deletes the previous one itself. The handler is attached last, which keeps the set-up out of
  // the count.
  MTabSet& MakeTabs(std::vector<int> widths, bool fitAll, bool withPages = false) {
    tabs = new MTabSet(&window, MString("tabs"), fitAll);
    for (std::size_t i = 0; i < widths.size(); ++i) {
      MControl* page = nullptr;
      if (withPages) {
        page = new MControl(&window, MString::Printf("page%d", static_cast<int>(i)));
        // Gives the page one child, so that a test can see the page's contents move to a popup and
        // back.
        new MControl(page, MString("inner"));
      }
      tabs->AddButton(bartest::FixedContent(widths[i], 12), page, widths[i]);
    }
    Place(200);
    tabs->OnChange.Add(&changes, &Changes::OnChange);
    return *tabs;
  }
  void Place(int width) {
    tabs->Position = tabs->TotalPosition = MVector2DT<int>(0, 0);
    tabs->Size = MVector2DT<int>(width, 20);
    tabs->InitializeAllControls();
  }
  // OnChange is queued, so the events are pumped before counting. The count is reset, which makes
  // each call report only the changes since the last one.
  int Changed() {
    guitest::PumpEvents();
    int const n = changes.count;
    changes.count = 0;
    return n;
  }
  // Only a press is sent, because a tab is selected on the press and not on the release. Modifier
  // keys travel in the same bits as the buttons.
  void Click(int x, unsigned char modifiers = 0) {
    MSystemEventParams e;
    e.type = E::LeftDown;
    e.x = x;
    e.y = 10;
    e.buttons = static_cast<unsigned char>(E::LeftButton | modifiers);
    tabs->Event(e);
  }
  // Returns the left edge and selected flag of each painted tab in painting order, so a test can
  // tell which tab lies on top. The style's log is cleared first to drop earlier paintings.
  std::vector<std::pair<int, bool>> Painted() {
    style.parts.clear();
    MBitmap bitmap;
    bitmap.Create(MVector2DT<int>(400, 20));
    MDrawerToMBitmap drawer(&bitmap);
    drawer.SetClipRect(MRectT<int>(0, 0, 399, 19));
    tabs->Paint(drawer);
    std::vector<std::pair<int, bool>> out;
    for (auto const& part : style.parts) out.push_back({part.rect.left, part.selected});
    return out;
  }

  MTabSet* tabs = nullptr;
  Changes changes;
};

// Logs its own destruction.
struct Logged : MObject {
  Logged(std::vector<std::string>& log, char const* name) : log_(log), name_(name) {}
  ~Logged() override { log_.push_back(name_); }
  std::vector<std::string>& log_;
  char const* name_;
};

struct LoggedWindow : MControl {
  LoggedWindow(std::vector<std::string>& log) : MControl(nullptr, MString("popup")), log_(log) {}
  ~LoggedWindow() override { log_.push_back("popup"); }
  std::vector<std::string>& log_;
};

TEST_F(TabSetTest, ATabButtonFreesItsPropertiesBeforeItsPopup) {
  std::vector<std::string> log;
  // Declared outside the block so that it outlives the button. Its own entry would appear only at
  // the end of the test, after the log has been compared.
  Logged borrowed(log, "borrowed");
  {
    auto button = std::make_unique<MTabSet::Button>();
    button->Properties.SetOwned(1, new Logged(log, "owned"));
    button->Properties.Set(2, &borrowed);
    button->PopupWindow = new LoggedWindow(log);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"owned", "popup"}));  // the borrowed value only freed its slot
}

TEST_F(TabSetTest, WithoutTabsItIsNothing) {
  MakeTabs({}, true);
  EXPECT_TRUE(Painted().empty());
  // Starting at 5 shows that both values are really written and not just left alone.
  int w = 5, h = 5;
  tabs->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  tabs->SetSelected(MTypeStorage<int, int>(2), 1);
  EXPECT_EQ(tabs->GetSelected(), 0);
  EXPECT_EQ(Changed(), 0);
}

// With equal widths the last tab ends at the area's right edge; otherwise n - 1 - O pixels short
// of it (past it when O > n - 1). Neighbours always start L + R - O = 5 apart plus their widths.
TEST_F(TabSetTest, FitAllGeometry) {
  // For the spread widths 30, 40, 50 the last tab ends 3 - 1 - 3 = -1 pixels short of 199, that is
  // at 200. With five tabs it is 5 - 1 - 3 = 1 short, at 198.
  struct Case {
    std::vector<int> widths;
    bool equal;
    int lastRight;
  };
  for (Case const& c : {Case{{30, 40, 50}, true, 199}, Case{{7}, true, 199}, Case{{30, 40, 50}, false, 200},
                        Case{{10, 20, 30, 40, 50}, false, 198}, Case{{10, 11, 12, 13, 14, 15}, true, 199}}) {
    MakeTabs(c.widths, true);
    tabs->EqualWidths = c.equal;
    int const n = static_cast<int>(c.widths.size());
    EXPECT_EQ(tabs->GetButtonRect(0).left, 0);
    EXPECT_EQ(tabs->GetButtonRect(n - 1).right, c.lastRight) << n << (c.equal ? " equal" : " spread");
    for (int i = 1; i < n; ++i) {
      MRectT<int> const a = tabs->GetButtonRect(i - 1), b = tabs->GetButtonRect(i);
      EXPECT_EQ(a.right - b.left + 1, 3 + 1) << "neighbours overlap by O (and the inclusive edge)";
    }
    delete tabs;
  }
}

TEST_F(TabSetTest, MinimalWidthPerMode) {
  // Equal tabs all take the widest content, (8 + 50) * 3 less two overlaps of 3, which is 168.
  // Unequal ones need 24 + 120 - 6 = 138. A row that can scroll needs room only for its widest
  // tab, 58.
  for (auto [fit, equal, width] : {std::tuple{true, true, (8 + 50) * 3 - 2 * 3}, std::tuple{true, false, 8 * 3 + 120 - 2 * 3},
                                   std::tuple{false, true, 50 + 8}}) {
    MakeTabs({30, 40, 50}, fit);
    tabs->EqualWidths = equal;
    int w = 0, h = 20;
    tabs->GetMinimalClientAreaSize(w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, 20);
    delete tabs;
  }
}

TEST_F(TabSetTest, OverlapHitsTheLowerIndexAndPaintsTheSelectedOnTop) {
  MakeTabs({30, 40, 50}, false);
  MRectT<int> const first = tabs->GetButtonRect(0), second = tabs->GetButtonRect(1);
  // The first tab is 30 + 8 = 38 wide and the second starts 3 earlier, at 35, so x 35 to 37 belong
  // to both. The third starts at 35 + 48 - 3 = 80.
  ASSERT_EQ(first, MRectT<int>(0, 0, 37, 19));
  ASSERT_EQ(second.left, 35);
  EXPECT_EQ(tabs->GetButtonAtPos(36, 5), 0);
  EXPECT_EQ(tabs->GetButtonAtPos(38, 5), 1);
  tabs->SetSelected(MTypeStorage<int, int>(1), 0);
  EXPECT_EQ(Painted(), (std::vector<std::pair<int, bool>>{{0, false}, {80, false}, {35, true}}));
}

// With another control type the style paints no tabs: a faint shade, the selected tab solid.
TEST_F(TabSetTest, AnotherControlTypeShadesAndMarksTheSelectedTab) {
  MakeTabs({30, 40, 50}, false);
  tabs->SetSelected(MTypeStorage<int, int>(1), 0);
  tabs->SetControlType(MControlType::Panel);
  style.parts.clear();
  MBitmap bitmap;
  bitmap.Create(MVector2DT<int>(200, 20));
  MDrawerToMBitmap drawer(&bitmap);
  drawer.SetClipRect(MRectT<int>(0, 0, 199, 19));
  // A known white ground is needed because the shade is blended over whatever is already there.
  drawer.FillRectangle(MRectT<int>(0, 0, 199, 19), MColor(255, 255, 255, 255), MColorOp::Copy);
  tabs->Paint(drawer);
  EXPECT_TRUE(style.parts.empty());
  EXPECT_EQ(bitmap.GetRow(10)[60], MColor(20, 20, 20, 255));
  // x 10 lies in an unselected tab and x 190 beyond the last one, which ends at 137, so the shade
  // covers the whole control. The expected red is 255 - 27 = 228.
  for (int x : {10, 190}) {
    // (255 * 30 + 30) >> 8 = 30 of 255 of the shape colour over white.
    int const red = bitmap.GetRow(10)[x].red;
    EXPECT_NEAR(red, 255 - (255 - 20) * 30 / 255, 2) << x;
  }
}

TEST_F(TabSetTest, SelectingTheSelectedTabChangesNothing) {
  MakeTabs({30, 40, 50}, true, true);
  Click(tabs->GetButtonRect(0).left + 2);
  EXPECT_EQ(Changed(), 0);
  Click(tabs->GetButtonRect(2).left + 10);
  EXPECT_EQ(tabs->GetSelected(), 2);
  EXPECT_EQ(Changed(), 1);
  EXPECT_FALSE(tabs->GetButton(0)->Page->Flags.Visible);
  EXPECT_TRUE(tabs->GetButton(2)->Page->Flags.Visible);
  tabs->SetSelected(MTypeStorage<int, int>(7), 1);  // clamped to the last: the same tab
  EXPECT_EQ(Changed(), 0);
  MSystemEventParams key;
  key.type = E::KeyDown;
  key.key = E::KeyCodeRight;
  // Right on the last tab is still reported as handled, although the selection stays and no change
  // is sent.
  EXPECT_EQ(tabs->Event(key), 1);
  EXPECT_EQ(tabs->GetSelected(), 2);
  key.key = E::KeyCodeLeft;
  tabs->Event(key);
  EXPECT_EQ(tabs->GetSelected(), 1);
  EXPECT_EQ(Changed(), 1);
}

TEST_F(TabSetTest, SelectionBindsToAnOutsideIntegerAndBack) {
  MakeTabs({30, 40, 50}, true);
  int outside = 9;
  // Binds the selection to the variable, which must stay alive until the binding is taken off
  // below. Setting a plain value while bound writes through to it.
  tabs->SetSelected(MTypeStorage<int, int>(&outside), 0);
  EXPECT_EQ(outside, 2) << "clamped and written back";
  EXPECT_EQ(tabs->GetSelected(), 2);
  tabs->SetSelected(MTypeStorage<int, int>(1), 0);
  EXPECT_EQ(outside, 1);
  tabs->SetSelected(MTypeStorage<int, int>(), 0);
  outside = 0;
  EXPECT_EQ(tabs->GetSelected(), 1) << "its own value again, keeping the last";
}

TEST_F(TabSetTest, SavedSelectionIsClampedToTheTabs) {
  MakeTabs({30, 40, 50}, true);
  for (auto [saved, expected] : {std::pair{"9", 2}, std::pair{"-4", 0}, std::pair{"1", 1}}) {
    MXmlItem state;
    state.SetAttribute("selected", MString(saved));
    tabs->LoadState(state);
    EXPECT_EQ(tabs->GetSelected(), expected) << saved;
    MXmlItem out;
    EXPECT_TRUE(tabs->SaveState(out));
    EXPECT_EQ(Text(out.GetAttribute(MString("selected"), MString())), std::to_string(expected));
  }
  // Loading a saved state moves the selection without notifying, unlike a click.
  EXPECT_EQ(Changed(), 0);
}

TEST_F(TabSetTest, TornOutTabComesForwardInsteadOfBeingSelected) {
  MakeTabs({30, 40, 50}, true, true);
  MControl* page = tabs->GetButton(1)->Page;
  Click(tabs->GetButtonRect(1).left + 10, E::ControlKey);
  MControl* popup = tabs->GetButton(1)->PopupWindow;
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Text(popup->ID), "TabPopup" + Text(tabs->ID) + "1");
  EXPECT_TRUE(popup->IsWindowVisible());
  EXPECT_EQ(page->Children.GetCount(), 0) << "the page's children live in the popup";
  EXPECT_EQ(tabs->GetSelected(), 0);
  // The main window is made active first; otherwise the popup would still be active from its
  // creation and the later check would prove nothing.
  system.Activate(window);
  Click(tabs->GetButtonRect(1).left + 10);
  EXPECT_EQ(tabs->GetSelected(), 0);
  EXPECT_EQ(system.GetActiveWindow(), popup);
  EXPECT_EQ(Changed(), 0);
  Click(tabs->GetButtonRect(1).left + 10, E::ControlKey);  // back into the page
  EXPECT_EQ(tabs->GetButton(1)->PopupWindow, nullptr);
  EXPECT_EQ(page->Children.GetCount(), 1);
  Click(tabs->GetButtonRect(1).left + 10);
  EXPECT_EQ(tabs->GetSelected(), 1);
}

TEST_F(TabSetTest, ScrollingShowsTheArrowsAndKeepsTheSelectedTabVisible) {
  MakeTabs({60, 60, 60, 60}, false);
  Place(150);
  // The arrows are updated by this call. Four tabs of 68 that overlap by 3 need 263 pixels, more
  // than the 150 given, so only the right arrow shows while nothing is scrolled.
  tabs->ActualiseSubControls();
  EXPECT_FALSE(tabs->LeftButton->Flags.Visible);
  EXPECT_TRUE(tabs->RightButton->Flags.Visible);
  tabs->SetSelected(MTypeStorage<int, int>(3), 0);
  MRectT<int> const area = tabs->GetButtonsArea();
  MRectT<int> const r = tabs->GetButtonRect(3);
  EXPECT_GT(tabs->ScrollOffset, 0);
  EXPECT_GE(r.left, area.left);
  EXPECT_LE(r.right, area.right);
  EXPECT_TRUE(tabs->LeftButton->Flags.Visible);
  tabs->SetSelected(MTypeStorage<int, int>(0), 0);
  EXPECT_EQ(tabs->ScrollOffset, 0);
}

TEST_F(TabSetTest, ContextMenuOfAScrolledRowSelectsTheChosenTab) {
  MakeTabs({60, 60, 60}, false);
  MSystemEventParams up;
  up.type = E::RightUp;
  up.x = 5;
  up.y = 5;
  EXPECT_EQ(tabs->Event(up), 1);
  MMenu* menu = tabs->ContextMenuObject;
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->IsWindowVisible());
  ASSERT_EQ(menu->GetCount(), 3);
  // The ID of a menu row is the index of its tab, which is how the choice finds its way back.
  EXPECT_EQ(menu->GetItem(2)->ID, 2);
  menu->SetSelected(2, 0);
  system.PressKey(*menu, E::KeyCodeReturn, 0);
  guitest::PumpEvents();
  EXPECT_EQ(tabs->GetSelected(), 2);
  EXPECT_EQ(changes.count, 1);
}

class Shortcuts : public MEventTarget {
public:
  void OnShortcut(MOnKeyboardShortcutParams& p) { pages.push_back(p.control); }
  std::vector<MControl*> pages;
};

TEST_F(TabSetTest, KeysGoFirstToTheShortcutsOfTheSelectedPage) {
  MakeTabs({30, 40}, true, true);
  Shortcuts log;
  for (int i = 0; i < 2; ++i)
    tabs->GetButton(i)->Page->OnKeyboardShortcut.Add(&log, &Shortcuts::OnShortcut, MKeyboardShortcut{'S', E::ControlKey});
  MSystemEventParams key;
  key.type = E::KeyDown;
  key.key = 'S';
  key.buttons = E::ControlKey;
  EXPECT_EQ(tabs->PreEvent(nullptr, key), 1);
  key.type = E::KeyUp;
  EXPECT_EQ(tabs->PreEvent(nullptr, key), 1);
  key.buttons = 0;
  EXPECT_EQ(tabs->PreEvent(nullptr, key), 0);
  guitest::PumpEvents();
  // Both pages hold the same shortcut, but only the selected page's handler runs. It runs once,
  // since the release is consumed without firing again.
  EXPECT_EQ(log.pages, (std::vector<MControl*>{tabs->GetButton(0)->Page}));
}

TEST_F(TabSetTest, EnableSwitchReportsItsTab) {
  MakeTabs({30, 40}, true);
  char enabled = 0;
  tabs->OnEnable.Add(&changes, &Changes::OnEnable);
  // The switch exists only for a tab with a flag, so this is set before the sub-controls are
  // updated. The flag stays the caller's variable.
  tabs->GetButton(1)->EnableFlag = &enabled;
  tabs->ActualiseSubControls();
  MButton* button = tabs->GetButton(1)->EnableButton;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Text(button->ID), "Enable");
  // The handler is called directly, with the button as the sender, and from that it must work out
  // the index of the tab.
  MOnNotifyParams click(button);
  tabs->OnEnableButton(click);
  guitest::PumpEvents();
  EXPECT_EQ(changes.enabled, (std::vector<int>{1}));
}

TEST_F(TabSetTest, XmlTabsComeFromTheItemsElement) {
  MXmlItem root;
  auto* def = new MXmlItem(root, "tabset");
  def->SetAttribute("id", MString("xmltabs"));
  def->SetAttribute("fitallbuttons", MString("0"));
  auto* items = new MXmlItem(*def, "items");
  for (char const* size : {"33", "44"}) {
    auto* item = new MXmlItem(*items, "item");
    item->SetAttribute("text", MString("tab"));
    item->SetAttribute("size", MString(size));
  }
  auto* bare = new MXmlItem(root, "tabset");
  // Creates the controls in the order of their elements, so the two tab sets become the window's
  // first two children.
  window.LoadDefinitionSubcontrols(root, 0);
  auto* loaded = dynamic_cast<MTabSet*>(window.Children[0]);
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->FitAllButtons);
  ASSERT_EQ(loaded->GetCount(), 2);
  EXPECT_EQ(loaded->GetButton(1)->Width, 44);
  EXPECT_EQ(Text(loaded->GetButton(0)->Content.GetText()), "tab");
  auto* plain = dynamic_cast<MTabSet*>(window.Children[1]);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->FitAllButtons);
  EXPECT_EQ(plain->GetCount(), 0);
  EXPECT_NE(bare->GetExistingSubItem("items"), nullptr) << "the definition gains an empty \"items\"";
}

}  // namespace
