// SSSE3 forms (`v8_`) of the threshold routines.
#include <tmmintrin.h>

#include <cstdint>

#include "kernels/mksThreshold.h"

// Shared headers above; only the internal form bodies below are built for this instruction set.
#pragma GCC target("ssse3")

#include "kernels/ExtremaIsaSse2.inl"  // SSSE3 adds no instruction these kernels need
#include "kernels/ExtremaSimd.inl"
#include "kernels/ThresholdForms.inl"

using thr::Int16;
using thr::Int32;

int v8_mksThreshold_64f_I(mk64f* srcDst, int len, mk64f level, int relation) {
  return thr::threshold64fI(srcDst, len, level, relation);
}
// Fixes the relation to mkCmpLess and leaves everything else, including the returned status, to
// the general form above.
int v8_mksThreshold_LT_64f_I(mk64f* srcDst, int len, mk64f level) {
  return v8_mksThreshold_64f_I(srcDst, len, level, mkCmpLess);
}

// Here the level comes first and the length third, while the LT and GT forms further down put the
// level after the length. gtFlag is passed on uninterpreted, so its meaning is settled in
// clipReal.
void v8_ownmksThresh_32f_I(mk32f level, mk32f* srcDst, int len, int gtFlag) {
  thr::clipReal(level, srcDst, srcDst, len, gtFlag);
}
void v8_ownmksThresh_32f(mk32f level, const mk32f* src, mk32f* dst, int len, int gtFlag) {
  thr::clipReal(level, src, dst, len, gtFlag);
}
void v8_ownmksThresh_64f_I(mk64f level, mk64f* srcDst, int len, int gtFlag) {
  thr::clipReal(level, srcDst, srcDst, len, gtFlag);
}
void v8_ownmksThresh_64f(mk64f level, const mk64f* src, mk64f* dst, int len, int gtFlag) {
  thr::clipReal(level, src, dst, len, gtFlag);
}
// 16-bit data goes to clip16s, not to the clipReal body that serves both float and double.
void v8_ownmksThresh_16s(mk16s level, const mk16s* src, mk16s* dst, int len, int gtFlag) {
  thr::clip16s(level, src, dst, len, gtFlag);
}
void v8_ownmksThresh_16sc_ASM(mk16s level, const mk16sc* src, mk16sc* dst, int len, int gtFlag) {
  thr::clip16sc(level, src, dst, len, gtFlag);
}
// The level is a single real number although the elements are complex, and so it is in the other
// complex clips.
void v8_ownmksThresh_64fc_ASM(mk64f level, const mk64fc* src, mk64fc* dst, int len, int gtFlag) {
  thr::clip64fc(level, src, dst, len, gtFlag);
}
// Shares clip32fc with the two-array form below, so a change to that body affects both and must
// still work when source and destination are the same array.
void v8_ownmksThresh_32fc_IA6(mk32f level, mk32fc* srcDst, int len, int gtFlag) {
  thr::clip32fc(level, srcDst, srcDst, len, gtFlag);
}
void v8_ownmksThresh_32fcA6(mk32f level, const mk32fc* src, mk32fc* dst, int len, int gtFlag) {
  thr::clip32fc(level, src, dst, len, gtFlag);
}

// len and level are both 32-bit integers, so swapping them still compiles: a call meant as length
// 100 and level 5 would then handle 5 elements against a level of 100. LT forms use the Below
// functors and GT forms the Above ones.
void v8_ownmksThreshold_LT_32s_I(mk32s* srcDst, int len, mk32s level) {
  thr::mapElements(srcDst, srcDst, len, thr::IntClipBelow<Int32>{level});
}
void v8_ownmksThreshold_LT_32s(const mk32s* src, mk32s* dst, int len, mk32s level) {
  thr::mapElements(src, dst, len, thr::IntClipBelow<Int32>{level});
}
void v8_ownmksThreshold_GT_32s_I(mk32s* srcDst, int len, mk32s level) {
  thr::mapElements(srcDst, srcDst, len, thr::IntClipAbove<Int32>{level});
}
void v8_ownmksThreshold_GT_32s(const mk32s* src, mk32s* dst, int len, mk32s level) {
  thr::mapElements(src, dst, len, thr::IntClipAbove<Int32>{level});
}

