/*
 * Declares the kernels behind the FFT once per instruction set, with a prefix naming the set, so
 * that forms with matching signatures can stand in for one another. Transforms of 1 to 32 points
 * are complete functions reached through tables indexed by order. Longer ones are assembled from
 * parts: builders fill permutation and twiddle tables first, then the bit reversals, radix-4
 * passes, block copies and recombinations read those tables through const pointers. The scalar set
 * has the small transforms alone, and the SSSE3 and SSE4.1 sets add a few kernels that SSE2 does
 * not have.
 */
#pragma once
// Internal kernels of the real FFT, per form: the small real and complex transforms and their
// tables (entry i holds the kernel of 2^i points). They check nothing; src and dst are the same
// array or do not overlap, at any alignment.

#include "kernels/MKernelTypes.h"
#include "kernels/fft/mksFFT.h"

using MksRealSmallFn = void (*)(mk32f const* src, mk32f* dst);
using MksRealSmallScaleFn = void (*)(mk32f const* src, mk32f* dst, mk32f factor);
using MksCplxSmallFn = void (*)(mk32fc const* src, mk32fc* dst);
using MksCplxSmallScaleFn = void (*)(mk32fc const* src, mk32fc* dst, mk32f factor);

// SSE2
void w7_mks_rFFT_1_32f(mk32f const*, mk32f*);
// One point is its own transform, so scaling is the whole job here: an input of 3 with a factor of
// 0.5 gives 1.5.
void w7_mks_rFFT_1_scale_32f(mk32f const*, mk32f*, mk32f);
// Two points need no Fwd and Inv pair, because the only twiddles are 1 and -1 and conjugating them
// changes nothing. (3, 1) gives (4, 2), and a second run gives (6, 2), twice the input, so a
// factor of 0.5 on one of the two runs restores it.
void w7_mks_rFFT_2_32f(mk32f const*, mk32f*);
void w7_mks_rFFT_2_scale_32f(mk32f const*, mk32f*, mk32f);
void w7_mks_rFFTfwd_4_32f(mk32f const*, mk32f*);
void w7_mks_rFFTfwd_4_scale_32f(mk32f const*, mk32f*, mk32f);
void w7_mks_rFFTfwd_8_32f(mk32f const*, mk32f*);
void w7_mks_rFFTfwd_8_scale_32f(mk32f const*, mk32f*, mk32f);
void w7_mks_rFFTfwd_16_32f(mk32f const*, mk32f*);
void w7_mks_rFFTfwd_16_scale_32f(mk32f const*, mk32f*, mk32f);
void w7_mks_rFFTfwd_32_32f(mk32f const*, mk32f*);
void w7_mks_rFFTfwd_32_scale_32f(mk32f const*, mk32f*, mk32f);
// The direction matters from 4 points on, where the twiddles include -i forward and +i inverse; a
// forward kernel put in an inverse table would still compile, since both have the same type.
void w7_mks_rFFTinv_4_32f(mk32f const*, mk32f*);
void w7_mks_rFFTinv_4_scale_32f(mk32f const*, mk32f*, mk32f);
void w7_mks_rFFTinv_8_32f(mk32f const*, mk32f*);
void w7_mks_rFFTinv_8_scale_32f(mk32f const*, mk32f*, mk32f);
void w7_mks_rFFTinv_16_32f(mk32f const*, mk32f*);
void w7_mks_rFFTinv_16_scale_32f(mk32f const*, mk32f*, mk32f);
void w7_mks_rFFTinv_32_32f(mk32f const*, mk32f*);
void w7_mks_rFFTinv_32_scale_32f(mk32f const*, mk32f*, mk32f);
void w7_mks_cFFT_1_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFT_1_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void w7_mks_cFFT_2_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFT_2_scale_32fc(mk32fc const*, mk32fc*, mk32f);
// For the points (0, 1, 0, 0) the forward transform is (1, -i, -1, i) and the inverse is (1, i,
// -1, -i). The two directions differ in the sign of the imaginary twiddles, not in the order of
// the points.
void w7_mks_cFFTfwd_4_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFTfwd_4_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void w7_mks_cFFTfwd_8_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFTfwd_8_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void w7_mks_cFFTfwd_16_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFTfwd_16_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void w7_mks_cFFTfwd_32_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFTfwd_32_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void w7_mks_cFFTinv_4_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFTinv_4_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void w7_mks_cFFTinv_8_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFTinv_8_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void w7_mks_cFFTinv_16_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFTinv_16_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void w7_mks_cFFTinv_32_32fc(mk32fc const*, mk32fc*);
void w7_mks_cFFTinv_32_scale_32fc(mk32fc const*, mk32fc*, mk32f);
// The index is the order, not the length: 32 points use entry 5, the last one, and order 6 would
// read past the end. The extern is needed because a const object at namespace scope otherwise has
// internal linkage, and the definition must see this declaration to be the same object.
extern const MksRealSmallFn w7_tbl_rFFTfwd_small[6];
// Scaling kernels sit in tables of their own because they take a third argument; calling one
// through the two-argument pointer type would be undefined behaviour. A caller therefore decides
// on scaling first and then indexes the matching table with the same order.
extern const MksRealSmallScaleFn w7_tbl_rFFTfwd_small_scale[6];
extern const MksRealSmallFn w7_tbl_rFFTinv_small[6];
extern const MksRealSmallScaleFn w7_tbl_rFFTinv_small_scale[6];
// The order counts complex points here, so entry 3 handles 8 points, which are 16 floats, whereas
// entry 3 of a real table handles 8 real values.
extern const MksCplxSmallFn w7_tbl_cFFTfwd_small[6];
extern const MksCplxSmallScaleFn w7_tbl_cFFTfwd_small_scale[6];
extern const MksCplxSmallFn w7_tbl_cFFTinv_small[6];
extern const MksCplxSmallScaleFn w7_tbl_cFFTinv_small_scale[6];

