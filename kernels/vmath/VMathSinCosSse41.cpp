// SSE4.1 forms of the sine and cosine and of the reduction by pi/2.
#include "kernels/vmath/VMathSinCos.h"
#include "kernels/vmath/VMathSinCosBody.h"

#include <emmintrin.h>
#include <smmintrin.h>

#pragma GCC target("sse4.1")

int p8_mksSinCos_32f_A24(mk32f const* src, mk32f* sinDst, mk32f* cosDst, int n) {
  return mkv::sinCos32f<p8_mkvsError>(src, sinDst, cosDst, n);
}

int p8_mksSinCos_64f_A53(mk64f const* src, mk64f* sinDst, mk64f* cosDst, int n) {
  return mkv::sinCos64f<mkv::Method128, p8_mkvdError>(src, sinDst, cosDst, n);
}

int p8_mkvreduce_pio2d(double x, double* r) { return mkv::reducePio2d(x, r); }
