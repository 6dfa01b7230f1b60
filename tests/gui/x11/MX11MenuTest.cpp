// A popup menu on the display: placed inside the screen at the pointer, closed by Escape and by
// a press outside it, which its grab brings to it; a menu bar's popups follow the pointer along
// the bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "core/MEventBase.h"
#include "core/MEventParams.h"
#include "lists/MMenu.h"
#include "lists/MMenuBar.h"
#include "lists/RegisterLists.h"
#include "tests/richtext/ContentTestSupport.h"
#include "widgets/MEdit.h"
#include "widgets/RegisterWidgets.h"
// Xlib last: its macros must not reach our headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "X11TestSupport.h"

namespace mx11menutest {
namespace {

class X11MenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    RegisterWidgets();
    RegisterLists();
    MWindows::EnableGPU = false;
    windows.WindowSystem = &system;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
    system.Initialize(windows);
    input = x11test::OpenInputDisplay();
    ASSERT_NE(input, nullptr) << "no XTest on the display";
    screen = MVector2DT<int>(DisplayWidth(input, DefaultScreen(input)), DisplayHeight(input, DefaultScreen(input)));
  }
  void TearDown() override {
    if (input) XCloseDisplay(input);
    MWindowsInstance = nullptr;
    windows.DefaultStyle = nullptr;
    windows.WindowSystem = nullptr;
    MWindows::EnableGPU = true;
  }
  void MovePointer(int x, int y) {
    XTestFakeMotionEvent(input, -1, x, y, CurrentTime);
    XSync(input, False);
  }
  bool FlushUntil(std::function<bool()> const& done) {
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      system.FlushPendingEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // True when the pointer stands over a viewable window below the root.
  bool PointerOverAWindow() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    return XQueryPointer(input, DefaultRootWindow(input), &root, &child, &rootX, &rootY, &x, &y, &mask) && child != 0;
  }

  static MMenu* PopupWith(char const* row) {
    auto* menu = new MMenu(nullptr, MString("popup"));
    menu->AddItem(new MMenuItem(MString(row), -1, 1));
    return menu;
  }

  // A window of 300 x 120 at (100, 100), shown, with a menu bar across its top holding "File"
  // (popup "one") and "Edit" (popup "two").
  MMenuBar* ShowBarWindow(MControl& window) {
    window.Size = MVector2DT<int>(300, 120);
    window.VisibleRect = window.ControlRect = window.ClientRect = window.FullClientRect = MRectT<int>(0, 0, 299, 119);
    system.CreateWindowControl(window, window.ID, 0, {100, 100}, window.Size, 0);
    window.Position = MVector2DT<int>(100, 100);
    window.Flags.HasSystemWindow = true;
    window.Flags.WindowInitialized = true;
    auto* bar = new MMenuBar(&window, MString("bar"));
    bar->AddItem(new MMenuBarT<MMenu>::Item(MContent("File"), PopupWith("one"), 1, 1));
    bar->AddItem(new MMenuBarT<MMenu>::Item(MContent("Edit"), PopupWith("two"), 1, 1));
    bar->Position = bar->TotalPosition = MVector2DT<int>(0, 0);
    bar->Size = MVector2DT<int>(300, 20);
    bar->InitializeAllControls();
    system.Show(window);
    return bar;
  }
  void Click(MVector2DT<int> at) {
    MovePointer(at.x, at.y);
    XTestFakeButtonEvent(input, 1, True, CurrentTime);
    XTestFakeButtonEvent(input, 1, False, CurrentTime);
    XSync(input, False);
  }

  MWindows windows;
  MWindowSystemX11 system;
  rttest::FontStyle style;
  Display* input = nullptr;
  MVector2DT<int> screen;
};

TEST_F(X11MenuTest, OpensInsideTheScreenAndClosesOnEscapeOrAPressOutside) {
  MMenu menu(nullptr, MString("menu"));
  for (char const* text : {"first", "second", "third"})
    menu.AddItem(new MMenuItem(MString(text), -1, 1));
  MovePointer(screen.x - 4, screen.y - 8);
  menu.ShowModal(nullptr);
  MVector2DT<int> const size = menu.GetSizeInUse();
  EXPECT_EQ(menu.Position, MVector2DT<int>(screen.x - size.x, screen.y - size.y));
  ASSERT_TRUE(menu.IsWindowVisible());
  XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_Escape), True, CurrentTime);
  XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_Escape), False, CurrentTime);
  XSync(input, False);
  EXPECT_TRUE(FlushUntil([&] { return !menu.IsWindowVisible(); }));
  EXPECT_EQ(menu.ResultID, -1);

  menu.ShowModal(nullptr);
  ASSERT_TRUE(menu.IsWindowVisible());
  menu.ResultID = 7;  // a press outside must set it back
  MovePointer(10, 10);
  XTestFakeButtonEvent(input, 1, True, CurrentTime);
  XTestFakeButtonEvent(input, 1, False, CurrentTime);
  XSync(input, False);
  EXPECT_TRUE(FlushUntil([&] { return !menu.IsWindowVisible(); }));
  EXPECT_EQ(menu.ResultID, -1);
}

