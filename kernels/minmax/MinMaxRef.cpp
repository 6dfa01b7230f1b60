#include "kernels/minmax/MinMaxRef.h"

void ref_mksMaxEvery_32f_I(mk32f const* src, mk32f* srcDst, int len) {
  for (int i = 0; i < len; ++i)
    if (src[i] > srcDst[i]) srcDst[i] = src[i];
}

void ref_mksMinEvery_32f_I(mk32f const* src, mk32f* srcDst, int len) {
  for (int i = 0; i < len; ++i)
    if (src[i] < srcDst[i]) srcDst[i] = src[i];
}
