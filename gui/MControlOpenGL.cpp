// MControl::InitializeOpenGL, apart from the rest of the class because it carries a test seam.
#include "core/MTestSeam.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/MControlTestSeam.h"
#include "gui/MRenderer.h"

namespace {

struct InitializeOpenGLSeam : MTestSeam<InitializeOpenGLSeam, MInitializeOpenGLHook> {};

}  // namespace

#if M_TEST_SEAMS
void MSetInitializeOpenGLHookForTests(MInitializeOpenGLHook hook) { InitializeOpenGLSeam::Set(hook); }
#endif

// Binds the drawer to this window, whose controls from now on paint straight into it (marks
// reach the window too); the window's context is current.
void MControl::InitializeOpenGL(MDrawerOpenGL& drawer) {
  if (MInitializeOpenGLHook hook = InitializeOpenGLSeam::Get()) {
    hook(*this, drawer);
    return;
  }
  auto* renderer = new MRenderer_ToWindow(1);
  delete Renderer;
  Renderer = renderer;
  drawer.InitializeControl(*this);
}
