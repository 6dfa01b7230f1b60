#pragma once

#include "core/MObject.h"

// The OpenGL drawer of one window. The window system keeps one per window record and binds it
// to the window's control once the window's context is current (MControl::InitializeOpenGL).
class MDrawerOpenGL : public MObject {
public:
  MDrawerOpenGL() = default;
  MDrawerOpenGL(MDrawerOpenGL const&) = delete;
  MDrawerOpenGL& operator=(MDrawerOpenGL const&) = delete;
};
