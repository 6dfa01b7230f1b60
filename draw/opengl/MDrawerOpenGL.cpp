/*
 * Runs the frame cycle of the OpenGL drawer: set-up, start and end of a paint, clipping and
 * screenshots. InitializeControl must come first, as it loads the GL entry points and creates the
 * frame buffer and its texture. StartPainting then sizes that texture, resets the clip and sets
 * the GL state, and FinishPainting copies the texture to the window. A frameBuffer_ of 0 is the
 * shared sign that painting goes straight to the back buffer. Clip changes are only noted, and
 * reach GL through UpdateBeforeDrawing.
 */
#include "draw/opengl/MDrawerOpenGL.h"

#include "core/MGuard.h"
#include "core/MTestSeam.h"
#include "draw/MBitmap.h"
#include "draw/opengl/MOpenGLTestSeam.h"
#include "gui/MControl.h"

// GLEW before any other GL header.
#include <GL/glew.h>
#include "draw/opengl/MOpenGLError.h"

namespace {

struct MaxTextureSizeSeam : MTestSeam<MaxTextureSizeSeam, int> {};
// A positive value forces the extension on, a negative one forces it off, and 0 keeps what GLEW
// reports.
struct FrameBufferExtensionSeam : MTestSeam<FrameBufferExtensionSeam, int> {};
struct FrameBufferIncompleteSeam : MTestSeam<FrameBufferIncompleteSeam, bool> {};
struct FrameSpecificationsSeam : MTestSeam<FrameSpecificationsSeam, int> {};

// Doubles from 1, so 1000 gives 1024 and 0 or less gives 1. The bound at 2^30 stops the shift
// before it reaches the sign bit; larger values also return 2^30.
int PowerOfTwoAtLeast(int value) {
  int p = 1;
  while (p < value && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace

#if M_TEST_SEAMS
void MSetOpenGLMaxTextureSizeForTests(int size) { MaxTextureSizeSeam::Set(size); }
void MSetOpenGLFrameBufferExtensionForTests(int presence) { FrameBufferExtensionSeam::Set(presence); }
void MSetOpenGLFrameBufferIncompleteForTests(bool incomplete) { FrameBufferIncompleteSeam::Set(incomplete); }
int MGetOpenGLFrameTextureSpecificationsForTests() { return FrameSpecificationsSeam::Get(); }
void MResetOpenGLFrameCountersForTests() { FrameSpecificationsSeam::Set(0); }
#endif

char MDrawerOpenGL::NPOTTexturesSupported = 1;
int MDrawerOpenGL::MaxTextureSize = 0x7fffffff;
void* MDrawerOpenGL::GlobalPixelFormat = nullptr;
void* MDrawerOpenGL::GlobalOpenGLContext = nullptr;
void (*MDrawerOpenGL::ReleaseCocoaGlobals)() = nullptr;

MDrawerOpenGL::MDrawerOpenGL() = default;

MDrawerOpenGL::~MDrawerOpenGL() { ResetState(); }

// Makes no GL call, so it can run in the destructor without a current context. Zeroing the texture
// size makes the next non-empty paint specify storage again for a new texture.
void MDrawerOpenGL::ResetState() {
  width_ = 0;
  height_ = 0;
  frameBuffer_ = 0;
  frameTexture_ = 0;
  frameTextureWidth_ = 0;
  frameTextureHeight_ = 0;
  lineStripCount = 0;
}

void MDrawerOpenGL::Clear() { ResetState(); }

void MDrawerOpenGL::ReleaseGlobals() {
  // No context of our own kind exists on this platform, so the two shared objects are never set.
  GlobalOpenGLContext = nullptr;
  GlobalPixelFormat = nullptr;
  if (ReleaseCocoaGlobals) ReleaseCocoaGlobals();
}

void MDrawerOpenGL::SetWholeRepaint(bool whole) {
  if (windowControl_) windowControl_->Flags.RepaintWholeWindow = whole;
}

void MDrawerOpenGL::SelectContext() { MDiscardGLError(); }

void MDrawerOpenGL::UnSelectContext() {
  MDiscardGLError();
  if (frameBuffer_) glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void MDrawerOpenGL::InitializeControl(MControl& control) {
  windowControl_ = &control;
  SelectContext();
  // Stays 0 if the query fails, which then counts as a small limit: power-of-two sizes and whole
  // repaints.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (int const injected = MaxTextureSizeSeam::Get()) maxSize = injected;
  MaxTextureSize = maxSize;
  if (MaxTextureSize <= 2048) NPOTTexturesSupported = 0;
  // glewInit is GLEW's context initialisation plus the GLX entry points on this platform.
  if (glewInit() == GLEW_OK) {
    // Set before the frame buffer is tried, so each failing branch below leaves whole repaints on.
    SetWholeRepaint(true);
    bool extension = GLEW_ARB_framebuffer_object != 0;
    if (int const presence = FrameBufferExtensionSeam::Get()) extension = presence > 0;
    if (MaxTextureSize > 4096 && extension && glGenFramebuffers) {
      // Older errors must go first, or the check below would blame them on glGenFramebuffers.
      MDiscardGLError();
      GLuint name = 0;
      glGenFramebuffers(1, &name);
      if (glGetError() == GL_NO_ERROR) {
        frameBuffer_ = name;
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
        MDiscardGLError();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        if (glGetError() != GL_NO_ERROR) {
          glDeleteFramebuffers(1, &name);
          frameBuffer_ = 0;
          MDiscardGLError();
        } else {
          frameTexture_ = texture;
          glBindTexture(GL_TEXTURE_2D, frameTexture_);
          MDiscardGLError();
          // The default minifying filter expects mipmaps; with level 0 alone the texture would be
          // incomplete and could not be sampled.
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
          MDiscardGLError();
          // On a fresh drawer the size is still 0 by 0. With exact sizes that equals the stored
          // texture size, so no storage is made until the first StartPainting; with power-of-two
          // sizes a 64 by 64 texture is made and checked here.
          SetWholeRepaint(!UpdateFrameBuffer());
        }
      }
    }
  }
  UnSelectContext();
}

MVector2DT<int> MDrawerOpenGL::FrameTextureSizeFor(MVector2DT<int> size) {
  if (NPOTTexturesSupported) return size;
  // A side of 1000 becomes 1024, and one of 50 becomes 64 by either step.
  auto side = [](int v) {
    if (v >= 3) v = PowerOfTwoAtLeast(v);
    return v < 64 ? 64 : v;
  };
  return {side(size.x), side(size.y)};
}

bool MDrawerOpenGL::UpdateFrameBuffer() {
  if (!frameBuffer_) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  MVector2DT<int> const size = FrameTextureSizeFor({width_, height_});
  MDiscardGLError();
  // Specifying the texture again would discard the image kept from the last frame, which partial
  // repaints build on.
  if (size.x == frameTextureWidth_ && size.y == frameTextureHeight_) return true;
  frameTextureWidth_ = size.x;
  frameTextureHeight_ = size.y;
#if M_TEST_SEAMS
  FrameSpecificationsSeam::Set(FrameSpecificationsSeam::Get() + 1);
#endif
  glBindTexture(GL_TEXTURE_2D, frameTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size.x, size.y, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  MDiscardGLError();
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTexture_, 0);
  MDiscardGLError();
  GLenum const buffers[1] = {GL_COLOR_ATTACHMENT0};
  glDrawBuffers(1, buffers);
  MDiscardGLError();
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && !FrameBufferIncompleteSeam::Get())
    return true;
  // Dropped for good: from now on the window repaints whole.
  frameBuffer_ = 0;
  // With both names 0, later calls return false at once and StartPainting keeps asking for whole
  // repaints.
  frameTexture_ = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return false;
}

void MDrawerOpenGL::StartPainting(MVector2DT<int> const& size) {
  MDiscardGLError();
  // The size must be stored first: the texture size, the clip and the scissor flip are all
  // computed from it.
  width_ = size.x;
  height_ = size.y;
  SetWholeRepaint(!UpdateFrameBuffer());
  MDiscardGLError();
  clipRect_ = MRectT<int>(0, 0, width_ - 1, height_ - 1);
  // Marked by hand because the scissor box depends on the height too, so it can be stale even when
  // the clip is unchanged.
  scissorDirty_ = 1;
  UpdateBeforeDrawing();

  glViewport(0, 0, width_, height_);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom is the height and top is 0, which turns GL's upward y axis downward.
  glOrtho(0, width_, height_, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Moves integer vertices to pixel centres: (3, 5) lands on (3.5, 5.5).
  glTranslatef(0.5f, 0.5f, 0.0f);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  MDiscardGLError();
  scissorDirty_ = 0;
}

void MDrawerOpenGL::UpdateBeforeDrawing() {
  if (!scissorDirty_) return;
  scissorDirty_ = 0;
  MDiscardGLError();
  MRectT<int> const& r = clipRect_;
  // The clip includes its right and bottom pixels, while GL counts rows from the bottom. At height
  // 600 the clip (10, 20, 109, 69) gives x 10, y 530, width 100 and height 50.
  glScissor(r.left, height_ - r.bottom - 1, r.right - r.left + 1, r.bottom - r.top + 1);
  MDiscardGLError();
}

void MDrawerOpenGL::FinishPainting() {
  if (frameBuffer_) {
    // From here drawing goes to the window, and the texture can be read without being the render
    // target as well.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    MDiscardGLError();
    clipRect_ = MRectT<int>(0, 0, width_ - 1, height_ - 1);
    scissorDirty_ = 1;
    UpdateBeforeDrawing();
    glMatrixMode(GL_MODELVIEW);
    // Drops the half-pixel shift, so the quad's corners lie on pixel edges and texels match pixels
    // one to one.
    glLoadIdentity();
    MDiscardGLError();
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // The texture is multiplied by the current colour, so a colour left by the last primitive
    // would tint the whole window.
    glColor4ub(255, 255, 255, 255);
    MDiscardGLError();
    glBindTexture(GL_TEXTURE_2D, frameTexture_);
    MDiscardGLError();
    // Only the used part of the texture is shown: a width of 1000 in a texture of 1024 ends at
    // 0.9765625, and an exact size at 1.
    float const s = float(double(width_) / double(frameTextureWidth_));
    float const t = float(double(height_) / double(frameTextureHeight_));
    // The texture holds the image bottom-up: it was rendered with the y-down projection.
    glBegin(GL_QUADS);
    glTexCoord2f(0, t);
    glVertex2f(0, 0);
    glTexCoord2f(s, t);
    glVertex2f(float(width_), 0);
    glTexCoord2f(s, 0);
    glVertex2f(float(width_), float(height_));
    glTexCoord2f(0, 0);
    glVertex2f(0, float(height_));
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    MDiscardGLError();
  }
  MDiscardGLError();
  glFlush();
  MDiscardGLError();
}

void MDrawerOpenGL::SetClipRect(MRectT<int> const& rect) {
  // An equal rectangle leaves the flag alone, which spares primitives under the same clip a
  // repeated glScissor.
  if (rect.left == clipRect_.left && rect.top == clipRect_.top && rect.right == clipRect_.right &&
      rect.bottom == clipRect_.bottom)
    return;
  clipRect_ = rect;
  scissorDirty_ = 1;
}

void MDrawerOpenGL::GetScreenShot(MBitmap& bitmap) {
  MGuarded("MDrawerOpenGL::GetScreenShot", [&] {
    // Takes the size given to the last StartPainting.
    bitmap.Create(MVector2DT<int>(width_, height_));
    SelectContext();
    MDiscardGLError();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    MDiscardGLError();
    if (MColor* pixels = bitmap.GetPixels()) glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    MDiscardGLError();
    UnSelectContext();
    bitmap.SetAlpha(255);
    // glReadPixels delivers the bottom row first.
    bitmap.FlipVertically();
  });
}
