#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "tests/gui/GuiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "MOpenGLDriverPin.h"
#include "X11TestSupport.h"

namespace mpaintingx11test {
namespace {

using x11test::AsWindow;

class FillStyle : public guitest::TestStyle {
public:
  bool PaintBackground(MControl&, MDrawer& drawer) override {
    drawer.FillRectangle(MRectT<int>(0, 0, 10000, 10000), colour, MColorOp::Copy);
    return true;
  }
  MColor colour{255, 0, 0};
};

class X11PaintingTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr);
    MWindows::EnableGPU = false;
    windows.WindowSystem = &system;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
    system.Initialize(windows);
    previousBox = MShowMessageBoxFunction;
  }
  void TearDown() override {
    MShowMessageBoxFunction = previousBox;
    MWindows::EnableGPU = true;
    MWindowsInstance = nullptr;
    windows.WindowSystem = nullptr;
    windows.DefaultStyle = nullptr;
    if (observer) XCloseDisplay(observer);
  }

  // A top-level window painted on the CPU through the bitmap renderer.
  void CreatePaintedWindow(MControl& window, char const* title, MVector2DT<int> size) {
    window.ControlType = MControlType::Window;
    window.Size = size;
    window.VisibleRect = MRectT<int>(0, 0, size.x - 1, size.y - 1);
    system.CreateWindowControl(window, title, 0, {0, 0}, window.Size, 0);
    window.Flags.HasSystemWindow = true;
    window.Flags.WindowInitialized = true;
    window.Renderer = new MRenderer_MBitmap(0, 1);
    window.Renderer->Initialize(windows);
  }

  // The view's pixel as 0xRRGGBB, read by another client.
  unsigned long ScreenPixel(Window view, int x, int y) {
    XSync(observer, False);
    XImage* image = XGetImage(observer, view, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xffffffffUL;
    unsigned long const p = XGetPixel(image, 0, 0);
    auto channel = [&](unsigned long mask) {
      unsigned long v = p & mask;
      while (mask && !(mask & 1)) {
        mask >>= 1;
        v >>= 1;
      }
      return v * 255 / mask;
    };
    unsigned long const rgb =
        (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) | channel(image->blue_mask);
    XDestroyImage(image);
    return rgb;
  }

  // Runs the event loop until the pixel shows the colour, at most two seconds.
  bool WaitFor(Window view, int x, int y, unsigned long rgb) {
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      system.FlushPendingEvents();
      if (ScreenPixel(view, x, y) == rgb) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  Display* observer = nullptr;
  MWindows windows;
  MWindowSystemX11 system;
  FillStyle style;
  MMessageBoxFunction previousBox = nullptr;
};

TEST_P(X11PaintingTest, PaintedWindowsReadBackAndExposesPresentOnlyTheirPart) {
  system.SetUseSharedMemory(GetParam());
  if (GetParam() && !system.UsesSharedMemory()) GTEST_SKIP() << "no MIT-SHM";
  MControl window(nullptr, "w");
  CreatePaintedWindow(window, "paint", MVector2DT<int>(64, 48));

  Window const top = AsWindow(system.GetSystemHandle(window));
  Window const view = AsWindow(system.GetSystemViewHandle(window));
  XMapWindow(observer, top);
  XSync(observer, False);
  ASSERT_TRUE(WaitFor(view, 10, 10, 0xff0000));
  EXPECT_EQ(ScreenPixel(view, 63, 47), 0xff0000u);
  EXPECT_EQ(system.UsesSharedMemory(), GetParam());  // a local Xvfb takes shared memory

  // Exposing a corner puts back only that corner of the window bitmap.
  MBitmap* pixels = system.GetWindowBitmap(window);
  ASSERT_NE(pixels, nullptr);
  pixels->FillRectangleFast(MRectT<int>(0, 0, 63, 47), MColor(0, 0, 255));
  XClearArea(observer, view, 0, 0, 8, 8, True);
  ASSERT_TRUE(WaitFor(view, 3, 3, 0x0000ff));
  EXPECT_EQ(ScreenPixel(view, 20, 20), 0xff0000u);

  // A mark goes through the tick and the loop to the screen.
  style.colour = MColor(0, 255, 0);
  window.Invalidate(MRectT<int>(30, 30, 39, 39));
  window.PerformInvalidate();
  ASSERT_TRUE(WaitFor(view, 35, 35, 0x00ff00));
  EXPECT_EQ(ScreenPixel(view, 50, 10), 0xff0000u);

  MBitmap shot;
  ASSERT_TRUE(system.GetScreenshot(window, shot));
  EXPECT_EQ(shot.GetWidth(), 64);
  EXPECT_EQ(shot.GetRow(0)[0].alpha, 255);
  system.DestroyWindowControl(window);
}

// A present taller than the bands a shared-memory present is cut into, starting at a column that
// is not a multiple of four: every pixel of the rectangle arrives with its own colour (alpha
// dropped), and nothing around it changes.
TEST_P(X11PaintingTest, ALargePresentArrivesWholeAndOnlyInItsRectangle) {
  system.SetUseSharedMemory(GetParam());
  if (GetParam() && !system.UsesSharedMemory()) GTEST_SKIP() << "no MIT-SHM";
  int const w = 1024, h = 300;
  MControl window(nullptr, "w");
  CreatePaintedWindow(window, "bands", MVector2DT<int>(w, h));
  Window const view = AsWindow(system.GetSystemViewHandle(window));
  XMapWindow(observer, AsWindow(system.GetSystemHandle(window)));
  XSync(observer, False);
  ASSERT_TRUE(WaitFor(view, w - 1, h - 1, 0xff0000));

  auto pattern = [](int x, int y) {
    return MColor(static_cast<unsigned char>(x * 7 + y), static_cast<unsigned char>(x ^ (y * 3)),
                  static_cast<unsigned char>(y * 5 + x / 3), static_cast<unsigned char>(x));
  };
  MBitmap* pixels = system.GetWindowBitmap(window);
  ASSERT_NE(pixels, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels->GetRow(y)[x] = pattern(x, y);
  MRectT<int> const rect(3, 5, w - 6, h - 9);
  system.PaintWindow(window, rect);
  XSync(static_cast<Display*>(system.GetDisplay()), False);

  XSync(observer, False);
  XImage* image = XGetImage(observer, view, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->red_mask, 0xff0000UL);
  ASSERT_EQ(image->green_mask, 0x00ff00UL);
  ASSERT_EQ(image->blue_mask, 0x0000ffUL);
  int wrong = 0;
  for (int y = 0; y < h && wrong < 5; ++y)
    for (int x = 0; x < w && wrong < 5; ++x) {
      bool const inside = x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
      MColor const c = pattern(x, y);
      unsigned long const want =
          inside ? (static_cast<unsigned long>(c.red) << 16) | (static_cast<unsigned long>(c.green) << 8) | c.blue
                 : 0xff0000UL;
      unsigned long const got = XGetPixel(image, x, y) & 0xffffffUL;
      if (got != want) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of " << want;
        ++wrong;
      }
    }
  XDestroyImage(image);
  system.DestroyWindowControl(window);
}

INSTANTIATE_TEST_SUITE_P(Presentation, X11PaintingTest, ::testing::Values(true, false),
                         [](auto const& info) { return info.param ? "SharedMemory" : "PlainPutImage"; });

}  // namespace

namespace {

TEST(X11SharedOpenGL, ReleasedAfterTheLastWindowAndOnlyOnce) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  MWindows windows;
  MWindowSystemX11 system;
  windows.WindowSystem = &system;
  MMessageBoxFunction const previousBox = MShowMessageBoxFunction;
  MWindows::EnableGPU = true;
  system.Initialize(windows);
  {
    MControl window(nullptr, "gl");
    window.Size = MVector2DT<int>(32, 32);
    system.CreateWindowControl(window, "gl", 0, {0, 0}, window.Size, 0);
    ASSERT_TRUE(system.HasOpenGLContext(window)) << "the display offers no GLX";
    MPinOpenGLDriverForTests();
    EXPECT_TRUE(system.HasSharedOpenGL());
    system.DestroyWindowControl(window);
  }
  MDrawerOpenGL::ReleaseGlobals();  // what the module's end calls
  EXPECT_FALSE(system.HasSharedOpenGL());
  system.ReleaseSharedOpenGL();  // nothing left to release
  EXPECT_FALSE(system.HasSharedOpenGL());
  MShowMessageBoxFunction = previousBox;
  windows.WindowSystem = nullptr;
}

}  // namespace
}  // namespace mpaintingx11test
