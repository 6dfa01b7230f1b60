// SSE4.1 form of the exponential.
#include "kernels/vmath/VMathExp.h"
#include "kernels/vmath/VMathExpBody.h"

#include <emmintrin.h>
#include <smmintrin.h>

#pragma GCC target("sse4.1")

// Passing p8_mkvsError as a template argument gives this form its own instantiation of scalarExp.
int p8_mksExp_32f_A24(mk32f const* src, mk32f* dst, int n) { return mkv::vexp::exp32f<p8_mkvsError>(src, dst, n); }