// SSSE3
void v8_mks_rFFT_1_32f(mk32f const*, mk32f*);
void v8_mks_rFFT_1_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_rFFT_2_32f(mk32f const*, mk32f*);
void v8_mks_rFFT_2_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_rFFTfwd_4_32f(mk32f const*, mk32f*);
void v8_mks_rFFTfwd_4_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_rFFTfwd_8_32f(mk32f const*, mk32f*);
void v8_mks_rFFTfwd_8_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_rFFTfwd_16_32f(mk32f const*, mk32f*);
void v8_mks_rFFTfwd_16_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_rFFTfwd_32_32f(mk32f const*, mk32f*);
void v8_mks_rFFTfwd_32_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_rFFTinv_4_32f(mk32f const*, mk32f*);
void v8_mks_rFFTinv_4_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_rFFTinv_8_32f(mk32f const*, mk32f*);
void v8_mks_rFFTinv_8_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_rFFTinv_16_32f(mk32f const*, mk32f*);
void v8_mks_rFFTinv_16_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_rFFTinv_32_32f(mk32f const*, mk32f*);
void v8_mks_rFFTinv_32_scale_32f(mk32f const*, mk32f*, mk32f);
void v8_mks_cFFT_1_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFT_1_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void v8_mks_cFFT_2_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFT_2_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void v8_mks_cFFTfwd_4_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFTfwd_4_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void v8_mks_cFFTfwd_8_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFTfwd_8_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void v8_mks_cFFTfwd_16_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFTfwd_16_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void v8_mks_cFFTfwd_32_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFTfwd_32_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void v8_mks_cFFTinv_4_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFTinv_4_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void v8_mks_cFFTinv_8_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFTinv_8_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void v8_mks_cFFTinv_16_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFTinv_16_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void v8_mks_cFFTinv_32_32fc(mk32fc const*, mk32fc*);
void v8_mks_cFFTinv_32_scale_32fc(mk32fc const*, mk32fc*, mk32f);
// Type and length match the tables of the other forms, so a caller can choose a form once and keep
// the same indexing. A new order has to be added to all of them together, or an index valid for
// one form would overrun another.
extern const MksRealSmallFn v8_tbl_rFFTfwd_small[6];
extern const MksRealSmallScaleFn v8_tbl_rFFTfwd_small_scale[6];
extern const MksRealSmallFn v8_tbl_rFFTinv_small[6];
extern const MksRealSmallScaleFn v8_tbl_rFFTinv_small_scale[6];
extern const MksCplxSmallFn v8_tbl_cFFTfwd_small[6];
extern const MksCplxSmallScaleFn v8_tbl_cFFTfwd_small_scale[6];
extern const MksCplxSmallFn v8_tbl_cFFTinv_small[6];
extern const MksCplxSmallScaleFn v8_tbl_cFFTinv_small_scale[6];

