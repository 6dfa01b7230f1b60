#include "kernels/vmath/VMathFrame.h"

void w7_mkvsError(int code, int, const mk32f*, const mk32f*, mk32f*, mk32f*, const void*) {
  mkv::raiseForCode(code);
}

void w7_mkvdError(int code, int, const mk64f*, const mk64f*, mk64f*, mk64f*, const void*) {
  mkv::raiseForCode(code);
}
