// Dispatch tables and public entry points of the magnitude and phase routines.
#include "kernels/mksMagnitude.h"

// The same index reads all three tables, so they must keep one order: SSE2 in slots 0 and 1, SSSE3
// in 2, SSE4.1 in 3.
MkMagnitude32fcFn* const mksMagnitude_32fc_arraddr[4] = {w7_mksMagnitude_32fc, w7_mksMagnitude_32fc,
                                                         v8_mksMagnitude_32fc, p8_mksMagnitude_32fc};
MkMagnitude64fcFn* const mksMagnitude_64fc_arraddr[4] = {w7_mksMagnitude_64fc, w7_mksMagnitude_64fc,
                                                         v8_mksMagnitude_64fc, p8_mksMagnitude_64fc};
MkPhase32fcFn* const mksPhase_32fc_arraddr[4] = {w7_mksPhase_32fc, w7_mksPhase_32fc, v8_mksPhase_32fc,
                                                 p8_mksPhase_32fc};

// Nothing is checked here: src, dst and len go on as given, and the status is whatever the
// selected form returns.
int mksMagnitude_32fc(mk32fc const* src, mk32f* dst, int len) {
  return mksMagnitude_32fc_arraddr[mkJumpIndexForMergedLibs](src, dst, len);
}
int mksMagnitude_64fc(mk64fc const* src, mk64f* dst, int len) {
  return mksMagnitude_64fc_arraddr[mkJumpIndexForMergedLibs](src, dst, len);
}
int mksPhase_32fc(mk32fc const* src, mk32f* dst, int len) {
  return mksPhase_32fc_arraddr[mkJumpIndexForMergedLibs](src, dst, len);
}