// SSE4.1
void p8_mks_rFFT_1_32f(mk32f const*, mk32f*);
void p8_mks_rFFT_1_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_rFFT_2_32f(mk32f const*, mk32f*);
void p8_mks_rFFT_2_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_rFFTfwd_4_32f(mk32f const*, mk32f*);
void p8_mks_rFFTfwd_4_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_rFFTfwd_8_32f(mk32f const*, mk32f*);
void p8_mks_rFFTfwd_8_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_rFFTfwd_16_32f(mk32f const*, mk32f*);
void p8_mks_rFFTfwd_16_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_rFFTfwd_32_32f(mk32f const*, mk32f*);
void p8_mks_rFFTfwd_32_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_rFFTinv_4_32f(mk32f const*, mk32f*);
void p8_mks_rFFTinv_4_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_rFFTinv_8_32f(mk32f const*, mk32f*);
void p8_mks_rFFTinv_8_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_rFFTinv_16_32f(mk32f const*, mk32f*);
void p8_mks_rFFTinv_16_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_rFFTinv_32_32f(mk32f const*, mk32f*);
void p8_mks_rFFTinv_32_scale_32f(mk32f const*, mk32f*, mk32f);
void p8_mks_cFFT_1_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFT_1_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void p8_mks_cFFT_2_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFT_2_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void p8_mks_cFFTfwd_4_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFTfwd_4_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void p8_mks_cFFTfwd_8_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFTfwd_8_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void p8_mks_cFFTfwd_16_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFTfwd_16_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void p8_mks_cFFTfwd_32_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFTfwd_32_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void p8_mks_cFFTinv_4_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFTinv_4_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void p8_mks_cFFTinv_8_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFTinv_8_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void p8_mks_cFFTinv_16_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFTinv_16_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void p8_mks_cFFTinv_32_32fc(mk32fc const*, mk32fc*);
void p8_mks_cFFTinv_32_scale_32fc(mk32fc const*, mk32fc*, mk32f);
extern const MksRealSmallFn p8_tbl_rFFTfwd_small[6];
extern const MksRealSmallScaleFn p8_tbl_rFFTfwd_small_scale[6];
extern const MksRealSmallFn p8_tbl_rFFTinv_small[6];
extern const MksRealSmallScaleFn p8_tbl_rFFTinv_small_scale[6];
extern const MksCplxSmallFn p8_tbl_cFFTfwd_small[6];
extern const MksCplxSmallScaleFn p8_tbl_cFFTfwd_small_scale[6];
extern const MksCplxSmallFn p8_tbl_cFFTinv_small[6];
extern const MksCplxSmallScaleFn p8_tbl_cFFTinv_small_scale[6];

// scalar reference, for the tests
void ref_mks_rFFT_1_32f(mk32f const*, mk32f*);
// These have the same signatures as the SIMD kernels, so a test can pass the same arguments to
// both and compare the outputs. Floating-point sums done in another order may round differently,
// so equality to the last bit does not follow from the matching signatures.
void ref_mks_rFFT_1_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_rFFT_2_32f(mk32f const*, mk32f*);
void ref_mks_rFFT_2_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_rFFTfwd_4_32f(mk32f const*, mk32f*);
void ref_mks_rFFTfwd_4_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_rFFTfwd_8_32f(mk32f const*, mk32f*);
void ref_mks_rFFTfwd_8_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_rFFTfwd_16_32f(mk32f const*, mk32f*);
void ref_mks_rFFTfwd_16_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_rFFTfwd_32_32f(mk32f const*, mk32f*);
void ref_mks_rFFTfwd_32_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_rFFTinv_4_32f(mk32f const*, mk32f*);
void ref_mks_rFFTinv_4_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_rFFTinv_8_32f(mk32f const*, mk32f*);
void ref_mks_rFFTinv_8_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_rFFTinv_16_32f(mk32f const*, mk32f*);
void ref_mks_rFFTinv_16_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_rFFTinv_32_32f(mk32f const*, mk32f*);
void ref_mks_rFFTinv_32_scale_32f(mk32f const*, mk32f*, mk32f);
void ref_mks_cFFT_1_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFT_1_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void ref_mks_cFFT_2_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFT_2_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void ref_mks_cFFTfwd_4_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFTfwd_4_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void ref_mks_cFFTfwd_8_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFTfwd_8_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void ref_mks_cFFTfwd_16_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFTfwd_16_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void ref_mks_cFFTfwd_32_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFTfwd_32_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void ref_mks_cFFTinv_4_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFTinv_4_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void ref_mks_cFFTinv_8_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFTinv_8_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void ref_mks_cFFTinv_16_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFTinv_16_scale_32fc(mk32fc const*, mk32fc*, mk32f);
void ref_mks_cFFTinv_32_32fc(mk32fc const*, mk32fc*);
void ref_mks_cFFTinv_32_scale_32fc(mk32fc const*, mk32fc*, mk32f);
// A test can walk orders 0 to 5 and pair ref_tbl entry i with entry i of any other form, since
// both stand for 2^i points and share the pointer type.
extern const MksRealSmallFn ref_tbl_rFFTfwd_small[6];
extern const MksRealSmallScaleFn ref_tbl_rFFTfwd_small_scale[6];
extern const MksRealSmallFn ref_tbl_rFFTinv_small[6];
extern const MksRealSmallScaleFn ref_tbl_rFFTinv_small_scale[6];
extern const MksCplxSmallFn ref_tbl_cFFTfwd_small[6];
extern const MksCplxSmallScaleFn ref_tbl_cFFTfwd_small_scale[6];
extern const MksCplxSmallFn ref_tbl_cFFTinv_small[6];
extern const MksCplxSmallScaleFn ref_tbl_cFFTinv_small_scale[6];

