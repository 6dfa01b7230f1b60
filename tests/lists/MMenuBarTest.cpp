// The menu bar: caption geometry, popups opened and switched by mouse and keys, the results of
// popups and command captions, its XML definition and painting order.
#include <gtest/gtest.h>

#include <memory>

#include "core/MEventBase.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "gui/MXmlLoader.h"
#include "io/MXmlItem.h"
#include "lists/MMenuBar.h"
#include "tests/lists/BarTestSupport.h"

namespace {

using listtest::E;
using Bar = MMenuBarT<MMenu>;

// Receives the bar's menu events and a caption's clicks. The parameters are stored by value, so
// they can be checked after the event has been delivered.
class MenuLog : public MEventTarget {
public:
  void OnMenu(MOnMenuParams& p) { menus.push_back(p); }
  void OnClick(MOnNotifyParams& p) { clicks.push_back(p.sender); }
  std::vector<MOnMenuParams> menus;
  std::vector<MObject*> clicks;
};

// Builds a popup without a parent from pairs of text and id. The caller decides who owns it: SetUp
// hands it to the caption, while other tests keep it in a unique_ptr.
MMenu* PopupOf(std::vector<std::pair<char const*, int>> rows) {
  auto* menu = new MMenu(nullptr, MString("popup"));
  menu->ItemHeight = 20;
  menu->PixelItemHeight = true;
  for (auto const& [text, id] : rows) menu->AddItem(new MMenuItem(MString(text), -1, id));
  return menu;
}

// A window of 400 x 300 at (100, 50) holding a bar of 300 x 20 at its top left with captions 40,
// 50 and 60 wide: "File" (popup a 1, b 2), "Edit" (popup c 3) and the command "Run".
class MenuBarTest : public listtest::WindowFixture<bartest::BarStyle> {
protected:
  void SetUp() override {
    // Must be set before the base SetUp, which places the window there. The popup positions
    // expected below are screen positions that build on it.
    windowAt = MVector2DT<int>(100, 50);
    WindowFixture::SetUp();
    bar = new MMenuBar(&window, MString("bar"));
    // The third argument makes the caption own its popup; tests that pass 0 there delete the popup
    // themselves.
    bar->AddItem(new Bar::Item(bartest::FixedContent(40, 12, "File"), PopupOf({{"a", 1}, {"b", 2}}), 1, 1));
    bar->AddItem(new Bar::Item(bartest::FixedContent(50, 12, "Edit"), PopupOf({{"c", 3}}), 1, 1));
    bar->AddItem(new Bar::Item(bartest::FixedContent(60, 12, "Run"), nullptr, 1, 1));
    bar->Position = bar->TotalPosition = MVector2DT<int>(0, 0);
    bar->Size = MVector2DT<int>(300, 20);
    // Runs after the captions are added. A test that adds another caption later has to call it
    // again.
    bar->InitializeAllControls();
    bar->OnMenu.Add(&log, &MenuLog::OnMenu);
    bar->GetItem(2)->OnClick.Add(&log, &MenuLog::OnClick);
  }
  // Dereferences the submenu, so it may only be used for captions that have one: 0 and 1, but not
  // the command "Run".
  MMenu& Popup(int index) { return *bar->GetItem(index)->SubMenu; }
  bool Open(int index) { return Popup(index).IsWindowVisible(); }
  // Takes window coordinates and goes through the window like real input, with the default y in
  // the middle of the bar. The button is reported as held only for the press itself.
  void Mouse(E::Type type, int x, int y = 10) {
    MSystemEventParams e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.buttons = type == E::LeftDown ? E::LeftButton : 0;
    system.SendInput(window, e);
  }
  // Presses and releases at the middle of a caption: x is 25 for "File", 80 for "Edit" and 145 for
  // "Run", clear of the columns that neighbours share.
  void Press(int caption) {
    MRectT<int> const r = bar->GetItemRect(caption);
    Mouse(E::LeftDown, (r.left + r.right) / 2);
    Mouse(E::LeftUp, (r.left + r.right) / 2);
  }
  void MoveOver(int caption) {
    MRectT<int> const r = bar->GetItemRect(caption);
    Mouse(E::MouseMove, (r.left + r.right) / 2);
  }
  // Hands the key straight to the bar, past focus and activation, and returns the bar's answer,
  // which is 1 when it took the key.
  int Key(int key) {
    MSystemEventParams e;
    e.type = E::KeyDown;
    e.key = key;
    return bar->Event(e);
  }

