// Dispatch table and public entry point of the double-precision threshold.
#include "kernels/mksThreshold.h"

MkThresholdLT64fIFn* const mksThreshold_LT_64f_I_arraddr[4] = {w7_mksThreshold_LT_64f_I, w7_mksThreshold_LT_64f_I,
                                                               v8_mksThreshold_LT_64f_I, p8_mksThreshold_LT_64f_I};

int mksThreshold_LT_64f_I(mk64f* srcDst, int len, mk64f level) {
  return mksThreshold_LT_64f_I_arraddr[mkJumpIndexForMergedLibs](srcDst, len, level);
}
