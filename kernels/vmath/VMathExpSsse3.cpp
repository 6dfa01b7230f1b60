// SSSE3 form of the exponential.
#include "kernels/vmath/VMathExp.h"
#include "kernels/vmath/VMathExpBody.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#pragma GCC target("ssse3")

// With n = 11, one block of eight is tested, then elements 8 to 10 go through scalarExp.
int v8_mksExp_32f_A24(mk32f const* src, mk32f* dst, int n) { return mkv::vexp::exp32f<v8_mkvsError>(src, dst, n); }
