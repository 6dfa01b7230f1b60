/*
 * Gives the SSE4.1 form its float and double error routines, which never touch the arrays passed.
 */
#include "kernels/vmath/VMathFrame.h"

#pragma GCC target("sse4.1")

void p8_mkvsError(int code, int, mk32f const*, mk32f const*, mk32f*, mk32f*, void const*) { mkv::raiseForCode(code); }

void p8_mkvdError(int code, int, mk64f const*, mk64f const*, mk64f*, mk64f*, void const*) { mkv::raiseForCode(code); }
