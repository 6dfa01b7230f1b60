#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "MOpenGLDriverPin.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "tests/gui/GuiTestSupport.h"

#include <GL/gl.h>

namespace mpaintingopenglx11test {
namespace {

// Records the window drawer's clip at every background paint, and fills what the clip lets
// through with its colour (raw GL: the drawer's own primitives are not needed for this).
class RecordingStyle : public guitest::TestStyle {
public:
  bool PaintBackground(MControl&, MDrawer& drawer) override {
    auto* window = dynamic_cast<MDrawerOpenGL*>(drawer.parentDrawer);
    if (!window) return true;
    clips.push_back(window->GetClipRect());
    window->UpdateBeforeDrawing();
    glBindTexture(GL_TEXTURE_2D, 0);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4ub(colour.red, colour.green, colour.blue, 255);
    glRecti(-1, -1, 1000, 1000);
    return true;
  }
  std::vector<MRectT<int>> clips;
  MColor colour{255, 0, 0};
};

class OpenGLPaintingTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    MWindows::EnableGPU = true;
    windows.WindowSystem = &system;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
    system.Initialize(windows);
    previousBox = MShowMessageBoxFunction;
    window.ControlType = MControlType::Window;
    window.Size = MVector2DT<int>(64, 48);
    window.VisibleRect = MRectT<int>(0, 0, 63, 47);
    system.CreateWindowControl(window, "gl", 0, {0, 0}, window.Size, 0);
    window.Flags.HasSystemWindow = true;
    window.Flags.WindowInitialized = true;
    MPinOpenGLDriverForTests();
  }
  void TearDown() override {
    MShowMessageBoxFunction = previousBox;
    MWindowsInstance = nullptr;
    windows.WindowSystem = nullptr;
    windows.DefaultStyle = nullptr;
  }

  static bool Same(MRectT<int> a, MRectT<int> b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  MWindows windows;
  MWindowSystemX11 system;
  RecordingStyle style;
  MControl window{nullptr, "w"};
  MMessageBoxFunction previousBox = nullptr;
};

// The frame texture keeps the window between frames, so a paint request without a rectangle
// repaints exactly the pending dirty region, and the rest of the window keeps its pixels.
TEST_F(OpenGLPaintingTest, APaintRequestPaintsExactlyThePendingDirtyRegion) {
  ASSERT_TRUE(system.HasOpenGLContext(window)) << "the display offers no GLX";
  ASSERT_NE(dynamic_cast<MRenderer_ToWindow*>(window.Renderer), nullptr);
  MDrawerOpenGL* drawer = system.OpenGLDrawerOf(window);
  ASSERT_NE(drawer, nullptr);
  if (!drawer->GetFrameBuffer()) GTEST_SKIP() << "no frame buffers";
  EXPECT_EQ(system.GetDrawer(window), drawer);

  window.InvalidateControl();
  system.PaintWindow(window, MRectT<int>(0, 0, -1, -1));
  ASSERT_EQ(style.clips.size(), 1u);
  EXPECT_TRUE(Same(style.clips[0], MRectT<int>(0, 0, 63, 47)));

  style.clips.clear();
  style.colour = MColor(0, 0, 255);
  window.InvalidateControl(MRectT<int>(10, 5, 19, 14));
  system.PaintWindow(window, MRectT<int>(0, 0, -1, -1));
  ASSERT_EQ(style.clips.size(), 1u);
  EXPECT_TRUE(Same(style.clips[0], MRectT<int>(10, 5, 19, 14)));

  style.clips.clear();
  system.PaintWindow(window, MRectT<int>(0, 0, -1, -1));
  EXPECT_TRUE(style.clips.empty()) << "nothing pending, nothing painted";

  // The screenshot repaints the whole window in the current colour; read the frame before it
  // through a frame that paints nothing.
  style.colour = MColor(0, 255, 0);
  MBitmap shot;
  system.PresentOpenGL(window, window.Size, nullptr, nullptr, &shot);
  ASSERT_EQ(shot.GetWidth(), 64);
  EXPECT_EQ(shot.GetItem(10, 5).blue, 255);
  EXPECT_EQ(shot.GetItem(19, 14).blue, 255);
  EXPECT_EQ(shot.GetItem(20, 14).red, 255);
  EXPECT_EQ(shot.GetItem(9, 5).red, 255);
  EXPECT_EQ(shot.GetItem(10, 4).red, 255);

  ASSERT_TRUE(system.GetScreenshot(window, shot));
  EXPECT_EQ(shot.GetItem(0, 0).green, 255);
  EXPECT_EQ(shot.GetItem(63, 47).green, 255);
  EXPECT_EQ(shot.GetItem(63, 47).alpha, 255);
}

}  // namespace
}  // namespace mpaintingopenglx11test
