/*
 * Computes each element-wise operation one element at a time, as the expected result for the
 * vector kernels. The checked functions turn bad arguments into a status before touching an array,
 * then run the operation, mostly as a lambda passed to the shared loops unary and binary. The
 * ref_own functions check nothing, so their callers must pass usable pointers. Array elements are
 * read and written through get and put, and the integer squares end in scaled, which rounds and
 * clamps.
 */
#include "kernels/arith/ArithRef.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Element access by bytes: the tests place arrays at any byte offset.
template <class T>
T get(const T* p, int i) {
  T v;
  std::memcpy(&v, reinterpret_cast<unsigned char const*>(p) + sizeof(T) * i, sizeof(T));
  return v;
}
template <class T>
void put(T* p, int i, T v) {
  std::memcpy(reinterpret_cast<unsigned char*>(p) + sizeof(T) * i, &v, sizeof(T));
}

template <class... P>
int check(int len, const P*... p) {
  // Pointers are tested before the length, so a null pointer with len 0 reports mkStsNullPtrErr,
  // not mkStsSizeErr.
  if ((!p || ...)) return mkStsNullPtrErr;
  return len <= 0 ? mkStsSizeErr : mkStsNoErr;
}

template <class T, class F>
int unary(const T* src, T* dst, int len, F f) {
  // Relies on mkStsNoErr being zero: any other status ends the call before an element is touched.
  if (int const st = check(len, src, dst)) return st;
  // Element i is read before it is written, so src and dst may be the same array, as the _I
  // functions need.
  for (int i = 0; i < len; ++i) put(dst, i, f(get(src, i)));
  return mkStsNoErr;
}
template <class T, class F>
int binary(const T* a, const T* b, T* dst, int len, F f) {
  if (int const st = check(len, a, b, dst)) return st;
  for (int i = 0; i < len; ++i) put(dst, i, f(get(a, i), get(b, i)));
  return mkStsNoErr;
}

mk32f clearSign(mk32f x) {
  mk32u b;
  std::memcpy(&b, &x, 4);
  // Clearing the bit, rather than comparing with zero, also turns -0.0 into +0.0 and drops the
  // sign of a NaN.
  b &= 0x7FFFFFFFu;
  std::memcpy(&x, &b, 4);
  return x;
}

// Exact v * 2^-sf (|v| < 2^33 fits a double), rounded to nearest even, clamped.
long long scaled(long long v, int sf, long long lo, long long hi) {
  // nearbyint follows the current rounding mode, nearest even by default: 5 with sf 1 is 2.5 and
  // gives 2, 7 is 3.5 and gives 4. A negative sf multiplies, so 5 with sf -2 gives 20.
  double const r = std::nearbyint(std::ldexp(static_cast<double>(v), -sf));
  // The limits are compared as doubles before the cast, because casting a double beyond the long
  // long range is undefined.
  return r < static_cast<double>(lo) ? lo : r > static_cast<double>(hi) ? hi : static_cast<long long>(r);
}

}  // namespace

int ref_mksAbs_32f(mk32f const* src, mk32f* dst, int len) { return unary(src, dst, len, clearSign); }
int ref_mksAbs_32f_I(mk32f* srcDst, int len) { return unary(srcDst, srcDst, len, clearSign); }

int ref_mksAdd_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return binary(src1, src2, dst, len, [](mk32f a, mk32f b) { return a + b; });
}
int ref_mksAdd_32f_I(mk32f const* src, mk32f* srcDst, int len) {
  return binary(src, srcDst, srcDst, len, [](mk32f s, mk32f d) { return d + s; });
}
int ref_mksSub_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  // The first source is subtracted from the second: src1 = 3 and src2 = 10 give 7.
  return binary(src1, src2, dst, len, [](mk32f a, mk32f b) { return b - a; });
}
int ref_mksSub_32f_I(mk32f const* src, mk32f* srcDst, int len) {
  return binary(src, srcDst, srcDst, len, [](mk32f s, mk32f d) { return d - s; });
}
int ref_mksMul_32f(mk32f const* src1, mk32f const* src2, mk32f* dst, int len) {
  return binary(src1, src2, dst, len, [](mk32f a, mk32f b) { return a * b; });
}
int ref_mksMul_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* dst, int len) {
  return binary(src1, src2, dst, len, [](mk32fc a, mk32fc b) {
    // For (1+2i)*(3+4i) these are 3, 8, 4 and 6, so the result is -5+10i.
    const mk32f rr = a.re * b.re, ii = a.im * b.im, ri = a.re * b.im, ir = a.im * b.re;
    return mk32fc{rr - ii, ri + ir};
  });
}

