/*
 * Both SSE2 error routines hand the code to raiseForCode, so an unlisted code does nothing.
 */
#include "kernels/vmath/VMathFrame.h"

void w7_mkvsError(int code, int, mk32f const*, mk32f const*, mk32f*, mk32f*, void const*) { mkv::raiseForCode(code); }

void w7_mkvdError(int code, int, mk64f const*, mk64f const*, mk64f*, mk64f*, void const*) { mkv::raiseForCode(code); }
