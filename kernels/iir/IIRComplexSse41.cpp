// SSE4.1 forms (`p8_`) of the complex-signal IIR kernels: the single family, the SSE2 code.
#include <emmintrin.h>

#include <cstring>

#include "kernels/iir/IIRComplexKernels.h"

#pragma GCC target("sse4.1")

#include "kernels/iir/IIRComplexBody.h"
#include "kernels/simd/Sse41.h"

void p8_ownsIIRxAR_32fc(mk32fc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order) {
  iirc::XAR32c(pSrc, pWork, len, xTaps, order);
}
void p8_ownsIIRxAR32fc_16sc(mk16sc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order) {
  iirc::XAR32c(pSrc, pWork, len, xTaps, order);
}
void p8_ownsIIRyAR_32fc(mk32fc const* pWork, mk32fc* pDst, int len, mk32f const* yTaps, int order) {
  iirc::YAR32c(pWork, pDst, len, yTaps, order, static_cast<mk32fc*>(nullptr), iirc::C32{});
}
// pHist carries the float outputs between blocks; pDst alone is scaled by sf and narrowed, so a
// changed sf does not disturb the recursion.
void p8_ownsIIRyAR32fc_16sc(mk32fc const* pWork, mk32fc* pHist, int len, mk32f const* yTaps, int order, mk16sc* pDst,
                            int sf) {
  iirc::YAR32c(pWork, pHist, len, yTaps, order, pDst, iirc::C32To16s{iir::ScaleF(sf)});
}
void p8_ownsIIRAROne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState) {
  iirc::Put(pDst, iirc::AROne32c(iirc::In<mk32f>(x), pState));
}
void p8_ownsIIRAROne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf) {
  iirc::C32To16s{iir::ScaleF(sf)}(pDst, iirc::AROne32c(iirc::In<mk32f>(x), pState));
}
void p8_ownsIIRAROne32fc_16sc_32fc(mk16sc x, mk16sc* pDst, mk32fc* pDst32, IIRState_32f* pState, int sf) {
  // One filter step feeds both outputs. It changes the delay line, so it must not be repeated for
  // the second store.
  auto const y = iirc::AROne32c(iirc::In<mk32f>(x), pState);
  iirc::Put(pDst32, y);
  iirc::C32To16s{iir::ScaleF(sf)}(pDst, y);
}
void p8_ownsIIRBQOne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState) {
  iirc::Put(pDst, iirc::BQOne32c(iirc::In<mk32f>(x), pState));
}
void p8_ownsIIRBQOne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf) {
  iirc::C32To16s{iir::ScaleF(sf)}(pDst, iirc::BQOne32c(iirc::In<mk32f>(x), pState));
}
