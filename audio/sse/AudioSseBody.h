#pragma once
// The one body of the audio vector library, written against a lane vocabulary L (AudioSseLanes.h).
// Heads and tails go element by element with the shared scalar helpers, bodies four lanes at a
// time with L, so a form and the reference differ only in how four lanes are computed.
#include <cstdint>

#include "audio/sse/AudioSseLanes.h"

namespace {

template <class L>
struct AsmBody {
  using V = typename L::V;

  // ---- Reductions ----

  // Seeded: L0..L3 from elements 0..3, the rest through the block scheme on src + 4. Op folds one
  // float, Fold four lanes; Absolute takes absolute values first.
  template <bool Absolute, class Op, class Fold>
  static float Seeded(float const* src, int count, Op op, Fold fold) {
    auto one = [](float x) { return Absolute ? asmlanes::Abs(x) : x; };
    auto four = [](V x) { return Absolute ? L::Abs(x) : x; };
    V acc = four(L::Load(src));
    float l0 = L::Lane(acc, 0);
    float const* p = src + 4;
    int const n = count - 4;
    int const h = asmlanes::HeadCount(p, n);
    int i = 0;
    for (; i < h; ++i) l0 = op(l0, one(p[i]));
    acc = L::Set(l0, L::Lane(acc, 1), L::Lane(acc, 2), L::Lane(acc, 3));
    for (; i + 4 <= n; i += 4) acc = fold(acc, four(L::LoadA(p + i)));
    l0 = L::Lane(acc, 0);
    for (; i < n; ++i) l0 = op(l0, one(p[i]));
    return op(op(l0, L::Lane(acc, 2)), op(L::Lane(acc, 1), L::Lane(acc, 3)));
  }

  static constexpr auto kMax = [](float u, float v) { return asmlanes::Max(u, v); };
  static constexpr auto kMin = [](float u, float v) { return asmlanes::Min(u, v); };
  static constexpr auto kMaxV = [](V u, V v) { return L::Max(u, v); };
  static constexpr auto kMinV = [](V u, V v) { return L::Min(u, v); };

  static void GetMax(float const* src, int count, float* result) { *result = Seeded<false>(src, count, kMax, kMaxV); }
  static void GetMin(float const* src, int count, float* result) { *result = Seeded<false>(src, count, kMin, kMinV); }
  static void GetMaxAbs(float const* src, int count, float* result) { *result = Seeded<true>(src, count, kMax, kMaxV); }
  static void GetRange(float const* src, int count, float* minimum, float* maximum) {
    *minimum = Seeded<false>(src, count, kMin, kMinV);
    *maximum = Seeded<false>(src, count, kMax, kMaxV);
  }

  // Summing: head terms into P0, the body's groups of four by position, the tail into P0.
  template <class Term, class Terms>
  static float Summed(float const* align, int count, int block, Term term, Terms terms) {
    int const h = asmlanes::HeadCount(align, count);
    float p0 = 0.0f;
    int i = 0;
    for (; i < h; ++i) p0 = p0 + term(i);
    V acc = L::Set(p0, 0.0f, 0.0f, 0.0f);
    int const bodyEnd = h + (count - h) / block * block;
    for (; i < bodyEnd; i += 4) acc = L::Add(acc, terms(i));
    p0 = L::Lane(acc, 0);
    for (; i < count; ++i) p0 = p0 + term(i);
    return (p0 + L::Lane(acc, 2)) + (L::Lane(acc, 1) + L::Lane(acc, 3));
  }

  static void GetSum(float const* src, int count, float* result) {
    *result = Summed(
        src, count, 4, [src](int i) { return src[i]; }, [src](int i) { return L::LoadA(src + i); });
  }
  static void GetSumAbs(float const* src, int count, float* result) {
    *result = Summed(
        src, count, 4, [src](int i) { return asmlanes::Abs(src[i]); },
        [src](int i) { return L::Abs(L::LoadA(src + i)); });
  }
  static void GetSumSqr(float const* src, int count, float* result) {
    *result = Summed(
        src, count, 4, [src](int i) { return src[i] * src[i]; },
        [src](int i) {
          V const x = L::LoadA(src + i);
          return L::Mul(x, x);
        });
  }
  static void GetSumOfMultiplies(float const* a, float const* b, int count, float* result) {
    *result = Summed(
        b, count, 16, [a, b](int i) { return a[i] * b[i]; },
        [a, b](int i) { return L::Mul(L::Load(a + i), L::LoadA(b + i)); });
  }