// Tables, permutations, recombination and radix-4 passes of each form. Builders return the
// first 32-byte boundary after their table.

// SSE2
int* w7_mks_initTabBitRevNorm(int m, int* t);
// The returned pointer can serve as the start of the next table. A table of 100 bytes at a 32-byte
// aligned address, for example, ends before byte 128, and byte 128 is what comes back, so the gap
// belongs to the space that has to be reserved.
int* w7_mks_initTabBitRev(int m, int* t);
int* w7_mks_initTabBitRevLarge(int m, int b, int* t);
void w7_mks_BitRev1_S(mk32f* data, int n, int const* table);
// BitRev1 exchanges elements within one array, while BitRev2 reads src and writes dst. BitReverse
// in FFTLarge.h makes the same split through its form traits: it takes the in-place one when src
// equals dst, and hands the same table to either.
void w7_mks_BitRev2_S(mk32f const* src, mk32f* dst, int n, int const* table);
void w7_mks_BitRev1_C(mk32fc* data, int n, int const* table);
void w7_mks_BitRev2_C(mk32fc const* src, mk32fc* dst, int n, int const* table);
void w7_mks_BitRev1_D(mk64f* data, int n, int const* table);
void w7_mks_BitRev2_D(mk64f const* src, mk64f* dst, int n, int const* table);
void w7_mks_BitRev1_Z(mk64fc* data, int n, int const* table);
void w7_mks_BitRev2_Z(mk64fc const* src, mk64fc* dst, int n, int const* table);
void w7_mks_BitRev1_4(mk32f* data, int n, int const* table);
void w7_mks_BitRev2_4(mk32f const* src, mk32f* dst, int n, int const* table);
void w7_mks_BitRev1_8(mk64f* data, int n, int const* table);
void w7_mks_BitRev2_8(mk64f const* src, mk64f* dst, int n, int const* table);
void w7_mks_sBitRev1_Blk(mk32f* data, int n, int const* table);
// The tiled reversal in FFTLarge.h calls its block trait on 64 x 64 tiles, 4096 points at a time,
// after copying each tile into the work buffer. Its table starts with N/4096 tile offsets and the
// pair list follows, so for 2^18 points the pairs begin at int 64.
void w7_mks_cBitRev1_Blk(mk32fc* data, int n, int const* table);
void w7_mks_dBitRev1_Blk(mk64f* data, int n, int const* table);
void w7_mks_zBitRev1_Blk(mk64fc* data, int n, int const* table);
// The base table has to be complete before the other twiddle builders run, because they take it as
// a const input. The baseOrder passed to them must describe this very table, as nothing else in
// their arguments tells its size.
float* w7_mks_initTabTwdBase_32f(int a, float* t);
float* w7_mks_initTabTwd_L1_32f(int d, float const* base, int baseOrder, float* t);
float* w7_mks_initTabTwdRealRec_32f(int order, float const* base, int baseOrder, float* t);
float* w7_mks_initTabTwdCcsRec_32f(int order, float const* base, int baseOrder, float* t);
// A real transform of N points can run as a complex one of N/2 points, with neighbouring reals
// taken as real and imaginary parts. Recombination then separates the two interleaved spectra, so
// it comes after the complex transform going forward and before it going back. There is no Fwd and
// Inv pair here, only the sign argument.
void w7_mks_cRealRecombine_32f(mk32f* data, int M, int sign, float const* table);
void w7_mks_cCcsRecombine_32f(mk32f const* src, mk32f* dst, int M, int sign, float const* table);
// There is no permutation table among the arguments, so bit reversal is a separate step. Step in
// FFTLarge.h makes a call of this shape on rows of an array that is already reversed, and passes 0
// as the last argument to keep groups of four real parts then four imaginary parts, which its
// column passes load directly.
void w7_mks_cRadix4Fwd_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut);
void w7_mks_cRadix4Inv_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut);
// The Norm variants take the bitRev table along with src and dst, so the reordering belongs to the
// call. Reversing the data beforehand as well would undo it, because bit reversal is its own
// inverse.
void w7_mks_cRadix4FwdNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
void w7_mks_cRadix4InvNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
extern int const w7_tbl_blk_order[24];
extern int const w7_tbl_buf_order[24];
// The spec is not const here, unlike in the transforms that read it. FFTLarge.h finds the twiddles
// of nesting level d through stepTwdTab[d], a byte offset from the start of the spec and not a
// pointer, so the tables must stay at the same distance from the spec.
float* w7_mks_initTabTwd_Large_32f(FFTSpec_R_32f* spec, int d, float const* base, int baseOrder, int* t);
// The sizes come back through int pointers and are in bytes, not points or floats; the void return
// leaves no way to report a failure.
void w7_mks_getSizesTwd_Large_32f(int d, int* specBytes, int* initBytes, int* workBytes);
// Large in FFTLarge.h takes the same arguments: it bit-reverses src into dst, transforms the rows,
// then finishes the columns strip by strip. With 2^18 points, 64 rows and a 512-point strip
// buffer, rows have 4096 points and strips are 8 columns wide. The rows must be finished first,
// since each strip takes values from all of them.
void w7_mks_cFftFwd_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work);
void w7_mks_cFftInv_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work);
// In the BlkMerge template of FFTLarge.h, stride is the distance between row starts in complex
// points and cols is rounded up to a multiple of 8. Asking for 5 columns therefore copies 8 per
// row, and both arrays need room for that.
void w7_mks_cFft_BlkMerge_32fc(mk32f const* src, mk32f* dst, int stride, int rows, int cols);
// The destination comes first here and second in the merge. In FFTLarge.h a convert of exactly 1
// turns re0..re3, im0..im3 into re0, im0, re1, im1 and so on; other values copy the groups
// unchanged, which nested levels rely on because the level above still has passes to run.
void w7_mks_cFft_BlkSplit_32fc(mk32f* dst, mk32f const* src, int stride, int rows, int cols, int convert);
// In the one-array Fact4 of FFTLarge.h, M is the distance between the four legs in points and H
// the number of groups, so a pass covers 4 * M * H points. For 64 rows and strips of 8 columns the
// passes are M = 8, H = 16, then 32 and 4, then 128 and 1, each covering all 512 points.
void w7_mks_cFftFwd_Fact4_32fc(mk32f* data, mk32f* data2, int M, int H, float const* twd);
void w7_mks_cFftInv_Fact4_32fc(mk32f* data, mk32f* data2, int M, int H, float const* twd);
// Real and imaginary parts come in and go out as separate arrays, so element i of srcRe and
// element i of srcIm form one point. Exchanging the two pointers compiles without complaint and
// transforms different data.
void w7_mks_crRadix4FwdNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work);
void w7_mks_crRadix4InvNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work);
// Works in place on the two arrays and, like the interleaved counterpart, takes no permutation
// table; it has no interleaveOut either, as the results stay in separate arrays.
void w7_mks_crRadix4Fwd_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work);
void w7_mks_crRadix4Inv_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work);
void w7_mks_crFft_BlkMerge_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int stride, int rows, int cols);
// Goes the other way from the merge, from one strip buffer back to separate real and imaginary
// arrays. The stride, rows and cols must match those of the merge, or the columns would return to
// other places than they came from.
void w7_mks_crFft_BlkSplit_32f(mk32f* dstRe, mk32f* dstIm, mk32f const* src, int stride, int rows, int cols);

