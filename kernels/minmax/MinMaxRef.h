#pragma once
// Scalar references of the minimum/maximum kernels, for tests: plain scans in index order. The
// value is the extreme of vectors without NaN; the index is the first position holding it
// (strict rule: the best changes only for an element strictly beyond it).

#include "kernels/MKernelTypes.h"

template <class T>
void ref_mksMaxIndx(const T* src, int len, T* max, int* index) {
  int at = 0;
  for (int i = 1; i < len; ++i)
    if (src[i] > src[at]) at = i;
  *max = src[at];
  *index = at;
}

template <class T>
void ref_mksMinIndx(const T* src, int len, T* min, int* index) {
  int at = 0;
  for (int i = 1; i < len; ++i)
    if (src[i] < src[at]) at = i;
  *min = src[at];
  *index = at;
}

template <class T>
T ref_mksMax(const T* src, int len) {
  T m;
  int at;
  ref_mksMaxIndx(src, len, &m, &at);
  return m;
}

template <class T>
T ref_mksMin(const T* src, int len) {
  T m;
  int at;
  ref_mksMinIndx(src, len, &m, &at);
  return m;
}

void ref_mksMaxEvery_32f_I(mk32f const* src, mk32f* srcDst, int len);
void ref_mksMinEvery_32f_I(mk32f const* src, mk32f* srcDst, int len);
