#pragma once

// Test seams of the OpenGL drawer and its textures (core/MTestSeam.h). Test builds only; each
// setter with its neutral value (0 or false) restores the real behaviour.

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