// SSSE3
int* v8_mks_initTabBitRevNorm(int m, int* t);
int* v8_mks_initTabBitRev(int m, int* t);
int* v8_mks_initTabBitRevLarge(int m, int b, int* t);
void v8_mks_BitRev1_S(mk32f* data, int n, int const* table);
void v8_mks_BitRev2_S(mk32f const* src, mk32f* dst, int n, int const* table);
void v8_mks_BitRev1_C(mk32fc* data, int n, int const* table);
void v8_mks_BitRev2_C(mk32fc const* src, mk32fc* dst, int n, int const* table);
void v8_mks_BitRev1_D(mk64f* data, int n, int const* table);
void v8_mks_BitRev2_D(mk64f const* src, mk64f* dst, int n, int const* table);
void v8_mks_BitRev1_Z(mk64fc* data, int n, int const* table);
void v8_mks_BitRev2_Z(mk64fc const* src, mk64fc* dst, int n, int const* table);
void v8_mks_BitRev1_4(mk32f* data, int n, int const* table);
void v8_mks_BitRev2_4(mk32f const* src, mk32f* dst, int n, int const* table);
void v8_mks_BitRev1_8(mk64f* data, int n, int const* table);
void v8_mks_BitRev2_8(mk64f const* src, mk64f* dst, int n, int const* table);
void v8_mks_sBitRev1_Blk(mk32f* data, int n, int const* table);
void v8_mks_cBitRev1_Blk(mk32fc* data, int n, int const* table);
void v8_mks_dBitRev1_Blk(mk64f* data, int n, int const* table);
void v8_mks_zBitRev1_Blk(mk64fc* data, int n, int const* table);
float* v8_mks_initTabTwdBase_32f(int a, float* t);
float* v8_mks_initTabTwd_L1_32f(int d, float const* base, int baseOrder, float* t);
float* v8_mks_initTabTwdRealRec_32f(int order, float const* base, int baseOrder, float* t);
float* v8_mks_initTabTwdCcsRec_32f(int order, float const* base, int baseOrder, float* t);
void v8_mks_cRealRecombine_32f(mk32f* data, int M, int sign, float const* table);
void v8_mks_cCcsRecombine_32f(mk32f const* src, mk32f* dst, int M, int sign, float const* table);
// The twiddle pointer is const and the pass has a work buffer of its own to write to, so
// concurrent calls can share one table but each needs separate work memory.
void v8_mks_cRadix4Fwd_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut);
void v8_mks_cRadix4Inv_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut);
void v8_mks_cRadix4FwdNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
void v8_mks_cRadix4InvNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
extern int const v8_tbl_blk_order[24];
extern int const v8_tbl_buf_order[24];
float* v8_mks_initTabTwd_Large_32f(FFTSpec_R_32f* spec, int d, float const* base, int baseOrder, int* t);
void v8_mks_getSizesTwd_Large_32f(int d, int* specBytes, int* initBytes, int* workBytes);
// A row that is still too long goes through the same scheme in FFTLarge.h with d + 1, which
// selects another twiddle table. The nested call shares the work buffer, which is possible because
// the outer level fills it only after all its rows are done.
void v8_mks_cFftFwd_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work);
void v8_mks_cFftInv_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work);
void v8_mks_cFft_BlkMerge_32fc(mk32f const* src, mk32f* dst, int stride, int rows, int cols);
// FFTLarge.h uses aligned stores only when dst is 16-byte aligned and the stride is even. A point
// takes 8 bytes, so with an odd stride every second row starts 8 bytes off a boundary and an
// aligned store there would fault.
void v8_mks_cFft_BlkSplit_32fc(mk32f* dst, mk32f const* src, int stride, int rows, int cols, int convert);
// Fact4 in FFTLarge.h advances its twiddle pointer by 6 * M floats per pass, but by 2 * M when H
// is 1. With M = 8, 32 and 128 that makes 48, 192 and 256 floats. The last pass reads half a table
// of two factors and derives the rest: the second half by fixed rotations, the third factor as a
// product of the other two.
void v8_mks_cFftFwd_Fact4_32fc(mk32f* data, mk32f* data2, int M, int H, float const* twd);
void v8_mks_cFftInv_Fact4_32fc(mk32f* data, mk32f* data2, int M, int H, float const* twd);
void v8_mks_crRadix4FwdNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work);
void v8_mks_crRadix4InvNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work);
void v8_mks_crRadix4Fwd_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work);
void v8_mks_crRadix4Inv_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work);
void v8_mks_crFft_BlkMerge_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int stride, int rows, int cols);
void v8_mks_crFft_BlkSplit_32f(mk32f* dstRe, mk32f* dstIm, mk32f const* src, int stride, int rows, int cols);
// SSE2 has no counterpart, so code that calls this needs another path for that form. The argument
// list equals that of cRadix4FwdNorm, so the compiler will not notice if one is used in place of
// the other.
void v8_mks_cFftFwd_CoreMT_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
void v8_mks_cFftInv_CoreMT_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
// Takes separate real and imaginary inputs but writes a single dst, and has no work argument,
// unlike the interleaved core above.
void v8_mks_crFftFwd_CoreMT_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int n, float const* twd,
                                int const* bitRev);
