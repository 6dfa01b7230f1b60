// The SSE3 form of the accumulating complex product: the real and imaginary parts duplicated with
// movsldup/movshdup and combined with addsubps, in pairs of complex values. Same values as the SSE
// form: ar·br − ai·bi and ar·bi + ai·br, each product rounded.
#include "audio/MAudioSse.h"

#pragma GCC target("sse3")

#include <pmmintrin.h>

#include "audio/sse/AudioSseBody.h"

namespace {

struct Sse3Lanes : SseLanes {
  static V ComplexMul(V a, V b) {
    V const re = _mm_moveldup_ps(a);
    V const im = _mm_movehdup_ps(a);
    V const swapped = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_addsub_ps(_mm_mul_ps(re, b), _mm_mul_ps(im, swapped));
  }
};

}  // namespace

void _asm_MultiplyArraysComplexAddSrc2DstSSE3(float* dst, float const* a, float const* b, int count) {
  AsmBody<Sse3Lanes>::MultiplyArraysComplexAddSrc2Dst(dst, a, b, count);
}
