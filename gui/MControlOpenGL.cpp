// MControl::InitializeOpenGL, apart from the rest of the class because it carries a test seam.
#include "core/MTestSeam.h"
#include "gui/MControl.h"
#include "gui/MControlTestSeam.h"

namespace {

struct InitializeOpenGLSeam : MTestSeam<InitializeOpenGLSeam, MInitializeOpenGLHook> {};

}  // namespace

#if M_TEST_SEAMS
void MSetInitializeOpenGLHookForTests(MInitializeOpenGLHook hook) { InitializeOpenGLSeam::Set(hook); }
#endif

// The drawer binds itself to the window once the OpenGL drawer exists; until then a window with a
// context still paints on the CPU path.
void MControl::InitializeOpenGL(MDrawerOpenGL& drawer) {
  if (MInitializeOpenGLHook hook = InitializeOpenGLSeam::Get()) hook(*this, drawer);
}