void v8_mks_crFftInv_CoreMT_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int n, float const* twd,
                                int const* bitRev);
// Reads src and writes dst, where the plain Fact4 passes update their data in place; this lets the
// final pass deliver the result without another copy.
void v8_mks_cFftFwd_Fact4_Last_32fc(mk32f const* src, mk32f* dst, int span, int count, float const* twd);
void v8_mks_cFftInv_Fact4_Last_32fc(mk32f const* src, mk32f* dst, int span, int count, float const* twd);
// Takes one combined array and writes separate real and imaginary ones, the mirror image of the
// crFft CoreMT signature. Between the two, the data of a split transform sits in a single array.
void v8_mks_crFftFwd_Fact4_Last_32f(mk32f const* src, mk32f* dstRe, mk32f* dstIm, int span, int count,
                                    float const* twd);
void v8_mks_crFftInv_Fact4_Last_32f(mk32f const* src, mk32f* dstRe, mk32f* dstIm, int span, int count,
                                    float const* twd);

// SSE4.1
int* p8_mks_initTabBitRevNorm(int m, int* t);
int* p8_mks_initTabBitRev(int m, int* t);
int* p8_mks_initTabBitRevLarge(int m, int b, int* t);
void p8_mks_BitRev1_S(mk32f* data, int n, int const* table);
void p8_mks_BitRev2_S(mk32f const* src, mk32f* dst, int n, int const* table);
void p8_mks_BitRev1_C(mk32fc* data, int n, int const* table);
// The table holds positions, not values, so it does not depend on the element type by itself, but
// the pointer type fixes how far one index reaches: 8 bytes for mk32fc here and twice that for
// mk64fc.
void p8_mks_BitRev2_C(mk32fc const* src, mk32fc* dst, int n, int const* table);
void p8_mks_BitRev1_D(mk64f* data, int n, int const* table);
void p8_mks_BitRev2_D(mk64f const* src, mk64f* dst, int n, int const* table);
void p8_mks_BitRev1_Z(mk64fc* data, int n, int const* table);
void p8_mks_BitRev2_Z(mk64fc const* src, mk64fc* dst, int n, int const* table);
void p8_mks_BitRev1_4(mk32f* data, int n, int const* table);
void p8_mks_BitRev2_4(mk32f const* src, mk32f* dst, int n, int const* table);
void p8_mks_BitRev1_8(mk64f* data, int n, int const* table);
void p8_mks_BitRev2_8(mk64f const* src, mk64f* dst, int n, int const* table);
void p8_mks_sBitRev1_Blk(mk32f* data, int n, int const* table);
void p8_mks_cBitRev1_Blk(mk32fc* data, int n, int const* table);
void p8_mks_dBitRev1_Blk(mk64f* data, int n, int const* table);
void p8_mks_zBitRev1_Blk(mk64fc* data, int n, int const* table);
float* p8_mks_initTabTwdBase_32f(int a, float* t);
float* p8_mks_initTabTwd_L1_32f(int d, float const* base, int baseOrder, float* t);
float* p8_mks_initTabTwdRealRec_32f(int order, float const* base, int baseOrder, float* t);
float* p8_mks_initTabTwdCcsRec_32f(int order, float const* base, int baseOrder, float* t);
void p8_mks_cRealRecombine_32f(mk32f* data, int M, int sign, float const* table);
void p8_mks_cCcsRecombine_32f(mk32f const* src, mk32f* dst, int M, int sign, float const* table);
void p8_mks_cRadix4Fwd_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut);
void p8_mks_cRadix4Inv_32fc(mk32f* data, int n, float const* twd, mk32f* work, int interleaveOut);
void p8_mks_cRadix4FwdNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
void p8_mks_cRadix4InvNorm_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
extern int const p8_tbl_blk_order[24];
extern int const p8_tbl_buf_order[24];
float* p8_mks_initTabTwd_Large_32f(FFTSpec_R_32f* spec, int d, float const* base, int baseOrder, int* t);
// The in-place tiled reversal in FFTLarge.h exchanges two tiles at a time and holds both in the
// work buffer. Each has 4096 points of 8 bytes, so that step alone uses 65,536 bytes however small
// the strip buffer is.
void p8_mks_getSizesTwd_Large_32f(int d, int* specBytes, int* initBytes, int* workBytes);
void p8_mks_cFftFwd_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work);
// FFTLarge.h applies normFactor to the leaf rows, straight after each one is transformed and only
// if the spec asks for it in that direction. Every point lies in exactly one leaf row, so it is
// scaled once even with nested levels; scaling in the column passes too would apply the factor
// twice.
void p8_mks_cFftInv_Large_32fc(FFTSpec_R_32f const* spec, mk32f const* src, mk32f* dst, int m, mk32f* work);
// The merge in FFTLarge.h accepts a source at any alignment but always stores with aligned
// instructions, so the strip buffer must start on a 16-byte boundary.
void p8_mks_cFft_BlkMerge_32fc(mk32f const* src, mk32f* dst, int stride, int rows, int cols);
void p8_mks_cFft_BlkSplit_32fc(mk32f* dst, mk32f const* src, int stride, int rows, int cols, int convert);
void p8_mks_cFftFwd_Fact4_32fc(mk32f* data, mk32f* data2, int M, int H, float const* twd);
// The inverse in FFTLarge.h reads the same twiddles as the forward pass and multiplies by their
// conjugates, then exchanges the outputs of the second and fourth legs. One table therefore serves
// both directions, and a change to its layout affects both.
void p8_mks_cFftInv_Fact4_32fc(mk32f* data, mk32f* data2, int M, int H, float const* twd);
void p8_mks_crRadix4FwdNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work);
void p8_mks_crRadix4InvNorm_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dstRe, mk32f* dstIm, int n,
                                float const* twd, int const* bitRev, mk32f* work);