// Unlike the clips above, the replacement is a separate value, so the functor takes two numbers of
// the same type. The order is level, then value, in the parameters and the braces alike.
void v8_ownmksThreshLTValue_32f(const mk32f* src, mk32f* dst, int len, mk32f level, mk32f value) {
  thr::mapElements(src, dst, len, thr::BelowValue<mk32f>{level, value});
}
void v8_ownmksThreshGTValue_32f(const mk32f* src, mk32f* dst, int len, mk32f level, mk32f value) {
  thr::mapElements(src, dst, len, thr::AboveValue<mk32f>{level, value});
}
void v8_ownmksThreshLTValue_64f(const mk64f* src, mk64f* dst, int len, mk64f level, mk64f value) {
  thr::mapElements(src, dst, len, thr::BelowValue<mk64f>{level, value});
}
void v8_ownmksThreshGTValue_64f(const mk64f* src, mk64f* dst, int len, mk64f level, mk64f value) {
  thr::mapElements(src, dst, len, thr::AboveValue<mk64f>{level, value});
}
// Mapping in place is sound only while mapElements reads each element, or each block of them,
// before writing it back.
void v8_ownmksThreshLTValue_64f_I(mk64f* srcDst, int len, mk64f level, mk64f value) {
  thr::mapElements(srcDst, srcDst, len, thr::BelowValue<mk64f>{level, value});
}
void v8_ownmksThreshGTValue_64f_I(mk64f* srcDst, int len, mk64f level, mk64f value) {
  thr::mapElements(srcDst, srcDst, len, thr::AboveValue<mk64f>{level, value});
}
// The 16-bit functors come from the helper functions belowValue and aboveValue, spelled with a
// small first letter, instead of being brace-initialised like the float and double ones.
void v8_ownmksThreshLTValue_16s(const mk16s* src, mk16s* dst, int len, mk16s level, mk16s value) {
  thr::mapElements(src, dst, len, thr::belowValue<Int16>(level, value));
}
void v8_ownmksThreshGTValue_16s(const mk16s* src, mk16s* dst, int len, mk16s level, mk16s value) {
  thr::mapElements(src, dst, len, thr::aboveValue<Int16>(level, value));
}

// The level is real but the replacement is a full complex number. The last argument picks the
// side: false for the LT forms and true for the GT forms, in all three complex types, so it is the
// only difference between the two calls of a pair.
void v8_ownmksThreshLTValue_16sc(const mk16sc* src, mk16sc* dst, int len, mk16s level, mk16sc value) {
  thr::value16sc(src, dst, len, level, value, false);
}
void v8_ownmksThreshGTValue_16sc(const mk16sc* src, mk16sc* dst, int len, mk16s level, mk16sc value) {
  thr::value16sc(src, dst, len, level, value, true);
}
void v8_ownmksThreshLTValue_32fc(const mk32fc* src, mk32fc* dst, int len, mk32f level, mk32fc value) {
  thr::value32fc(src, dst, len, level, value, false);
}
void v8_ownmksThreshGTValue_32fc(const mk32fc* src, mk32fc* dst, int len, mk32f level, mk32fc value) {
  thr::value32fc(src, dst, len, level, value, true);
}
void v8_ownmksThreshLTValue_64fc(const mk64fc* src, mk64fc* dst, int len, mk64f level, mk64fc value) {
  thr::value64fc(src, dst, len, level, value, false);
}
void v8_ownmksThreshGTValue_64fc(const mk64fc* src, mk64fc* dst, int len, mk64f level, mk64fc value) {
  thr::value64fc(src, dst, len, level, value, true);
}
// Goes through the same value64fc body as the two-array form, with one array in both places.
void v8_ownmksThreshLTValue_64fc_I(mk64fc* srcDst, int len, mk64f level, mk64fc value) {
  thr::value64fc(srcDst, srcDst, len, level, value, false);
}
void v8_ownmksThreshGTValue_64fc_I(mk64fc* srcDst, int len, mk64f level, mk64fc value) {
  thr::value64fc(srcDst, srcDst, len, level, value, true);
}

