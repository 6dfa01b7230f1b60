#pragma once
// Threshold kernels: elements beyond a level are replaced by the level (clipping), by a given
// value, or, for complex elements, by the element scaled to the level's magnitude.
//
// Comparisons are strict. Real clipping "below" is x = (x > L) ? x : L and "above" is
// x = (x < L) ? x : L, so an element equal to the level or NaN comes out as the level. `LTValue`
// keeps x only when L <= x (NaN is replaced), `GTValue` replaces x only when x > L (NaN stays);
// the two-sided forms apply both, a NaN taking the lower value. Complex forms compare the squared
// magnitude with L² (exactly in 32 bits for 16sc). Kernels check nothing and may run in place
// where their form is `_I`; `mksThreshold_64f_I` is the one checked routine (with its `_LT` form).

#include "kernels/MKernelTypes.h"

// Relation codes of mksThreshold_64f_I.
enum : int { mkCmpLess = 0, mkCmpGreater = 4 };

using MkThreshold64fIFn = int(mk64f* srcDst, int len, mk64f level, int relation);
using MkThresholdLT64fIFn = int(mk64f* srcDst, int len, mk64f level);

// -8 for a null array, else -6 for len < 1, else -5 for a relation other than 0 and 4.
int mksThreshold_LT_64f_I(mk64f* srcDst, int len, mk64f level);

extern MkThresholdLT64fIFn* const mksThreshold_LT_64f_I_arraddr[4];

MkThreshold64fIFn w7_mksThreshold_64f_I, v8_mksThreshold_64f_I, p8_mksThreshold_64f_I;
MkThresholdLT64fIFn w7_mksThreshold_LT_64f_I, v8_mksThreshold_LT_64f_I, p8_mksThreshold_LT_64f_I;

// Kernels. gtFlag: 0 clips below the level, any other value above it.
template <class T, class L = T>
using MkThreshFlagFn = void(L level, const T* src, T* dst, int len, int gtFlag);
template <class T, class L = T>
using MkThreshFlagIFn = void(L level, T* srcDst, int len, int gtFlag);
template <class T>
using MkThreshRelFn = void(const T* src, T* dst, int len, T level);
template <class T>
using MkThreshRelIFn = void(T* srcDst, int len, T level);
template <class T, class L = T>
using MkThreshValueFn = void(const T* src, T* dst, int len, L level, T value);
template <class T, class L = T>
using MkThreshValueIFn = void(T* srcDst, int len, L level, T value);
// Below lowLevel becomes lowValue, above highLevel becomes highValue (lowLevel <= highLevel).
template <class T>
using MkThreshTwoFn = void(const T* src, T* dst, int len, T lowLevel, T lowValue, T highLevel, T highValue);
template <class T>
using MkThreshTwoIFn = void(T* srcDst, int len, T lowLevel, T lowValue, T highLevel, T highValue);
template <class T>
using MkThreshAbsPtrFn = void(const T* src, T* dst, int len, const T* level);
template <class T>
using MkThreshAbsFn = void(const T* src, T* dst, int len, T level);

MkThreshFlagIFn<mk32f> w7_ownmksThresh_32f_I, v8_ownmksThresh_32f_I, p8_ownmksThresh_32f_I;
MkThreshFlagFn<mk32f> w7_ownmksThresh_32f, v8_ownmksThresh_32f, p8_ownmksThresh_32f;
MkThreshFlagIFn<mk64f> w7_ownmksThresh_64f_I, v8_ownmksThresh_64f_I, p8_ownmksThresh_64f_I;
MkThreshFlagFn<mk64f> w7_ownmksThresh_64f, v8_ownmksThresh_64f, p8_ownmksThresh_64f;
MkThreshFlagFn<mk16s> w7_ownmksThresh_16s, v8_ownmksThresh_16s, p8_ownmksThresh_16s;
// Complex clipping: elements beyond magnitude L are scaled to magnitude L; (0, 0) below becomes (L, 0).
MkThreshFlagFn<mk16sc, mk16s> w7_ownmksThresh_16sc_ASM, v8_ownmksThresh_16sc_ASM, p8_ownmksThresh_16sc_ASM;
MkThreshFlagFn<mk64fc, mk64f> w7_ownmksThresh_64fc_ASM, v8_ownmksThresh_64fc_ASM, p8_ownmksThresh_64fc_ASM;
MkThreshFlagIFn<mk32fc, mk32f> w7_ownmksThresh_32fc_IA6, v8_ownmksThresh_32fc_IA6, p8_ownmksThresh_32fc_IA6;
MkThreshFlagFn<mk32fc, mk32f> w7_ownmksThresh_32fcA6, v8_ownmksThresh_32fcA6, p8_ownmksThresh_32fcA6;

