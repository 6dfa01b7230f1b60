#pragma once
// Scalar reference of the real FFT's recombination and radix-4 passes, for the tests: one value
// at a time, in the grouping of the forms. The small kernels' references are declared with the
// forms in FFTKernels.h.

// The table layout and pass structure of a form: SSE2 (quadLayout, radix-2 step first for odd
// orders) or SSSE3/SSE4.1 (pair layout, radix-2 step last).
struct RefFFTShape {
  bool quadLayout;
  bool oddRadix2First;
};
inline constexpr RefFFTShape kRefShapeW7{true, true};
inline constexpr RefFFTShape kRefShapeV8{false, false};

void ref_mks_cRealRecombine_32f(float* data, int M, float const* table, RefFFTShape shape);
void ref_mks_cCcsRecombine_32f(float const* src, float* dst, int M, float const* table, RefFFTShape shape);
// Bit-reversed input in data; the result in natural order, interleaved (interleaveOut 1) or in
// the quad-split layout.
void ref_mks_cRadix4_32fc(float* data, int n, float const* twd, int interleaveOut, bool inverse, RefFFTShape shape);
// Natural-order input: the bit reversal by its definition, then the passes (n = 8 directly).
void ref_mks_cRadix4Norm_32fc(float const* src, float* dst, int n, float const* twd, bool inverse, RefFFTShape shape);
