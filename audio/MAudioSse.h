#pragma once

// The audio code's library of vector routines on plain float arrays (SSE, four floats at a time):
// reductions, element-wise arithmetic, complex products, integer conversions, resampling, panning,
// second-order filter loops and polynomial curve evaluators. The routines allocate nothing, keep no
// state and check nothing: counts are never negative, the seeded reductions (GetMax, GetMin,
// GetRange, GetMaxAbs) get at least four elements, pointers are valid for count elements, and a
// written array may be the array it reads but must not overlap it partially. Any thread may call
// them on its own arrays.
//
// Callers test MSystemInformation's flags first (SSE for most, SSE2 for the complex, resampling,
// filter and curve routines, SSE3 for _asm_MultiplyArraysComplexAddSrc2DstSSE3) and run plain
// loops otherwise. The reductions combine their terms in a fixed order that depends on the
// array's alignment: head elements (up to the next 16-byte boundary) and tail elements go to the
// first partial result, the body's groups of four to four partial results by position, and the
// result is (P0 + P2) + (P1 + P3), or op(op(L0, L2), op(L1, L3)) for the seeded ones. min and
// max follow the processor's rule: max(u, v) = u > v ? u : v, min(u, v) = u < v ? u : v.
#include <cstdint>

// Shared constants.
extern std::uint32_t const Constants[2];  // Constants[0] is ABSMask
extern std::uint32_t const& ABSMask;      // 0x7FFFFFFF
extern std::uint32_t const InvertMask;    // 0x80000000
extern double const Constant05;
extern double const Constant1;
extern double const Constant16toFloat;   // 1/32768
extern float const DenormalizationCoef;  // 1e-15f
extern double const DenormalizationCoefDouble;

// Reductions.
void _asm_GetMax(float const* src, int count, float* result);
void _asm_GetMin(float const* src, int count, float* result);
void _asm_GetRange(float const* src, int count, float* minimum, float* maximum);
void _asm_GetMaxAbs(float const* src, int count, float* result);
void _asm_GetSum(float const* src, int count, float* result);
void _asm_GetSumAbs(float const* src, int count, float* result);
void _asm_GetSumSqr(float const* src, int count, float* result);
void _asm_GetSumOfMultiplies(float const* a, float const* b, int count, float* result);

// Element-wise arithmetic.
void _asm_Add(float* dst, int count, float value);
void _asm_AddDst(float* dst, float const* src, int count);
void _asm_Subtract(float* dst, float const* src, int count);
void _asm_Limit(float* dst, int count, float low, float high);
void _asm_MultiplySrc(float* dst, int count, float factor);
void _asm_MultiplySrcDst(float* dst, float const* src, int count, float factor);
void _asm_MultiplySrcDst2(float* dst1, float* dst2, float const* src, int count, float factor);
void _asm_MultiplyAddSrcDst(float* dst, float const* src, int count, float factor);
void _asm_MultiplyAddSrcDst2(float* dst1, float* dst2, float const* src, int count, float factor);
void _asm_MultiplyArraysSrc2Dst(float* dst, float const* a, float const* b, int count);
void _asm_MultiplyArraysSrc2DstValue(float* dst, float const* a, float const* b, int count, float value);
void _asm_MultiplyArraysSrc2Dst2Value(float* dst1, float* dst2, float const* a, float const* b, int count, float value);
void _asm_MultiplyAndAddArrays(float* dst, float const* a, float factorA, float const* b, float factorB, int count);
void _asm_MultiplyArraysAddSrc2Dst(float* dst, float const* a, float const* b, int count);
void _asm_MultiplyArraysAddSrc2DstValue(float* dst, float const* a, float const* b, int count, float value);
void _asm_MultiplyArraysAddSrc2Dst2Value(float* dst1, float* dst2, float const* a, float const* b, int count,
                                         float value);
void _asm_MultiplyAndMaximize(float* dst, float const* src, int count, float factor, float offset);

// Complex arrays (interleaved real, imaginary; counts count complex values).
void _asm_MultiplyArraysComplexSrc2Dst(float* dst, float const* a, float const* b, int count);
void _asm_MultiplyArraysComplexAddSrc2Dst(float* dst, float const* a, float const* b, int count);
// The same values with SSE3 instructions; only behind MSystemInformation::SSE3Available.
void _asm_MultiplyArraysComplexAddSrc2DstSSE3(float* dst, float const* a, float const* b, int count);
// Magnitudes of whole groups of four complex values: the last count mod 4 are not written.
void _asm_ComputeMagnitudes(float* dst, float const* src, int count);

