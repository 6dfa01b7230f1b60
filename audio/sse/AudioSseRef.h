/*
 * Declares scalar counterparts whose parameter lists match those of the _asm_ wrappers one for
 * one, so a test can hand both forms the same arguments and compare what they write. Nothing is
 * returned: reductions write through result pointers, the other routines into buffers the caller
 * owns. The namespace keeps these names apart from the global _asm_ ones.
 */
#pragma once
// Plain scalar references of the vector routines of audio/MAudioSse.h (the names without the
// _asm_ prefix), with the same grouping of terms; the tests compare the SSE forms against them.
// The resampling, filter and curve routines compute one value per step in double and have one
// implementation, so they have no separate reference.
#include <cstdint>

namespace asmref {

void GetMax(float const* src, int count, float* result);
void GetMin(float const* src, int count, float* result);
// The two outputs have the same type and go minimum first, so swapping them still compiles.
void GetRange(float const* src, int count, float* minimum, float* maximum);
void GetMaxAbs(float const* src, int count, float* result);
// Float addition depends on its order, which is why the grouping matters here: (1e8 + 1) - 1e8
// gives 0 in float, while (1e8 - 1e8) + 1 gives 1.
void GetSum(float const* src, int count, float* result);
void GetSumAbs(float const* src, int count, float* result);
void GetSumSqr(float const* src, int count, float* result);
void GetSumOfMultiplies(float const* a, float const* b, int count, float* result);
void Add(float* dst, int count, float value);
void AddDst(float* dst, float const* src, int count);
void Subtract(float* dst, float const* src, int count);
void Limit(float* dst, int count, float low, float high);
void MultiplySrc(float* dst, int count, float factor);
void MultiplySrcDst(float* dst, float const* src, int count, float factor);
void MultiplySrcDst2(float* dst1, float* dst2, float const* src, int count, float factor);
void MultiplyAddSrcDst(float* dst, float const* src, int count, float factor);
void MultiplyAddSrcDst2(float* dst1, float* dst2, float const* src, int count, float factor);
void MultiplyArraysSrc2Dst(float* dst, float const* a, float const* b, int count);
void MultiplyArraysSrc2DstValue(float* dst, float const* a, float const* b, int count, float value);
void MultiplyArraysSrc2Dst2Value(float* dst1, float* dst2, float const* a, float const* b, int count, float value);
// Here each factor follows its own array and count comes last, unlike the neighbouring routines.
void MultiplyAndAddArrays(float* dst, float const* a, float factorA, float const* b, float factorB, int count);
void MultiplyArraysAddSrc2Dst(float* dst, float const* a, float const* b, int count);
void MultiplyArraysAddSrc2DstValue(float* dst, float const* a, float const* b, int count, float value);
void MultiplyArraysAddSrc2Dst2Value(float* dst1, float* dst2, float const* a, float const* b, int count, float value);
void MultiplyAndMaximize(float* dst, float const* src, int count, float factor, float offset);
// The lanes' complex product takes interleaved re, im pairs: (1 + 2i)(3 + 4i) gives 1·3 - 2·4 = -5
// and 1·4 + 2·3 = 10.
void MultiplyArraysComplexSrc2Dst(float* dst, float const* a, float const* b, int count);
void MultiplyArraysComplexAddSrc2Dst(float* dst, float const* a, float const* b, int count);
void ComputeMagnitudes(float* dst, float const* src, int count);
void ConvertInt16toFloat(float* dst, std::int16_t const* src, int count, float scale);
void ConvertInt32toFloat(float* dst, std::int32_t const* src, int count, float scale);
// ScalarLanes::ToInt16 rounds to a 32-bit integer and then keeps the low half, so it wraps instead
// of saturating: 40000 becomes -25536.
void ConvertFloattoInt16(std::int16_t* dst, float const* src, int count, float scale);
void ConvertFloattoInt32(std::int32_t* dst, float const* src, int count, float scale);
void ConvertFloattoInt16Limit(std::int16_t* dst, float const* src, int count, float scale, float low, float high);
void ConvertFloattoInt32Limit(std::int32_t* dst, float const* src, int count, float scale, float low, float high);
// The gains are passed in the order g11, g21, g12, g22 in all four pan routines; the middle two
// are easy to exchange by mistake.
void TransferBufferPan(float* out1, float* out2, float const* in1, float const* in2, int count, float g11, float g21,
                       float g12, float g22);
void TransferBufferPanEnvelope(float* out1, float* out2, float const* in1, float const* in2, float const* env,
                               int count, float g11, float g21, float g12, float g22);
void TransferBufferPanAdd(float* out1, float* out2, float const* in1, float const* in2, int count, float g11, float g21,
                          float g12, float g22);
void TransferBufferPanAddEnvelope(float* out1, float* out2, float const* in1, float const* in2, float const* env,
                                  int count, float g11, float g21, float g12, float g22);

}  // namespace asmref
