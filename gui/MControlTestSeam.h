#pragma once

class MControl;
class MDrawerOpenGL;

// Test seam of MControl::InitializeOpenGL (core/MTestSeam.h): the hook runs in its place (null
// restores it), so a test can make the binding of the OpenGL drawer fail. Test builds only.
using MInitializeOpenGLHook = void (*)(MControl& control, MDrawerOpenGL& drawer);
void MSetInitializeOpenGLHookForTests(MInitializeOpenGLHook hook);
