// Dispatch tables and public entry points of the minimum and maximum routines.
#include "kernels/mksMinMax.h"

MkMax32fFn* const mksMax_32f_arraddr[4] = {w7_mksMax_32f, w7_mksMax_32f, v8_mksMax_32f, p8_mksMax_32f};
MkMax32fFn* const mksMin_32f_arraddr[4] = {w7_mksMin_32f, w7_mksMin_32f, v8_mksMin_32f, p8_mksMin_32f};
MkIndx32fFn* const mksMaxIndx_32f_arraddr[4] = {w7_mksMaxIndx_32f, w7_mksMaxIndx_32f, v8_mksMaxIndx_32f,
                                                p8_mksMaxIndx_32f};
MkIndx32fFn* const mksMinIndx_32f_arraddr[4] = {w7_mksMinIndx_32f, w7_mksMinIndx_32f, v8_mksMinIndx_32f,
                                                p8_mksMinIndx_32f};
MkMinMax32fFn* const mksMinMax_32f_arraddr[4] = {w7_mksMinMax_32f, w7_mksMinMax_32f, v8_mksMinMax_32f,
                                                 p8_mksMinMax_32f};
MkMaxEvery32fFn* const mksMaxEvery_32f_I_arraddr[4] = {w7_mksMaxEvery_32f_I, w7_mksMaxEvery_32f_I, v8_mksMaxEvery_32f_I,
                                                       p8_mksMaxEvery_32f_I};

int mksMax_32f(mk32f const* src, int len, mk32f* max) {
  return mksMax_32f_arraddr[mkJumpIndexForMergedLibs](src, len, max);
}
int mksMin_32f(mk32f const* src, int len, mk32f* min) {
  return mksMin_32f_arraddr[mkJumpIndexForMergedLibs](src, len, min);
}
int mksMaxIndx_32f(mk32f const* src, int len, mk32f* max, int* index) {
  return mksMaxIndx_32f_arraddr[mkJumpIndexForMergedLibs](src, len, max, index);
}
int mksMinIndx_32f(mk32f const* src, int len, mk32f* min, int* index) {
  return mksMinIndx_32f_arraddr[mkJumpIndexForMergedLibs](src, len, min, index);
}
int mksMinMax_32f(mk32f const* src, int len, mk32f* min, mk32f* max) {
  return mksMinMax_32f_arraddr[mkJumpIndexForMergedLibs](src, len, min, max);
}
int mksMaxEvery_32f_I(mk32f const* src, mk32f* srcDst, int len) {
  return mksMaxEvery_32f_I_arraddr[mkJumpIndexForMergedLibs](src, srcDst, len);
}
