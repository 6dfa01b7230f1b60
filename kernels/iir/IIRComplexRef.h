#pragma once
// Scalar reference of the complex-signal IIR kernels (kernels/iir/IIRComplexKernels.h), for the
// tests: the same products, sums, table readings and conversions written as plain loops.

#include "kernels/iir/mksIIR.h"

void ref_ownsIIRxAR_64fc(mk64fc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order);
void ref_ownsIIRxAR64fc_32fc(mk32fc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order);
void ref_ownsIIRxAR64fc_32sc(mk32sc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order);
void ref_ownsIIRxAR64fc_16sc(mk16sc const* pSrc, mk64fc* pWork, int len, mk64f const* xTaps, int order);
void ref_ownsIIRyAR_64fc(mk64fc const* pWork, mk64fc* pDst, int len, mk64f const* yTaps, int order);
void ref_ownsIIRyAR64fc_32fc(mk64fc const* pWork, mk64fc* pHist, int len, mk64f const* yTaps, int order, mk32fc* pDst);
void ref_ownsIIRyAR64fc_32sc(mk64fc const* pWork, mk64fc* pHist, int len, mk64f const* yTaps, int order, mk32sc* pDst,
                             int sf);
void ref_ownsIIRyAR64fc_16sc(mk64fc const* pWork, mk64fc* pHist, int len, mk64f const* yTaps, int order, mk16sc* pDst,
                             int sf);
// One-sample steps: the result in the tap precision (conversions: ref_iirSat... per part).
mk64fc ref_iirAROne_64fc(mk64fc x, IIRState64f_32f* pState);
mk64fc ref_iirBQOne_64fc(mk64fc x, IIRState64f_32f* pState);

void ref_ownsIIRxAR_32fc(mk32fc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order);
void ref_ownsIIRxAR32fc_16sc(mk16sc const* pSrc, mk32fc* pWork, int len, mk32f const* xTaps, int order);
void ref_ownsIIRyAR_32fc(mk32fc const* pWork, mk32fc* pDst, int len, mk32f const* yTaps, int order);
void ref_ownsIIRyAR32fc_16sc(mk32fc const* pWork, mk32fc* pHist, int len, mk32f const* yTaps, int order, mk16sc* pDst,
                             int sf);
mk32fc ref_iirAROne_32fc(mk32fc x, IIRState_32f* pState);
mk32fc ref_iirBQOne_32fc(mk32fc x, IIRState_32f* pState);
