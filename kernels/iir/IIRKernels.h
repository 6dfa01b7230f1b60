/*
 * Lists three sets of functions with identical parameter lists, told apart by prefix alone, so a
 * changed signature has to be changed in all three. A block passes through a pair: an x kernel
 * fills a work array in tap precision, and the matching y kernel turns it into outputs.
 * Single-sample kernels take their taps and delay values from a state record instead, which the
 * InitAlloc functions create and the SetTaps and SetDlyLine functions refill. The block kernels
 * get tables and lengths as plain arguments, so the caller must keep these consistent.
 */
#pragma once
// The inner kernels and set-up routines of the IIR family, one copy per form (w7_ SSE2, v8_
// SSSE3, p8_ SSE4.1). They check nothing; the entries of mksIIR.h check their arguments. Declared
// here for the tests and the benchmark, which call every form directly.
//
// Block kernels: the x kernels write the feed-forward part of a block, the y kernels add the
// feedback four outputs at a time with the four-step table, the One kernels run one sample
// through the whole cascade (updating the delay line), the Two kernels give the first two outputs
// of a biquad from its delay values. Direct form 1 (onws...): one biquad with an 8 x 4 table and a
// four-value history (x[n-2], x[n-1], y[n-2], y[n-1]). Integer outputs are scaled by 2^-sf,
// saturated and rounded in the current mode; a NaN gives 2147483647 in 32 bits, and in 16 bits
// -32768, except in the arbitrary-order double-tap kernels, which apply the upper bound first and
// give 32767. The arbitrary-order kernels take the order N and tables of N + 1 feed-forward groups
// and N + 3 feedback rows.
//
// Creators of the records no entry creates, for the tests and the benchmark (released with the
// Free entries): ownsIIRInitAlloc_BiQuad_DF1_32f a direct-form-1 cascade ("92II": taps as for a
// biquad cascade, pDlyLine four history values per biquad), ownsIIRInitAlloc_32f and
// ownsIIRInitAlloc64f_32f filters of arbitrary order N ("10II", "71II": taps b0..bN, a0..aN,
// pDlyLine N values). pDlyLine may be null. Statuses as the InitAlloc entries (-25 for N < 0).
// ownsIIRGetStateSize_* give the block size in 64 bits.

#include "kernels/iir/mksIIR.h"

// SSE2 form.
void w7_ownsIIRxBQ_32f(mk32f const* pSrc, mk32f* pWork, int len, mk32f const* xTaps);
// The work array is float although the samples are 16-bit integers, so the y kernels need not know
// the input type. A float has 24 significant bits and holds every 16-bit sample exactly.
void w7_ownsIIRxBQ_32f_16s(mk16s const* pSrc, mk32f* pWork, int len, mk32f const* xTaps);
void w7_ownsIIRxBQ_64f(mk64f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void w7_ownsIIRxBQ64f_32f(mk32f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
// 32-bit integer samples occur with double taps only. A float could not hold them all: 2147483647
// would become 2147483648, while a double keeps it exact.
void w7_ownsIIRxBQ64f_32s(mk32s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void w7_ownsIIRxBQ64f_16s(mk16s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void w7_ownsIIRyBQ_32f(mk32f const* pWork, mk32f* pY, int len, mk32f const* yTaps);
// pHist is writable and in tap precision, separate from pDst, so the recursion can go on from
// unrounded outputs. Feeding back the 16-bit values would put the rounding and saturation error
// into all later outputs.
void w7_ownsIIRyBQ_32f_16s(mk32f const* pWork, mk32f* pHist, int len, mk32f const* yTaps, mk16s* pDst, int sf);
void w7_ownsIIRyBQ_64f(mk64f const* pWork, mk64f* pY, int len, mk64f const* yTaps);
// Takes no sf: float output is narrowed from double but not scaled, unlike the two integer
// variants that follow.
void w7_ownsIIRyBQ64f_32f(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32f* pDst);
// With sf = 0 an output of 3000000000 saturates to 2147483647; with sf = 1 it is halved first and
// stored as 1500000000. A negative sf multiplies: sf = -2 turns 1000 into 4000.
void w7_ownsIIRyBQ64f_32s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32s* pDst, int sf);
void w7_ownsIIRyBQ64f_16s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk16s* pDst, int sf);
// The sample is passed by value and the record is changed, so each call moves the filter on by one
// sample. Skipping or repeating a call shifts all later outputs.
void w7_ownsIIRBQOne_32f(mk32f x, mk32f* pDst, IIRState_32f* pState);
void w7_ownsIIRBQOne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* pState, int sf);
void w7_ownsIIRBQOne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* pState);
void w7_ownsIIRBQOne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* pState);
// reserved and sf are neighbouring ints, so swapping them compiles without a warning. The
// single-tap integer kernel above has sf alone, which makes the argument lists easy to confuse.
void w7_ownsIIRBQOne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void w7_ownsIIRBQOne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* pState, int reserved, int sf);
// The record is const here: the delay values are read but not moved on, so the caller has to
// update them itself before the next samples. Repeating the call with the same input gives the
// same two outputs.
void w7_ownsIIRBQTwo_64f(mk64f const* pSrc, mk64f* pDst, int j, IIRState64f_32f const* pState);
// Writes double outputs for float samples, so its pDst can be handed on as the pSrc of the
// all-double function above.
void w7_ownsIIRBQTwo64f_32f(mk32f const* pSrc, mk64f* pDst, IIRState64f_32f const* pState);
// Table and history come as arguments and not through a record. The history is writable, and the
// next block of the same signal must get the same array for the filter to continue without a
// break.
void w7_onwsIIRBQDF1_32f(mk32f const* pSrc, mk32f* pDst, int len, mk32f const* pTable, mk32f* pHist);
// Two signals share nothing but len. Each has its own table and its own four history values;
// passing one history array for both would mix the channels.
void w7_onwsIIRBQDF1_ch2_32f(mk32f const* pSrc1, mk32f const* pSrc2, mk32f* pDst1, mk32f* pDst2, int len,
                             mk32f const* pTable1, mk32f const* pTable2, mk32f* pHist1, mk32f* pHist2);
