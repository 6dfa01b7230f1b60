#pragma once
// The bilinear sample of MBitmap::GetItemf in pieces: the cell and fraction along one axis, and
// the SSE2 blend of a 2 x 2 block (exact: every blend is (a * (255 - f) + b * f) >> 8 in 16-bit
// lanes, at most 65025).

#include <emmintrin.h>

#include <climits>

namespace mraster {

// Truncation toward zero that stays defined far outside the int range.
inline int TruncToIntF(float f) {
  if (!(f > float(INT_MIN))) return f != f ? 0 : INT_MIN;
  if (f >= 2147483648.0f) return INT_MAX;
  return int(f);
}

// The first of the two samples along an axis of `size` pixels (kept inside the image) and the
// fraction 0..255 toward the second.
inline void BilinearCell(float pos, int size, int& index, unsigned& fraction) {
  int i = TruncToIntF(pos);
  if (i < 0 || size < 2)
    i = 0;
  else if (i >= size - 1)
    i = size - 2;
  index = i;
  fraction = unsigned(TruncToIntF((pos - float(i)) * 255.0f)) & 255u;
}

// The sample of the block p00 p10 / p01 p11 (4 bytes each, as 32-bit words) at fractions fx, fy.
inline unsigned Bilinear(unsigned p00, unsigned p10, unsigned p01, unsigned p11, unsigned fx, unsigned fy) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  // Lanes: low half the upper row's pixel, high half the lower row's.
  const __m128i left =
      _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p00)), _mm_cvtsi32_si128(int(p01))), zero);
  const __m128i right =
      _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p10)), _mm_cvtsi32_si128(int(p11))), zero);
  const __m128i wx = _mm_set1_epi16(short(fx));
  const __m128i rows =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_sub_epi16(full, wx)), _mm_mullo_epi16(right, wx)), 8);
  const __m128i wy = _mm_set1_epi16(short(fy));
  const __m128i lower = _mm_unpackhi_epi64(rows, rows);
  const __m128i mixed =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(rows, _mm_sub_epi16(full, wy)), _mm_mullo_epi16(lower, wy)), 8);
  return unsigned(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, zero)));
}

}  // namespace mraster
