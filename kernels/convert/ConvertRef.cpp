/*
 * Converts arrays between integer, float, double and half formats one element at a time, writing
 * through put. The scaled float kernels multiply by a power of two from scaleFactor, clamp, round
 * in toInt and saturate to the destination range. Half conversions shift exponent bits and let one
 * multiplication by 2^-112 or 2^112 correct the bias. Only the two ref_mksConvert functions check
 * pointers and length; the kernels rely on their callers for that.
 */
#include "kernels/convert/ConvertRef.h"

#include <cmath>
#include <cstring>

namespace {

mk32u bits(float f) {
  mk32u u;
  std::memcpy(&u, &f, 4);
  return u;
}

float fromBits(mk32u u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Builds 2^-sf by repeated halving or doubling: sf 3 gives 0.125 and sf -2 gives 4. Widening to
// long before negating keeps the most negative int from overflowing where long is 64 bits.
float scaleFactor(int sf) {
  float f = 1.0f;
  for (long k = sf > 0 ? sf : -long(sf); k > 0; --k) {
    float const next = sf > 0 ? f * 0.5f : f * 2.0f;
    // Once f reaches 0 or infinity it no longer changes, so a huge sf costs only some 150 steps.
    if (next == f) break;
    f = next;
  }
  return f;
}

// Uses no rounding-mode-dependent library call: 2.5 truncates to 2, which is even and stays, while
// 3.5 truncates to 3 and moves to 4.
double roundHalfEven(double x) {
  double const t = std::trunc(x);
  double const frac = x - t;  // exact for |x| < 2^52
  if (std::fabs(frac) > 0.5) return t + (x > 0 ? 1 : -1);
  if (std::fabs(frac) < 0.5) return t;
  return std::fmod(t, 2.0) == 0 ? t : t + (x > 0 ? 1 : -1);
}

// Conversion to a 32-bit integer; NaN and results out of range give the integer indefinite.
mk32s toInt(double x, int rndMode) {
  if (std::isnan(x)) return INT32_MIN;
  double const r = rndMode ? roundHalfEven(x) : std::trunc(x);
  // Tested after rounding, so 2147483647.4 still fits; casting a value outside the range would be
  // undefined.
  if (r > 2147483647.0 || r < -2147483648.0) return INT32_MIN;
  return mk32s(r);
}

// Destinations need not be aligned to their element size.
template <typename D, typename V>
void put(D* d, int i, V v) {
  const D x = D(v);
  std::memcpy(d + i, &x, sizeof(D));
}

mk32s saturate(mk32s v, mk32s lo, mk32s hi) { return v < lo ? lo : v > hi ? hi : v; }

// Float source: scale, clamp from above (NaN takes the clamp), convert; NaN gives 0.
template <typename D>
void scaledFromFloat(mk32f const* s, D* d, int len, int rndMode, int sf, float top, mk32s lo, mk32s hi) {
  float const f = scaleFactor(sf);
  for (int i = 0; i < len; ++i) {
    float x = sf ? s[i] * f : s[i];
    // Without this clamp a large positive value such as 1e10 would become INT32_MIN in toInt and
    // saturate to lo. Large negative values need no such step, since INT32_MIN saturates to lo
    // correctly.
    x = x < top ? x : top;
    put(d, i, std::isnan(s[i]) ? mk32s(0) : saturate(toInt(x, rndMode), lo, hi));
  }
}

// Multiplying by 2^-112 moves the exponent bias from 127 to 15, so a 13-bit shift leaves the
// half's bits: 1.0 becomes 0x07800000, then 0x3C00. Tiny inputs turn into subnormal floats that
// line up with subnormal halves.
mk16f halfFromMagnitude(mk32u a, int rndMode) {
  // a: the float's magnitude bits.
  float const down = fromBits(0x07800000u);  // 2^-112
  if (rndMode) {
    // The cap of 65536 scales to exactly 0x7C00, the half infinity; a NaN passes through and ends
    // as 0x7FFF.
    float const m = std::isnan(fromBits(a)) ? fromBits(a) : (fromBits(a) < 65536.0f ? fromBits(a) : 65536.0f);
    const mk32u y = bits(m * down);
    // Adding 4095 plus the lowest kept bit rounds to nearest even: a tail of exactly 4096 carries
    // only when that bit is 1.
    const mk32u h = (y + 4095 + ((y >> 13) & 1)) >> 13;
    return mk16f(h > 0x7FFF ? 0x7FFF : h);
  }
  // Toward zero, infinity stays infinity (0x7C00), but finite values too large for a half stop at
  // 0x7BFF, which is 65504.
  if (a == 0x7F800000u)
    a = 0x47800000u;
  else if (a > 0x477FFFFFu && a < 0x7F800000u)
    a = 0x477FFFFFu;
  return mk16f((bits(fromBits(a) * down) >> 13) & 0x7FFF);
}

mk16f floatToHalf(float x, int rndMode) {
  const mk32u b = bits(x);
  return mk16f(halfFromMagnitude(b & 0x7FFFFFFFu, rndMode) | ((b >> 16) & 0x8000));
}

float halfToFloat(mk16f h) {
  const mk32u sign = mk32u(h & 0x8000) << 16;
  mk32u mag = mk32u(h & 0x7FFF) << 13;
  // An all-ones exponent must be set before the multiplication, or infinity and NaN would come out
  // as ordinary numbers.
  if ((h & 0x7C00) == 0x7C00) mag |= 0x7F800000u;
  return fromBits(sign | mag) * fromBits(0x77800000u);  // 2^112
}

}  // namespace

int ref_mksConvert_16s32f(mk16s const* s, mk32f* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  ref_ownmksCnvrt_16s32f(s, d, len);
  return mkStsNoErr;
}

int ref_mksConvert_32s32f(mk32s const* s, mk32f* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  ref_ownmksCnvrt_32s32f(s, d, len);
  return mkStsNoErr;
}

void ref_ownmksCnvrt_8s32f(mk8s const* s, mk32f* d, int len) {
  for (int i = 0; i < len; ++i) put(d, i, mk32f(s[i]));
}
void ref_ownmksCnvrt_8u32f(mk8u const* s, mk32f* d, int len) {
  for (int i = 0; i < len; ++i) put(d, i, mk32f(s[i]));
}
void ref_ownmksCnvrt_16s32f(mk16s const* s, mk32f* d, int len) {
  for (int i = 0; i < len; ++i) put(d, i, mk32f(s[i]));
}
void ref_ownmksCnvrt_16u32f(mk16u const* s, mk32f* d, int len) {
  for (int i = 0; i < len; ++i) put(d, i, mk32f(s[i]));
}
// Magnitudes above 2^24 may not fit a float's 24-bit significand; 16777217 becomes 16777216 under
// round-to-nearest.
void ref_ownmksCnvrt_32s32f(mk32s const* s, mk32f* d, int len) {
  for (int i = 0; i < len; ++i) put(d, i, mk32f(s[i]));
}
void ref_ownmksCnvrt_32s64f(mk32s const* s, mk64f* d, int len) {
  for (int i = 0; i < len; ++i) put(d, i, mk64f(s[i]));
}

void ref_ownmksCnvrt_32f8s_Sfs(mk32f const* s, mk8s* d, int len, int rndMode, int sf) {
  scaledFromFloat(s, d, len, rndMode, sf, 127.0f, -128, 127);
}
void ref_ownmksCnvrt_32f8u_Sfs(mk32f const* s, mk8u* d, int len, int rndMode, int sf) {
  scaledFromFloat(s, d, len, rndMode, sf, 255.0f, 0, 255);
}
void ref_ownmksCnvrt_32f16s_Sfs(mk32f const* s, mk16s* d, int len, int rndMode, int sf) {
  scaledFromFloat(s, d, len, rndMode, sf, 32767.0f, -32768, 32767);
}

void ref_ownmksCnvrt_32f16u_Sfs(mk32f const* s, mk16u* d, int len, int rndMode, int sf) {
  float const f = scaleFactor(sf);
  for (int i = 0; i < len; ++i) {
    float x = sf ? s[i] * f : s[i];
    x = x > 0.0f ? x : 0.0f;  // NaN gives 0 too
    // Out-of-range values give the integer indefinite, whose offset wraps to a large positive.
    const mk32s v = mk32s(mk32u(toInt(x, rndMode)) - 32768u);
    // The offset lets a signed 16-bit saturation cover the unsigned range: 70000 becomes 37232,
    // saturates to 32767 and is stored as 65535.
    put(d, i, mk16u(saturate(v, -32768, 32767) + 32768));
  }
}

void ref_ownmksCnvrt_32f32s_Sfs(mk32f const* s, mk32s* d, int len, int rndMode, int sf) {
  float const f = scaleFactor(sf);
  for (int i = 0; i < len; ++i) {
    float const x = sf ? s[i] * f : s[i];
    // The bit pattern 0x4EFFFFFF is the largest float below 2^31, so anything above it saturates.
    // The comparison is signed, so negative floats fall through to toInt.
    if (std::isnan(s[i]))
      put(d, i, 0);
    else if (mk32s(bits(x)) > 0x4EFFFFFF)
      put(d, i, INT32_MAX);
    else
      put(d, i, toInt(x, rndMode));
  }
}

void ref_ownmksCnvrt_64f32s_Sfs(mk64f const* s, mk32s* d, int len, int rndMode, int sf) {
  double const f = scaleFactor(sf);
  for (int i = 0; i < len; ++i) {
    double x = sf ? s[i] * f : s[i];
    // A double holds 2147483647 exactly, so a plain minimum suffices here.
    x = x < 2147483647.0 ? x : 2147483647.0;
    put(d, i, std::isnan(s[i]) ? 0 : toInt(x, rndMode));
  }
}

void ref_ownmksCnvrt_16f32f(mk16f const* s, mk32f* d, int len) {
  for (int i = 0; i < len; ++i) put(d, i, halfToFloat(s[i]));
}

void ref_ownmksCnvrt_32f16f_Asm(mk32f const* s, mk16f* d, int len, int rndMode) {
  for (int i = 0; i < len; ++i) put(d, i, floatToHalf(s[i], rndMode));
}

// Every 16-bit integer is exact as a float, so only the step to half rounds: 2049 gives 2048 in
// either mode.
void ref_ownmksCnvrt_16s16f(mk16s const* s, mk16f* d, int len, int rndMode) {
  for (int i = 0; i < len; ++i) put(d, i, floatToHalf(mk32f(s[i]), rndMode));
}

void ref_ownmksCnvrt_16f16s_Asm(mk16f const* s, mk16s* d, int len, int rndMode, int sf) {
  // Bounding sf keeps the negation from overflowing; at 2000 the factor is already 0 and at -2000
  // infinity. Zero times infinity is NaN, which is stored as 0 below.
  int const e = sf > 2000 ? 2000 : sf < -2000 ? -2000 : sf;
  for (int i = 0; i < len; ++i) {
    double const x = double(halfToFloat(s[i])) * std::ldexp(1.0, -e);
    if (std::isnan(x)) {
      put(d, i, 0);
      continue;
    }
    double const c = x > 32767.0 ? 32767.0 : x < -32768.0 ? -32768.0 : x;
    put(d, i, mk16s(rndMode ? std::nearbyint(c) : std::trunc(c)));
  }
}