  // ---- Element-wise ----

  // Single elements until `align` reaches a 16-byte boundary, groups of four, then the rest.
  template <class One, class Four>
  static void Walk(float const* align, int count, One one, Four four) {
    int const h = asmlanes::HeadCount(align, count);
    int i = 0;
    for (; i < h; ++i) one(i);
    for (; i + 16 <= count; i += 16) {
      four(i);
      four(i + 4);
      four(i + 8);
      four(i + 12);
    }
    for (; i + 4 <= count; i += 4) four(i);
    for (; i < count; ++i) one(i);
  }

  static void Add(float* dst, int count, float value) {
    V const v = L::Splat(value);
    Walk(
        dst, count, [=](int i) { dst[i] = dst[i] + value; },
        [=](int i) { L::StoreA(dst + i, L::Add(L::LoadA(dst + i), v)); });
  }
  static void AddDst(float* dst, float const* src, int count) {
    Walk(
        dst, count, [=](int i) { dst[i] = src[i] + dst[i]; },
        [=](int i) { L::StoreA(dst + i, L::Add(L::Load(src + i), L::LoadA(dst + i))); });
  }
  static void Subtract(float* dst, float const* src, int count) {
    Walk(
        dst, count, [=](int i) { dst[i] = dst[i] - src[i]; },
        [=](int i) { L::StoreA(dst + i, L::Sub(L::LoadA(dst + i), L::Load(src + i))); });
  }
  static void Limit(float* dst, int count, float low, float high) {
    V const lo = L::Splat(low), hi = L::Splat(high);
    Walk(
        dst, count, [=](int i) { dst[i] = asmlanes::Min(asmlanes::Max(dst[i], low), high); },
        [=](int i) { L::StoreA(dst + i, L::Min(L::Max(L::LoadA(dst + i), lo), hi)); });
  }
  static void MultiplySrc(float* dst, int count, float factor) {
    V const f = L::Splat(factor);
    Walk(
        dst, count, [=](int i) { dst[i] = dst[i] * factor; },
        [=](int i) { L::StoreA(dst + i, L::Mul(L::LoadA(dst + i), f)); });
  }
  static void MultiplySrcDst(float* dst, float const* src, int count, float factor) {
    V const f = L::Splat(factor);
    Walk(
        dst, count, [=](int i) { dst[i] = src[i] * factor; },
        [=](int i) { L::StoreA(dst + i, L::Mul(L::Load(src + i), f)); });
  }
  static void MultiplySrcDst2(float* dst1, float* dst2, float const* src, int count, float factor) {
    V const f = L::Splat(factor);
    Walk(
        dst1, count,
        [=](int i) {
          float const p = src[i] * factor;
          dst1[i] = p;
          dst2[i] = p;
        },
        [=](int i) {
          V const p = L::Mul(L::Load(src + i), f);
          L::StoreA(dst1 + i, p);
          L::Store(dst2 + i, p);
        });
  }
  static void MultiplyAddSrcDst(float* dst, float const* src, int count, float factor) {
    V const f = L::Splat(factor);
    Walk(
        dst, count, [=](int i) { dst[i] = src[i] * factor + dst[i]; },
        [=](int i) { L::StoreA(dst + i, L::Add(L::Mul(L::Load(src + i), f), L::LoadA(dst + i))); });
  }
  static void MultiplyAddSrcDst2(float* dst1, float* dst2, float const* src, int count, float factor) {
    V const f = L::Splat(factor);
    Walk(
        dst1, count,
        [=](int i) {
          float const p = src[i] * factor;
          dst1[i] = p + dst1[i];
          dst2[i] = p + dst2[i];
        },
        [=](int i) {
          V const p = L::Mul(L::Load(src + i), f);
          L::StoreA(dst1 + i, L::Add(p, L::LoadA(dst1 + i)));
          L::Store(dst2 + i, L::Add(p, L::Load(dst2 + i)));
        });
  }
  static void MultiplyArraysSrc2Dst(float* dst, float const* a, float const* b, int count) {
    Walk(
        dst, count, [=](int i) { dst[i] = a[i] * b[i]; },
        [=](int i) { L::StoreA(dst + i, L::Mul(L::Load(a + i), L::Load(b + i))); });
  }
  static void MultiplyArraysSrc2DstValue(float* dst, float const* a, float const* b, int count, float value) {
    V const v = L::Splat(value);
    Walk(
        dst, count, [=](int i) { dst[i] = (a[i] * b[i]) * value; },
        [=](int i) { L::StoreA(dst + i, L::Mul(L::Mul(L::Load(a + i), L::Load(b + i)), v)); });
  }
  static void MultiplyArraysSrc2Dst2Value(float* dst1, float* dst2, float const* a, float const* b, int count,
                                          float value) {
    V const v = L::Splat(value);
    Walk(
        dst1, count,
        [=](int i) {
          float const p = (a[i] * b[i]) * value;
          dst1[i] = p;
          dst2[i] = p;
        },
        [=](int i) {
          V const p = L::Mul(L::Mul(L::Load(a + i), L::Load(b + i)), v);
          L::StoreA(dst1 + i, p);
          L::Store(dst2 + i, p);
        });
  }
  static void MultiplyAndAddArrays(float* dst, float const* a, float factorA, float const* b, float factorB,
                                   int count) {
    V const fa = L::Splat(factorA), fb = L::Splat(factorB);
    Walk(
        dst, count, [=](int i) { dst[i] = a[i] * factorA + b[i] * factorB; },
        [=](int i) { L::StoreA(dst + i, L::Add(L::Mul(L::Load(a + i), fa), L::Mul(L::Load(b + i), fb))); });
  }
  static void MultiplyArraysAddSrc2Dst(float* dst, float const* a, float const* b, int count) {
    Walk(
        dst, count, [=](int i) { dst[i] = a[i] * b[i] + dst[i]; },
        [=](int i) { L::StoreA(dst + i, L::Add(L::Mul(L::Load(a + i), L::Load(b + i)), L::LoadA(dst + i))); });
  }
  static void MultiplyArraysAddSrc2DstValue(float* dst, float const* a, float const* b, int count, float value) {
    V const v = L::Splat(value);
    Walk(
        dst, count, [=](int i) { dst[i] = (a[i] * b[i]) * value + dst[i]; },
        [=](int i) {
          L::StoreA(dst + i, L::Add(L::Mul(L::Mul(L::Load(a + i), L::Load(b + i)), v), L::LoadA(dst + i)));
        });
  }
  static void MultiplyArraysAddSrc2Dst2Value(float* dst1, float* dst2, float const* a, float const* b, int count,
                                             float value) {
    V const v = L::Splat(value);
    Walk(
        dst1, count,
        [=](int i) {
          float const p = (a[i] * b[i]) * value;
          dst1[i] = p + dst1[i];
          dst2[i] = p + dst2[i];
        },
        [=](int i) {
          V const p = L::Mul(L::Mul(L::Load(a + i), L::Load(b + i)), v);
          L::StoreA(dst1 + i, L::Add(p, L::LoadA(dst1 + i)));
          L::Store(dst2 + i, L::Add(p, L::Load(dst2 + i)));
        });
  }
  static void MultiplyAndMaximize(float* dst, float const* src, int count, float factor, float offset) {
    V const f = L::Splat(factor), o = L::Splat(offset);
    Walk(
        dst, count, [=](int i) { dst[i] = asmlanes::Max(dst[i] * factor + offset, src[i]); },
        [=](int i) { L::StoreA(dst + i, L::Max(L::Add(L::Mul(L::LoadA(dst + i), f), o), L::Load(src + i))); });
  }