int ref_mksAddC_32f(mk32f const* src, mk32f value, mk32f* dst, int len) {
  if (int const st = check(len, src, dst)) return st;
  // Copying keeps -0.0, which adding +0.0 would turn into +0.0.
  if (value == 0.0f) return unary(src, dst, len, [](mk32f x) { return x; });
  return unary(src, dst, len, [value](mk32f x) { return x + value; });
}
int ref_mksAddC_32f_I(mk32f value, mk32f* srcDst, int len) {
  if (int const st = check(len, srcDst)) return st;
  // Comes after check, so bad arguments are reported even when there is nothing to add.
  if (value == 0.0f) return mkStsNoErr;
  return unary(srcDst, srcDst, len, [value](mk32f x) { return x + value; });
}
int ref_mksMulC_32f(mk32f const* src, mk32f value, mk32f* dst, int len) {
  if (int const st = check(len, src, dst)) return st;
  // Writes +0.0 even where multiplying would give NaN (infinity times 0) or -0.0 (-3 times 0).
  if (value == 0.0f) return unary(src, dst, len, [](mk32f) { return 0.0f; });
  if (value == 1.0f) return unary(src, dst, len, [](mk32f x) { return x; });
  return unary(src, dst, len, [value](mk32f x) { return x * value; });
}
int ref_mksMulC_32f_I(mk32f value, mk32f* srcDst, int len) {
  if (int const st = check(len, srcDst)) return st;
  if (value == 1.0f) return mkStsNoErr;
  return ref_mksMulC_32f(srcDst, value, srcDst, len);
}
int ref_mksMulC_64f_I(mk64f value, mk64f* srcDst, int len) {
  if (int const st = check(len, srcDst)) return st;
  if (value == 1.0) return mkStsNoErr;
  if (value == 0.0) return unary(srcDst, srcDst, len, [](mk64f) { return 0.0; });
  return unary(srcDst, srcDst, len, [value](mk64f x) { return x * value; });
}

int ref_mksAddProduct_32f(mk32f const* src1, mk32f const* src2, mk32f* srcDst, int len) {
  if (int const st = check(len, src1, src2, srcDst)) return st;
  for (int i = 0; i < len; ++i) {
    // The product is rounded to mk32f before the addition; a fused multiply-add would skip that
    // step and could change the last bit.
    const mk32f p = get(src1, i) * get(src2, i);
    put(srcDst, i, p + get(srcDst, i));
  }
  return mkStsNoErr;
}
int ref_mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len) {
  if (int const st = check(len, src1, src2, srcDst)) return st;
  for (int i = 0; i < len; ++i) {
    const mk32fc a = get(src1, i), b = get(src2, i), d = get(srcDst, i);
    const mk32f re1 = a.re * b.re + d.re;
    const mk32f im1 = a.im * b.re + d.im;
    put(srcDst, i, mk32fc{re1 - a.im * b.im, im1 + a.re * b.im});
  }
  return mkStsNoErr;
}
int ref_w7_mksAddProduct_32fc(mk32fc const* src1, mk32fc const* src2, mk32fc* srcDst, int len) {
  if (int const st = check(len, src1, src2, srcDst)) return st;
  for (int i = 0; i < len; ++i) {
    const mk32fc a = get(src1, i), b = get(src2, i), d = get(srcDst, i);
    const mk32f re1 = a.re * b.re + d.re;
    // The order shows only in rounding. With a = 1+1i, b = 1-1i and d.im = 16777216, this gives
    // 16777215 and then 16777216, while ref_mksAddProduct_32fc gives 16777216 and then 16777215.
    const mk32f im1 = a.re * b.im + d.im;
    put(srcDst, i, mk32fc{re1 - a.im * b.im, im1 + a.im * b.re});
  }
  return mkStsNoErr;
}

