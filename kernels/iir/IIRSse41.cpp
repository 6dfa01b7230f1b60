// SSE4.1 forms (`p8_`) of the IIR filters: the SSSE3 code built for SSE4.1.
#include <emmintrin.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kernels/iir/IIRKernels.h"
#include "kernels/iir/mksIIR.h"
#include "kernels/mkMemory.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

#pragma GCC target("sse4.1")

#include "kernels/iir/IIRBody.h"
#include "kernels/simd/Sse41.h"

namespace {
struct IIRSse41Form : mksimd::Sse41 {
  // Also settles the constant D of the single-precision feedback table: true gives D = 0, and the
  // y kernels then add every output's own feed-forward value. Table and kernel must agree on this,
  // or that value would be counted twice or dropped.
  static constexpr bool kDf1Cascade = true;
  // Blocks obtained here must go back through Free below, since both belong to the same p8_
  // allocator.
  static mk8u* Malloc(int n) { return p8_mksMalloc_8u(n); }
  static void Free(void* p) { p8_mksFree(p); }
  static int Copy32f(mk32f const* s, mk32f* d, int n) { return p8_mksCopy_32f(s, d, n); }
  static int Copy64f(mk64f const* s, mk64f* d, int n) { return p8_mksCopy_64f(s, d, n); }
  static int Zero32f(mk32f* d, int n) { return p8_mksZero_32f(d, n); }
  static int Zero64f(mk64f* d, int n) { return p8_mksZero_64f(d, n); }
  // The factor sits between source and destination, unlike the copies, where the destination comes
  // second.
  static int MulC32f(mk32f const* s, mk32f v, mk32f* d, int n) { return p8_mksMulC_32f(s, v, d, n); }
};
using F = IIRSse41Form;
}  // namespace

