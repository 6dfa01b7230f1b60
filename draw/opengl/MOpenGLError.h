#pragma once

#include <GL/glew.h>

// Clears GL's error flag, so that a call that failed before is not taken for the next one's failure.
inline void MDiscardGLError() { glGetError(); }