int ref_mksSqr_32f(mk32f const* src, mk32f* dst, int len) {
  return unary(src, dst, len, [](mk32f x) { return x * x; });
}
int ref_mksSqr_32f_I(mk32f* srcDst, int len) { return ref_mksSqr_32f(srcDst, srcDst, len); }

void ref_ownmksAbs_64f(mk64f const* src, mk64f* dst, int len) {
  for (int i = 0; i < len; ++i) put(dst, i, std::copysign(get(src, i), 1.0));
}
void ref_ownmksAbs_16s(mk16s const* src, mk16s* dst, int len) {
  for (int i = 0; i < len; ++i) {
    // In int, -32768 becomes 32768, which the clamp brings to 32767.
    int const v = std::abs(int{get(src, i)});
    put(dst, i, static_cast<mk16s>(v > 32767 ? 32767 : v));
  }
}
void ref_ownmksAbs_32s(mk32s const* src, mk32s* dst, int len) {
  for (int i = 0; i < len; ++i) {
    long long const v = llabs(static_cast<long long>(get(src, i)));
    put(dst, i, static_cast<mk32s>(v > 2147483647LL ? 2147483647LL : v));
  }
}
void ref_ownmksSqr_64f(mk64f const* src, mk64f* dst, int len) {
  for (int i = 0; i < len; ++i) put(dst, i, get(src, i) * get(src, i));
}
void ref_ownmksSqr_32fc(mk32fc const* src, mk32fc* dst, int len) {
  for (int i = 0; i < len; ++i) {
    const mk32fc x = get(src, i);
    // Doubling ri stands for the sum of the two equal cross products: 3+4i gives ri 12 and the
    // result -7+24i.
    const mk32f ri = x.re * x.im;
    put(dst, i, mk32fc{x.re * x.re - x.im * x.im, ri + ri});
  }
}
void ref_ownmksSqr_64fc(mk64fc const* src, mk64fc* dst, int len) {
  for (int i = 0; i < len; ++i) {
    const mk64fc x = get(src, i);
    const mk64f ri = x.re * x.im;
    put(dst, i, mk64fc{x.re * x.re - x.im * x.im, ri + ri});
  }
}
void ref_ownmksSqr_8u(mk8u const* src, mk8u* dst, int len, int sf) {
  for (int i = 0; i < len; ++i) put(dst, i, static_cast<mk8u>(scaled(get(src, i) * get(src, i), sf, 0, 255)));
}
void ref_ownmksSqr_16u(mk16u const* src, mk16u* dst, int len, int sf) {
  for (int i = 0; i < len; ++i) {
    // 65535 squared is 4294836225, too large for int, so x is widened before the multiplication.
    long long const x = get(src, i);
    put(dst, i, static_cast<mk16u>(scaled(x * x, sf, 0, 65535)));
  }
}
void ref_ownmksSqr_16s(mk16s const* src, mk16s* dst, int len, int sf) {
  for (int i = 0; i < len; ++i) {
    long long const x = get(src, i);
    put(dst, i, static_cast<mk16s>(scaled(x * x, sf, 0, 32767)));
  }
}
void ref_ownmksSqr_16sc(mk16sc const* src, mk16sc* dst, int len, int sf) {
  for (int i = 0; i < len; ++i) {
    const mk16sc x = get(src, i);
    // With both parts at -32768 the imaginary part is 2^31, one above the int maximum, hence the
    // 64-bit products.
    long long const re = 1LL * x.re * x.re - 1LL * x.im * x.im, im = 2LL * x.re * x.im;
    put(dst, i,
        mk16sc{static_cast<mk16s>(scaled(re, sf, -32768, 32767)), static_cast<mk16s>(scaled(im, sf, -32768, 32767))});
  }
}
