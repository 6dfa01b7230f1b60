// Dispatch tables and public entry points of the IIR filters. Each entry jumps to the form chosen
// at start-up (slots 0 and 1 the SSE2 form) and returns its status untouched.

#include "kernels/iir/mksIIR.h"

// One shared index selects from all the tables, so the slots must keep the same order in each:
// SSE2, SSE2, SSSE3, SSE4.1. Index 2, for example, has to reach a v8_ function everywhere. There
// is no range check, so the index must lie in 0..3.
MkIIRInitAllocBQ32fFn* const mksIIRInitAlloc_BiQuad_32f_arraddr[4] = {
    w7_mksIIRInitAlloc_BiQuad_32f, w7_mksIIRInitAlloc_BiQuad_32f, v8_mksIIRInitAlloc_BiQuad_32f,
    p8_mksIIRInitAlloc_BiQuad_32f};
MkIIRInitAllocBQ64fFn* const mksIIRInitAlloc64f_BiQuad_32f_arraddr[4] = {
    w7_mksIIRInitAlloc64f_BiQuad_32f, w7_mksIIRInitAlloc64f_BiQuad_32f, v8_mksIIRInitAlloc64f_BiQuad_32f,
    p8_mksIIRInitAlloc64f_BiQuad_32f};
MkIIRSetTaps32fFn* const mksIIRSetTaps_32f_arraddr[4] = {w7_mksIIRSetTaps_32f, w7_mksIIRSetTaps_32f,
                                                         v8_mksIIRSetTaps_32f, p8_mksIIRSetTaps_32f};
MkIIRSetTaps64fFn* const mksIIRSetTaps64f_32f_arraddr[4] = {w7_mksIIRSetTaps64f_32f, w7_mksIIRSetTaps64f_32f,
                                                            v8_mksIIRSetTaps64f_32f, p8_mksIIRSetTaps64f_32f};
MkIIR32fFn* const mksIIR_32f_arraddr[4] = {w7_mksIIR_32f, w7_mksIIR_32f, v8_mksIIR_32f, p8_mksIIR_32f};
MkIIR64fFn* const mksIIR64f_32f_arraddr[4] = {w7_mksIIR64f_32f, w7_mksIIR64f_32f, v8_mksIIR64f_32f, p8_mksIIR64f_32f};
MkIIRFree32fFn* const mksIIRFree_32f_arraddr[4] = {w7_mksIIRFree_32f, w7_mksIIRFree_32f, v8_mksIIRFree_32f,
                                                   p8_mksIIRFree_32f};
MkIIRFree64fFn* const mksIIRFree64f_32f_arraddr[4] = {w7_mksIIRFree64f_32f, w7_mksIIRFree64f_32f, v8_mksIIRFree64f_32f,
                                                      p8_mksIIRFree64f_32f};
// Has the function type and the record type of the table above, so the compiler cannot notice if
// the two are mixed up.
MkIIRFree64fFn* const mksIIRFree_64f_arraddr[4] = {w7_mksIIRFree_64f, w7_mksIIRFree_64f, v8_mksIIRFree_64f,
                                                   p8_mksIIRFree_64f};

// The index is read anew on each call. As long as it keeps its value, a record is created, run and
// freed by the same form.
int mksIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine) {
  return mksIIRInitAlloc_BiQuad_32f_arraddr[mkJumpIndexForMergedLibs](ppState, pTaps, numBq, pDlyLine);
}
int mksIIRInitAlloc64f_BiQuad_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine) {
  return mksIIRInitAlloc64f_BiQuad_32f_arraddr[mkJumpIndexForMergedLibs](ppState, pTaps, numBq, pDlyLine);
}
// The taps come first and the record second, the reverse of the creating entries; the record is
// the one an earlier InitAlloc call returned.
int mksIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState) {
  return mksIIRSetTaps_32f_arraddr[mkJumpIndexForMergedLibs](pTaps, pState);
}
int mksIIRSetTaps64f_32f(mk64f const* pTaps, IIRState64f_32f* pState) {
  return mksIIRSetTaps64f_32f_arraddr[mkJumpIndexForMergedLibs](pTaps, pState);
}
int mksIIR_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState_32f* pState) {
  return mksIIR_32f_arraddr[mkJumpIndexForMergedLibs](pSrc, pDst, len, pState);
}
// Samples are float on both sides while taps and record are double, so the record must come from
// the 64f creator, not the 32f one.
int mksIIR64f_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState64f_32f* pState) {
  return mksIIR64f_32f_arraddr[mkJumpIndexForMergedLibs](pSrc, pDst, len, pState);
}
int mksIIRFree_32f(IIRState_32f* pState) { return mksIIRFree_32f_arraddr[mkJumpIndexForMergedLibs](pState); }
int mksIIRFree64f_32f(IIRState64f_32f* pState) { return mksIIRFree64f_32f_arraddr[mkJumpIndexForMergedLibs](pState); }
int mksIIRFree_64f(IIRState64f_32f* pState) { return mksIIRFree_64f_arraddr[mkJumpIndexForMergedLibs](pState); }
