#pragma once
// Scalar reference of the IIR kernels, for the tests: every kernel written as a plain loop with
// the same products, the same grouping of the sums and the same conversions as the forms, so that
// each form can be compared with it bit for bit. Where forms group differently, the reference
// takes the form's choice as an argument. Arguments as the kernels of kernels/iir/IIRKernels.h.

#include "kernels/iir/mksIIR.h"

// Direct-form-1 coefficient table of one biquad (32 floats) from normalised b'0, b'1, b'2, c0, c1.
void ref_iirDf1Table(mk32f b0, mk32f b1, mk32f b2, mk32f c0, mk32f c1, mk32f* table);
// The feedback matrix of order N from c[0..N-1] (N rows of 4, then the three tail rows).
void ref_iirFeedbackTable_32f(mk32f const* c, int order, mk32f d, mk32f* yTaps);
void ref_iirFeedbackTable_64f(mk64f const* c, int order, mk64f* yTaps);

// Conversions of the biquad kernels: scale by 2^-sf, saturate (NaN: -32768 / 2147483647), round
// in the current mode.
mk16s ref_iirSat16_32f(mk32f y, int sf);
mk16s ref_iirSat16_64f(mk64f y, int sf);
mk32s ref_iirSat32_64f(mk64f y, int sf);
// Conversion of the arbitrary-order double kernels: NaN gives the upper bound.
mk16s ref_iirSat16Upper_64f(mk64f y, int sf);

// Direct form 1. The single steps run while pDst (pDst1) is off a 16-byte boundary.
void ref_onwsIIRBQDF1_32f(mk32f const* pSrc, mk32f* pDst, int len, mk32f const* pTable, mk32f* pHist);
void ref_onwsIIRBQDF1_ch2_32f(mk32f const* pSrc1, mk32f const* pSrc2, mk32f* pDst1, mk32f* pDst2, int len,
                              mk32f const* pTable1, mk32f const* pTable2, mk32f* pHist1, mk32f* pHist2);

// Biquad cascade kernels. `ownWork` 0: the form with D = 1 in its table (SSE2, adds only the
// fourth feed-forward value), 1: D = 0 (adds every output's own value).
void ref_ownsIIRxBQ_32f(mk32f const* pSrc, mk32f* pWork, int len, mk32f const* xTaps);
void ref_ownsIIRxBQ_32f_16s(mk16s const* pSrc, mk32f* pWork, int len, mk32f const* xTaps);
void ref_ownsIIRxBQ_64f(mk64f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void ref_ownsIIRxBQ64f_32f(mk32f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void ref_ownsIIRxBQ64f_32s(mk32s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void ref_ownsIIRxBQ64f_16s(mk16s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void ref_ownsIIRyBQ_32f(mk32f const* pWork, mk32f* pY, int len, mk32f const* yTaps, int ownWork);
void ref_ownsIIRyBQ_32f_16s(mk32f const* pWork, mk32f* pHist, int len, mk32f const* yTaps, mk16s* pDst, int sf,
                            int ownWork);
void ref_ownsIIRyBQ_64f(mk64f const* pWork, mk64f* pY, int len, mk64f const* yTaps);
void ref_ownsIIRyBQ64f_32f(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32f* pDst);
void ref_ownsIIRyBQ64f_32s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32s* pDst, int sf);
void ref_ownsIIRyBQ64f_16s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk16s* pDst, int sf);
void ref_ownsIIRBQOne_32f(mk32f x, mk32f* pDst, IIRState_32f* pState);
void ref_ownsIIRBQOne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* pState, int sf);
void ref_ownsIIRBQOne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* pState);
void ref_ownsIIRBQOne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* pState);
void ref_ownsIIRBQOne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void ref_ownsIIRBQOne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void ref_ownsIIRBQTwo_64f(mk64f const* pSrc, mk64f* pDst, int j, IIRState64f_32f const* pState);
void ref_ownsIIRBQTwo64f_32f(mk32f const* pSrc, mk64f* pDst, IIRState64f_32f const* pState);

// Arbitrary-order kernels with double taps. `addrClass` of double input: 0 on a 16-byte boundary,
// 1 at 8 modulo 16, 2 off an 8-byte boundary (single and integer input: 0).
void ref_ownsIIRxAR_64f(mk64f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order, int addrClass);
void ref_ownsIIRxAR64f_32f(mk32f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void ref_ownsIIRyAR_64f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order);
void ref_ownsIIRyAR64f_32f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32f* pDst);
void ref_ownsIIRxAR64f_32s(mk32s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void ref_ownsIIRxAR64f_16s(mk16s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void ref_ownsIIRyAR64f_32s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32s* pDst, int sf);
void ref_ownsIIRyAR64f_16s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk16s* pDst, int sf);
// One-sample steps of both precisions (double members: the double result through *pDst64 when given).
mk64f ref_iirAROne_64f(mk64f x, IIRState64f_32f* pState);
mk32f ref_iirAROne_32f(mk32f x, IIRState_32f* pState);

// Arbitrary-order kernels with single taps. `passes` 0: the SSE2 arrangement of the feed-forward
// sums, 1: the SSSE3/SSE4.1 passes, whose grouping also depends on `addrClass` (the source
// address modulo 16, divided by 4). `ownWork` as for the biquad y kernels.
void ref_ownsIIRxAR_32f(mk32f const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order, int passes,
                        int addrClass);
void ref_ownsIIRxAR32f_16s(mk16s const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order);
void ref_ownsIIRyAR_32f(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order, int ownWork);
void ref_ownsIIRyAR32f_16s(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order, mk16s* pDst, int sf,
                           int ownWork);