MkThreshRelIFn<mk32s> w7_ownmksThreshold_LT_32s_I, v8_ownmksThreshold_LT_32s_I, p8_ownmksThreshold_LT_32s_I;
MkThreshRelFn<mk32s> w7_ownmksThreshold_LT_32s, v8_ownmksThreshold_LT_32s, p8_ownmksThreshold_LT_32s;
MkThreshRelIFn<mk32s> w7_ownmksThreshold_GT_32s_I, v8_ownmksThreshold_GT_32s_I, p8_ownmksThreshold_GT_32s_I;
MkThreshRelFn<mk32s> w7_ownmksThreshold_GT_32s, v8_ownmksThreshold_GT_32s, p8_ownmksThreshold_GT_32s;

MkThreshValueFn<mk32f> w7_ownmksThreshLTValue_32f, v8_ownmksThreshLTValue_32f, p8_ownmksThreshLTValue_32f;
MkThreshValueFn<mk32f> w7_ownmksThreshGTValue_32f, v8_ownmksThreshGTValue_32f, p8_ownmksThreshGTValue_32f;
MkThreshValueFn<mk64f> w7_ownmksThreshLTValue_64f, v8_ownmksThreshLTValue_64f, p8_ownmksThreshLTValue_64f;
MkThreshValueFn<mk64f> w7_ownmksThreshGTValue_64f, v8_ownmksThreshGTValue_64f, p8_ownmksThreshGTValue_64f;
MkThreshValueIFn<mk64f> w7_ownmksThreshLTValue_64f_I, v8_ownmksThreshLTValue_64f_I, p8_ownmksThreshLTValue_64f_I;
MkThreshValueIFn<mk64f> w7_ownmksThreshGTValue_64f_I, v8_ownmksThreshGTValue_64f_I, p8_ownmksThreshGTValue_64f_I;
MkThreshValueFn<mk16s> w7_ownmksThreshLTValue_16s, v8_ownmksThreshLTValue_16s, p8_ownmksThreshLTValue_16s;
MkThreshValueFn<mk16s> w7_ownmksThreshGTValue_16s, v8_ownmksThreshGTValue_16s, p8_ownmksThreshGTValue_16s;

MkThreshValueFn<mk16sc, mk16s> w7_ownmksThreshLTValue_16sc, v8_ownmksThreshLTValue_16sc, p8_ownmksThreshLTValue_16sc;
MkThreshValueFn<mk16sc, mk16s> w7_ownmksThreshGTValue_16sc, v8_ownmksThreshGTValue_16sc, p8_ownmksThreshGTValue_16sc;
MkThreshValueFn<mk32fc, mk32f> w7_ownmksThreshLTValue_32fc, v8_ownmksThreshLTValue_32fc, p8_ownmksThreshLTValue_32fc;
MkThreshValueFn<mk32fc, mk32f> w7_ownmksThreshGTValue_32fc, v8_ownmksThreshGTValue_32fc, p8_ownmksThreshGTValue_32fc;
MkThreshValueFn<mk64fc, mk64f> w7_ownmksThreshLTValue_64fc, v8_ownmksThreshLTValue_64fc, p8_ownmksThreshLTValue_64fc;
MkThreshValueFn<mk64fc, mk64f> w7_ownmksThreshGTValue_64fc, v8_ownmksThreshGTValue_64fc, p8_ownmksThreshGTValue_64fc;
MkThreshValueIFn<mk64fc, mk64f> w7_ownmksThreshLTValue_64fc_I, v8_ownmksThreshLTValue_64fc_I,
    p8_ownmksThreshLTValue_64fc_I;