  // ---- Complex ----

  static void ComplexOne(float* dst, float const* a, float const* b, int k, bool accumulate) {
    float const ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    float const re = ar * br - ai * bi;
    float const im = ar * bi + ai * br;
    dst[2 * k] = accumulate ? dst[2 * k] + re : re;
    dst[2 * k + 1] = accumulate ? dst[2 * k + 1] + im : im;
  }

  // The first count mod 4 values one at a time, then groups of four (two vectors each).
  static void Complex(float* dst, float const* a, float const* b, int count, bool accumulate) {
    int const first = count % 4;
    for (int k = 0; k < first; ++k) ComplexOne(dst, a, b, k, accumulate);
    for (int k = first; k < count; k += 2) {
      V p = L::ComplexMul(L::Load(a + 2 * k), L::Load(b + 2 * k));
      if (accumulate) p = L::Add(L::Load(dst + 2 * k), p);
      L::Store(dst + 2 * k, p);
    }
  }
  static void MultiplyArraysComplexSrc2Dst(float* dst, float const* a, float const* b, int count) {
    Complex(dst, a, b, count, false);
  }
  static void MultiplyArraysComplexAddSrc2Dst(float* dst, float const* a, float const* b, int count) {
    Complex(dst, a, b, count, true);
  }
  static void ComputeMagnitudes(float* dst, float const* src, int count) {
    for (int k = 0; k + 4 <= count; k += 4) {
      L::Store(dst + k, L::Sqrt(L::SumSquaresOfPairs(L::Load(src + 2 * k), L::Load(src + 2 * k + 4))));
    }
  }

