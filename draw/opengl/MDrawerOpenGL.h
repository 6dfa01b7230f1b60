#pragma once

#include "core/MRectT.h"
#include "core/MVector2DT.h"
#include "draw/MColor.h"
#include "draw/MDrawer.h"

#include <vector>

class MBitmap;
class MControl;

// The OpenGL drawer of one window. The window system keeps one per window record, makes the
// window's context current, binds the drawer to the window control once (MControl::InitializeOpenGL)
// and wraps every paint in StartPainting and FinishPainting, presenting the buffers afterwards.
//
// Frame strategy: with the frame-buffer extension and textures larger than 4096 pixels the drawer
// paints into an offscreen RGB texture that keeps the window image between frames, so only dirty
// rectangles repaint, and each frame ends by drawing that texture as one quad. Otherwise it paints
// straight into the back buffer and sets the window's RepaintWholeWindow, because the back buffer
// does not survive a swap. GL errors are read and dropped after each step; only the frame-buffer
// set-up reacts to them, by falling back to whole repaints.
//
// The drawer never owns a context: every call needs the window's context current. Drawing
// coordinates have (0, 0) at the top-left and y growing downward; an integer vertex lands on a
// pixel centre. The statics are shared by every drawer without a lock (GUI thread only).
class MDrawerOpenGL : public MDrawer {
public:
  MDrawerOpenGL();
  ~MDrawerOpenGL() override;

  // Textures may have sizes that are not powers of two; switched off for good by a small
  // GL_MAX_TEXTURE_SIZE or a failed exact-size upload.
  static char NPOTTexturesSupported;
  // GL_MAX_TEXTURE_SIZE read by the last InitializeControl.
  static int MaxTextureSize;
  // The shared context objects of drawers with their own context; none exist here, so they stay
  // null and are only released when set.
  static void* GlobalPixelFormat;
  static void* GlobalOpenGLContext;

  // Back to the state before InitializeControl (the view is gone). The frame buffer and texture
  // names are forgotten, not deleted: their context may be gone with the view.
  void Clear();
  // When the GUI module ends: the shared objects, then the window system's OpenGL globals.
  static void ReleaseGlobals();
  // The window system's OpenGL globals, released by ReleaseGlobals when a window system installs
  // it; null here, as the X11 window system releases its shared context and visual with itself.
  static void (*ReleaseCocoaGlobals)();

  // Binds the drawer to its window; the window's context must be current.
  void InitializeControl(MControl& control);
  // Only the frame-buffer binding: the window system owns and selects the context.
  void SelectContext();
  void UnSelectContext();
  // True when painting goes into the frame texture (binds the frame buffer, re-specifies the
  // texture when its size changes).
  bool UpdateFrameBuffer();

  void StartPainting(MVector2DT<int> const& size);
  // Applies a changed clip rectangle as the scissor box; every primitive calls it first.
  void UpdateBeforeDrawing();
  void FinishPainting();
  // The window's pixels (the current read buffer), opaque, top row first. Never throws.
  void GetScreenShot(MBitmap& bitmap);

  int GetWidth() override { return width_; }
  int GetHeight() override { return height_; }
  MRectT<int> GetClipRect() const override { return clipRect_; }
  void SetClipRect(MRectT<int> const& rect) override;

  // ---- state (read by the primitives and tests) ----
  MControl* GetWindowControl() const { return windowControl_; }
  bool IsScissorDirty() const { return scissorDirty_ != 0; }
  unsigned GetFrameBuffer() const { return frameBuffer_; }
  unsigned GetFrameTexture() const { return frameTexture_; }
  MVector2DT<int> GetFrameTextureSize() const { return {frameTextureWidth_, frameTextureHeight_}; }
  // The frame texture size for a drawing size: the size itself with non-power-of-two textures,
  // else each side (below 3 unchanged) raised to a power of two, and at least 64.
  static MVector2DT<int> FrameTextureSizeFor(MVector2DT<int> size);

  // Vertices issued into the open line strip; 0 when none is open.
  int lineStripCount = 0;
  // Grow-only scratch lists of the shape primitives.
  std::vector<double> firstDoubles;
  std::vector<double> secondDoubles;
  std::vector<MVector2DT<double>> lineShifts;
  std::vector<MVector2DT<float>> firstVertices;
  std::vector<MVector2DT<float>> secondVertices;
  std::vector<MColor> colors;

private:
  void ResetState();
  void SetWholeRepaint(bool whole);

  int width_ = 0;
  int height_ = 0;
  MControl* windowControl_ = nullptr;
  MRectT<int> clipRect_{0, 0, -1, -1};
  char scissorDirty_ = 0;
  unsigned frameBuffer_ = 0;
  unsigned frameTexture_ = 0;
  int frameTextureWidth_ = 0;
  int frameTextureHeight_ = 0;
};
