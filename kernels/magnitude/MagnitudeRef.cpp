/*
 * Computes expected magnitudes and phases one element at a time. Single-precision results start
 * from processor estimates refined once, so the order of operations in the helpers is part of the
 * result. The scaled 16-bit magnitude is settled in integers and the scaled 32-bit one in double.
 * Pointers and lengths are not checked.
 */
#include "kernels/magnitude/MagnitudeRef.h"

#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float kMinNormal = std::numeric_limits<float>::min();
constexpr float kInf = std::numeric_limits<float>::infinity();

float rsqrtEstimate(float s) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s))); }
float rcpEstimate(float s) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(s))); }

// One Newton-Raphson step towards sqrt(s) when halfNeg is -0.5. With s = 4 and r = 0.5, a = 2 and
// the result is (1 - 3)·(-1) = 2. A zero s would give 0·inf = NaN, so callers handle it
// themselves.
float refined(float s, float halfNeg) {
  float r = rsqrtEstimate(s);
  float a = s * r;
  return (a * r - 3.0f) * (a * halfNeg);
}

float fromBits(std::uint32_t b) { return std::bit_cast<float>(b); }
std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

void ref_mksMagnitude_32fc(mk32fc const* src, mk32f* dst, int len) {
  auto sum = [&](int i) { return src[i].re * src[i].re + src[i].im * src[i].im; };
  // Results are built here and copied out, so dst may sit at any byte address.
  std::vector<float> out(len);
  int i = 0;
  for (; i < len && (reinterpret_cast<std::uintptr_t>(dst + i) & 12) != 0; ++i) {
    float s = sum(i);
    // The lower bound is inclusive here but strict in the groups below: a sum equal to kMinNormal
    // is estimated in the head and takes the exact root in a group.
    out[i] = s >= kMinNormal && s < kInf ? refined(s, -0.5f) : std::sqrt(s);
  }
  while (i < len) {
    int group = len - i < 8 ? len - i : 8;
    bool estimate = true;
    for (int k = 0; k < group; ++k) {
      float s = sum(i + k);
      // One zero, subnormal, infinite or NaN sum sends its whole group to the exact root.
      estimate = estimate && s > kMinNormal && s < kInf;
    }
    for (int k = 0; k < group; ++k) {
      float s = sum(i + k);
      out[i + k] = estimate ? refined(s, -0.5f) : std::sqrt(s);
    }
    i += group;
  }
  std::memcpy(dst, out.data(), out.size() * sizeof(float));
}

void ref_mksMagnitude_64fc(mk64fc const* src, mk64f* dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = std::sqrt(src[i].re * src[i].re + src[i].im * src[i].im);
}

mk32f ref_mksPhase(mk32f x, mk32f y) {
  const std::uint32_t bx = bitsOf(x), by = bitsOf(y);
  const std::uint32_t ax = bx & 0x7FFFFFFFu, ay = by & 0x7FFFFFFFu;
  bool const swapped = ay > ax;
  float num = fromBits(swapped ? ax : ay);
  float den = fromBits(swapped ? ay : ax);
  // den is the larger part, so it is zero only when both are; 2 then gives ratio 0 instead of NaN.
  if (den == 0.0f) den = 2.0f;
  float r = rcpEstimate(den);
  float r2 = (2.0f - den * r) * r;
  float t = num * r2;
  float z = t * t;
  float p = ((fromBits(0x3C0C443B) * z + fromBits(0x3E8F9E4B)) * z + fromBits(0x3F8F63D4)) * z + 1.0f;
  float q = ((fromBits(0x3D48C6AB) * z + fromBits(0x3F10A5DF)) * z + fromBits(0x3FBA0E7D)) * z + 1.0f;
  float u = p * t;
  float rq = rcpEstimate(q);
  float rq2 = (2.0f - q * rq) * rq;
  float angle = rq2 * u;
  if (swapped) angle = fromBits(0x3FC90FDB) - angle;
  // Tests the sign bit rather than x < 0, so x = -0 is mirrored too.
  if (bx >> 31) angle = fromBits(0x40490FDB) - angle;
  return fromBits(bitsOf(angle) | (by & 0x80000000u));
}

void ref_mksPhase_32fc(mk32fc const* src, mk32f* dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = ref_mksPhase(src[i].re, src[i].im);
}

mk32f ref_mksMagn_16sc32f(mk16s re, mk16s im) {
  // Two parts of -32768 sum to 2^31, which a 32-bit int cannot hold.
  const std::int64_t s = std::int64_t{re} * re + std::int64_t{im} * im;
  return s == 0 ? 0.0f : refined(static_cast<float>(s), -0.5f);
}

mk16s ref_mksMagn_16s_Sfs(mk16s re, mk16s im, int f) {
  using Wide = __int128;
  const Wide s = Wide{re} * re + Wide{im} * im;
  // sqrt(s) is at most about 46341, so beyond these limits the result is 0 or saturated. The
  // cut-offs also keep the shifts below within 128 bits.
  if (f > 40) return 0;
  if (f < -40) return s == 0 ? 0 : 32767;
  // v = sqrt(s)·2^-f. "v >= r - 1/2" is 4s·4^-f >= (2r - 1)², compared without fractions.
  auto lhs = [&]() { return f >= 0 ? 4 * s : (4 * s) << (-2 * f); };
  auto rhs = [&](Wide r) {
    Wide d = (2 * r - 1) * (2 * r - 1);
    return f >= 0 ? d << (2 * f) : d;
  };
  Wide lo = 0, hi = 32768;  // largest r in [0, 32768] with v >= r - 1/2
  while (lo < hi) {
    Wide mid = (lo + hi + 1) / 2;
    if (lhs() >= rhs(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  Wide r = lo;
  // For 3, 4 and f = 1, s = 25 and the value is 2.5: r = 3 gives 100 on both sides, and being odd
  // it drops to 2.
  if (r > 0 && lhs() == rhs(r) && (r & 1)) --r;  // exactly halfway: to even
  return static_cast<mk16s>(r > 32767 ? 32767 : r);
}

mk32s ref_mksMagn_32s_Sfs(mk32s re, mk32s im, int f) {
  double const dr = re, di = im;
  double v = std::sqrt(dr * dr + di * di) * std::ldexp(1.0, f < -1023 ? 1023 : f > 1022 ? -1022 : -f);
  // With f of 1 or more the value is at most about 1518500250 and needs no limit.
  if (f <= 0 && v > 2147483647.0) v = 2147483647.0;
  double fl = std::floor(v);
  double frac = v - fl;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(fl, 2.0) != 0.0)) fl += 1.0;
  return static_cast<mk32s>(fl);
}
