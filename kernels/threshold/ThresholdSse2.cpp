// SSE2 forms (`w7_`) of the threshold routines.
#include "kernels/mksThreshold.h"

#include "kernels/simd/Sse2.h"
#include "kernels/threshold/ThresholdBody.h"

using F = thr::Body<mksimd::Sse2>;

using Int16 = F::Int16;
using Int32 = F::Int32;

// The relation is chosen at run time and passed through unchanged, and the int result is whatever
// the shared body returns.
int w7_mksThreshold_64f_I(mk64f* srcDst, int len, mk64f level, int relation) {
  return F::threshold64fI(srcDst, len, level, relation);
}
// Fixes the relation to mkCmpLess. The first two entries of mksThreshold_LT_64f_I_arraddr point
// here, so the signature must keep matching that table's function type.
int w7_mksThreshold_LT_64f_I(mk64f* srcDst, int len, mk64f level) {
  return w7_mksThreshold_64f_I(srcDst, len, level, mkCmpLess);
}

// The in-place form passes srcDst as both source and destination, so clipReal has to keep working
// when the two pointers are equal. A change there affects both forms.
void w7_ownmksThresh_32f_I(mk32f level, mk32f* srcDst, int len, int gtFlag) {
  F::clipReal(level, srcDst, srcDst, len, gtFlag);
}
// The element type follows from the arguments, and gtFlag picks the direction at run time. In the
// scalar ref_mksThresh, level 4 turns 3 into 4 with gtFlag 0, and 9 into 4 with a nonzero gtFlag.
void w7_ownmksThresh_32f(mk32f level, mk32f const* src, mk32f* dst, int len, int gtFlag) {
  F::clipReal(level, src, dst, len, gtFlag);
}
void w7_ownmksThresh_64f_I(mk64f level, mk64f* srcDst, int len, int gtFlag) {
  F::clipReal(level, srcDst, srcDst, len, gtFlag);
}
void w7_ownmksThresh_64f(mk64f level, mk64f const* src, mk64f* dst, int len, int gtFlag) {
  F::clipReal(level, src, dst, len, gtFlag);
}
// 16-bit data goes to its own clip16s instead of the clipReal used for the floating-point types.
void w7_ownmksThresh_16s(mk16s level, mk16s const* src, mk16s* dst, int len, int gtFlag) {
  F::clip16s(level, src, dst, len, gtFlag);
}
// The level is one real number although the elements are complex: it bounds the magnitude, not
// each part. The scalar rule is in ref_mksThresh_16sc, including its rounding.
void w7_ownmksThresh_16sc_ASM(mk16s level, mk16sc const* src, mk16sc* dst, int len, int gtFlag) {
  F::clip16sc(level, src, dst, len, gtFlag);
}
void w7_ownmksThresh_64fc_ASM(mk64f level, mk64fc const* src, mk64fc* dst, int len, int gtFlag) {
  F::clip64fc(level, src, dst, len, gtFlag);
}
// Shares clip32fc with the out-of-place form below, again by passing one pointer twice.
void w7_ownmksThresh_32fc_IA6(mk32f level, mk32fc* srcDst, int len, int gtFlag) {
  F::clip32fc(level, srcDst, srcDst, len, gtFlag);
}
void w7_ownmksThresh_32fcA6(mk32f level, mk32fc const* src, mk32fc* dst, int len, int gtFlag) {
  F::clip32fc(level, src, dst, len, gtFlag);
}

// The 32s clips have no gtFlag: the direction is fixed at compile time by the functor type given
// to mapElements. Note also that level comes last here, but first in the clips above.
void w7_ownmksThreshold_LT_32s_I(mk32s* srcDst, int len, mk32s level) {
  F::mapElements(srcDst, srcDst, len, F::IntClipBelow<Int32>{level});
}
void w7_ownmksThreshold_LT_32s(mk32s const* src, mk32s* dst, int len, mk32s level) {
  F::mapElements(src, dst, len, F::IntClipBelow<Int32>{level});
}
// Differs from the LT form only in the functor. The upper clip corresponds to ref_mksThresh with a
// nonzero gtFlag, where level 4 turns 9 into 4 and keeps 3.
void w7_ownmksThreshold_GT_32s_I(mk32s* srcDst, int len, mk32s level) {
  F::mapElements(srcDst, srcDst, len, F::IntClipAbove<Int32>{level});
}
void w7_ownmksThreshold_GT_32s(mk32s const* src, mk32s* dst, int len, mk32s level) {
  F::mapElements(src, dst, len, F::IntClipAbove<Int32>{level});
}

