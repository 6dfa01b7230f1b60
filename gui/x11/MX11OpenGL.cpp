// MWindowSystemX11: GLX, the shared and per-window contexts and the OpenGL frames.
#include "gui/x11/MWindowSystemX11.h"

#include "core/MError.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"

#include "gui/x11/MX11Record.h"

using mx11::AsDisplay;
using mx11::lastXError;

// Creates GLX contexts for windows and runs their frames. One shared context and one visual serve
// the whole window system. EnsureSharedOpenGL has to succeed before SetUpOpenGL, which builds each
// window's context from that visual and shares objects with the shared context. A window's context
// is current only while it is being set up or painted. Every path below tests the record's
// context, and a null one means the window has no OpenGL.
bool MWindowSystemX11::HasOpenGLContext(MControl& control) {
  Record* record = GetRecord(control);
  return record && record->context;
}

// Can be called repeatedly: what already exists is kept, so a call after a failed context creation
// reuses the visual and retries only the context.
bool MWindowSystemX11::EnsureSharedOpenGL() {
  Display* display = AsDisplay(display_);
  if (visualInfo_ && sharedContext_) return true;
  int errorBase = 0, eventBase = 0;
  if (!glXQueryExtension(display, &errorBase, &eventBase)) return false;
  if (!visualInfo_) {
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    visualInfo_ = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visualInfo_) return false;
  }
  // Cleared first, so that an older error is not taken for a failure of this request.
  lastXError[0] = 0;
  sharedContext_ = glXCreateContext(display, static_cast<XVisualInfo*>(visualInfo_), nullptr, True);
  // X errors arrive asynchronously. The round trip brings in any error from the creation before
  // lastXError is read, since a non-null context alone does not prove success.
  XSync(display, False);
  if (sharedContext_ && lastXError[0]) {
    glXDestroyContext(display, static_cast<GLXContext>(sharedContext_));
    sharedContext_ = nullptr;
  }
  return sharedContext_ != nullptr;
}

void MWindowSystemX11::SetUpOpenGL(Record& record, MControl& control) {
  Display* display = AsDisplay(display_);
  lastXError[0] = 0;
  GLXContext context =
      glXCreateContext(display, static_cast<XVisualInfo*>(visualInfo_), static_cast<GLXContext>(sharedContext_), True);
  XSync(display, False);
  if (context && lastXError[0]) {
    glXDestroyContext(display, context);
    context = nullptr;
  }
  // No context: the window paints on the CPU path, and nobody is told.
  if (!context) return;
  // From here the record owns the context and its destructor destroys it.
  record.context = context;
  try {
    lastXError[0] = 0;
    if (!glXMakeCurrent(display, record.view, context)) {
      // Waits for the server's error, so that the message can quote it.
      XSync(display, False);
      MString text("Error starting OpenGL context. ");
      text << (lastXError[0] ? MString(lastXError) : MString("System malfunction."));
      MThrowText(text, 0);
    }
    control.InitializeOpenGL(record.OpenGLDrawer);
    glXMakeCurrent(display, None, nullptr);
  } catch (MException const& e) {
    glXMakeCurrent(display, None, nullptr);
    MWindows::EnableGPU = false;
    MString text(
        "Sorry, your system is out of GPU resources. The software will switch to CPU emulated mode. "
        "Please consider buying a modern graphics card. Check software settings or documentation "
        "about disabling this message by permanently switching to CPU emulated mode.\n\n"
        "Information: ");
    text << e.message;
    MShowFatalError(text);
  }
}

void MWindowSystemX11::ReleaseSharedOpenGL() {
  Display* display = AsDisplay(display_);
  if (display && sharedContext_) {
    // GLX puts off destroying a context that is still current, so it is unbound first.
    if (glXGetCurrentContext() == static_cast<GLXContext>(sharedContext_)) glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, static_cast<GLXContext>(sharedContext_));
  }
  if (visualInfo_) XFree(visualInfo_);
  sharedContext_ = nullptr;
  visualInfo_ = nullptr;
  openGLTried_ = false;
}

void MWindowSystemX11::PaintDispatch(MDrawerOpenGL& drawer, void* control) {
  static_cast<MControl*>(control)->PerformPaintDispatch(drawer);
}

MDrawerOpenGL* MWindowSystemX11::OpenGLDrawerOf(MControl& control) {
  Record* record = GetRecord(control);
  if (!record || !record->context) return nullptr;
  MDrawerOpenGL& drawer = record->OpenGLDrawer;
  // The clip rectangle's edges are inclusive: an 800 by 600 drawer gets 0, 0, 799, 599. Each call
  // resets whatever clip was set before.
  drawer.SetClipRect(MRectT<int>(0, 0, drawer.GetWidth() - 1, drawer.GetHeight() - 1));
  return &drawer;
}

bool MWindowSystemX11::MakeCurrent(Record& record) {
  return glXMakeCurrent(AsDisplay(display_), record.view, record.context) != 0;
}

void MWindowSystemX11::ClearCurrent() { glXMakeCurrent(AsDisplay(display_), None, nullptr); }

bool MWindowSystemX11::OpenGLScreenshot(MControl& control, MBitmap& bitmap) {
  Record* record = GetRecord(control);
  if (!record || !record->context) return false;
  // A fresh frame of the whole window read before its swap: the front buffer of an X window holds
  // whatever covers it, and the back buffer is undefined after a swap.
  control.InvalidateControl();
  PresentOpenGL(control, record->Size, PaintDispatch, &control, &bitmap);
  return true;
}

// Paints one frame: bind, paint, optionally read back, swap, unbind. Without a context, or when
// binding fails, it returns with nothing painted and the screenshot bitmap untouched.
void MWindowSystemX11::PresentOpenGL(MControl& control, MVector2DT<int> size,
                                     void (*paint)(MDrawerOpenGL& drawer, void* data), void* data,
                                     MBitmap* screenshot) {
  Record* record = GetRecord(control);
  if (!record || !record->context || !MakeCurrent(*record)) return;
  MDrawerOpenGL& drawer = record->OpenGLDrawer;
  try {
    drawer.StartPainting(size);
    if (paint) paint(drawer, data);
    drawer.FinishPainting();
    if (screenshot) {
      glReadBuffer(GL_BACK);
      drawer.GetScreenShot(*screenshot);
    }
  } catch (...) {
    // A frame that throws is never swapped, and the context is unbound before the exception
    // travels on.
    ClearCurrent();
    throw;
  }
  glXSwapBuffers(AsDisplay(display_), record->view);
  ClearCurrent();
}