  // ---- Conversions ----

  static void ConvertInt16toFloat(float* dst, std::int16_t const* src, int count, float scale) {
    V const s = L::Splat(scale);
    Walk(
        dst, count, [=](int i) { dst[i] = static_cast<float>(src[i]) * scale; },
        [=](int i) { L::StoreA(dst + i, L::Mul(L::FromInt16(src + i), s)); });
  }
  static void ConvertInt32toFloat(float* dst, std::int32_t const* src, int count, float scale) {
    V const s = L::Splat(scale);
    Walk(
        dst, count, [=](int i) { dst[i] = static_cast<float>(src[i]) * scale; },
        [=](int i) { L::StoreA(dst + i, L::Mul(L::FromInt32(src + i), s)); });
  }
  static void ConvertFloattoInt16(std::int16_t* dst, float const* src, int count, float scale) {
    V const s = L::Splat(scale);
    Walk(
        src, count, [=](int i) { dst[i] = asmlanes::Low16(asmlanes::ToInt32(src[i] * scale)); },
        [=](int i) { L::ToInt16(dst + i, L::Mul(L::LoadA(src + i), s)); });
  }
  static void ConvertFloattoInt32(std::int32_t* dst, float const* src, int count, float scale) {
    V const s = L::Splat(scale);
    Walk(
        src, count, [=](int i) { dst[i] = asmlanes::ToInt32(src[i] * scale); },
        [=](int i) { L::ToInt32(dst + i, L::Mul(L::LoadA(src + i), s)); });
  }
  static void ConvertFloattoInt16Limit(std::int16_t* dst, float const* src, int count, float scale, float low,
                                       float high) {
    V const s = L::Splat(scale), lo = L::Splat(low), hi = L::Splat(high);
    Walk(
        src, count,
        [=](int i) {
          dst[i] = asmlanes::Low16(asmlanes::ToInt32(asmlanes::Min(asmlanes::Max(src[i], low), high) * scale));
        },
        [=](int i) { L::ToInt16(dst + i, L::Mul(L::Min(L::Max(L::LoadA(src + i), lo), hi), s)); });
  }
  static void ConvertFloattoInt32Limit(std::int32_t* dst, float const* src, int count, float scale, float low,
                                       float high) {
    V const s = L::Splat(scale), lo = L::Splat(low), hi = L::Splat(high);
    Walk(
        src, count, [=](int i) { dst[i] = asmlanes::ToInt32(asmlanes::Min(asmlanes::Max(src[i], low), high) * scale); },
        [=](int i) { L::ToInt32(dst + i, L::Mul(L::Min(L::Max(L::LoadA(src + i), lo), hi), s)); });
  }

  // ---- Panning ----

  // env null: no envelope; add: the sums go onto the outputs.
  static void Pan(float* out1, float* out2, float const* in1, float const* in2, float const* env, int count, float g11,
                  float g21, float g12, float g22, bool add) {
    V const v11 = L::Splat(g11), v21 = L::Splat(g21), v12 = L::Splat(g12), v22 = L::Splat(g22);
    Walk(
        out1, count,
        [=](int i) {
          float l = in1[i], r = in2[i];
          if (env) {
            l = l * env[i];
            r = r * env[i];
          }
          float const a = l * g11 + r * g21;
          float const b = l * g12 + r * g22;
          out1[i] = add ? a + out1[i] : a;
          out2[i] = add ? b + out2[i] : b;
        },
        [=](int i) {
          V l = L::Load(in1 + i), r = L::Load(in2 + i);
          if (env) {
            V const e = L::Load(env + i);
            l = L::Mul(l, e);
            r = L::Mul(r, e);
          }
          V a = L::Add(L::Mul(l, v11), L::Mul(r, v21));
          V b = L::Add(L::Mul(l, v12), L::Mul(r, v22));
          if (add) {
            a = L::Add(a, L::LoadA(out1 + i));
            b = L::Add(b, L::Load(out2 + i));
          }
          L::StoreA(out1 + i, a);
          L::Store(out2 + i, b);
        });
  }
};

}  // namespace
