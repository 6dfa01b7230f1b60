#pragma once
// The bilinear sample of MBitmap::GetItemf in pieces: the cell and fraction along one axis, and
// the SSE2 blend of a 2 x 2 block (exact: every blend is (a * (255 - f) + b * f) >> 8 in 16-bit
// lanes, at most 65025).

#include <climits>

#include "kernels/simd/Sse2.h"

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
  // Lanes: low half the upper row's pixel, high half the lower row's.
  const __m128i left = mksimd::widenLo8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p00)), _mm_cvtsi32_si128(int(p01))));
  const __m128i right = mksimd::widenLo8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p10)), _mm_cvtsi32_si128(int(p11))));
  const __m128i rows = mksimd::mix16(left, right, _mm_set1_epi16(short(fx)));
  const __m128i mixed = mksimd::mix16(rows, _mm_unpackhi_epi64(rows, rows), _mm_set1_epi16(short(fy)));
  return unsigned(_mm_cvtsi128_si32(mksimd::narrow16(mixed, _mm_setzero_si128())));
}

}  // namespace mraster