// A popup holds the pointer and the keyboard, or nothing: while another program holds either, a
// popup closes at once rather than stay open with its keys or the presses outside it going to
// other windows. Once that grab is gone, a popup holds both again.
TEST_F(X11MenuTest, APopupThatCannotGrabThePointerAndTheKeyboardClosesHoldingNothing) {
  struct Row {
    char const* held;
    bool keyboard;
  } const rows[] = {{"the keyboard", true}, {"the pointer", false}};
  MMenu menu(nullptr, MString("menu"));
  menu.AddItem(new MMenuItem(MString("only"), -1, 1));
  MovePointer(200, 200);
  for (Row const& row : rows) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    Window const root = DefaultRootWindow(other);
    int const grabbed = row.keyboard ? XGrabKeyboard(other, root, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                                     : XGrabPointer(other, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                                    None, None, CurrentTime);
    ASSERT_EQ(grabbed, GrabSuccess) << row.held;
    XSync(other, False);
    menu.ShowModal(nullptr);
    EXPECT_TRUE(FlushUntil([&] { return !menu.IsWindowVisible(); })) << row.held;
    EXPECT_FALSE(system.HoldsInput(menu)) << row.held;
    XCloseDisplay(other);

    menu.ShowModal(nullptr);
    EXPECT_TRUE(menu.IsWindowVisible()) << row.held;
    EXPECT_TRUE(system.HoldsInput(menu)) << row.held;
    XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_Escape), True, CurrentTime);
    XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_Escape), False, CurrentTime);
    XSync(input, False);
    EXPECT_TRUE(FlushUntil([&] { return !menu.IsWindowVisible(); })) << row.held;
  }
}

// While a menu bar's popup grabs the pointer, moves over the bar still reach the bar: sliding
// along the captions switches the open popup.
TEST_F(X11MenuTest, MenuBarPopupsSwitchAsThePointerSlidesAlongTheCaptions) {
  MControl window(nullptr, MString("barwindow"));
  MMenuBar* bar = ShowBarWindow(window);
  MMenu& first = *bar->GetItem(0)->SubMenu;
  MMenu& second = *bar->GetItem(1)->SubMenu;
  auto centre = [&](int index) {
    MRectT<int> const r = bar->GetItemRect(index);
    return MVector2DT<int>(100 + (r.left + r.right) / 2, 110);
  };

  MovePointer(centre(0).x, centre(0).y);
  ASSERT_TRUE(FlushUntil([&] { return bar->SelectedIndex == 0; }));
  XTestFakeButtonEvent(input, 1, True, CurrentTime);
  XTestFakeButtonEvent(input, 1, False, CurrentTime);
  XSync(input, False);
  ASSERT_TRUE(FlushUntil([&] { return first.IsWindowVisible(); }));
  EXPECT_TRUE(bar->MenuMode);
  MovePointer(centre(1).x, centre(1).y);
  EXPECT_TRUE(FlushUntil([&] { return second.IsWindowVisible() && !first.IsWindowVisible(); }));
  EXPECT_EQ(bar->SelectedIndex, 1);

  XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_Escape), True, CurrentTime);
  XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_Escape), False, CurrentTime);
  XSync(input, False);
  EXPECT_TRUE(FlushUntil([&] { return !second.IsWindowVisible(); }));
  EXPECT_FALSE(bar->MenuMode);
  EXPECT_EQ(bar->SelectedIndex, 1);
  system.DestroyWindowControl(window);
}

// A press anywhere but on the bar closes the bar's popup and ends its grab, as for any popup; a
// second press on the caption closes it too.
TEST_F(X11MenuTest, APressOutsideClosesAMenuBarsPopupAndEndsItsGrab) {
  MControl window(nullptr, MString("barwindow"));
  MMenuBar* bar = ShowBarWindow(window);
  MMenu& popup = *bar->GetItem(0)->SubMenu;
  MRectT<int> const r = bar->GetItemRect(0);
  MVector2DT<int> const caption(100 + (r.left + r.right) / 2, 110);
  struct Row {
    char const* where;
    MVector2DT<int> at;
  } const rows[] = {
      {"the caption again", caption},
      {"the bar's window below the bar", MVector2DT<int>(250, 190)},
      {"outside the program's windows", MVector2DT<int>(20, 20)},
  };
  for (Row const& row : rows) {
    Click(caption);
    ASSERT_TRUE(FlushUntil([&] { return popup.IsWindowVisible(); })) << row.where;
    Click(row.at);
    EXPECT_TRUE(FlushUntil([&] { return !popup.IsWindowVisible(); })) << row.where;
    EXPECT_FALSE(bar->MenuMode) << row.where;
    // Nothing holds the pointer any more: another program can take it.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              GrabSuccess)
        << row.where;
    XCloseDisplay(other);
  }
  system.DestroyWindowControl(window);
}