// Level and value have the same type, so swapping them in the braces would still compile. By the
// scalar rule in ref_mksThreshLTValue, level 3 and value 0 turn 2 into 0 and keep 3.
void w7_ownmksThreshLTValue_32f(mk32f const* src, mk32f* dst, int len, mk32f level, mk32f value) {
  F::mapElements(src, dst, len, F::BelowValue<mk32f>{level, value});
}
// In the scalar rule for this direction NaN is kept, because it is not greater than the level; the
// LT rule replaces it.
void w7_ownmksThreshGTValue_32f(mk32f const* src, mk32f* dst, int len, mk32f level, mk32f value) {
  F::mapElements(src, dst, len, F::AboveValue<mk32f>{level, value});
}
void w7_ownmksThreshLTValue_64f(mk64f const* src, mk64f* dst, int len, mk64f level, mk64f value) {
  F::mapElements(src, dst, len, F::BelowValue<mk64f>{level, value});
}
void w7_ownmksThreshGTValue_64f(mk64f const* src, mk64f* dst, int len, mk64f level, mk64f value) {
  F::mapElements(src, dst, len, F::AboveValue<mk64f>{level, value});
}
// Uses the same functor as the out-of-place 64f form, so the two differ only in the pointers
// passed.
void w7_ownmksThreshLTValue_64f_I(mk64f* srcDst, int len, mk64f level, mk64f value) {
  F::mapElements(srcDst, srcDst, len, F::BelowValue<mk64f>{level, value});
}
void w7_ownmksThreshGTValue_64f_I(mk64f* srcDst, int len, mk64f level, mk64f value) {
  F::mapElements(srcDst, srcDst, len, F::AboveValue<mk64f>{level, value});
}
// For 16-bit data the functor comes from the helper belowValue, called with parentheses, not from
// braces around a type as in the float forms.
void w7_ownmksThreshLTValue_16s(mk16s const* src, mk16s* dst, int len, mk16s level, mk16s value) {
  F::mapElements(src, dst, len, F::belowValue<Int16>(level, value));
}
void w7_ownmksThreshGTValue_16s(mk16s const* src, mk16s* dst, int len, mk16s level, mk16s value) {
  F::mapElements(src, dst, len, F::aboveValue<Int16>(level, value));
}

// The final bool is the only difference between the LT and GT calls of the complex kernels: false
// for LT, true for GT. Swapping it reverses the direction without a compile error.
void w7_ownmksThreshLTValue_16sc(mk16sc const* src, mk16sc* dst, int len, mk16s level, mk16sc value) {
  F::value16sc(src, dst, len, level, value, false);
}
void w7_ownmksThreshGTValue_16sc(mk16sc const* src, mk16sc* dst, int len, mk16s level, mk16sc value) {
  F::value16sc(src, dst, len, level, value, true);
}
// The level is real and the replacement is complex, so both parts of an element are replaced
// together. The scalar rule compares re² + im² with level².
void w7_ownmksThreshLTValue_32fc(mk32fc const* src, mk32fc* dst, int len, mk32f level, mk32fc value) {
  F::value32fc(src, dst, len, level, value, false);
}
void w7_ownmksThreshGTValue_32fc(mk32fc const* src, mk32fc* dst, int len, mk32f level, mk32fc value) {
  F::value32fc(src, dst, len, level, value, true);
}
void w7_ownmksThreshLTValue_64fc(mk64fc const* src, mk64fc* dst, int len, mk64f level, mk64fc value) {
  F::value64fc(src, dst, len, level, value, false);
}
void w7_ownmksThreshGTValue_64fc(mk64fc const* src, mk64fc* dst, int len, mk64f level, mk64fc value) {
  F::value64fc(src, dst, len, level, value, true);
}
// The in-place 64fc forms rely on value64fc accepting equal source and destination pointers.
void w7_ownmksThreshLTValue_64fc_I(mk64fc* srcDst, int len, mk64f level, mk64fc value) {
  F::value64fc(srcDst, srcDst, len, level, value, false);
}
void w7_ownmksThreshGTValue_64fc_I(mk64fc* srcDst, int len, mk64f level, mk64fc value) {
  F::value64fc(srcDst, srcDst, len, level, value, true);
}