// order has to be the same in the x kernel, the y kernel and the table set-up, because the table
// sizes follow from it: order 3 means 4 feed-forward groups and 6 feedback rows. Nothing in the
// arguments lets the kernel detect a mismatch.
void w7_ownsIIRxAR_64f(mk64f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void w7_ownsIIRxAR64f_32f(mk32f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void w7_ownsIIRyAR_64f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order);
void w7_ownsIIRyAR64f_32f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32f* pDst);
// The int returned is a status and the size comes back through pSize, so the status has to be
// looked at first. An int could not carry each size: 2147483647 biquads exceed it even at two
// bytes apiece.
int w7_ownsIIRGetStateSize_BiQuad_32f(int numBq, mk64s* pSize, int id);
int w7_ownsIIRGetStateSize_BiQuad_64f(int numBq, mk64s* pSize, int id);
// id is an argument that the public InitAlloc entry does not have, so a caller at this level must
// supply it. The new record is handed back through ppState and belongs to the caller.
int w7_ownsIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine,
                                   int id);
int w7_ownsIIRInitAlloc_BiQuad_64f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine,
                                   int id);
// With numBq = 3 a non-null pDlyLine must hold 12 floats, four for each biquad in the history
// order given above.
int w7_ownsIIRInitAlloc_BiQuad_DF1_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine);
// No length is passed, so the array must hold as many values as the record's filter kind calls
// for: four per biquad in direct form 1, N for arbitrary order.
int w7_ownsIIRSetDlyLine_32f(IIRState_32f* pState, mk32f const* pDlyLine);
int w7_ownsIIRSetDlyLine_64f(IIRState64f_32f* pState, mk64f const* pDlyLine);
// Takes the taps first and the record second, the reverse of the delay-line setters.
int w7_ownsIIRSetTaps_BiQuad_32f(mk32f const* pTaps, IIRState_32f* pState);
int w7_ownsIIRSetTaps_BiQuad_64f(mk64f const* pTaps, IIRState64f_32f* pState);
// The direct-form-1 records share the type IIRState_32f with the other single-tap records, so the
// compiler accepts a record of the wrong kind; the caller has to pick the setter that fits.
int w7_ownsIIRSetTaps_BiQuad_DF1_32f(mk32f const* pTaps, IIRState_32f* pState);
void w7_ownsIIRxAR64f_32s(mk32s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void w7_ownsIIRxAR64f_16s(mk16s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void w7_ownsIIRyAR64f_32s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32s* pDst, int sf);
// The order of the bounds matters for NaN: an SSE minimum returns its second operand when either
// one is NaN, so taking the minimum with the upper bound in that place first replaces NaN by 32767
// before the conversion.
void w7_ownsIIRyAR64f_16s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk16s* pDst, int sf);
void w7_ownsIIRAROne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* pState);
void w7_ownsIIRAROne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* pState);
// Gives one output twice, as float and as double. Calling two single-output kernels instead would
// move the delay line on by two samples.
void w7_ownsIIRAROne64f_32f_64f(mk32f x, mk32f* pDst, mk64f* pDst64, IIRState64f_32f* pState);
void w7_ownsIIRAROne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void w7_ownsIIRAROne64f_32s_64f(mk32s x, mk32s* pDst, mk64f* pDst64, IIRState64f_32f* pState, int reserved, int sf);
void w7_ownsIIRAROne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void w7_ownsIIRAROne64f_16s_64f(mk16s x, mk16s* pDst, mk64f* pDst64, IIRState64f_32f* pState, int reserved, int sf);
void w7_ownsIIRxAR_32f(mk32f const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order);
void w7_ownsIIRxAR32f_16s(mk16s const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order);
void w7_ownsIIRyAR_32f(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order);
void w7_ownsIIRyAR32f_16s(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order, mk16s* pDst, int sf);
void w7_ownsIIRAROne_32f(mk32f x, mk32f* pDst, IIRState_32f* pState);
void w7_ownsIIRAROne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* pState, int sf);
void w7_ownsIIRAROne32f_16s_32f(mk16s x, mk16s* pDst, mk32f* pDst32, IIRState_32f* pState, int sf);
// For order 2 the taps are six values, b0, b1, b2, a0, a1, a2, and the delay line two. For order 0
// they shrink to b0 and a0, with no delay values.
int w7_ownsIIRInitAlloc_32f(IIRState_32f** ppState, mk32f const* pTaps, int order, mk32f const* pDlyLine);
int w7_ownsIIRInitAlloc64f_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int order, mk64f const* pDlyLine);
int w7_ownsIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState);
// The order is not an argument, so the new taps must match the order the record was created with:
// 2 * (N + 1) values.
int w7_ownsIIRSetTaps_64f(mk64f const* pTaps, IIRState64f_32f* pState);

