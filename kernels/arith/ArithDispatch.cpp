// Dispatch tables and public entry points of the element-wise arithmetic. Each entry jumps to
// the build chosen at start-up (slots 0 and 1 the SSE2 form) and returns its status untouched.

#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

// The position in a table is the build index: 0 and 1 select `w7_`, 2 selects `v8_` and 3 selects
// `p8_`. Every table must keep this order, because one shared index serves them all.
MkUnary32fFn* const mksAbs_32f_arraddr[4] = {w7_mksAbs_32f, w7_mksAbs_32f, v8_mksAbs_32f, p8_mksAbs_32f};
MkUnaryI32fFn* const mksAbs_32f_I_arraddr[4] = {w7_mksAbs_32f_I, w7_mksAbs_32f_I, v8_mksAbs_32f_I, p8_mksAbs_32f_I};
// Add, Sub and Mul share one function type, so the compiler would accept an entry of one operation
// in the table of another.
MkBinary32fFn* const mksAdd_32f_arraddr[4] = {w7_mksAdd_32f, w7_mksAdd_32f, v8_mksAdd_32f, p8_mksAdd_32f};
MkBinaryI32fFn* const mksAdd_32f_I_arraddr[4] = {w7_mksAdd_32f_I, w7_mksAdd_32f_I, v8_mksAdd_32f_I, p8_mksAdd_32f_I};
MkConst32fFn* const mksAddC_32f_arraddr[4] = {w7_mksAddC_32f, w7_mksAddC_32f, v8_mksAddC_32f, p8_mksAddC_32f};
MkConstI32fFn* const mksAddC_32f_I_arraddr[4] = {w7_mksAddC_32f_I, w7_mksAddC_32f_I, v8_mksAddC_32f_I,
                                                 p8_mksAddC_32f_I};
MkBinary32fFn* const mksSub_32f_arraddr[4] = {w7_mksSub_32f, w7_mksSub_32f, v8_mksSub_32f, p8_mksSub_32f};
MkBinaryI32fFn* const mksSub_32f_I_arraddr[4] = {w7_mksSub_32f_I, w7_mksSub_32f_I, v8_mksSub_32f_I, p8_mksSub_32f_I};
MkBinary32fFn* const mksMul_32f_arraddr[4] = {w7_mksMul_32f, w7_mksMul_32f, v8_mksMul_32f, p8_mksMul_32f};
MkBinary32fcFn* const mksMul_32fc_arraddr[4] = {w7_mksMul_32fc, w7_mksMul_32fc, v8_mksMul_32fc, p8_mksMul_32fc};
MkConstI32fFn* const mksMulC_32f_I_arraddr[4] = {w7_mksMulC_32f_I, w7_mksMulC_32f_I, v8_mksMulC_32f_I,
                                                 p8_mksMulC_32f_I};
MkConstI64fFn* const mksMulC_64f_I_arraddr[4] = {w7_mksMulC_64f_I, w7_mksMulC_64f_I, v8_mksMulC_64f_I,
                                                 p8_mksMulC_64f_I};
// Has the same type as the plain two-source operations, although the last array is read as well as
// written. The type does not show that difference.
MkBinary32fFn* const mksAddProduct_32f_arraddr[4] = {w7_mksAddProduct_32f, w7_mksAddProduct_32f, v8_mksAddProduct_32f,
                                                     p8_mksAddProduct_32f};
MkBinary32fcFn* const mksAddProduct_32fc_arraddr[4] = {w7_mksAddProduct_32fc, w7_mksAddProduct_32fc,
                                                       v8_mksAddProduct_32fc, p8_mksAddProduct_32fc};
MkUnary32fFn* const mksSqr_32f_arraddr[4] = {w7_mksSqr_32f, w7_mksSqr_32f, v8_mksSqr_32f, p8_mksSqr_32f};
MkUnaryI32fFn* const mksSqr_32f_I_arraddr[4] = {w7_mksSqr_32f_I, w7_mksSqr_32f_I, v8_mksSqr_32f_I, p8_mksSqr_32f_I};
// Shares its type with the in-place absolute value and square, so only the names keep these rows
// apart.
MkUnaryI32fFn* const mksFlip_32f_I_arraddr[4] = {w7_mksFlip_32f_I, w7_mksFlip_32f_I, v8_mksFlip_32f_I,
                                                 p8_mksFlip_32f_I};

