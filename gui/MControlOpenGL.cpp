// MControl::InitializeOpenGL, apart from the rest of the class because it carries a test seam.
#include "core/MTestSeam.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/MControlTestSeam.h"

namespace {

struct InitializeOpenGLSeam : MTestSeam<InitializeOpenGLSeam, MInitializeOpenGLHook> {};

}  // namespace

#if M_TEST_SEAMS
void MSetInitializeOpenGLHookForTests(MInitializeOpenGLHook hook) { InitializeOpenGLSeam::Set(hook); }
#endif

// Binds the drawer to this window; the window's context is current. The renderer that paints the
// control tree straight into the drawer comes with the painting road; until then the window keeps
// its renderer.
void MControl::InitializeOpenGL(MDrawerOpenGL& drawer) {
  if (MInitializeOpenGLHook hook = InitializeOpenGLSeam::Get()) {
    hook(*this, drawer);
    return;
  }
  drawer.InitializeControl(*this);
}
