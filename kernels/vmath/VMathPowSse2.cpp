// SSE2 forms of the power and the power by a constant.
#include "kernels/vmath/VMathPow.h"
#include "kernels/vmath/VMathPowBody.h"

#include <emmintrin.h>

int w7_mksPow_32f_A24(const mk32f* src1, const mk32f* src2, mk32f* dst, int n) {
  return mkv::vpow::pow32f<mkv::vpow::LogIndex::Shift, w7_mkvsError>(src1, src2, dst, n);
}

int w7_mksPowx_32f_A24(const mk32f* src, mk32f val, mk32f* dst, int n) {
  return mkv::vpow::powx32f<w7_mkvsError>(src, val, dst, n);
}
