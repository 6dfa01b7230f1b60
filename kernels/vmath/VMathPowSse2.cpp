// SSE2 forms of the power and the power by a constant.
#include "kernels/vmath/VMathPow.h"
#include "kernels/vmath/VMathPowBody.h"

#include <emmintrin.h>

int w7_mksPow_32f_A24(mk32f const* src1, mk32f const* src2, mk32f* dst, int n) {
  return mkv::vpow::pow32f<mkv::vpow::LogIndex::Shift, w7_mkvsError>(src1, src2, dst, n);
}

int w7_mksPowx_32f_A24(mk32f const* src, mk32f val, mk32f* dst, int n) {
  return mkv::vpow::powx32f<w7_mkvsError>(src, val, dst, n);
}
