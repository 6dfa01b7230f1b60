// The SSE form of the audio vector library: the body over SSE lanes (SSE and SSE2 are the x86-64
// baseline, so no target pragma is needed).
#include "audio/MAudioSse.h"
#include "audio/sse/AudioSseBody.h"

using F = AsmBody<SseLanes>;

// The lanes' Max returns its second operand when either one is NaN, in both the SSE and the scalar
// form: Max(NaN, 1) is 1 but Max(1, NaN) is NaN. Operand order in the body therefore matters, and
// swapping it can change results.
void _asm_GetMax(float const* src, int count, float* result) { F::GetMax(src, count, result); }
void _asm_GetMin(float const* src, int count, float* result) { F::GetMin(src, count, result); }
// Minimum comes before maximum, here and in the body's call.
void _asm_GetRange(float const* src, int count, float* minimum, float* maximum) {
  F::GetRange(src, count, minimum, maximum);
}
// SseLanes::Abs clears the sign bit rather than comparing, so -0.0 becomes 0.0 and a NaN stays
// NaN.
void _asm_GetMaxAbs(float const* src, int count, float* result) { F::GetMaxAbs(src, count, result); }
// A sum over four lanes adds the elements in another order than a simple loop would, so the last
// bits can differ from a running total. The comparison with the reference relies on both using the
// same grouping.
void _asm_GetSum(float const* src, int count, float* result) { F::GetSum(src, count, result); }
void _asm_GetSumAbs(float const* src, int count, float* result) { F::GetSumAbs(src, count, result); }
void _asm_GetSumSqr(float const* src, int count, float* result) { F::GetSumSqr(src, count, result); }
void _asm_GetSumOfMultiplies(float const* a, float const* b, int count, float* result) {
  F::GetSumOfMultiplies(a, b, count, result);
}
void _asm_Add(float* dst, int count, float value) { F::Add(dst, count, value); }
void _asm_AddDst(float* dst, float const* src, int count) { F::AddDst(dst, src, count); }
void _asm_Subtract(float* dst, float const* src, int count) { F::Subtract(dst, src, count); }
// low and high are neighbouring floats of one type; keep this order when forwarding, as the
// compiler cannot catch a swap.
void _asm_Limit(float* dst, int count, float low, float high) { F::Limit(dst, count, low, high); }
void _asm_MultiplySrc(float* dst, int count, float factor) { F::MultiplySrc(dst, count, factor); }
void _asm_MultiplySrcDst(float* dst, float const* src, int count, float factor) {
  F::MultiplySrcDst(dst, src, count, factor);
}
void _asm_MultiplySrcDst2(float* dst1, float* dst2, float const* src, int count, float factor) {
  F::MultiplySrcDst2(dst1, dst2, src, count, factor);
}
void _asm_MultiplyAddSrcDst(float* dst, float const* src, int count, float factor) {
  F::MultiplyAddSrcDst(dst, src, count, factor);
}
void _asm_MultiplyAddSrcDst2(float* dst1, float* dst2, float const* src, int count, float factor) {
  F::MultiplyAddSrcDst2(dst1, dst2, src, count, factor);
}
void _asm_MultiplyArraysSrc2Dst(float* dst, float const* a, float const* b, int count) {
  F::MultiplyArraysSrc2Dst(dst, a, b, count);
}
void _asm_MultiplyArraysSrc2DstValue(float* dst, float const* a, float const* b, int count, float value) {
  F::MultiplyArraysSrc2DstValue(dst, a, b, count, value);
}
void _asm_MultiplyArraysSrc2Dst2Value(float* dst1, float* dst2, float const* a, float const* b, int count,
                                      float value) {
  F::MultiplyArraysSrc2Dst2Value(dst1, dst2, a, b, count, value);
}
// The factors are interleaved with their arrays and count is last, so this call does not follow
// the pattern of its neighbours.
void _asm_MultiplyAndAddArrays(float* dst, float const* a, float factorA, float const* b, float factorB, int count) {
  F::MultiplyAndAddArrays(dst, a, factorA, b, factorB, count);
}
void _asm_MultiplyArraysAddSrc2Dst(float* dst, float const* a, float const* b, int count) {
  F::MultiplyArraysAddSrc2Dst(dst, a, b, count);
}
void _asm_MultiplyArraysAddSrc2DstValue(float* dst, float const* a, float const* b, int count, float value) {
  F::MultiplyArraysAddSrc2DstValue(dst, a, b, count, value);
}
void _asm_MultiplyArraysAddSrc2Dst2Value(float* dst1, float* dst2, float const* a, float const* b, int count,
                                         float value) {
  F::MultiplyArraysAddSrc2Dst2Value(dst1, dst2, a, b, count, value);
}
void _asm_MultiplyAndMaximize(float* dst, float const* src, int count, float factor, float offset) {
  F::MultiplyAndMaximize(dst, src, count, factor, offset);
}
// SseLanes::ComplexMul multiplies b by the real parts of a, and b with its halves swapped by the
// imaginary parts. For (1 + 2i)(3 + 4i) that is [3 4] and [8 6]; the even lane subtracts to -5,
// the odd lane adds to 10.
void _asm_MultiplyArraysComplexSrc2Dst(float* dst, float const* a, float const* b, int count) {
  F::MultiplyArraysComplexSrc2Dst(dst, a, b, count);
}
void _asm_MultiplyArraysComplexAddSrc2Dst(float* dst, float const* a, float const* b, int count) {
  F::MultiplyArraysComplexAddSrc2Dst(dst, a, b, count);
}
// SumSquaresOfPairs gathers real and imaginary parts from two vectors, so eight input floats make
// four sums; the pair 3, 4 gives 16 + 9 = 25.
void _asm_ComputeMagnitudes(float* dst, float const* src, int count) { F::ComputeMagnitudes(dst, src, count); }
// The lanes widen by pairing each 16-bit value with itself and shifting right arithmetically by
// 16, which keeps the sign: 0xFFFE becomes 0xFFFEFFFE and then -2.
void _asm_ConvertInt16toFloat(float* dst, std::int16_t const* src, int count, float scale) {
  F::ConvertInt16toFloat(dst, src, count, scale);
}
// A float holds 24 significant bits, so large integers are rounded on conversion: 16777217 becomes
// 16777216.
void _asm_ConvertInt32toFloat(float* dst, std::int32_t const* src, int count, float scale) {
  F::ConvertInt32toFloat(dst, src, count, scale);
}
// The lanes round to nearest even, so 2.5 becomes 2, and then keep the low 16 bits without
// saturating: 32768 becomes -32768.
void _asm_ConvertFloattoInt16(std::int16_t* dst, float const* src, int count, float scale) {
  F::ConvertFloattoInt16(dst, src, count, scale);
}
// Values out of range, and NaN, convert to INT32_MIN whatever their sign, so 3e9 comes out as
// -2147483648.
void _asm_ConvertFloattoInt32(std::int32_t* dst, float const* src, int count, float scale) {
  F::ConvertFloattoInt32(dst, src, count, scale);
}
void _asm_ConvertFloattoInt16Limit(std::int16_t* dst, float const* src, int count, float scale, float low, float high) {
  F::ConvertFloattoInt16Limit(dst, src, count, scale, low, high);
}
void _asm_ConvertFloattoInt32Limit(std::int32_t* dst, float const* src, int count, float scale, float low, float high) {
  F::ConvertFloattoInt32Limit(dst, src, count, scale, low, high);
}
// The four pan wrappers share F::Pan and differ in two arguments: the envelope, null here, and the
// final flag, which is false here and true for the Add pair.
void _asm_TransferBufferPan(float* out1, float* out2, float const* in1, float const* in2, int count, float g11,
                            float g21, float g12, float g22) {
  F::Pan(out1, out2, in1, in2, nullptr, count, g11, g21, g12, g22, false);
}
// env sits between in2 and count, in the same place as in Pan's own parameter list.
void _asm_TransferBufferPanEnvelope(float* out1, float* out2, float const* in1, float const* in2, float const* env,
                                    int count, float g11, float g21, float g12, float g22) {
  F::Pan(out1, out2, in1, in2, env, count, g11, g21, g12, g22, false);
}
// Null envelope with the flag set; passing false here would make it the same call as
// _asm_TransferBufferPan.
void _asm_TransferBufferPanAdd(float* out1, float* out2, float const* in1, float const* in2, int count, float g11,
                               float g21, float g12, float g22) {
  F::Pan(out1, out2, in1, in2, nullptr, count, g11, g21, g12, g22, true);
}
void _asm_TransferBufferPanAddEnvelope(float* out1, float* out2, float const* in1, float const* in2, float const* env,
                                       int count, float g11, float g21, float g12, float g22) {
  F::Pan(out1, out2, in1, in2, env, count, g11, g21, g12, g22, true);
}
