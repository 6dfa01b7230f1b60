// SSE2 forms (`w7_`) of the complex-signal IIR kernels: both families.
#include <emmintrin.h>

#include <cstring>

#include "kernels/iir/IIRComplexKernels.h"

#include "kernels/iir/IIRComplexBody.h"
#include "kernels/simd/Sse2.h"

// The sample type of pSrc picks the template instance, while the work array keeps the tap
// precision. As in the scalar reference, pSrc starts order samples before the block, so order +
// len samples must be readable.
void w7_ownsIIRxAR_64fc(mk64fc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order) {
  iirc::XAR64c(pSrc, pWork, len, xTaps, order);
}
void w7_ownsIIRxAR64fc_32fc(mk32fc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order) {
  iirc::XAR64c(pSrc, pWork, len, xTaps, order);
}
void w7_ownsIIRxAR64fc_32sc(mk32sc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order) {
  iirc::XAR64c(pSrc, pWork, len, xTaps, order);
}
void w7_ownsIIRxAR64fc_16sc(mk16sc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order) {
  iirc::XAR64c(pSrc, pWork, len, xTaps, order);
}
// Without a conversion the outputs stay in pDst, which is the history array as well: its first
// order values are the earlier outputs the feedback starts from. The typed null stands where the
// other variants pass a converted output array.
void w7_ownsIIRyAR_64fc(mk64fc const* pWork, mk64fc* pDst, int len, mk64f const* yTaps, int order) {
  iirc::YAR64c(pWork, pDst, len, yTaps, order, static_cast<mk64fc*>(nullptr), iirc::C64{});
}
// pHist keeps the double outputs that the feedback reads and pDst gets the float copies, so the
// narrowing does not enter the recursion.
void w7_ownsIIRyAR64fc_32fc(mk64fc const* pWork, mk64fc* pHist, int len, mk64f const* yTaps, int order, mk32fc* pDst) {
  iirc::YAR64c(pWork, pHist, len, yTaps, order, pDst, iirc::C64To32f{});
}
// The scale is worked out once from sf before the block starts and travels inside the converter,
// so the shared kernel needs no sf of its own.
void w7_ownsIIRyAR64fc_32sc(mk64fc const* pWork, mk64fc* pHist, int len, mk64f const* yTaps, int order, mk32sc* pDst,
                            int sf) {
  iirc::YAR64c(pWork, pHist, len, yTaps, order, pDst, iirc::C64To32s{iir::ScaleD(sf)});
}
void w7_ownsIIRyAR64fc_16sc(mk64fc const* pWork, mk64fc* pHist, int len, mk64f const* yTaps, int order, mk16sc* pDst,
                            int sf) {
  iirc::YAR64c(pWork, pHist, len, yTaps, order, pDst, iirc::C64To16s{iir::ScaleD(sf)});
}
// The sample is widened to the tap precision, AROne64c steps the delay line in pState, and the
// result is stored without rounding. One call stands for one sample, so calls must follow the
// order of the stream.
void w7_ownsIIRAROne_64fc(mk64fc x, mk64fc* pDst, IIRState64f_32f* pState) {
  iirc::Put(pDst, iirc::AROne64c(iirc::In<mk64f>(x), pState));
}
void w7_ownsIIRAROne64fc_32fc(mk32fc x, mk32fc* pDst, IIRState64f_32f* pState) {
  iirc::C64To32f{}(pDst, iirc::AROne64c(iirc::In<mk64f>(x), pState));
}
void w7_ownsIIRAROne64fc_32fc_64fc(mk32fc x, mk32fc* pDst, mk64fc* pDst64, IIRState64f_32f* pState) {
  // Kept in a variable because AROne64c advances the delay line: a second call for the second
  // output would filter the same sample twice.
  auto const y = iirc::AROne64c(iirc::In<mk64f>(x), pState);
  // At order 0 there is no feedback and so no history to extend; pDst64 is then left untouched and
  // the caller must not rely on its content.
  if (pState->order > 0) iirc::Put(pDst64, y);
  iirc::C64To32f{}(pDst, y);
}
// reserved goes to ScaleD together with sf, whereas the block kernels build their scale from sf
// alone.
void w7_ownsIIRAROne64fc_32sc(mk32sc x, mk32sc* pDst, IIRState64f_32f* pState, int reserved, int sf) {
  iirc::C64To32s{iir::ScaleD(sf, reserved)}(pDst, iirc::AROne64c(iirc::In<mk64f>(x), pState));
}
void w7_ownsIIRAROne64fc_32sc_64fc(mk32sc x, mk32sc* pDst, mk64fc* pDst64, IIRState64f_32f* pState, int reserved,
                                   int sf) {
  auto const y = iirc::AROne64c(iirc::In<mk64f>(x), pState);
  if (pState->order > 0) iirc::Put(pDst64, y);
  iirc::C64To32s{iir::ScaleD(sf, reserved)}(pDst, y);
}
void w7_ownsIIRAROne64fc_16sc(mk16sc x, mk16sc* pDst, IIRState64f_32f* pState, int reserved, int sf) {
  iirc::C64To16s{iir::ScaleD(sf, reserved)}(pDst, iirc::AROne64c(iirc::In<mk64f>(x), pState));
}
void w7_ownsIIRAROne64fc_16sc_64fc(mk16sc x, mk16sc* pDst, mk64fc* pDst64, IIRState64f_32f* pState, int reserved,
                                   int sf) {
  auto const y = iirc::AROne64c(iirc::In<mk64f>(x), pState);
  if (pState->order > 0) iirc::Put(pDst64, y);
  iirc::C64To16s{iir::ScaleD(sf, reserved)}(pDst, y);
}
// The whole cascade runs in this one call; in the variants below, the conversion is applied to the
// returned output after the last section, not between sections.
void w7_ownsIIRBQOne_64fc(mk64fc x, mk64fc* pDst, IIRState64f_32f* pState) {
  iirc::Put(pDst, iirc::BQOne64c(iirc::In<mk64f>(x), pState));
}
void w7_ownsIIRBQOne64fc_32fc(mk32fc x, mk32fc* pDst, IIRState64f_32f* pState) {
  iirc::C64To32f{}(pDst, iirc::BQOne64c(iirc::In<mk64f>(x), pState));
}
void w7_ownsIIRBQOne64fc_32sc(mk32sc x, mk32sc* pDst, IIRState64f_32f* pState, int reserved, int sf) {
  iirc::C64To32s{iir::ScaleD(sf, reserved)}(pDst, iirc::BQOne64c(iirc::In<mk64f>(x), pState));
}
void w7_ownsIIRBQOne64fc_16sc(mk16sc x, mk16sc* pDst, IIRState64f_32f* pState, int reserved, int sf) {
  iirc::C64To16s{iir::ScaleD(sf, reserved)}(pDst, iirc::BQOne64c(iirc::In<mk64f>(x), pState));
}
void w7_ownsIIRxAR_32fc(mk32fc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order) {
  iirc::XAR32c(pSrc, pWork, len, xTaps, order);
}
void w7_ownsIIRxAR32fc_16sc(mk16sc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order) {
  iirc::XAR32c(pSrc, pWork, len, xTaps, order);
}
void w7_ownsIIRyAR_32fc(mk32fc const* pWork, mk32fc* pDst, int len, mk32f const* yTaps, int order) {
  iirc::YAR32c(pWork, pDst, len, yTaps, order, static_cast<mk32fc*>(nullptr), iirc::C32{});
}
// Here too the feedback reads pHist, in float, and the 16-bit values in pDst are a scaled copy
// that is not read back.
void w7_ownsIIRyAR32fc_16sc(mk32fc const* pWork, mk32fc* pHist, int len, mk32f const* yTaps, int order, mk16sc* pDst,
                            int sf) {
  iirc::YAR32c(pWork, pHist, len, yTaps, order, pDst, iirc::C32To16s{iir::ScaleF(sf)});
}
void w7_ownsIIRAROne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState) {
  iirc::Put(pDst, iirc::AROne32c(iirc::In<mk32f>(x), pState));
}
void w7_ownsIIRAROne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf) {
  iirc::C32To16s{iir::ScaleF(sf)}(pDst, iirc::AROne32c(iirc::In<mk32f>(x), pState));
}
void w7_ownsIIRAROne32fc_16sc_32fc(mk16sc x, mk16sc* pDst, mk32fc* pDst32, IIRState_32f* pState, int sf) {
  auto const y = iirc::AROne32c(iirc::In<mk32f>(x), pState);
  // Unlike the double-tap variants this store has no order test: pDst32 is written at order 0 too,
  // so it must point to writable memory for every order.
  iirc::Put(pDst32, y);
  iirc::C32To16s{iir::ScaleF(sf)}(pDst, y);
}
void w7_ownsIIRBQOne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState) {
  iirc::Put(pDst, iirc::BQOne32c(iirc::In<mk32f>(x), pState));
}
void w7_ownsIIRBQOne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf) {
  iirc::C32To16s{iir::ScaleF(sf)}(pDst, iirc::BQOne32c(iirc::In<mk32f>(x), pState));
}