void p8_mks_crRadix4Fwd_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work);
void p8_mks_crRadix4Inv_32f(mk32f* dataRe, mk32f* dataIm, int n, float const* twd, mk32f* work);
void p8_mks_crFft_BlkMerge_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int stride, int rows, int cols);
void p8_mks_crFft_BlkSplit_32f(mk32f* dstRe, mk32f* dstIm, mk32f const* src, int stride, int rows, int cols);
void p8_mks_cFftFwd_CoreMT_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
void p8_mks_cFftInv_CoreMT_32fc(mk32f const* src, mk32f* dst, int n, float const* twd, int const* bitRev, mk32f* work);
void p8_mks_crFftFwd_CoreMT_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int n, float const* twd,
                                int const* bitRev);
void p8_mks_crFftInv_CoreMT_32f(mk32f const* srcRe, mk32f const* srcIm, mk32f* dst, int n, float const* twd,
                                int const* bitRev);
// Span and count come in the same places as M and H of the plain pass, but src and dst are
// separate here, so arguments cannot be carried over from a Fact4 call unchanged.
void p8_mks_cFftFwd_Fact4_Last_32fc(mk32f const* src, mk32f* dst, int span, int count, float const* twd);
void p8_mks_cFftInv_Fact4_Last_32fc(mk32f const* src, mk32f* dst, int span, int count, float const* twd);
void p8_mks_crFftFwd_Fact4_Last_32f(mk32f const* src, mk32f* dstRe, mk32f* dstIm, int span, int count,
                                    float const* twd);
// The inverse has the same signature as the forward version, so only the name selects the
// direction; it must match the direction of the passes that produced src.
void p8_mks_crFftInv_Fact4_Last_32f(mk32f const* src, mk32f* dstRe, mk32f* dstIm, int span, int count,
                                    float const* twd);