MkThreshValueIFn<mk64fc, mk64f> w7_ownmksThreshGTValue_64fc_I, v8_ownmksThreshGTValue_64fc_I,
    p8_ownmksThreshGTValue_64fc_I;

MkThreshTwoIFn<mk32f> w7_ownmksThreshGTValLTVal_32f_I, v8_ownmksThreshGTValLTVal_32f_I, p8_ownmksThreshGTValLTVal_32f_I;
MkThreshTwoFn<mk32f> w7_ownmksThreshGTValLTVal_32f, v8_ownmksThreshGTValLTVal_32f, p8_ownmksThreshGTValLTVal_32f;
MkThreshTwoIFn<mk64f> w7_ownmksThreshGTValLTVal_64f_I, v8_ownmksThreshGTValLTVal_64f_I, p8_ownmksThreshGTValLTVal_64f_I;
MkThreshTwoFn<mk64f> w7_ownmksThreshGTValLTVal_64f, v8_ownmksThreshGTValLTVal_64f, p8_ownmksThreshGTValLTVal_64f;
MkThreshTwoIFn<mk16s> w7_ownmksThreshGTValLTVal_16s_I, v8_ownmksThreshGTValLTVal_16s_I, p8_ownmksThreshGTValLTVal_16s_I;
MkThreshTwoFn<mk16s> w7_ownmksThreshGTValLTVal_16s, v8_ownmksThreshGTValLTVal_16s, p8_ownmksThreshGTValLTVal_16s;
MkThreshTwoIFn<mk32s> w7_ownmksThreshLTValGTVal_32s_I, v8_ownmksThreshLTValGTVal_32s_I, p8_ownmksThreshLTValGTVal_32s_I;
MkThreshTwoFn<mk32s> w7_ownmksThreshLTValGTVal_32s, v8_ownmksThreshLTValGTVal_32s, p8_ownmksThreshLTValGTVal_32s;

// By absolute value. LTAbs: |x| < L becomes L with the sign of x (sign bit for floats, so -0
// gives -L; integer 0 gives +L). GTAbs: x clamped to [-L, L] (a NaN gives +L).
MkThreshAbsPtrFn<mk32f> w7_ownmksThreshold_LTAbs_32f, v8_ownmksThreshold_LTAbs_32f, p8_ownmksThreshold_LTAbs_32f;
MkThreshAbsPtrFn<mk32f> w7_ownmksThreshold_GTAbs_32f, v8_ownmksThreshold_GTAbs_32f, p8_ownmksThreshold_GTAbs_32f;
MkThreshAbsPtrFn<mk64f> w7_ownmksThreshold_LTAbs_64f, v8_ownmksThreshold_LTAbs_64f, p8_ownmksThreshold_LTAbs_64f;
MkThreshAbsPtrFn<mk64f> w7_ownmksThreshold_GTAbs_64f, v8_ownmksThreshold_GTAbs_64f, p8_ownmksThreshold_GTAbs_64f;
MkThreshAbsFn<mk16s> w7_ownmksThreshold_LTAbs_16s, v8_ownmksThreshold_LTAbs_16s, p8_ownmksThreshold_LTAbs_16s;
MkThreshAbsFn<mk16s> w7_ownmksThreshold_GTAbs_16s, v8_ownmksThreshold_GTAbs_16s, p8_ownmksThreshold_GTAbs_16s;
MkThreshAbsFn<mk32s> w7_ownmksThreshold_LTAbs_32s, v8_ownmksThreshold_LTAbs_32s, p8_ownmksThreshold_LTAbs_32s;
MkThreshAbsFn<mk32s> w7_ownmksThreshold_GTAbs_32s, v8_ownmksThreshold_GTAbs_32s, p8_ownmksThreshold_GTAbs_32s;
