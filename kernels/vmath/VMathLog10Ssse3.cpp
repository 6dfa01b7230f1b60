// SSSE3 form of the decimal logarithm.
#include "kernels/vmath/VMathLog10.h"
#include "kernels/vmath/VMathLog10Body.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#pragma GCC target("ssse3")

int v8_mksLog10_32f_A24(mk32f const* src, mk32f* dst, int n) {
  return mkv::vlog10::log10_32f<v8_mkvsError>(src, dst, n);
}
