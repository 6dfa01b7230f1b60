// A progress window on the display while its work runs, with and without a window manager: a
// close request asks the Cancel button's question where cancelling is allowed, is refused
// otherwise, and never takes the window away from the work.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "gui/MYesNo.h"
#include "tests/richtext/ContentTestSupport.h"
#include "widgets/MProgressWindow.h"
#include "widgets/RegisterWidgets.h"
// Xlib last: its macros must not reach our headers.
#include <X11/Xlib.h>
#include "X11TestSupport.h"

namespace mx11progresswindowtest {
namespace {

class X11ProgressWindowTest : public x11test::ManagedTest<rttest::FontStyle> {
protected:
  void SetUp() override {
    ManagedTest::SetUp();
    if (!Ready()) return;
    RegisterWidgets();
    saved_ = MShowYesNoFunction;
    MShowYesNoFunction = [](MString const&, MControl*, char, MString const&) {
      ++asked;
      return true;
    };
  }
  void TearDown() override {
    if (saved_) MShowYesNoFunction = saved_;
    ManagedTest::TearDown();
  }
  static int asked;

private:
  MYesNoFunction saved_ = nullptr;
};

int X11ProgressWindowTest::asked = 0;

TEST_P(X11ProgressWindowTest, ACloseRequestIsTheCancelButtonWhereCancellingIsAllowed) {
  if (!Ready()) return;
  Display* observer = XOpenDisplay(nullptr);
  ASSERT_NE(observer, nullptr);
  for (char canCancel : {0, 1}) {
    asked = 0;
    MProgressWindow window(MContent("Working"), nullptr, 0, 100, 0, canCancel, 1, MString("work"));
    window.ThrowOnCancel = false;
    window.Show();
    x11test::RequestClose(observer, x11test::AsWindow(system.GetSystemHandle(window)), GetParam());
    // The work: a step, then the window's pending events, until the answer is in.
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(canCancel ? 3000 : 800);
    for (int step = 0; std::chrono::steady_clock::now() < end && !window.Cancelled; ++step) {
      window.Set(step % 100, 0);
      window.FlushMessagesOfThisWindow();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(asked, canCancel ? 1 : 0);
    EXPECT_EQ(window.Cancelled, canCancel);
    EXPECT_TRUE(window.IsWindowVisible()) << int(canCancel);
    window.Hide();
  }
  XCloseDisplay(observer);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11ProgressWindowTest, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace mx11progresswindowtest
