// The installer's largest windows in the program's own look on a work area of 1024 x 768, with
// and without a window manager: the update manager and the folder edit's on-screen keyboard open
// inside the area with their controls inside their edges, and a resize below that from outside
// leaves the update manager whole.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>

#include "gui/MLayouts.h"
#include "installer/MSetupApplication.h"
#include "installer/MUpdateInstallerWindow.h"
#include "tests/installer/BuiltInStyleSupport.h"
#include "tests/installer/ControlsInsideSupport.h"
#include "tests/installer/InstallerTestSupport.h"
#include "widgets/MEdit.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"

namespace mwindowfitx11test {
namespace {

constexpr int AreaWidth = 1024, AreaHeight = 768;

// The module comes first and goes last: it starts and ends the font library the styles use.
struct ModuleFirst {
  MSetupApplication app;
};

class WindowFitX11Test : protected ModuleFirst, public SetupX11Test {
protected:
  void SetUp() override {
    SetupX11Test::SetUp();
    if (!Ready()) return;
    observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr);
  }
  void TearDown() override {
    if (observer) XCloseDisplay(observer);
    SetupX11Test::TearDown();
  }
  bool FlushUntil(std::function<bool()> const& done, int ms = 3000) {
    return x11test::FlushUntil(system, done, ms);
  }
  // Lets the window system take what the server and a window manager answer.
  void Settle() {
    FlushUntil([] { return false; }, 500);
  }
  // The window's rectangle on the screen, as the server says.
  MRectT<int> OnScreen(MControl& window) {
    return x11test::ServerRect(observer, x11test::AsWindow(system.GetSystemHandle(window)));
  }

  void ExpectInsideTheArea(MControl& window, char const* what) {
    MRectT<int> const r = OnScreen(window);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right < AreaWidth && r.bottom < AreaHeight)
        << what << ": " << r.left << "," << r.top << " to " << r.right << "," << r.bottom;
    EXPECT_EQ(MVector2DT<int>(r.right - r.left + 1, r.bottom - r.top + 1), window.GetSizeInUse()) << what;
    ExpectControlsInside(window, window, what);
  }

  Display* observer = nullptr;
};

TEST_P(WindowFitX11Test, TheUpdateManagerAndTheKeyboardFitTheWorkArea) {
  if (!Ready()) return;
  x11test::SmallWorkArea const area(GetParam(), AreaWidth, AreaHeight);
  ASSERT_TRUE(area.Ready());
  system.Initialize(windows);  // reads the work area again
  ASSERT_EQ(system.GetScreenRect(nullptr), MRectT<int>(0, 0, AreaWidth - 1, AreaHeight - 1));
  ScopedBuiltInStyle const builtIn(windows, app);
  temp.WriteFile("inst/setup.state", "<s name=\"P\" mainpath=\"" + temp.At("inst") + "\"/>");
  ScopedCurrentFolder in(temp.At("inst"));

  {
    MUpdateInstallerWindow window(nullptr);
    // Content wider than the area (the window's own content fits it).
    window.MinimalClientSize.x = AreaWidth + 100;
    window.Show();
    ASSERT_GT(window.MinimalSize.x, AreaWidth) << "the content needs more than the area";
    Settle();
    ExpectInsideTheArea(window, "update manager");
    // The user (through the manager) or another program makes it smaller.
    Window const top = x11test::AsWindow(system.GetSystemHandle(window));
    if (GetParam()) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.format = 32;
      e.xclient.window = top;
      e.xclient.message_type = XInternAtom(observer, "_NET_MOVERESIZE_WINDOW", False);
      e.xclient.data.l[0] = 0xC00 | (2 << 12);
      e.xclient.data.l[3] = 600;
      e.xclient.data.l[4] = 400;
      XSendEvent(observer, DefaultRootWindow(observer), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
      XResizeWindow(observer, top, 600, 400);
    }
    XSync(observer, False);
    Settle();
    ExpectInsideTheArea(window, "update manager after a resize");
    // Back to the least its content needs, cut to the area.
    EXPECT_EQ(window.GetSizeInUse(), MVector2DT<int>(AreaWidth, std::min(window.MinimalSize.y, AreaHeight)));
    window.Hide();
  }

  MWindow main(nullptr, MString("main"), MString("Main"), 1);
  auto* edit = new MEdit(&main, MString("edit"), MString("ab"), 1);
  (new MLayoutTop(&main))->Add(edit);
  main.Show();
  ASSERT_TRUE(FlushUntil([&] { return main.IsWindowVisible(); }));
  MOnClickParams click(nullptr, 0, 0);
  edit->OnShowKeyboard(click);
  MControl* keys = edit->KeyboardWindow;
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(FlushUntil([&] { return keys->IsWindowVisible(); }));
  // Its keys at their own size: the keyboard fits the area without being cut to it.
  EXPECT_LE(keys->MinimalSize.x, AreaWidth) << "the keyboard at its own size";
  Settle();
  ExpectInsideTheArea(*keys, "keyboard");
  keys->Hide();
  main.Hide();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WindowFitX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace mwindowfitx11test
