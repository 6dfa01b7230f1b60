#pragma once
// Scalar references of the threshold kernels, for tests: the replacement rule of each kernel
// applied to one element at a time, written out plainly.

#include "kernels/MKernelTypes.h"

// Clip: below (gtFlag 0) x = x > L ? x : L; above x = x < L ? x : L. For 32f, 64f, 16s, 32s.
template <class T>
void ref_mksThresh(T level, const T* src, T* dst, int len, int gtFlag) {
  for (int i = 0; i < len; ++i) {
    T x = src[i];
    dst[i] = gtFlag != 0 ? (x < level ? x : level) : (x > level ? x : level);
  }
}

// LTValue keeps x only when level <= x; GTValue replaces x only when x > level.
template <class T>
void ref_mksThreshLTValue(const T* src, T* dst, int len, T level, T value) {
  for (int i = 0; i < len; ++i) dst[i] = level <= src[i] ? src[i] : value;
}
template <class T>
void ref_mksThreshGTValue(const T* src, T* dst, int len, T level, T value) {
  for (int i = 0; i < len; ++i) dst[i] = src[i] > level ? value : src[i];
}

template <class T>
void ref_mksThreshTwoSided(const T* src, T* dst, int len, T lowLevel, T lowValue, T highLevel, T highValue) {
  for (int i = 0; i < len; ++i) {
    T x = src[i];
    dst[i] = x > highLevel ? highValue : lowLevel <= x ? x : lowValue;
  }
}

// LTAbs: |x| below the level gives the level with the sign of x (floats: the sign bit, NaN
// counting as below; integers: 0 gives +level). GTAbs: x clamped to [-level, level], the upper
// bound applied first, so a NaN gives +level.
void ref_mksThresholdLTAbs(mk32f const* src, mk32f* dst, int len, mk32f level);
void ref_mksThresholdLTAbs(mk64f const* src, mk64f* dst, int len, mk64f level);
void ref_mksThresholdLTAbs(mk16s const* src, mk16s* dst, int len, mk16s level);
void ref_mksThresholdLTAbs(mk32s const* src, mk32s* dst, int len, mk32s level);
void ref_mksThresholdGTAbs(mk32f const* src, mk32f* dst, int len, mk32f level);
void ref_mksThresholdGTAbs(mk64f const* src, mk64f* dst, int len, mk64f level);
void ref_mksThresholdGTAbs(mk16s const* src, mk16s* dst, int len, mk16s level);
void ref_mksThresholdGTAbs(mk32s const* src, mk32s* dst, int len, mk32s level);

// Complex clipping to magnitude L (gtFlag 0 below, else above).
void ref_mksThresh_64fc(mk64f level, mk64fc const* src, mk64fc* dst, int len, int gtFlag);
void ref_mksThresh_32fc(mk32f level, mk32fc const* src, mk32fc* dst, int len, int gtFlag);
void ref_mksThresh_16sc(mk16s level, mk16sc const* src, mk16sc* dst, int len, int gtFlag);

// Complex value replacement when the squared magnitude is below (above) level².
void ref_mksThreshValue_64fc(mk64fc const* src, mk64fc* dst, int len, mk64f level, mk64fc value, bool above);
void ref_mksThreshValue_32fc(mk32fc const* src, mk32fc* dst, int len, mk32f level, mk32fc value, bool above);
void ref_mksThreshValue_16sc(mk16sc const* src, mk16sc* dst, int len, mk16s level, mk16sc value, bool above);