// The four thresholds go in as low pair, then high pair, although the name puts GT first. All
// share one type, so a wrong order compiles silently.
void w7_ownmksThreshGTValLTVal_32f_I(mk32f* srcDst, int len, mk32f lowLevel, mk32f lowValue, mk32f highLevel,
                                     mk32f highValue) {
  F::mapElements(srcDst, srcDst, len, F::TwoSided<mk32f>{lowLevel, lowValue, highLevel, highValue});
}
// In the scalar ref_mksThreshTwoSided, low level 1 with value 10 and high level 5 with value 50
// turn 0 into 10, keep 3 and turn 7 into 50.
void w7_ownmksThreshGTValLTVal_32f(mk32f const* src, mk32f* dst, int len, mk32f lowLevel, mk32f lowValue,
                                   mk32f highLevel, mk32f highValue) {
  F::mapElements(src, dst, len, F::TwoSided<mk32f>{lowLevel, lowValue, highLevel, highValue});
}
void w7_ownmksThreshGTValLTVal_64f_I(mk64f* srcDst, int len, mk64f lowLevel, mk64f lowValue, mk64f highLevel,
                                     mk64f highValue) {
  F::mapElements(srcDst, srcDst, len, F::TwoSided<mk64f>{lowLevel, lowValue, highLevel, highValue});
}
void w7_ownmksThreshGTValLTVal_64f(mk64f const* src, mk64f* dst, int len, mk64f lowLevel, mk64f lowValue,
                                   mk64f highLevel, mk64f highValue) {
  F::mapElements(src, dst, len, F::TwoSided<mk64f>{lowLevel, lowValue, highLevel, highValue});
}
// The integer forms use IntTwoSided, whose parameter is the Int16 type taken from the body, not
// the element type mk16s.
void w7_ownmksThreshGTValLTVal_16s_I(mk16s* srcDst, int len, mk16s lowLevel, mk16s lowValue, mk16s highLevel,
                                     mk16s highValue) {
  F::mapElements(srcDst, srcDst, len, F::IntTwoSided<Int16>{lowLevel, lowValue, highLevel, highValue});
}
void w7_ownmksThreshGTValLTVal_16s(mk16s const* src, mk16s* dst, int len, mk16s lowLevel, mk16s lowValue,
                                   mk16s highLevel, mk16s highValue) {
  F::mapElements(src, dst, len, F::IntTwoSided<Int16>{lowLevel, lowValue, highLevel, highValue});
}
// The name has LT before GT, unlike the 16s and float forms, but the argument order is the same:
// low pair first.
void w7_ownmksThreshLTValGTVal_32s_I(mk32s* srcDst, int len, mk32s lowLevel, mk32s lowValue, mk32s highLevel,
                                     mk32s highValue) {
  F::mapElements(srcDst, srcDst, len, F::IntTwoSided<Int32>{lowLevel, lowValue, highLevel, highValue});
}
void w7_ownmksThreshLTValGTVal_32s(mk32s const* src, mk32s* dst, int len, mk32s lowLevel, mk32s lowValue,
                                   mk32s highLevel, mk32s highValue) {
  F::mapElements(src, dst, len, F::IntTwoSided<Int32>{lowLevel, lowValue, highLevel, highValue});
}

// The level arrives by pointer and goes through mksimd::ld while the functor is built, before
// mapElements starts, so the pointer must be valid even when len is 0.
void w7_ownmksThreshold_LTAbs_32f(mk32f const* src, mk32f* dst, int len, mk32f const* level) {
  F::mapElements(src, dst, len, F::BelowAbs<mk32f>{mksimd::ld(level)});
}
void w7_ownmksThreshold_GTAbs_32f(mk32f const* src, mk32f* dst, int len, mk32f const* level) {
  F::mapElements(src, dst, len, F::AboveAbs<mk32f>{mksimd::ld(level)});
}
void w7_ownmksThreshold_LTAbs_64f(mk64f const* src, mk64f* dst, int len, mk64f const* level) {
  F::mapElements(src, dst, len, F::BelowAbs<mk64f>{mksimd::ld(level)});
}
void w7_ownmksThreshold_GTAbs_64f(mk64f const* src, mk64f* dst, int len, mk64f const* level) {
  F::mapElements(src, dst, len, F::AboveAbs<mk64f>{mksimd::ld(level)});
}
// The integer forms take the level by value, unlike the float forms above. In the scalar rule 0
// becomes +level, since integers have no signed zero.
void w7_ownmksThreshold_LTAbs_16s(mk16s const* src, mk16s* dst, int len, mk16s level) {
  F::mapElements(src, dst, len, F::IntBelowAbs<Int16>{level});
}
void w7_ownmksThreshold_GTAbs_16s(mk16s const* src, mk16s* dst, int len, mk16s level) {
  F::mapElements(src, dst, len, F::IntAboveAbs<Int16>{level});
}
void w7_ownmksThreshold_LTAbs_32s(mk32s const* src, mk32s* dst, int len, mk32s level) {
  F::mapElements(src, dst, len, F::IntBelowAbs<Int32>{level});
}
// The scalar counterpart gtAbsInt limits x to both bounds: with level 5, -9 gives -5 and 7 gives
// 5.
void w7_ownmksThreshold_GTAbs_32s(mk32s const* src, mk32s* dst, int len, mk32s level) {
  F::mapElements(src, dst, len, F::IntAboveAbs<Int32>{level});
}