// An edit in a window on the display: the right press opens nothing, the release opens the edit's
// menu at the pointer, and a click on its "Clear" row empties the edit.
TEST_F(X11MenuTest, AnEditsMenuOpensOnTheRightReleaseAndActs) {
  MControl owner(nullptr, "owner");
  owner.MakeWindow(nullptr, "owner", 0, MVector2DT<int>(40, 40), MVector2DT<int>(300, 80), 0);
  owner.Flags.AutoSaveState = false;
  auto* edit = new MEdit(&owner, MString("edit"), MString("some text"));
  owner.SetClientLayout(edit);
  owner.Show();
  ASSERT_TRUE(FlushUntil([&] { return owner.IsWindowVisible(); }));
  // Without a window manager the window may still be placed after it shows: aim at the edit once
  // the window has stood still for a moment and the pointer is over it.
  MVector2DT<int> at;
  int lastX = -1, lastY = -1;
  auto still = std::chrono::steady_clock::now();
  ASSERT_TRUE(FlushUntil([&] {
    auto const now = std::chrono::steady_clock::now();
    if (owner.Position.x != lastX || owner.Position.y != lastY) {
      lastX = owner.Position.x;
      lastY = owner.Position.y;
      still = now;
    }
    if (now - still < std::chrono::milliseconds(100)) return false;
    at = MVector2DT<int>(owner.Position.x + edit->TotalPosition.x + 20, owner.Position.y + edit->TotalPosition.y + 5);
    MovePointer(at.x, at.y);
    return PointerOverAWindow();
  }));
  XTestFakeButtonEvent(input, 3, True, CurrentTime);
  XSync(input, False);
  auto const settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  FlushUntil([&] { return std::chrono::steady_clock::now() > settled; });
  EXPECT_EQ(edit->GetEditMenu(), nullptr) << "the press alone opens nothing";
  XTestFakeButtonEvent(input, 3, False, CurrentTime);
  XSync(input, False);
  auto menu = [&] { return dynamic_cast<MMenu*>(edit->GetEditMenu()); };
  ASSERT_TRUE(FlushUntil([&] { return menu() && menu()->IsWindowVisible(); }));
  EXPECT_EQ(menu()->Position, at);
  MRectT<int> const clear = menu()->GetItemRect(3);
  MovePointer(menu()->Position.x + (clear.left + clear.right) / 2, menu()->Position.y + (clear.top + clear.bottom) / 2);
  XTestFakeButtonEvent(input, 1, True, CurrentTime);
  XTestFakeButtonEvent(input, 1, False, CurrentTime);
  XSync(input, False);
  EXPECT_TRUE(FlushUntil([&] {
    MEventProcessor::Global.ExecuteEvents();
    return edit->GetText().IsEmpty();
  }));
  EXPECT_FALSE(menu()->IsWindowVisible());
}

// A window whose right click opens a new menu at the pointer, as the editors' context menus do:
// the menu's window is made, sized and placed before it is first shown.
class RightClickWindow : public MControl {
public:
  RightClickWindow() : MControl(nullptr, MString("clicks")) { OnRightClick.Add(this, &RightClickWindow::Open); }
  void Open(MOnClickParams&) {
    menu = std::make_unique<MMenu>(nullptr, MString("context"));
    for (int i = 0; i < 6; ++i) menu->AddItem(new MMenuItem(MString::Printf("shape number %d", i), -1, 10 + i));
    menu->ShowModal(this);
  }
  std::unique_ptr<MMenu> menu;
};