  MMenuBar* bar = nullptr;
  MenuLog log;
};

TEST_F(MenuBarTest, CaptionsOverlapByTheStyleMetricsFromTheLeftEdge) {
  // A caption is its content plus 6 on either side, so 40 becomes 52 columns, 0 to 51. The next
  // one starts one column before the right edge of the last, at 50, and so shares columns 50 and
  // 51 with it.
  EXPECT_EQ(bar->GetItemRect(0), MRectT<int>(0, 0, 51, 19));
  EXPECT_EQ(bar->GetItemRect(1), MRectT<int>(50, 0, 111, 19));
  EXPECT_EQ(bar->GetItemRect(2), MRectT<int>(110, 0, 181, 19));
  EXPECT_EQ(bar->GetItemContentRect(bar->GetItemRect(1)), MRectT<int>(56, 0, 105, 19));
  int width = 0, height = 20;
  bar->GetMinimalClientAreaSize(width, height);
  // The last caption ends at column 181, which makes 182 columns. The height is that of the
  // contents, 12, and replaces the 20 passed in.
  EXPECT_EQ(width, 182);
  EXPECT_EQ(height, 12);
  // The shared columns belong to the lower index; the edges count.
  EXPECT_EQ(bar->GetItemAtPos(50, 5), 0);
  EXPECT_EQ(bar->GetItemAtPos(52, 5), 1);
  EXPECT_EQ(bar->GetItemAtPos(181, 19), 2);
  EXPECT_EQ(bar->GetItemAtPos(182, 5), -1);

  MMenuBar empty(&window, MString("empty"));
  // Values other than 0, to prove that an empty bar writes both results.
  width = height = 7;
  empty.GetMinimalClientAreaSize(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST_F(MenuBarTest, MouseEventsHitByTheirXAlone) {
  // x = 80 lies in "Edit" (50 to 111). The event selects it although y is far off, while
  // GetItemAtPos at the same point checks both coordinates and finds nothing.
  MSystemEventParams move;
  move.type = E::MouseMove;
  move.x = 80;
  move.y = 150;  // far below the bar
  bar->Event(move);
  EXPECT_EQ(bar->SelectedIndex, 1);
  EXPECT_EQ(bar->GetItemAtPos(80, 150), -1);
}

TEST_F(MenuBarTest, PressOpensSecondPressClosesAndMovesSwitchPopups) {
  Press(0);
  EXPECT_TRUE(bar->MenuMode);
  ASSERT_TRUE(Open(0));
  // The window's corner (100, 50) plus the caption's left edge 0 and the bar's height 20.
  EXPECT_EQ(Popup(0).Position, MVector2DT<int>(100, 70));  // below the caption, at its left edge
  EXPECT_EQ(system.GetActiveWindow(), &Popup(0));
  EXPECT_EQ(bar->SelectedIndex, 0);  // the bar's window lost the activation to its own popup

  Press(0);
  EXPECT_FALSE(bar->MenuMode);
  EXPECT_FALSE(Open(0));
  EXPECT_EQ(bar->SelectedIndex, 0);

  Press(0);
  MoveOver(1);
  EXPECT_FALSE(Open(0));
  ASSERT_TRUE(Open(1));
  EXPECT_EQ(Popup(1).Position, MVector2DT<int>(150, 70));
  // Right of the last column, 181. The popup closes but menu mode stays on, which is why the next
  // move over a caption opens a popup without a press.
  Mouse(E::MouseMove, 250);  // beside the captions
  EXPECT_FALSE(Open(1));
  EXPECT_TRUE(bar->MenuMode);
  EXPECT_EQ(bar->SelectedIndex, -1);
  MoveOver(0);
  EXPECT_TRUE(Open(0));
}

// Outside menu mode the highlight just follows the mouse: moving over a caption opens nothing, and
// leaving the bar clears it.
TEST_F(MenuBarTest, MovesWithoutMenuModeOnlyHighlight) {
  MoveOver(1);
  EXPECT_EQ(bar->SelectedIndex, 1);
  EXPECT_FALSE(Open(1));
  MSystemEventParams leave;
  leave.type = E::MouseLeave;
  bar->Event(leave);
  EXPECT_EQ(bar->SelectedIndex, -1);
}

TEST_F(MenuBarTest, ReturnEntersMenuModeAndArrowsStayInside) {
  // Return alone selects no caption. The first arrow to the right then goes from -1 to 0 and opens
  // that popup.
  EXPECT_EQ(Key(E::KeyCodeReturn), 1);
  EXPECT_TRUE(bar->MenuMode);
  EXPECT_EQ(bar->SelectedIndex, -1);
  EXPECT_FALSE(Open(0));
  Key(E::KeyCodeRight);
  EXPECT_EQ(bar->SelectedIndex, 0);
  EXPECT_TRUE(Open(0));
  Key(E::KeyCodeLeft);
  EXPECT_EQ(bar->SelectedIndex, 0);
  EXPECT_TRUE(Open(0));
  // Three steps from caption 0 lead to 1, 2 and again 2, as the selection stops at the last
  // caption instead of wrapping. "Run" has no popup, so nothing is open at the end.
  Key(E::KeyCodeRight);
  Key(E::KeyCodeRight);
  Key(E::KeyCodeRight);
  EXPECT_EQ(bar->SelectedIndex, 2);
  EXPECT_FALSE(Open(0) || Open(1));
  MSystemEventParams up;
  up.type = E::KeyUp;
  up.key = E::KeyCodeReturn;
  EXPECT_EQ(bar->Event(up), 1);
}

TEST_F(MenuBarTest, ArrowsTheRootPopupPassesOnMoveToTheNeighbouringPopup) {
  Press(0);
  // Selects the row "a", which has no submenu to open. The popup therefore has no use for the
  // right arrow and passes it on to the bar.
  Popup(0).SetSelected(0, 0);
  system.PressKey(Popup(0), E::KeyCodeRight, 0);  // a row without submenu
  EXPECT_EQ(bar->SelectedIndex, 1);
  EXPECT_FALSE(Open(0));
  EXPECT_TRUE(Open(1));
  system.PressKey(Popup(1), E::KeyCodeLeft, 0);
  EXPECT_EQ(bar->SelectedIndex, 0);
  EXPECT_TRUE(Open(0));
  EXPECT_FALSE(Open(1));
}

TEST_F(MenuBarTest, CancelKeepsTheHighlightACommandIsPostedAndClearsIt) {
  Press(0);
  system.PressKey(Popup(0), E::KeyCodeEscape, 0);
  EXPECT_FALSE(Open(0));
  EXPECT_FALSE(bar->MenuMode);
  EXPECT_EQ(bar->SelectedIndex, 0);
  EXPECT_EQ(system.GetActiveWindow(), &window);
  // Results are posted, so an empty log proves something only after the pending events have run.
  guitest::PumpEvents();
  EXPECT_TRUE(log.menus.empty());

  Press(1);
  Popup(1).SetSelected(0, 0);
  system.PressKey(Popup(1), E::KeyCodeReturn, 0);
  EXPECT_FALSE(Open(1));
  EXPECT_FALSE(bar->MenuMode);
  // A chosen command clears the highlight, unlike the cancel above, which left it on caption 0.
  EXPECT_EQ(bar->SelectedIndex, -1);
  EXPECT_EQ(system.GetActiveWindow(), &window);
  guitest::PumpEvents();
  ASSERT_EQ(log.menus.size(), 1u);
  EXPECT_EQ(log.menus[0].sender, bar);
  EXPECT_EQ(log.menus[0].menu, &Popup(1));
  EXPECT_EQ(log.menus[0].item, Popup(1).GetItem(0));
}

TEST_F(MenuBarTest, CommandCaptionPostsOnlyWhenEnabled) {
  Press(2);
  EXPECT_FALSE(bar->MenuMode);
  EXPECT_EQ(bar->SelectedIndex, -1);
  guitest::PumpEvents();
  ASSERT_EQ(log.menus.size(), 1u);
  // A command caption has no popup to name, so menu is null and item is the caption itself. The
  // caption's own OnClick fires as well.
  EXPECT_EQ(log.menus[0].menu, nullptr);
  EXPECT_EQ(log.menus[0].item, bar->GetItem(2));
  EXPECT_EQ(log.clicks, (std::vector<MObject*>{bar->GetItem(2)}));

  // A point inside "Run", which spans 110 to 181. The link cursor shows that a press would do
  // something, so it must go when the caption is disabled.
  MVector2DT<int> const over(130, 5);
  EXPECT_EQ(bar->GetCursor(over, nullptr), MStdCursor::Link);
  bar->GetItem(2)->Enabled = false;
  EXPECT_NE(bar->GetCursor(over, nullptr), MStdCursor::Link);
  Press(2);
  EXPECT_FALSE(bar->MenuMode);
  guitest::PumpEvents();
  EXPECT_EQ(log.menus.size(), 1u);
  EXPECT_EQ(log.clicks.size(), 1u);
}

TEST_F(MenuBarTest, FocusLossClosesThePopupOnlyWhenItIsNotTheBarsOwn) {
  bar->SetFocus();
  EXPECT_EQ(bar->SelectedIndex, 0);  // the keyboard always has a caption
  Press(1);
  EXPECT_TRUE(Open(1));
  MSystemEventParams lost;
  lost.type = E::FocusLost;
  // The bar's window has lost the activation to the bar's own popup, so this loss must not close
  // it. The same event after Escape, with no popup open, clears the highlight.
  bar->Event(lost);  // the popup holds the activation
  EXPECT_TRUE(Open(1));
  system.PressKey(Popup(1), E::KeyCodeEscape, 0);
  bar->Event(lost);
  EXPECT_EQ(bar->SelectedIndex, -1);
}

// The popup loses the activation as the platform reports a press while it is open: a press on the
// bar is the bar's, one anywhere else closes the popup with cancel (the highlight stays).
TEST_F(MenuBarTest, APressOutsideTheBarClosesItsPopup) {
  MControl other(nullptr, MString("other"));
  system.CreateWindowControl(other, other.ID, 0, {600, 50}, {50, 50}, 0);
  // The control was made outside the usual path, so the flag that marks it as a window of its own
  // is set by hand.
  other.Flags.HasSystemWindow = true;
  MRectT<int> const caption = bar->GetItemRect(0);
  // Screen positions: onCaption is (125, 60), 10 rows into the bar. belowBar is above no other
  // window but 150 rows down in the bar's window. Its x of 120 lies within "File", so x alone
  // cannot tell the two apart.
  MVector2DT<int> const onCaption(100 + (caption.left + caption.right) / 2, 60), belowBar(120, 200);
  struct Row {
    char const* where;
    MVector2DT<int> pointer;
    MControl* activated;  // null: outside the program
    bool stays;
  } const rows[] = {
      {"on the caption", onCaption, &window, true},
      {"in the bar's window below the bar", belowBar, &window, false},
      {"in another window", MVector2DT<int>(620, 70), &other, false},
      {"outside the program", belowBar, nullptr, false},
  };
  for (Row const& row : rows) {
    // The first row leaves the popup open, and another press would close it.
    if (!Open(0)) Press(0);
    ASSERT_TRUE(Open(0)) << row.where;
    Popup(0).Activate();
    // The pointer must be in place before the activation moves, because its position then decides
    // whether the popup stays.
    system.SetPointer(row.pointer);
    if (row.activated) {
      system.Activate(*row.activated);
    } else {
      // No control of the program gains the activation here, so the popup is told of its loss
      // directly, with flag 0.
      MSystemEventParams lost;
      lost.type = E::Activation;
      lost.flag = 0;
      Popup(0).EventDispatcher(lost);
    }
    EXPECT_EQ(Open(0), row.stays) << row.where;
    EXPECT_EQ(bar->MenuMode, row.stays) << row.where;
    EXPECT_EQ(bar->SelectedIndex, 0) << row.where;
  }
  guitest::PumpEvents();
  EXPECT_TRUE(log.menus.empty());
}

TEST_F(MenuBarTest, PopupDestroyedFirstLeavesACommandCaption) {
  auto menu = std::unique_ptr<MMenu>(PopupOf({{"x", 9}}));
  bar->AddItem(new Bar::Item(bartest::FixedContent(30, 12), menu.get(), 0, 1));
  bar->InitializeAllControls();
  Bar::Item* item = bar->GetItem(3);
  EXPECT_EQ(item->SubMenu, menu.get());
  // The popup does not belong to the caption and goes first. Its end sets the caption's SubMenu to
  // null, and the press below then acts as a command.
  menu.reset();
  EXPECT_EQ(item->SubMenu, nullptr);
  Press(3);
  guitest::PumpEvents();
  ASSERT_EQ(log.menus.size(), 1u);
  EXPECT_EQ(log.menus[0].item, item);
  EXPECT_FALSE(bar->MenuMode);
}

TEST_F(MenuBarTest, BarDestroyedFirstLeavesASharedPopupIntact) {
  auto menu = std::unique_ptr<MMenu>(PopupOf({{"x", 9}}));
  {
    MMenuBar other(&window, MString("other"));
    other.AddItem(new Bar::Item(MContent("one"), menu.get(), 0, 1));
    other.AddItem(new Bar::Item(MContent("two"), menu.get(), 0, 1));
    other.Items.Delete(0);
    // Both captions refer to the same popup. Deleting one must keep the entry under CorrectorKey,
    // which the remaining caption still needs when the popup is destroyed.
    EXPECT_NE(menu->SystemData.GetObject(Bar::CorrectorKey), nullptr);
    // Set by hand so that selecting the caption opens its popup without any mouse input. The bar
    // is then destroyed at the end of the block while the popup is open.
    other.MenuMode = true;
    other.SetSelected(0);
    ASSERT_TRUE(menu->IsWindowVisible());
    ASSERT_EQ(menu->NotifyControl, &other);
  }
  EXPECT_EQ(menu->SystemData.GetObject(Bar::CorrectorKey), nullptr);
  EXPECT_FALSE(menu->IsWindowVisible()) << "a popup never reports to a bar that is gone";
  EXPECT_EQ(menu->NotifyControl, nullptr);
  menu.reset();  // writes into no item (checked under the sanitizers)
}

TEST_F(MenuBarTest, PaintsTheSelectedCaptionLastOverItsNeighbours) {
  bar->GetItem(1)->Enabled = false;
  bar->SelectedIndex = 1;
  // Forgets parts recorded earlier, so the three below come from this one paint. Their order is
  // "File", "Run" and then the selected "Edit".
  style.parts.clear();
  MBitmap bitmap;
  bitmap.Create(MVector2DT<int>(300, 20));
  MDrawerToMBitmap drawer(&bitmap);
  drawer.SetClipRect(MRectT<int>(0, 0, 299, 19));
  bar->Paint(drawer);
  ASSERT_EQ(style.parts.size(), 3u);
  EXPECT_EQ(style.parts[0].rect, MRectT<int>(0, 0, 51, 19));
  EXPECT_EQ(style.parts[1].rect, MRectT<int>(110, 0, 181, 19));
  EXPECT_EQ(style.parts[2].rect, MRectT<int>(50, 0, 111, 19));
  EXPECT_TRUE(style.parts[2].selected);
  EXPECT_FALSE(style.parts[2].enabled);
  EXPECT_FALSE(style.parts[0].selected);
  EXPECT_EQ(style.parts[1].clip, MRectT<int>(110, 0, 181, 19));
  // The selected caption's colour wins in the overlap.
  EXPECT_EQ(bitmap.GetRow(5)[50], MColor(40, 40, 160, 255));
  // Column 111 is shared by "Edit" and "Run", as column 50 is by "File" and "Edit". The selected
  // caption covers both, even though it is disabled.
  EXPECT_EQ(bitmap.GetRow(5)[111], MColor(40, 40, 160, 255));
}

TEST_F(MenuBarTest, XmlCaptionsWithNestedItemsGetOwnedPopups) {
  MXmlItem root;
  root.SetName("w");
  auto* element = new MXmlItem(root, "menubar");
  element->SetAttribute("id", MString("xmlbar"));
  auto* file = new MXmlItem(*element, "item");
  file->SetAttribute("text", MString("File"));
  file->SetAttribute("itemheight", MString("31"));
  auto* open = new MXmlItem(*file, "item");
  open->SetAttribute("text", MString("Open"));
  open->SetAttribute("id", MString("5"));
  auto* run = new MXmlItem(*element, "item");
  run->SetAttribute("text", MString("Run"));
  window.LoadDefinitionSubcontrols(root, 0);
  // SetUp has already put a bar into this window, so the loaded one is the last child.
  auto* loaded = dynamic_cast<MMenuBar*>(window.Children[window.Children.GetCount() - 1]);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Text(loaded->ID), "xmlbar");
  ASSERT_EQ(loaded->GetCount(), 2);
  Bar::Item* first = loaded->GetItem(0);
  EXPECT_EQ(Text(first->Content.GetText()), "File");
  ASSERT_NE(first->SubMenu, nullptr);
  EXPECT_TRUE(first->OwnsSubMenu && first->Enabled);
  EXPECT_EQ(first->SubMenu->ItemHeight, 31);  // the element's list attributes are the popup's
  ASSERT_EQ(first->SubMenu->GetCount(), 1);
  EXPECT_EQ(first->SubMenu->GetItem(0)->ID, 5);
  // An element without nested items gets no popup and stays a command.
  EXPECT_EQ(loaded->GetItem(1)->SubMenu, nullptr);
  EXPECT_TRUE(loaded->GetItem(1)->Enabled);
}

}  // namespace