int p8_mksIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine) {
  return iir::InitAlloc_BiQuad_32f<F>(ppState, pTaps, numBq, pDlyLine);
}
int p8_mksIIRInitAlloc64f_BiQuad_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine) {
  return iir::InitAlloc64f_BiQuad_32f<F>(ppState, pTaps, numBq, pDlyLine);
}
// Tables are rebuilt in this form's layout, so the record must come from a p8_ creation; the delay
// line survives and the output runs on without a reset.
int p8_mksIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState) { return iir::SetTaps_32f<F>(pTaps, pState); }
int p8_mksIIRSetTaps64f_32f(mk64f const* pTaps, IIRState64f_32f* pState) {
  return iir::SetTaps64f_32f<F>(pTaps, pState);
}
int p8_mksIIR_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState_32f* pState) {
  return iir::Filter_32f<F>(pSrc, pDst, len, pState);
}
int p8_mksIIR64f_32f(mk32f const* pSrc, mk32f* pDst, int len, IIRState64f_32f* pState) {
  return iir::Filter64f_32f<F>(pSrc, pDst, len, pState);
}
int p8_mksIIRFree_32f(IIRState_32f* pState) {
  // One release serves the three single-precision kinds; the list is what keeps a record of
  // another kind from being freed here.
  return iir::Release<F>(pState, {mkIIRIdAR_32f, mkIIRIdBQ_32f, mkIIRIdBQDF1_32f});
}
int p8_mksIIRFree64f_32f(IIRState64f_32f* pState) {
  return iir::Release<F>(pState, {mkIIRIdAR64f_32f, mkIIRIdBQ64f_32f});
}
// Signal filters in double precision share the type IIRState64f_32f with those of
// p8_mksIIRFree64f_32f, so the compiler cannot tell them apart. Only the id does, and the two
// lists have no id in common.
int p8_mksIIRFree_64f(IIRState64f_32f* pState) { return iir::Release<F>(pState, {mkIIRIdAR_64f, mkIIRIdBQ_64f}); }
void p8_ownsIIRxBQ_32f(mk32f const* pSrc, mk32f* pWork, int len, mk32f const* xTaps) {
  iir::XBQ32(pSrc, pWork, len, xTaps);
}
// Samples enter unscaled; the scale factor is applied only when the y kernel converts its results.
void p8_ownsIIRxBQ_32f_16s(mk16s const* pSrc, mk32f* pWork, int len, mk32f const* xTaps) {
  iir::XBQ32(pSrc, pWork, len, xTaps);
}
void p8_ownsIIRxBQ_64f(mk64f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps) {
  iir::XBQ64(pSrc, pWork, len, xTaps);
}
void p8_ownsIIRxBQ64f_32f(mk32f const* pSrc, mk64f* pWork, int len, mk64f const* xTaps) {
  iir::XBQ64(pSrc, pWork, len, xTaps);
}
void p8_ownsIIRxBQ64f_32s(mk32s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps) {
  iir::XBQ64(pSrc, pWork, len, xTaps);
}
void p8_ownsIIRxBQ64f_16s(mk16s const* pSrc, mk64f* pWork, int len, mk64f const* xTaps) {
  iir::XBQ64(pSrc, pWork, len, xTaps);
}
void p8_ownsIIRyBQ_32f(mk32f const* pWork, mk32f* pY, int len, mk32f const* yTaps) {
  iir::YBQ32<F>(pWork, pY, len, yTaps, iir::NoOut{});
}
// The factor 2^-sf is worked out once per call and carried in the functor. With sf = 3 a result of
// 100 becomes 12.5 and is stored as 12 under round-to-nearest-even; with sf = -1 a result of 20000
// becomes 40000 and saturates to 32767.
void p8_ownsIIRyBQ_32f_16s(mk32f const* pWork, mk32f* pHist, int len, mk32f const* yTaps, mk16s* pDst, int sf) {
  iir::YBQ32<F>(pWork, pHist, len, yTaps, iir::Out16sF{pDst, iir::ScaleF(sf)});
}
void p8_ownsIIRyBQ_64f(mk64f const* pWork, mk64f* pY, int len, mk64f const* yTaps) {
  iir::YBQ64(pWork, pY, len, yTaps, iir::NoOut{});
}
// Narrowing to single touches only what goes to pDst; the feedback continues from the double
// values, so output rounding does not build up in the filter.
void p8_ownsIIRyBQ64f_32f(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32f* pDst) {
  iir::YBQ64(pWork, pHist, len, yTaps, iir::Out32f{pDst});
}
// Scaling comes before saturation: 3000000000 with sf = 0 is stored as 2147483647, while sf = 1
// gives 1500000000, which fits.
void p8_ownsIIRyBQ64f_32s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk32s* pDst, int sf) {
  iir::YBQ64(pWork, pHist, len, yTaps, iir::Out32s{pDst, iir::ScaleD(sf)});
}
void p8_ownsIIRyBQ64f_16s(mk64f const* pWork, mk64f* pHist, int len, mk64f const* yTaps, mk16s* pDst, int sf) {
  iir::YBQ64(pWork, pHist, len, yTaps, iir::Out16s{pDst, iir::ScaleD(sf)});
}
void p8_ownsIIRBQOne_32f(mk32f x, mk32f* pDst, IIRState_32f* pState) { *pDst = iir::BQOne32(x, pState); }
// Every 16-bit integer is exact in single precision, so the cast loses nothing.
void p8_ownsIIRBQOne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* pState, int sf) {
  *pDst = iir::Sat16(iir::BQOne32(mk32f(x), pState) * iir::ScaleF(sf));
}
void p8_ownsIIRBQOne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* pState) { *pDst = iir::BQOne64(x, pState); }
void p8_ownsIIRBQOne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* pState) { *pDst = mk32f(iir::BQOne64(x, pState)); }
void p8_ownsIIRBQOne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* pState, int reserved, int sf) {
  *pDst = iir::Sat32(iir::BQOne64(x, pState) * iir::ScaleD(sf, reserved));
}
void p8_ownsIIRBQOne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* pState, int reserved, int sf) {
  *pDst = iir::Sat16(iir::BQOne64(x, pState) * iir::ScaleD(sf, reserved));
}
// Consumes exactly two samples, so the caller must have both available; j is handed on, whereas
// the single-precision variant below fixes it at 0.
void p8_ownsIIRBQTwo_64f(mk64f const* pSrc, mk64f* pDst, int j, IIRState64f_32f const* pState) {
  iir::BQTwo64(pSrc[0], pSrc[1], pDst, j, pState);
}
void p8_ownsIIRBQTwo64f_32f(mk32f const* pSrc, mk64f* pDst, IIRState64f_32f const* pState) {
  iir::BQTwo64(pSrc[0], pSrc[1], pDst, 0, pState);
}
// Single steps run until pDst reaches a 16-byte boundary: a destination at 8 modulo 16 takes two
// of them. The grouping of the sums, and so the last bits, can depend on the destination address.
void p8_onwsIIRBQDF1_32f(mk32f const* pSrc, mk32f* pDst, int len, mk32f const* pTable, mk32f* pHist) {
  iir::BQDF1_32f(pSrc, pDst, len, pTable, pHist);
}
// Both channels share len but keep their own table and history. Only the alignment of pDst1
// decides how many single steps come first.
void p8_onwsIIRBQDF1_ch2_32f(mk32f const* pSrc1, mk32f const* pSrc2, mk32f* pDst1, mk32f* pDst2, int len,
                             mk32f const* pTable1, mk32f const* pTable2, mk32f* pHist1, mk32f* pHist2) {
  iir::BQDF1_ch2_32f(pSrc1, pSrc2, pDst1, pDst2, len, pTable1, pTable2, pHist1, pHist2);
}
void p8_ownsIIRxAR_64f(mk64f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order) {
  // The class selects how the feed-forward sums are grouped, which can change the last bits. An
  // address ending in hex 10 gives 0, one ending in 18 gives 1 (8 modulo 16), and one ending in 14
  // gives 2 (off an 8-byte boundary).
  iir::XAR64(pSrc, pW, count, xTaps, order, iir::AddressClass(pSrc));
}
void p8_ownsIIRxAR64f_32f(mk32f const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order) {
  // Class 0 whatever the address: the distinction applies to double input only.
  iir::XAR64(pSrc, pW, count, xTaps, order, 0);
}
void p8_ownsIIRyAR_64f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order) {
  iir::YAR64(pW, pY, count, yTaps, order, iir::NoOut{});
}
void p8_ownsIIRyAR64f_32f(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32f* pDst) {
  iir::YAR64(pW, pY, count, yTaps, order, iir::Out32f{pDst});
}
// The size is 64 bits wide so that a block too large for an int can still be expressed and refused
// by the caller. The status is success for any numBq; a bad count is not reported here.
int p8_ownsIIRGetStateSize_BiQuad_32f(int numBq, mk64s* pSize, int id) {
  *pSize = iir::StateSizeBQ32<F>(numBq, id);
  return mkStsNoErr;
}
int p8_ownsIIRGetStateSize_BiQuad_64f(int numBq, mk64s* pSize, int id) {
  *pSize = iir::StateSizeBQ64(numBq, id);
  return mkStsNoErr;
}
int p8_ownsIIRInitAlloc_BiQuad_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine,
                                   int id) {
  return iir::InitAllocBQ32<F>(ppState, pTaps, numBq, pDlyLine, id);
}
// The id is a parameter because two kinds of cascade share this record type, and it later decides
// which Free accepts the record.
int p8_ownsIIRInitAlloc_BiQuad_64f(IIRState64f_32f** ppState, mk64f const* pTaps, int numBq, mk64f const* pDlyLine,
                                   int id) {
  return iir::InitAllocBQ64<F>(ppState, pTaps, numBq, pDlyLine, id);
}
int p8_ownsIIRInitAlloc_BiQuad_DF1_32f(IIRState_32f** ppState, mk32f const* pTaps, int numBq, mk32f const* pDlyLine) {
  return iir::InitAllocBQDF1<F>(ppState, pTaps, numBq, pDlyLine);
}
int p8_ownsIIRSetDlyLine_32f(IIRState_32f* pState, mk32f const* pDlyLine) {
  return iir::SetDly_32f<F>(pState, pDlyLine);
}
int p8_ownsIIRSetDlyLine_64f(IIRState64f_32f* pState, mk64f const* pDlyLine) {
  return iir::SetDly_64f<F>(pState, pDlyLine);
}
int p8_ownsIIRSetTaps_BiQuad_32f(mk32f const* pTaps, IIRState_32f* pState) {
  return iir::SetTapsBQ_32f<F>(pTaps, pState);
}
int p8_ownsIIRSetTaps_BiQuad_64f(mk64f const* pTaps, IIRState64f_32f* pState) {
  return iir::SetTapsBQ_64f(pTaps, pState);
}
int p8_ownsIIRSetTaps_BiQuad_DF1_32f(mk32f const* pTaps, IIRState_32f* pState) {
  return iir::SetTapsBQDF1_32f<F>(pTaps, pState);
}
void p8_ownsIIRxAR64f_32s(mk32s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order) {
  iir::XAR64(pSrc, pW, count, xTaps, order, 0);
}
void p8_ownsIIRxAR64f_16s(mk16s const* pSrc, mk64f* pW, int count, mk64f const* xTaps, int order) {
  iir::XAR64(pSrc, pW, count, xTaps, order, 0);
}
void p8_ownsIIRyAR64f_32s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk32s* pDst, int sf) {
  iir::YAR64(pW, pY, count, yTaps, order, iir::Out32s{pDst, iir::ScaleD(sf)});
}
// Unlike the biquad and single-precision kernels, this conversion turns NaN into the upper bound,
// 32767, instead of -32768. The one-sample versions use Sat16Upper to match, so a block and its
// leftover samples agree.
void p8_ownsIIRyAR64f_16s(mk64f const* pW, mk64f* pY, int count, mk64f const* yTaps, int order, mk16s* pDst, int sf) {
  iir::YAR64(pW, pY, count, yTaps, order, iir::Out16sUpper{pDst, iir::ScaleD(sf)});
}
void p8_ownsIIRAROne_64f(mk64f x, mk64f* pDst, IIRState64f_32f* pState) { *pDst = iir::AROne<mk64f>(x, pState); }
void p8_ownsIIRAROne64f_32f(mk32f x, mk32f* pDst, IIRState64f_32f* pState) {
  *pDst = mk32f(iir::AROne<mk64f>(x, pState));
}
// The step runs once and its stored double is then narrowed; a second AROne call would advance the
// filter again. The comma fixes the order, so *pDst64 is written before it is read.
void p8_ownsIIRAROne64f_32f_64f(mk32f x, mk32f* pDst, mk64f* pDst64, IIRState64f_32f* pState) {
  *pDst64 = iir::AROne<mk64f>(x, pState), *pDst = mk32f(*pDst64);
}
void p8_ownsIIRAROne64f_32s(mk32s x, mk32s* pDst, IIRState64f_32f* pState, int reserved, int sf) {
  *pDst = iir::Sat32(iir::AROne<mk64f>(x, pState) * iir::ScaleD(sf, reserved));
}
// The double output receives the unscaled result; sf affects the integer only.
void p8_ownsIIRAROne64f_32s_64f(mk32s x, mk32s* pDst, mk64f* pDst64, IIRState64f_32f* pState, int reserved, int sf) {
  *pDst64 = iir::AROne<mk64f>(x, pState), *pDst = iir::Sat32(*pDst64 * iir::ScaleD(sf, reserved));
}
void p8_ownsIIRAROne64f_16s(mk16s x, mk16s* pDst, IIRState64f_32f* pState, int reserved, int sf) {
  *pDst = iir::Sat16Upper(iir::AROne<mk64f>(x, pState) * iir::ScaleD(sf, reserved));
}
void p8_ownsIIRAROne64f_16s_64f(mk16s x, mk16s* pDst, mk64f* pDst64, IIRState64f_32f* pState, int reserved, int sf) {
  *pDst64 = iir::AROne<mk64f>(x, pState), *pDst = iir::Sat16Upper(*pDst64 * iir::ScaleD(sf, reserved));
}
// The grouping of the sums follows the source address modulo 16, divided by 4: an address ending
// in hex 1c gives 12 / 4 = 3. Equal samples at different addresses may therefore differ in the
// last bits.
void p8_ownsIIRxAR_32f(mk32f const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order) {
  iir::XAR32Form<F>(pSrc, pW, count, xTaps, order);
}
void p8_ownsIIRxAR32f_16s(mk16s const* pSrc, mk32f* pW, int count, mk32f const* xTaps, int order) {
  iir::XAR32(pSrc, pW, count, xTaps, order);
}
void p8_ownsIIRyAR_32f(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order) {
  iir::YAR32<F>(pW, pY, count, yTaps, order, iir::Out32fNone{});
}
void p8_ownsIIRyAR32f_16s(mk32f const* pW, mk32f* pY, int count, mk32f const* yTaps, int order, mk16s* pDst, int sf) {
  iir::YAR32<F>(pW, pY, count, yTaps, order, iir::Out16sF{pDst, iir::ScaleF(sf)});
}
void p8_ownsIIRAROne_32f(mk32f x, mk32f* pDst, IIRState_32f* pState) { *pDst = iir::AROne(x, pState); }
// The cast also makes AROne work on a single-precision sample, matching the single-precision taps
// of the record.
void p8_ownsIIRAROne32f_16s(mk16s x, mk16s* pDst, IIRState_32f* pState, int sf) {
  *pDst = iir::Sat16(iir::AROne(mk32f(x), pState) * iir::ScaleF(sf));
}
void p8_ownsIIRAROne32f_16s_32f(mk16s x, mk16s* pDst, mk32f* pDst32, IIRState_32f* pState, int sf) {
  *pDst32 = iir::AROne(mk32f(x), pState), *pDst = iir::Sat16(*pDst32 * iir::ScaleF(sf));
}
int p8_ownsIIRInitAlloc_32f(IIRState_32f** ppState, mk32f const* pTaps, int order, mk32f const* pDlyLine) {
  return iir::InitAllocAR<F>(ppState, pTaps, order, pDlyLine, mkIIRIdAR_32f);
}
int p8_ownsIIRInitAlloc64f_32f(IIRState64f_32f** ppState, mk64f const* pTaps, int order, mk64f const* pDlyLine) {
  return iir::InitAllocAR<F>(ppState, pTaps, order, pDlyLine, mkIIRIdAR64f_32f);
}
int p8_ownsIIRSetTaps_32f(mk32f const* pTaps, IIRState_32f* pState) {
  // Four is the number of floats in a 16-byte register. D is 0 here because kDf1Cascade is true,
  // as YAR32<F> expects.
  return iir::SetTapsAR<mk32f, 4>(pTaps, pState, F::kDf1Cascade ? 0.0f : 1.0f);
}
int p8_ownsIIRSetTaps_64f(mk64f const* pTaps, IIRState64f_32f* pState) {
  // Two doubles fill a register, and D stays 1 regardless of the form; YAR64 accordingly takes no
  // form parameter.
  return iir::SetTapsAR<mk64f, 2>(pTaps, pState, 1.0);
}