// SSSE3 form.
void v8_ownsIIRxBQ_32f(mk32f const* pSrc, mk32f* pWork, int len, mk32f const* xTaps);
// Callers that name a v8_ function directly bypass the dispatch index, so they must make sure
// themselves that the processor has SSSE3; without it the instructions would fault.
void v8_ownsIIRxBQ_32f_16s(mk16s const* pSrc, mk32f* pWork, int len, mk32f const* xTaps);
void v8_ownsIIRxBQ_64f(mk64f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void v8_ownsIIRxBQ64f_32f(mk32f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void v8_ownsIIRxBQ64f_32s(mk32s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void v8_ownsIIRxBQ64f_16s(mk16s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void v8_ownsIIRyBQ_32f(mk32f const* pWork, mk32f* pY, int len, mk32f const* yTaps);
void v8_ownsIIRyBQ_32f_16s(mk32f const* pWork, mk32f* pHist, int len, mk32f const* yTaps, mk16s* pDst, int sf);
void v8_ownsIIRyBQ_64f(mk64f const* pWork, mk64f* pY, int len, mk64f const* yTaps);
void v8_ownsIIRyBQ64f_32f(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32f* pDst);
void v8_ownsIIRyBQ64f_32s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32s* pDst, int sf);
void v8_ownsIIRyBQ64f_16s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk16s* pDst, int sf);
void v8_ownsIIRBQOne_32f(mk32f x, mk32f* pDst, IIRState_32f* pState);
// Scaling happens on the way out, so sf may differ from one call to the next without changing what
// the delay line holds.
void v8_ownsIIRBQOne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* pState, int sf);
void v8_ownsIIRBQOne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* pState);
void v8_ownsIIRBQOne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* pState);
void v8_ownsIIRBQOne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void v8_ownsIIRBQOne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void v8_ownsIIRBQTwo_64f(mk64f const* pSrc, mk64f* pDst, int j, IIRState64f_32f const* pState);
void v8_ownsIIRBQTwo64f_32f(mk32f const* pSrc, mk64f* pDst, IIRState64f_32f const* pState);
void v8_onwsIIRBQDF1_32f(mk32f const* pSrc, mk32f* pDst, int len, mk32f const* pTable, mk32f* pHist);
void v8_onwsIIRBQDF1_ch2_32f(mk32f const* pSrc1, mk32f const* pSrc2, mk32f* pDst1, mk32f* pDst2, int len,
                             mk32f const* pTable1, mk32f const* pTable2, mk32f* pHist1, mk32f* pHist2);
void v8_ownsIIRxAR_64f(mk64f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void v8_ownsIIRxAR64f_32f(mk32f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void v8_ownsIIRyAR_64f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order);
void v8_ownsIIRyAR64f_32f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32f* pDst);
int v8_ownsIIRGetStateSize_BiQuad_32f(int numBq, mk64s* pSize, int id);
int v8_ownsIIRGetStateSize_BiQuad_64f(int numBq, mk64s* pSize, int id);
int v8_ownsIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine,
                                   int id);
