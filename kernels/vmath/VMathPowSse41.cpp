// SSE4.1 forms of the power and the power by a constant.
#include "kernels/vmath/VMathPow.h"
#include "kernels/vmath/VMathPowBody.h"

#include <emmintrin.h>
#include <smmintrin.h>

#pragma GCC target("sse4.1")

int p8_mksPow_32f_A24(mk32f const* src1, mk32f const* src2, mk32f* dst, int n) {
  return mkv::vpow::pow32f<mkv::vpow::LogIndex::Mask, p8_mkvsError>(src1, src2, dst, n);
}

int p8_mksPowx_32f_A24(mk32f const* src, mk32f val, mk32f* dst, int n) {
  return mkv::vpow::powx32f<p8_mkvsError>(src, val, dst, n);
}
