#pragma once

#include "core/MObject.h"

// A bitmap's image uploaded into an OpenGL texture. Bitmaps own up to two of them (one per kind of
// OpenGL context) and delete them with themselves; the OpenGL drawer creates and refreshes them.
class MOpenGLTexture : public MObject {
public:
  MOpenGLTexture() = default;
  MOpenGLTexture(MOpenGLTexture const&) = delete;
  MOpenGLTexture& operator=(MOpenGLTexture const&) = delete;
};