// Param: whether openbox manages the windows. A right-click window across the work area.
class X11MenuAtPointerTest : public x11test::ManagedTest<rttest::FontStyle> {
protected:
  void SetUp() override {
    ManagedTest::SetUp();
    if (!Ready()) return;
    RegisterWidgets();
    RegisterLists();
    input = x11test::OpenInputDisplay();
    ASSERT_NE(input, nullptr) << "no XTest on the display";
    area = system.GetScreenRect(nullptr);
    window.MakeWindow(nullptr, "clicks", 0, MVector2DT<int>(area.left, area.top),
                      MVector2DT<int>(area.right - area.left + 1, area.bottom - area.top + 1), 0);
    window.Flags.AutoDetectMinimalSize = window.Flags.AutoSaveState = window.Flags.MoveToScreenCenter = false;
    window.MinimalSize = MVector2DT<int>(1, 1);
    window.Show();
    ASSERT_TRUE(x11test::FlushUntil(system, [&] { return window.IsWindowVisible(); }));
  }
  void TearDown() override {
    window.menu.reset();
    if (input) XCloseDisplay(input);
    ManagedTest::TearDown();
  }
  void Click(MVector2DT<int> at, unsigned button) {
    XTestFakeMotionEvent(input, -1, at.x, at.y, CurrentTime);
    XTestFakeButtonEvent(input, button, True, CurrentTime);
    XTestFakeButtonEvent(input, button, False, CurrentTime);
    XSync(input, False);
  }
  // The menu a right click at `at` opened, null when none showed.
  MMenu* RightClick(MVector2DT<int> at) {
    window.menu.reset();
    Click(at, 3);
    if (!x11test::FlushUntil(system, [&] { return window.menu && window.menu->IsWindowVisible(); })) return nullptr;
    return window.menu.get();
  }
  // The rectangle of a window on the screen, as the server has it.
  MRectT<int> ServerRect(MControl& control) {
    return x11test::ServerRect(input, x11test::AsWindow(system.GetSystemHandle(control)));
  }


  Display* input = nullptr;
  MRectT<int> area;
  RightClickWindow window;
};

// Right clicks all over the screen: each opens its menu at the pointer, or moved just enough to
// fit the screen near its right and bottom edges, from the moment it shows; a click on a row there
// chooses that row.
TEST_P(X11MenuAtPointerTest, EveryMenuOpensAtThePointerAndTakesTheClicksThere) {
  MVector2DT<int> const points[] = {
      {300, 200},
      {area.right - 3, 150},
      {420, area.bottom - 2},
      {area.right, area.bottom},
      {120, 480},
      {area.right - 40, area.bottom - 60},
      {640, 360},
      {60, area.bottom - 30},
  };
  int row = 0;
  for (MVector2DT<int> const& p : points) {
    SCOPED_TRACE(testing::Message() << "right click at " << p.x << "," << p.y);
    MMenu* menu = RightClick(p);
    ASSERT_NE(menu, nullptr);
    MVector2DT<int> const size = menu->GetSizeInUse();
    MVector2DT<int> const at(std::max(area.left, std::min(p.x, area.right - size.x + 1)),
                             std::max(area.top, std::min(p.y, area.bottom - size.y + 1)));
    EXPECT_EQ(ServerRect(*menu), MRectT<int>(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1));
    EXPECT_EQ(menu->Position, at);
    row = (row + 1) % 6;
    MRectT<int> const r = menu->GetItemRect(row);
    Click(MVector2DT<int>(at.x + (r.left + r.right) / 2, at.y + (r.top + r.bottom) / 2), 1);
    EXPECT_TRUE(x11test::FlushUntil(system, [&] { return !menu->IsWindowVisible(); }));
    EXPECT_EQ(menu->ResultID, 10 + row);
  }
}

// The focus given to the menu's owner while the menu is open (as a window manager carries out an
// activation the owner asked for before) neither closes the menu nor takes its keys.
TEST_P(X11MenuAtPointerTest, AMenuKeepsItsKeysWhenItsOwnerTakesTheFocus) {
  MMenu* menu = RightClick(MVector2DT<int>(300, 200));
  ASSERT_NE(menu, nullptr);
  XSetInputFocus(input, x11test::AsWindow(system.GetSystemHandle(window)), RevertToParent, CurrentTime);
  XSync(input, False);
  auto const settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  x11test::FlushUntil(system, [&] { return std::chrono::steady_clock::now() > settled; });
  ASSERT_TRUE(menu->IsWindowVisible());
  // The pointer picks the third row; Down moves on to the fourth, which Return chooses.
  MRectT<int> const third = menu->GetItemRect(2);
  XTestFakeMotionEvent(input, -1, menu->Position.x + (third.left + third.right) / 2,
                       menu->Position.y + (third.top + third.bottom) / 2, CurrentTime);
  XSync(input, False);
  ASSERT_TRUE(x11test::FlushUntil(system, [&] { return menu->SelectedIndex == 2; }));
  x11test::PressKey(input, XK_Down);
  x11test::PressKey(input, XK_Return);
  EXPECT_TRUE(x11test::FlushUntil(system, [&] { return !menu->IsWindowVisible(); }));
  EXPECT_EQ(menu->ResultID, 13);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11MenuAtPointerTest, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace mx11menutest
