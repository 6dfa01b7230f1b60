// SSSE3 form (`v8_`) of the conversions.
//
// Only the operations whose best form differs between the builds (widening, signed 32-bit
// minimum, selection, packing to 16 bits) are written here; the kernels themselves come from
// ConvertForms.inl, compiled for this instruction set.

#include <tmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/mksConvert.h"

#pragma GCC target("ssse3")

namespace {

// Byte shuffles place each source element in its 32-bit lane (index -1 gives a zero byte).
void widen8s(const mk8s* s, __m128i& lo, __m128i& hi) {
  // Loads just eight bytes, so nothing past the eight source elements is read.
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
  // Each byte lands at the top of its lane, and the arithmetic shift by 24 then extends the sign:
  // 0xFE becomes 0xFE000000 and then -2.
  lo = _mm_srai_epi32(_mm_shuffle_epi8(v, _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3)), 24);
  hi = _mm_srai_epi32(_mm_shuffle_epi8(v, _mm_setr_epi8(-1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7)), 24);
}

// Here each byte goes to the bottom of its lane under zero bytes, so 0xFE becomes 254 with no
// shift needed.
void widen8u(const mk8u* s, __m128i& lo, __m128i& hi) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
  lo = _mm_shuffle_epi8(v, _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1));
  hi = _mm_shuffle_epi8(v, _mm_setr_epi8(4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1));
}

// Interleaving the vector with itself puts each element in the upper half of a lane; the shift
// then drops the lower copy and extends the sign, so 0xFFFE becomes 0xFFFEFFFE and then -2.
void widen16s(const mk16s* s, __m128i& lo, __m128i& hi) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
  hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}

// Reads a full 16 bytes from any alignment; the zeroed upper halves keep 0xFFFE as 65534.
void widen16u(const mk16u* s, __m128i& lo, __m128i& hi) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  lo = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, -1, -1, 2, 3, -1, -1, 4, 5, -1, -1, 6, 7, -1, -1));
  hi = _mm_shuffle_epi8(v, _mm_setr_epi8(8, 9, -1, -1, 10, 11, -1, -1, 12, 13, -1, -1, 14, 15, -1, -1));
}

// mask ? a : b, lane by lane (mask lanes all ones or all zeros).
__m128i select(__m128i mask, __m128i a, __m128i b) {
  // Works bit by bit, so a lane with a mixed mask would blend bits of both inputs.
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The packed signed 32-bit minimum instruction arrives only with SSE4.1, so a comparison picks b
// where a is greater and a otherwise, ties included.
__m128i min32(__m128i a, __m128i b) { return select(_mm_cmpgt_epi32(a, b), b, a); }

// Eight 16-bit values from the low halves of two vectors of 32-bit lanes holding 0..0xFFFF.
__m128i pack16(__m128i lo, __m128i hi) {
  // Copies the low two bytes of each lane into the first eight bytes. The signed-saturating pack
  // would turn 40000 into 32767, and the unsigned one needs SSE4.1.
  const __m128i gather = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  return _mm_unpacklo_epi64(_mm_shuffle_epi8(lo, gather), _mm_shuffle_epi8(hi, gather));
}

}  // namespace

#include "kernels/convert/ConvertForms.inl"

// The cvt kernels come from the form file included just above, after the helpers, so that it can
// use them. These wrappers add no checks of their own.
void v8_ownmksCnvrt_8s32f(const mk8s* src, mk32f* dst, int len) { cvt::cnvrt8s32f(src, dst, len); }
void v8_ownmksCnvrt_8u32f(const mk8u* src, mk32f* dst, int len) { cvt::cnvrt8u32f(src, dst, len); }
void v8_ownmksCnvrt_16s32f(const mk16s* src, mk32f* dst, int len) { cvt::cnvrt16s32f(src, dst, len); }
void v8_ownmksCnvrt_16u32f(const mk16u* src, mk32f* dst, int len) { cvt::cnvrt16u32f(src, dst, len); }
void v8_ownmksCnvrt_32s32f(const mk32s* src, mk32f* dst, int len) { cvt::cnvrt32s32f(src, dst, len); }
void v8_ownmksCnvrt_32s64f(const mk32s* src, mk64f* dst, int len) { cvt::cnvrt32s64f(src, dst, len); }
// The rounding mode and scale are passed on unchanged, as in the w7 and p8 forms, so callers can
// switch between the forms without altering arguments.
void v8_ownmksCnvrt_32f8s_Sfs(const mk32f* src, mk8s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f8sSfs(src, dst, len, rndMode, sf);
}
void v8_ownmksCnvrt_32f8u_Sfs(const mk32f* src, mk8u* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f8uSfs(src, dst, len, rndMode, sf);
}
void v8_ownmksCnvrt_32f16s_Sfs(const mk32f* src, mk16s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f16sSfs(src, dst, len, rndMode, sf);
}
void v8_ownmksCnvrt_32f16u_Sfs(const mk32f* src, mk16u* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f16uSfs(src, dst, len, rndMode, sf);
}
void v8_ownmksCnvrt_32f32s_Sfs(const mk32f* src, mk32s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt32f32sSfs(src, dst, len, rndMode, sf);
}
void v8_ownmksCnvrt_64f32s_Sfs(const mk64f* src, mk32s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt64f32sSfs(src, dst, len, rndMode, sf);
}
void v8_ownmksCnvrt_16f32f(const mk16f* src, mk32f* dst, int len) { cvt::cnvrt16f32f(src, dst, len); }
void v8_ownmksCnvrt_32f16f_Asm(const mk32f* src, mk16f* dst, int len, int rndMode) {
  cvt::cnvrt32f16fAsm(src, dst, len, rndMode);
}
// Takes a rounding mode although the input is integer, since a half has only 11 significant bits
// and cannot hold every 16-bit value.
void v8_ownmksCnvrt_16s16f(const mk16s* src, mk16f* dst, int len, int rndMode) {
  cvt::cnvrt16s16f(src, dst, len, rndMode);
}
void v8_ownmksCnvrt_16f16s_Asm(const mk16f* src, mk16s* dst, int len, int rndMode, int sf) {
  cvt::cnvrt16f16sAsm(src, dst, len, rndMode, sf);
}

// Fills slot 2 of the dispatch table. The status returned is whatever cvt::checked gives, as the
// kernel passed to it returns void.
int v8_mksConvert_16s32f(const mk16s* src, mk32f* dst, int len) {
  return cvt::checked(src, dst, len, v8_ownmksCnvrt_16s32f);
}

int v8_mksConvert_32s32f(const mk32s* src, mk32f* dst, int len) {
  return cvt::checked(src, dst, len, v8_ownmksCnvrt_32s32f);
}
