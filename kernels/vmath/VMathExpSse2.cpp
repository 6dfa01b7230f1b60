// SSE2 form of the exponential.
#include "kernels/vmath/VMathExp.h"
#include "kernels/vmath/VMathExpBody.h"

#include <emmintrin.h>

int w7_mksExp_32f_A24(mk32f const* src, mk32f* dst, int n) { return mkv::vexp::exp32f<w7_mkvsError>(src, dst, n); }
