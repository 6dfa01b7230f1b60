// SSE2 form of the decimal logarithm.
#include "kernels/vmath/VMathLog10.h"
#include "kernels/vmath/VMathLog10Body.h"

#include <emmintrin.h>

int w7_mksLog10_32f_A24(mk32f const* src, mk32f* dst, int n) {
  return mkv::vlog10::log10_32f<w7_mkvsError>(src, dst, n);
}
