// SSSE3 forms of the power and the power by a constant.
#include "kernels/vmath/VMathPow.h"
#include "kernels/vmath/VMathPowBody.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#pragma GCC target("ssse3")

int v8_mksPow_32f_A24(mk32f const* src1, mk32f const* src2, mk32f* dst, int n) {
  return mkv::vpow::pow32f<mkv::vpow::LogIndex::Mask, v8_mkvsError>(src1, src2, dst, n);
}

int v8_mksPowx_32f_A24(mk32f const* src, mk32f val, mk32f* dst, int n) {
  return mkv::vpow::powx32f<v8_mkvsError>(src, val, dst, n);
}