int v8_ownsIIRInitAlloc_BiQuad_64f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine,
                                   int id);
// Creates the record that the DF1 tap setter expects. It has no id argument, unlike the two
// creators above it.
int v8_ownsIIRInitAlloc_BiQuad_DF1_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine);
int v8_ownsIIRSetDlyLine_32f(IIRState_32f* pState, mk32f const* pDlyLine);
int v8_ownsIIRSetDlyLine_64f(IIRState64f_32f* pState, mk64f const* pDlyLine);
int v8_ownsIIRSetTaps_BiQuad_32f(mk32f const* pTaps, IIRState_32f* pState);
int v8_ownsIIRSetTaps_BiQuad_64f(mk64f const* pTaps, IIRState64f_32f* pState);
int v8_ownsIIRSetTaps_BiQuad_DF1_32f(mk32f const* pTaps, IIRState_32f* pState);
void v8_ownsIIRxAR64f_32s(mk32s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void v8_ownsIIRxAR64f_16s(mk16s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void v8_ownsIIRyAR64f_32s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32s* pDst, int sf);
void v8_ownsIIRyAR64f_16s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk16s* pDst, int sf);
void v8_ownsIIRAROne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* pState);
// The same record type serves double, float, 32-bit and 16-bit samples: the sample type is chosen
// by the kernel called, not stored as part of the type.
void v8_ownsIIRAROne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* pState);
void v8_ownsIIRAROne64f_32f_64f(mk32f x, mk32f* pDst, mk64f* pDst64, IIRState64f_32f* pState);
void v8_ownsIIRAROne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void v8_ownsIIRAROne64f_32s_64f(mk32s x, mk32s* pDst, mk64f* pDst64, IIRState64f_32f* pState, int reserved, int sf);
void v8_ownsIIRAROne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void v8_ownsIIRAROne64f_16s_64f(mk16s x, mk16s* pDst, mk64f* pDst64, IIRState64f_32f* pState, int reserved, int sf);
void v8_ownsIIRxAR_32f(mk32f const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order);
void v8_ownsIIRxAR32f_16s(mk16s const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order);
void v8_ownsIIRyAR_32f(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order);
void v8_ownsIIRyAR32f_16s(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order, mk16s* pDst, int sf);
void v8_ownsIIRAROne_32f(mk32f x, mk32f* pDst, IIRState_32f* pState);
void v8_ownsIIRAROne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* pState, int sf);
void v8_ownsIIRAROne32f_16s_32f(mk16s x, mk16s* pDst, mk32f* pDst32, IIRState_32f* pState, int sf);
int v8_ownsIIRInitAlloc_32f(IIRState_32f** ppState, mk32f const* pTaps, int order, mk32f const* pDlyLine);
int v8_ownsIIRInitAlloc64f_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int order, mk64f const* pDlyLine);
int v8_ownsIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState);
int v8_ownsIIRSetTaps_64f(mk64f const* pTaps, IIRState64f_32f* pState);

// SSE4.1 form.
void p8_ownsIIRxBQ_32f(mk32f const* pSrc, mk32f* pWork, int len, mk32f const* xTaps);
// As with the SSSE3 set, a direct call needs a processor with SSE4.1, since no function in this
// list is selected at run time by its own name.
void p8_ownsIIRxBQ_32f_16s(mk16s const* pSrc, mk32f* pWork, int len, mk32f const* xTaps);
void p8_ownsIIRxBQ_64f(mk64f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void p8_ownsIIRxBQ64f_32f(mk32f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void p8_ownsIIRxBQ64f_32s(mk32s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void p8_ownsIIRxBQ64f_16s(mk16s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps);
void p8_ownsIIRyBQ_32f(mk32f const* pWork, mk32f* pY, int len, mk32f const* yTaps);
void p8_ownsIIRyBQ_32f_16s(mk32f const* pWork, mk32f* pHist, int len, mk32f const* yTaps, mk16s* pDst, int sf);
void p8_ownsIIRyBQ_64f(mk64f const* pWork, mk64f* pY, int len, mk64f const* yTaps);
void p8_ownsIIRyBQ64f_32f(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32f* pDst);
void p8_ownsIIRyBQ64f_32s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32s* pDst, int sf);
void p8_ownsIIRyBQ64f_16s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk16s* pDst, int sf);
void p8_ownsIIRBQOne_32f(mk32f x, mk32f* pDst, IIRState_32f* pState);
void p8_ownsIIRBQOne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* pState, int sf);
void p8_ownsIIRBQOne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* pState);
void p8_ownsIIRBQOne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* pState);
void p8_ownsIIRBQOne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void p8_ownsIIRBQOne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void p8_ownsIIRBQTwo_64f(mk64f const* pSrc, mk64f* pDst, int j, IIRState64f_32f const* pState);
// The source is float and the result double, and with a const record the two samples still have to
// be accounted for in the delay values afterwards.
void p8_ownsIIRBQTwo64f_32f(mk32f const* pSrc, mk64f* pDst, IIRState64f_32f const* pState);
void p8_onwsIIRBQDF1_32f(mk32f const* pSrc, mk32f* pDst, int len, mk32f const* pTable, mk32f* pHist);
void p8_onwsIIRBQDF1_ch2_32f(mk32f const* pSrc1, mk32f const* pSrc2, mk32f* pDst1, mk32f* pDst2, int len,
                             mk32f const* pTable1, mk32f const* pTable2, mk32f* pHist1, mk32f* pHist2);
