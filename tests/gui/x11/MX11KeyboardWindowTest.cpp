// The edit's on-screen keyboard window on the display: a popup over the edit, kept on the screen,
// that takes the typed keys and, ended by a press outside, gives the text back to the edit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "core/MEventBase.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MEdit.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"
// Xlib last: its macros must not reach our headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "X11TestSupport.h"

namespace mx11keyboardwindowtest {
namespace {

class X11KeyboardWindowTest : public x11test::ManagedTest<rttest::FontStyle> {
protected:
  void SetUp() override {
    ManagedTest::SetUp();
    if (!Ready()) return;
    RegisterWidgets();
    RegisterXmlKeywords();
    input = x11test::OpenInputDisplay();
    ASSERT_NE(input, nullptr) << "no XTest on the display";
  }
  void TearDown() override {
    if (input) XCloseDisplay(input);
    ManagedTest::TearDown();
  }
  bool FlushUntil(std::function<bool()> const& done) { return x11test::FlushUntil(system, done); }
  void Key(KeySym key) {
    XTestFakeKeyEvent(input, XKeysymToKeycode(input, key), True, CurrentTime);
    XTestFakeKeyEvent(input, XKeysymToKeycode(input, key), False, CurrentTime);
    XSync(input, False);
  }

  Display* input = nullptr;
};

TEST_P(X11KeyboardWindowTest, TypedKeysComeBackAfterAPressOutside) {
  MWindow window(nullptr, MString("main"), MString("Main"), 1);
  auto* edit = new MEdit(&window, MString("edit"), MString("ab"), 1);
  (new MLayoutTop(&window))->Add(edit);
  window.Show();
  MRectT<int> const area = window.GetScreenRect();
  // Half of the window beyond the right edge of the work area.
  MVector2DT<int> const size = window.GetSizeInUse();
  window.SetWindowPositionAndSize(
      MRectT<int>(area.right - size.x / 2, area.top + 40, area.right - size.x / 2 + size.x - 1, area.top + 40 + size.y - 1));
  ASSERT_TRUE(FlushUntil([&] { return window.IsWindowVisible(); }));

  MOnClickParams click(nullptr, 0, 0);
  edit->OnShowKeyboard(click);
  MControl* keys = edit->KeyboardWindow;
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(FlushUntil([&] { return keys->IsWindowVisible(); }));
  EXPECT_EQ(keys->Position.x + keys->GetSizeInUse().x - 1, area.right) << "moved left onto the screen";

  edit->KeyboardEdit->SetTextCursorPos(2);
  Key(XK_c);
  ASSERT_TRUE(FlushUntil([&] { return Text(edit->KeyboardEdit->GetText()) == "abc"; }))
      << Text(edit->KeyboardEdit->GetText());
  EXPECT_EQ(Text(edit->GetText()), "ab");

  XTestFakeMotionEvent(input, -1, area.left + 5, area.bottom - 5, CurrentTime);
  XTestFakeButtonEvent(input, 1, True, CurrentTime);
  XTestFakeButtonEvent(input, 1, False, CurrentTime);
  XSync(input, False);
  EXPECT_TRUE(FlushUntil([&] { return !keys->IsWindowVisible(); }));
  EXPECT_TRUE(FlushUntil([&] { return Text(edit->GetText()) == "abc"; })) << Text(edit->GetText());
}

// On the bare server only: a manager places the half-hidden window where it likes.
INSTANTIATE_TEST_SUITE_P(WindowManager, X11KeyboardWindowTest, ::testing::Values(false),
                         [](auto const&) { return std::string("None"); });

}  // namespace
}  // namespace mx11keyboardwindowtest