// Although GT comes first in the name, the low pair comes first in the parameters. They go into
// the functor in the same order: low level 2 with value 0 and high level 8 with value 9 become {2,
// 0, 8, 9}. All four have one type, so a swapped pair would compile unnoticed.
void v8_ownmksThreshGTValLTVal_32f_I(mk32f* srcDst, int len, mk32f lowLevel, mk32f lowValue, mk32f highLevel,
                                     mk32f highValue) {
  thr::mapElements(srcDst, srcDst, len, thr::TwoSided<mk32f>{lowLevel, lowValue, highLevel, highValue});
}
void v8_ownmksThreshGTValLTVal_32f(const mk32f* src, mk32f* dst, int len, mk32f lowLevel, mk32f lowValue,
                                   mk32f highLevel, mk32f highValue) {
  thr::mapElements(src, dst, len, thr::TwoSided<mk32f>{lowLevel, lowValue, highLevel, highValue});
}
void v8_ownmksThreshGTValLTVal_64f_I(mk64f* srcDst, int len, mk64f lowLevel, mk64f lowValue, mk64f highLevel,
                                     mk64f highValue) {
  thr::mapElements(srcDst, srcDst, len, thr::TwoSided<mk64f>{lowLevel, lowValue, highLevel, highValue});
}
void v8_ownmksThreshGTValLTVal_64f(const mk64f* src, mk64f* dst, int len, mk64f lowLevel, mk64f lowValue,
                                   mk64f highLevel, mk64f highValue) {
  thr::mapElements(src, dst, len, thr::TwoSided<mk64f>{lowLevel, lowValue, highLevel, highValue});
}
// The integer forms use IntTwoSided in place of TwoSided, with the same field order.
void v8_ownmksThreshGTValLTVal_16s_I(mk16s* srcDst, int len, mk16s lowLevel, mk16s lowValue, mk16s highLevel,
                                     mk16s highValue) {
  thr::mapElements(srcDst, srcDst, len, thr::IntTwoSided<Int16>{lowLevel, lowValue, highLevel, highValue});
}
void v8_ownmksThreshGTValLTVal_16s(const mk16s* src, mk16s* dst, int len, mk16s lowLevel, mk16s lowValue,
                                   mk16s highLevel, mk16s highValue) {
  thr::mapElements(src, dst, len, thr::IntTwoSided<Int16>{lowLevel, lowValue, highLevel, highValue});
}
// The name puts LT before GT here, unlike the forms above, but the parameters still run low level,
// low value, high level, high value.
void v8_ownmksThreshLTValGTVal_32s_I(mk32s* srcDst, int len, mk32s lowLevel, mk32s lowValue, mk32s highLevel,
                                     mk32s highValue) {
  thr::mapElements(srcDst, srcDst, len, thr::IntTwoSided<Int32>{lowLevel, lowValue, highLevel, highValue});
}
void v8_ownmksThreshLTValGTVal_32s(const mk32s* src, mk32s* dst, int len, mk32s lowLevel, mk32s lowValue,
                                   mk32s highLevel, mk32s highValue) {
  thr::mapElements(src, dst, len, thr::IntTwoSided<Int32>{lowLevel, lowValue, highLevel, highValue});
}

// The level arrives by pointer and is loaded while the functor is built, before mapElements
// starts. The pointer is not tested, so it must be valid even though it stands for a single
// number.
void v8_ownmksThreshold_LTAbs_32f(const mk32f* src, mk32f* dst, int len, const mk32f* level) {
  thr::mapElements(src, dst, len, thr::BelowAbs<mk32f>{ld(level)});
}
void v8_ownmksThreshold_GTAbs_32f(const mk32f* src, mk32f* dst, int len, const mk32f* level) {
  thr::mapElements(src, dst, len, thr::AboveAbs<mk32f>{ld(level)});
}
void v8_ownmksThreshold_LTAbs_64f(const mk64f* src, mk64f* dst, int len, const mk64f* level) {
  thr::mapElements(src, dst, len, thr::BelowAbs<mk64f>{ld(level)});
}
void v8_ownmksThreshold_GTAbs_64f(const mk64f* src, mk64f* dst, int len, const mk64f* level) {
  thr::mapElements(src, dst, len, thr::AboveAbs<mk64f>{ld(level)});
}
// The integer forms take the level by value, not by pointer as the float and double ones do, so
// the two families cannot be called through one function type.
void v8_ownmksThreshold_LTAbs_16s(const mk16s* src, mk16s* dst, int len, mk16s level) {
  thr::mapElements(src, dst, len, thr::IntBelowAbs<Int16>{level});
}
void v8_ownmksThreshold_GTAbs_16s(const mk16s* src, mk16s* dst, int len, mk16s level) {
  thr::mapElements(src, dst, len, thr::IntAboveAbs<Int16>{level});
}
void v8_ownmksThreshold_LTAbs_32s(const mk32s* src, mk32s* dst, int len, mk32s level) {
  thr::mapElements(src, dst, len, thr::IntBelowAbs<Int32>{level});
}
// Both int parameters after dst have the same type, so the order len, then level, has to be kept
// by hand at each call.
void v8_ownmksThreshold_GTAbs_32s(const mk32s* src, mk32s* dst, int len, mk32s level) {
  thr::mapElements(src, dst, len, thr::IntAboveAbs<Int32>{level});
}