// Arguments are passed on unchecked, since the selected kernel validates them. The index is not
// range-checked either and must lie in 0..3.
int mksAbs_32f(mk32f const* src, mk32f* dst, int len) {
  return mksAbs_32f_arraddr[mkJumpIndexForMergedLibs](src, dst, len);
}
// The index is read anew on each call, so it has to be settled before kernels are used if results
// from different builds are not to mix.
int mksAbs_32f_I(mk32f* srcDst, int len) { return mksAbs_32f_I_arraddr[mkJumpIndexForMergedLibs](srcDst, len); }
int mksAdd_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return mksAdd_32f_arraddr[mkJumpIndexForMergedLibs](src1, src2, dst, len);
}
int mksAdd_32f_I(mk32f const* src, mk32f* srcDst, int len) {
  return mksAdd_32f_I_arraddr[mkJumpIndexForMergedLibs](src, srcDst, len);
}
int mksAddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len) {
  return mksAddC_32f_arraddr[mkJumpIndexForMergedLibs](src, value, dst, len);
}
// The constant comes first in the in-place forms and second in the out-of-place one, after the
// source.
int mksAddC_32f_I(mk32f value, mk32f* srcDst, int len) {
  return mksAddC_32f_I_arraddr[mkJumpIndexForMergedLibs](value, srcDst, len);
}
// Computes dst = src2 - src1, so the first argument is the one subtracted: 3 and 10 give 7.
int mksSub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return mksSub_32f_arraddr[mkJumpIndexForMergedLibs](src1, src2, dst, len);
}
// Computes srcDst = srcDst - src, the same convention with the second operand overwritten.
int mksSub_32f_I(mk32f const* src, mk32f* srcDst, int len) {
  return mksSub_32f_I_arraddr[mkJumpIndexForMergedLibs](src, srcDst, len);
}
int mksMul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return mksMul_32f_arraddr[mkJumpIndexForMergedLibs](src1, src2, dst, len);
}
// The length counts complex elements, not floats: 1+2i times 3+4i is one element and gives -5+10i.
int mksMul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len) {
  return mksMul_32fc_arraddr[mkJumpIndexForMergedLibs](src1, src2, dst, len);
}
int mksMulC_32f_I(mk32f value, mk32f* srcDst, int len) {
  return mksMulC_32f_I_arraddr[mkJumpIndexForMergedLibs](value, srcDst, len);
}
int mksMulC_64f_I(mk64f value, mk64f* srcDst, int len) {
  return mksMulC_64f_I_arraddr[mkJumpIndexForMergedLibs](value, srcDst, len);
}
// Accumulates, so `srcDst` must hold meaningful values beforehand: 2 and 3 added onto 10 leave 16.
int mksAddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len) {
  return mksAddProduct_32f_arraddr[mkJumpIndexForMergedLibs](src1, src2, srcDst, len);
}
// The accumulating form of the complex product: 1+2i times 3+4i added onto 1+1i gives -4+11i. The
// last bits of the imaginary part may depend on the selected build.
int mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len) {
  return mksAddProduct_32fc_arraddr[mkJumpIndexForMergedLibs](src1, src2, srcDst, len);
}
int mksSqr_32f(mk32f const* src, mk32f* dst, int len) {
  return mksSqr_32f_arraddr[mkJumpIndexForMergedLibs](src, dst, len);
}
int mksSqr_32f_I(mk32f* srcDst, int len) { return mksSqr_32f_I_arraddr[mkJumpIndexForMergedLibs](srcDst, len); }
// Reverses the order of the elements, not their signs: 1, 2, 3 becomes 3, 2, 1. The middle element
// of an odd length stays in place, and a length of 1 succeeds without a change.
int mksFlip_32f_I(mk32f* srcDst, int len) { return mksFlip_32f_I_arraddr[mkJumpIndexForMergedLibs](srcDst, len); }