void p8_ownsIIRxAR_64f(mk64f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void p8_ownsIIRxAR64f_32f(mk32f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void p8_ownsIIRyAR_64f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order);
void p8_ownsIIRyAR64f_32f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32f* pDst);
int p8_ownsIIRGetStateSize_BiQuad_32f(int numBq, mk64s* pSize, int id);
int p8_ownsIIRGetStateSize_BiQuad_64f(int numBq, mk64s* pSize, int id);
int p8_ownsIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine,
                                   int id);
int p8_ownsIIRInitAlloc_BiQuad_64f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine,
                                   int id);
int p8_ownsIIRInitAlloc_BiQuad_DF1_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine);
int p8_ownsIIRSetDlyLine_32f(IIRState_32f* pState, mk32f const* pDlyLine);
int p8_ownsIIRSetDlyLine_64f(IIRState64f_32f* pState, mk64f const* pDlyLine);
int p8_ownsIIRSetTaps_BiQuad_32f(mk32f const* pTaps, IIRState_32f* pState);
int p8_ownsIIRSetTaps_BiQuad_64f(mk64f const* pTaps, IIRState64f_32f* pState);
int p8_ownsIIRSetTaps_BiQuad_DF1_32f(mk32f const* pTaps, IIRState_32f* pState);
void p8_ownsIIRxAR64f_32s(mk32s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
void p8_ownsIIRxAR64f_16s(mk16s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order);
// The work array and pY are double, so a 32-bit result is rounded once, when it is written to
// pDst.
void p8_ownsIIRyAR64f_32s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32s* pDst, int sf);
void p8_ownsIIRyAR64f_16s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk16s* pDst, int sf);
void p8_ownsIIRAROne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* pState);
void p8_ownsIIRAROne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* pState);
void p8_ownsIIRAROne64f_32f_64f(mk32f x, mk32f* pDst, mk64f* pDst64, IIRState64f_32f* pState);
void p8_ownsIIRAROne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void p8_ownsIIRAROne64f_32s_64f(mk32s x, mk32s* pDst, mk64f* pDst64, IIRState64f_32f* pState, int reserved, int sf);
void p8_ownsIIRAROne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* pState, int reserved, int sf);
void p8_ownsIIRAROne64f_16s_64f(mk16s x, mk16s* pDst, mk64f* pDst64, IIRState64f_32f* pState, int reserved, int sf);
void p8_ownsIIRxAR_32f(mk32f const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order);
void p8_ownsIIRxAR32f_16s(mk16s const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order);
void p8_ownsIIRyAR_32f(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order);
void p8_ownsIIRyAR32f_16s(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order, mk16s* pDst, int sf);
void p8_ownsIIRAROne_32f(mk32f x, mk32f* pDst, IIRState_32f* pState);
void p8_ownsIIRAROne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* pState, int sf);
// pDst32 carries the output before scaling and saturation. For an output of 40000 with sf = 0,
// pDst saturates to 32767 while the float value stays usable as feedback history.
void p8_ownsIIRAROne32f_16s_32f(mk16s x, mk16s* pDst, mk32f* pDst32, IIRState_32f* pState, int sf);
int p8_ownsIIRInitAlloc_32f(IIRState_32f** ppState, mk32f const* pTaps, int order, mk32f const* pDlyLine);
// Takes double taps and delay values; ppState is a pointer to the caller's pointer, so the call
// can store the address of the new record there.
int p8_ownsIIRInitAlloc64f_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int order, mk64f const* pDlyLine);
int p8_ownsIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState);
int p8_ownsIIRSetTaps_64f(mk64f const* pTaps, IIRState64f_32f* pState);
