#pragma once

// Test seams of the OpenGL drawer and its textures (core/MTestSeam.h). Test builds only; each
// setter with its neutral value (0 or false) restores the real behaviour.

#include <vector>

#include "core/MVector2DT.h"
#include "draw/MColor.h"

// GL_MAX_TEXTURE_SIZE as the drawer's initialisation reads it (0: ask GL).
void MSetOpenGLMaxTextureSizeForTests(int size);
// The frame-buffer extension: 0 as GLEW reports it, 1 present, -1 absent.
void MSetOpenGLFrameBufferExtensionForTests(int presence);
// Every frame buffer fails its completeness check.
void MSetOpenGLFrameBufferIncompleteForTests(bool incomplete);
// The next texture upload ends with a GL error (once).
void MSetOpenGLTextureErrorForTests(bool error);
// Counters: texture uploads and frame-texture specifications since the last reset.
int MGetOpenGLTextureUploadsForTests();
int MGetOpenGLFrameTextureSpecificationsForTests();
void MResetOpenGLCountersForTests();
void MResetOpenGLFrameCountersForTests();

// One primitive as the drawer sent it to GL: its mode (GL_LINE_STRIP, GL_POLYGON, ...) and, per
// vertex, the position, the colour (the vertex's own from the colour array, else the current
// colour) and the current texture coordinate; with the GL state it was drawn with.
struct MOpenGLCapturedPrimitive {
  unsigned mode = 0;
  std::vector<MVector2DT<float>> vertices;
  std::vector<MColor> colors;
  std::vector<MVector2DT<float>> texCoords;
  bool colorArray = false;
  unsigned texture = 0;
  unsigned blendSource = 0;
  unsigned blendDest = 0;
  float lineWidth = 0;
};
// Records every primitive sent from now on (true starts an empty record) or stops recording
// (false; what was recorded stays readable). Drawing still reaches GL either way.
void MSetOpenGLCaptureForTests(bool on);
std::vector<MOpenGLCapturedPrimitive> const& MGetOpenGLCaptureForTests();
