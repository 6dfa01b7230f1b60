// SSE4.1 form (`p8_`) of the conversions.
//
// Only the operations whose best form differs between the builds (widening, signed 32-bit
// minimum, selection, packing to 16 bits) are written here; the kernels themselves come from
// ConvertForms.inl, compiled for this instruction set.

#include <smmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/mksConvert.h"

#pragma GCC target("sse4.1")

namespace {

void widen8s(const mk8s* s, __m128i& lo, __m128i& hi) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
  lo = _mm_cvtepi8_epi32(v);
  hi = _mm_cvtepi8_epi32(_mm_srli_si128(v, 4));
}

void widen8u(const mk8u* s, __m128i& lo, __m128i& hi) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
  lo = _mm_cvtepu8_epi32(v);
  hi = _mm_cvtepu8_epi32(_mm_srli_si128(v, 4));
}

void widen16s(const mk16s* s, __m128i& lo, __m128i& hi) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  lo = _mm_cvtepi16_epi32(v);
  hi = _mm_cvtepi16_epi32(_mm_srli_si128(v, 8));
}

void widen16u(const mk16u* s, __m128i& lo, __m128i& hi) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  lo = _mm_cvtepu16_epi32(v);
  hi = _mm_cvtepu16_epi32(_mm_srli_si128(v, 8));
}

// mask ? a : b, lane by lane (mask lanes all ones or all zeros).
__m128i select(__m128i mask, __m128i a, __m128i b) { return _mm_blendv_epi8(b, a, mask); }

__m128i min32(__m128i a, __m128i b) { return _mm_min_epi32(a, b); }

// Eight 16-bit values from two vectors of 32-bit lanes holding 0..0xFFFF.
__m128i pack16(__m128i lo, __m128i hi) { return _mm_packus_epi32(lo, hi); }

}  // namespace

#include "kernels/convert/ConvertForms.inl"

void p8_ownmksCnvrt_8s32f(const mk8s* src, mk32f* dst, int len) { cvt::cnvrt8s32f(src, dst, len); }
void p8_ownmksCnvrt_8u32f(const mk8u* src, mk32f* dst, int len) { cvt::cnvrt8u32f(src, dst, len); }
void p8_ownmksCnvrt_16s32f(const mk16s* src, mk32f* dst, int len) { cvt::cnvrt16s32f(src, dst, len); }
void p8_ownmksCnvrt_16u32f(const mk16u* src, mk32f* dst, int len) { cvt::cnvrt16u32f(src, dst, len); }
void p8_ownmksCnvrt_32s32f(const mk32s* src, mk32f* dst, int len) { cvt::cnvrt32s32f(src, dst, len); }
void p8_ownmksCnvrt_32s64f(const mk32s* src, mk64f* dst, int len) { cvt::cnvrt32s64f(src, dst, len); }
void p8_ownmksCnvrt_32f8s_Sfs(const mk32f* src, mk8s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f8sSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_32f8u_Sfs(const mk32f* src, mk8u* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f8uSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_32f16s_Sfs(const mk32f* src, mk16s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f16sSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_32f16u_Sfs(const mk32f* src, mk16u* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f16uSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_32f32s_Sfs(const mk32f* src, mk32s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f32sSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_64f32s_Sfs(const mk64f* src, mk32s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt64f32sSfs(src, dst, len, rndMode, sf);
}
void p8_ownmksCnvrt_16f32f(const mk16f* src, mk32f* dst, int len) { cvt::cnvrt16f32f(src, dst, len); }
void p8_ownmksCnvrt_32f16f_Asm(const mk32f* src, mk16f* dst, int len, int rndMode) {
  cvt::cnvrt32f16fAsm(src, dst, len, rndMode);
}
void p8_ownmksCnvrt_16s16f(const mk16s* src, mk16f* dst, int len, int rndMode) {
  cvt::cnvrt16s16f(src, dst, len, rndMode);
}
void p8_ownmksCnvrt_16f16s_Asm(const mk16f* src, mk16s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt16f16sAsm(src, dst, len, rndMode, sf);
}

int p8_mksConvert_16s32f(const mk16s* src, mk32f* dst, int len) {
  return cvt::checked(src, dst, len, p8_ownmksCnvrt_16s32f);
}

int p8_mksConvert_32s32f(const mk32s* src, mk32f* dst, int len) {
  return cvt::checked(src, dst, len, p8_ownmksCnvrt_32s32f);
}