// Conversions. Float to integer rounds to nearest even; out of range and NaN give -2147483648;
// the 16-bit forms keep the low 16 bits (no saturation). The Limit forms clamp before scaling.
void _asm_ConvertInt16toFloat(float* dst, std::int16_t const* src, int count, float scale);
void _asm_ConvertInt32toFloat(float* dst, std::int32_t const* src, int count, float scale);
void _asm_ConvertFloattoInt16(std::int16_t* dst, float const* src, int count, float scale);
void _asm_ConvertFloattoInt32(std::int32_t* dst, float const* src, int count, float scale);
void _asm_ConvertFloattoInt16Limit(std::int16_t* dst, float const* src, int count, float scale, float low, float high);
void _asm_ConvertFloattoInt32Limit(std::int32_t* dst, float const* src, int count, float scale, float low, float high);

// Resampling at a position advancing by step (both read, never written), one output per step in
// double: four-point cubic (Catmull-Rom) or linear; the index is limited to maxIndex. The caller
// keeps src[i - 1] .. src[i + 2] (linear: src[i], src[i + 1]) inside the array.
void _asm_AudioInterpolate(double const* position, double const* step, int count, float const* src, float* dst,
                           int maxIndex);
void _asm_AudioInterpolate16(double const* position, double const* step, int count, std::int16_t const* src, float* dst,
                             int maxIndex);
void _asm_AudioInterpolate16Linear(double const* position, double const* step, int count, std::int16_t const* src,
                                   float* dst, int maxIndex);

// Panning: out1 = in1*g11 + in2*g21, out2 = in1*g12 + in2*g22 (the Envelope forms first multiply
// both inputs by env, the Add forms add to the outputs).
void _asm_TransferBufferPan(float* out1, float* out2, float const* in1, float const* in2, int count, float g11,
                            float g21, float g12, float g22);
void _asm_TransferBufferPanEnvelope(float* out1, float* out2, float const* in1, float const* in2, float const* env,
                                    int count, float g11, float g21, float g12, float g22);
void _asm_TransferBufferPanAdd(float* out1, float* out2, float const* in1, float const* in2, int count, float g11,
                               float g21, float g12, float g22);
void _asm_TransferBufferPanAddEnvelope(float* out1, float* out2, float const* in1, float const* in2, float const* env,
                                       int count, float g11, float g21, float g12, float g22);

// Second-order filter loops. Coefficients: x[n], x[n-2], y[n-2], x[n-1], y[n-1] (feedback with the
// sign it is added with); state: x[n-2], y[n-2], x[n-1], y[n-1], carried between blocks. Every
// output gets 1e-15 added against denormals.
void _asm_AudioFilterProcessSamples(float const* coefficients, float* state, float const* src, float* dst, int count);
void _asm_AudioFilterProcessSamplesDouble(double const* coefficients, double* state, float const* src, float* dst,
                                          int count);
void _asm_AudioFilterProcessSamplesDoubleDoubleData(double const* coefficients, double* state, double const* src,
                                                    double* dst, int count);

// Polynomial curves at x = start, start + step, ... (repeated addition), coefficients highest
// power first; the Float forms compute in double and round when storing. The Bezier form turns x
// into t through {r0, r1, r2, r3}: t = sqrt(max0(x*r2 + r1))*r3 + r0.
void _asm_InterpolationQuadratic(double const* coefficients, double* dst, double const* start, double const* step,
                                 int count);
void _asm_InterpolationQuadraticFloat(double const* coefficients, float* dst, double const* start, double const* step,
                                      int count);
void _asm_InterpolationCubic(double const* coefficients, double* dst, double const* start, double const* step,
                             int count);
void _asm_InterpolationCubicFloat(double const* coefficients, float* dst, double const* start, double const* step,
                                  int count);
void _asm_InterpolationFourthOrder(double const* coefficients, double* dst, double const* start, double const* step,
                                   int count);
void _asm_InterpolationFourthOrderFloat(double const* coefficients, float* dst, double const* start, double const* step,
                                        int count);
void _asm_InterpolationBezierQuadratic(double const* coefficients, double const* solve, double* dst,
                                       double const* start, double const* step, int count);
void _asm_InterpolationBezierQuadraticFloat(double const* coefficients, double const* solve, float* dst,
                                            double const* start, double const* step, int count);
