#pragma once
// The complex-signal kernels of the IIR family. They check nothing; no operation of the library
// calls them. The double family (64fc: double taps and sums over complex double, float, 32-bit and
// 16-bit samples) exists in the SSE2 form only; the single family (32fc: float taps and sums over
// complex float and 16-bit samples) in every form, the same code. Tables, records and conversions
// as kernels/iir/IIRComplexBody.h describes them; a record holds complex values of its tap
// precision in its float or double arrays.

#include "kernels/iir/mksIIR.h"

// Double family, SSE2 form.
void w7_ownsIIRxAR_64fc(mk64fc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order);
void w7_ownsIIRxAR64fc_32fc(mk32fc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order);
void w7_ownsIIRxAR64fc_32sc(mk32sc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order);
void w7_ownsIIRxAR64fc_16sc(mk16sc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order);
void w7_ownsIIRyAR_64fc(mk64fc const* pWork, mk64fc* pDst, int len, mk64f const* yTaps, int order);
void w7_ownsIIRyAR64fc_32fc(mk64fc const* pWork, mk64fc* pHist, int len, mk64f const* yTaps, int order, mk32fc* pDst);
void w7_ownsIIRyAR64fc_32sc(mk64fc const* pWork, mk64fc* pHist, int len, mk64f const* yTaps, int order, mk32sc* pDst,
                            int sf);
void w7_ownsIIRyAR64fc_16sc(mk64fc const* pWork, mk64fc* pHist, int len, mk64f const* yTaps, int order, mk16sc* pDst,
                            int sf);
void w7_ownsIIRAROne_64fc(mk64fc x, mk64fc* pDst, IIRState64f_32f* pState);
void w7_ownsIIRAROne64fc_32fc(mk32fc x, mk32fc* pDst, IIRState64f_32f* pState);
void w7_ownsIIRAROne64fc_32fc_64fc(mk32fc x, mk32fc* pDst, mk64fc* pDst64, IIRState64f_32f* pState);
void w7_ownsIIRAROne64fc_32sc(mk32sc x, mk32sc* pDst, IIRState64f_32f* pState, int reserved, int sf);
void w7_ownsIIRAROne64fc_32sc_64fc(mk32sc x, mk32sc* pDst, mk64fc* pDst64, IIRState64f_32f* pState, int reserved,
                                   int sf);
void w7_ownsIIRAROne64fc_16sc(mk16sc x, mk16sc* pDst, IIRState64f_32f* pState, int reserved, int sf);
void w7_ownsIIRAROne64fc_16sc_64fc(mk16sc x, mk16sc* pDst, mk64fc* pDst64, IIRState64f_32f* pState, int reserved,
                                   int sf);
void w7_ownsIIRBQOne_64fc(mk64fc x, mk64fc* pDst, IIRState64f_32f* pState);
void w7_ownsIIRBQOne64fc_32fc(mk32fc x, mk32fc* pDst, IIRState64f_32f* pState);
void w7_ownsIIRBQOne64fc_32sc(mk32sc x, mk32sc* pDst, IIRState64f_32f* pState, int reserved, int sf);
void w7_ownsIIRBQOne64fc_16sc(mk16sc x, mk16sc* pDst, IIRState64f_32f* pState, int reserved, int sf);

// Single family, SSE2 form.
void w7_ownsIIRxAR_32fc(mk32fc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order);
void w7_ownsIIRxAR32fc_16sc(mk16sc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order);
void w7_ownsIIRyAR_32fc(mk32fc const* pWork, mk32fc* pDst, int len, mk32f const* yTaps, int order);
void w7_ownsIIRyAR32fc_16sc(mk32fc const* pWork, mk32fc* pHist, int len, mk32f const* yTaps, int order, mk16sc* pDst,
                            int sf);
void w7_ownsIIRAROne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState);
void w7_ownsIIRAROne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf);
void w7_ownsIIRAROne32fc_16sc_32fc(mk16sc x, mk16sc* pDst, mk32fc* pDst32, IIRState_32f* pState, int sf);
void w7_ownsIIRBQOne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState);
void w7_ownsIIRBQOne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf);

// Single family, SSSE3 form.
void v8_ownsIIRxAR_32fc(mk32fc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order);
void v8_ownsIIRxAR32fc_16sc(mk16sc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order);
void v8_ownsIIRyAR_32fc(mk32fc const* pWork, mk32fc* pDst, int len, mk32f const* yTaps, int order);
void v8_ownsIIRyAR32fc_16sc(mk32fc const* pWork, mk32fc* pHist, int len, mk32f const* yTaps, int order, mk16sc* pDst,
                            int sf);
void v8_ownsIIRAROne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState);
void v8_ownsIIRAROne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf);
void v8_ownsIIRAROne32fc_16sc_32fc(mk16sc x, mk16sc* pDst, mk32fc* pDst32, IIRState_32f* pState, int sf);
void v8_ownsIIRBQOne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState);
void v8_ownsIIRBQOne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf);

// Single family, SSE4.1 form.
void p8_ownsIIRxAR_32fc(mk32fc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order);
void p8_ownsIIRxAR32fc_16sc(mk16sc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order);
void p8_ownsIIRyAR_32fc(mk32fc const* pWork, mk32fc* pDst, int len, mk32f const* yTaps, int order);
void p8_ownsIIRyAR32fc_16sc(mk32fc const* pWork, mk32fc* pHist, int len, mk32f const* yTaps, int order, mk16sc* pDst,
                            int sf);
void p8_ownsIIRAROne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState);
void p8_ownsIIRAROne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf);
void p8_ownsIIRAROne32fc_16sc_32fc(mk16sc x, mk16sc* pDst, mk32fc* pDst32, IIRState_32f* pState, int sf);
void p8_ownsIIRBQOne_32fc(mk32fc x, mk32fc* pDst, IIRState_32f* pState);
void p8_ownsIIRBQOne32fc_16sc(mk16sc x, mk16sc* pDst, IIRState_32f* pState, int sf);
