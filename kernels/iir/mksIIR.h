#pragma once
// IIR filters over single-precision signals: biquad cascades with single- or double-precision
// taps, direct-form-1 cascades and filters of arbitrary order.
//
// A filter lives in one state record (IIRState_32f or IIRState64f_32f) that an InitAlloc
// operation allocates as one block together with its taps, delay line and the tables of the block
// kernels; the caller owns it, uses it from one thread at a time and releases it with the Free of
// its kind. SetTaps replaces the taps (and every table) and keeps the delay line, so the output
// continues without a reset; a SetTaps that reports -10 changes nothing. Filtering carries the
// filter's memory in the delay line from call to call and allocates nothing.
//
// Statuses: 0; -6 a length of zero or less; -8 a null pointer; -9 no memory (also a number of
// biquads whose block would not fit in an int); -10 a0 equal to 0 (for biquads also b0 equal to
// 0); -17 a record whose id the operation does not accept; -25 a number of biquads of zero or
// less. Pointers are tested before lengths, lengths before the id. A creation that fails after
// allocating writes null into *ppState; earlier failures leave *ppState unwritten.
//
// Every rounding follows the caller's MXCSR rounding mode, which no operation changes. The forms
// w7_ (SSE2), v8_ (SSSE3) and p8_ (SSE4.1) each read only tables built by their own set-up, so a
// record is used with the form that created it; the entries jump to the form chosen at start-up.

#include "kernels/MKernelTypes.h"

// Identification words (the four stored bytes read "10II", "20II", ...).
enum : mk32s {
  mkIIRIdAR_32f = 0x49493031,     // "10II" arbitrary order, single-precision taps
  mkIIRIdBQ_32f = 0x49493032,     // "20II" biquad cascade, single-precision taps
  mkIIRIdBQDF1_32f = 0x49493239,  // "92II" biquad cascade in direct form 1
  mkIIRIdAR64f_32f = 0x49493137,  // "71II" arbitrary order, double-precision taps
  mkIIRIdBQ64f_32f = 0x49493138,  // "81II" biquad cascade, double-precision taps
  mkIIRIdAR_64f = 0x49493133,     // "31II" double-precision signal filters, released by
  mkIIRIdBQ_64f = 0x49493134,     // "41II" mksIIRFree_64f only
};

// Fields in the order of the record; the pointers lead into the record's own block.
struct IIRState_32f {
  mk32s id;
  mk32f* taps;     // normalised taps: b'0..b'N, a'1..a'N, or b'0, b'1, b'2, a'1, a'2 per biquad
  mk32f* dlyLine;  // transposed-direct-form-II delay values (direct form 1: 4 per biquad)
  mk32s order;     // N, or the number of delay values of a cascade
  mk32f* xTaps;    // feed-forward table of the block kernels
  mk32f* yTaps;    // four-step feedback table
  mk32s numBq;
  mk32f* oneTaps;  // per-biquad table of the one-sample kernel
  mk32f* work;     // block buffer, or the direct-form-1 tables
  mk32f* work2;
  mk32s isAllocated;
};

struct IIRState64f_32f {
  mk32s id;
  mk64f* taps;
  mk64f* dlyLine;
  mk32s order;
  mk64f* xTaps;
  mk64f* yTaps;
  mk32s numBq;
  mk64f* oneTaps;
  mk64f* work;
  mk64f* work2;  // double outputs of a block
  mk32s isAllocated;
};

// Entry points. Taps: b0, b1, b2, a0, a1, a2 per biquad (arbitrary order: b0..bN, a0..aN).
int mksIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine);
int mksIIRInitAlloc64f_BiQuad_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine);
int mksIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState);
int mksIIRSetTaps64f_32f(mk64f const* pTaps, IIRState64f_32f* pState);
int mksIIR_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState_32f* pState);
int mksIIR64f_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState64f_32f* pState);
int mksIIRFree_32f(IIRState_32f* pState);
int mksIIRFree64f_32f(IIRState64f_32f* pState);
int mksIIRFree_64f(IIRState64f_32f* pState);

using MkIIRInitAllocBQ32fFn = int(IIRState_32f**, mk32f const*, int, mk32f const*);
using MkIIRInitAllocBQ64fFn = int(IIRState64f_32f**, mk64f const*, int, mk64f const*);
using MkIIRSetTaps32fFn = int(mk32f const*, IIRState_32f*);
using MkIIRSetTaps64fFn = int(mk64f const*, IIRState64f_32f*);
using MkIIR32fFn = int(mk32f const*, mk32f*, int, IIRState_32f*);
using MkIIR64fFn = int(mk32f const*, mk32f*, int, IIRState64f_32f*);
using MkIIRFree32fFn = int(IIRState_32f*);
using MkIIRFree64fFn = int(IIRState64f_32f*);

// Dispatch tables {w7, w7, v8, p8}, indexed by mkJumpIndexForMergedLibs.
extern MkIIRInitAllocBQ32fFn* const mksIIRInitAlloc_BiQuad_32f_arraddr[4];
extern MkIIRInitAllocBQ64fFn* const mksIIRInitAlloc64f_BiQuad_32f_arraddr[4];
extern MkIIRSetTaps32fFn* const mksIIRSetTaps_32f_arraddr[4];
extern MkIIRSetTaps64fFn* const mksIIRSetTaps64f_32f_arraddr[4];
extern MkIIR32fFn* const mksIIR_32f_arraddr[4];
extern MkIIR64fFn* const mksIIR64f_32f_arraddr[4];
extern MkIIRFree32fFn* const mksIIRFree_32f_arraddr[4];
extern MkIIRFree64fFn* const mksIIRFree64f_32f_arraddr[4];
extern MkIIRFree64fFn* const mksIIRFree_64f_arraddr[4];

// The forms.
int w7_mksIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine);
int w7_mksIIRInitAlloc64f_BiQuad_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine);
int w7_mksIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState);
int w7_mksIIRSetTaps64f_32f(mk64f const* pTaps, IIRState64f_32f* pState);
int w7_mksIIR_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState_32f* pState);
int w7_mksIIR64f_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState64f_32f* pState);
int w7_mksIIRFree_32f(IIRState_32f* pState);
int w7_mksIIRFree64f_32f(IIRState64f_32f* pState);
int w7_mksIIRFree_64f(IIRState64f_32f* pState);

int v8_mksIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine);
int v8_mksIIRInitAlloc64f_BiQuad_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine);
int v8_mksIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState);
int v8_mksIIRSetTaps64f_32f(mk64f const* pTaps, IIRState64f_32f* pState);
int v8_mksIIR_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState_32f* pState);
int v8_mksIIR64f_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState64f_32f* pState);
int v8_mksIIRFree_32f(IIRState_32f* pState);
int v8_mksIIRFree64f_32f(IIRState64f_32f* pState);
int v8_mksIIRFree_64f(IIRState64f_32f* pState);

int p8_mksIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine);
int p8_mksIIRInitAlloc64f_BiQuad_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine);
int p8_mksIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState);
int p8_mksIIRSetTaps64f_32f(mk64f const* pTaps, IIRState64f_32f* pState);
int p8_mksIIR_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState_32f* pState);
int p8_mksIIR64f_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState64f_32f* pState);
int p8_mksIIRFree_32f(IIRState_32f* pState);
int p8_mksIIRFree64f_32f(IIRState64f_32f* pState);
int p8_mksIIRFree_64f(IIRState64f_32f* pState);
