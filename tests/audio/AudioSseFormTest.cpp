#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "audio/MAudioSse.h"
#include "audio/sse/AudioSseRef.h"
#include "tests/kernels/KernelTestUtil.h"

namespace {

using mktest::GuardedBuffer;

// The arrays one call may touch: five float arrays and a 16-bit and a 32-bit one, each at its own
// offset from a 16-byte boundary.
struct Arrays {
  Arrays(int n, int offset)
      : d1(n * 2 + 8, 4 * offset),
        d2(n * 2 + 8, 4 * ((offset + 1) % 4)),
        a(n * 2 + 8, 4 * ((offset + 2) % 4)),
        b(n * 2 + 8, 4 * ((offset + 3) % 4)),
        e(n * 2 + 8, 4 * ((offset + 1) % 4)),
        s16(n + 8, 2 * offset),
        s32(n + 8, 4 * ((offset + 2) % 4)) {}
  GuardedBuffer<float> d1, d2, a, b, e;
  GuardedBuffer<std::int16_t> s16;
  GuardedBuffer<std::int32_t> s32;

  void Fill(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (GuardedBuffer<float>* f : {&d1, &d2, &a, &b, &e}) {
      for (std::size_t i = 0; i < f->size(); ++i) {
        float v = value(random);
        // Now and then the values that sums and comparisons treat specially.
        switch (random() % 61) {
          case 0:
            v = std::numeric_limits<float>::quiet_NaN();
            break;
          case 1:
            v = -0.0f;
            break;
          case 2:
            v = 3e9f;
            break;
          case 3:
            v = 1e30f;
            break;
          default:
            break;
        }
        f->put(i, v);
      }
    }
    for (std::size_t i = 0; i < s16.size(); ++i) s16.put(i, static_cast<std::int16_t>(random()));
    for (std::size_t i = 0; i < s32.size(); ++i) s32.put(i, static_cast<std::int32_t>(random()));
  }

  // The values of other, whose count and offsets are the same.
  void CopyValuesOf(Arrays const& other) {
    auto const copy = [](auto& to, auto const& from) {
      std::memcpy(to.data(), from.data(), from.size() * sizeof(*from.data()));
    };
    copy(d1, other.d1);
    copy(d2, other.d2);
    copy(a, other.a);
    copy(b, other.b);
    copy(e, other.e);
    copy(s16, other.s16);
    copy(s32, other.s32);
  }

  // Every byte of the arrays a call may write.
  std::string Snapshot() const {
    std::string s;
    for (GuardedBuffer<float> const* f : {&d1, &d2}) s.append(reinterpret_cast<char const*>(f->data()), f->size() * 4);
    s.append(reinterpret_cast<char const*>(s16.data()), s16.size() * 2);
    s.append(reinterpret_cast<char const*>(s32.data()), s32.size() * 4);
    return s;
  }
};

// One call of a routine: with ref set, the reference; otherwise the SSE form.
using Call = std::function<void(bool ref, Arrays& x, int n)>;

struct Routine {
  char const* name;
  int minimum;  // the smallest count the routine accepts
  Call call;
};

float* F(GuardedBuffer<float>& b) { return b.data(); }

std::vector<Routine> const& Routines() {
  static std::vector<Routine> const all = {
      {"GetMax", 4, [](bool r, Arrays& x, int n) { (r ? asmref::GetMax : _asm_GetMax)(F(x.a), n, F(x.d1)); }},
      {"GetMin", 4, [](bool r, Arrays& x, int n) { (r ? asmref::GetMin : _asm_GetMin)(F(x.a), n, F(x.d1)); }},
      {"GetRange", 4,
       [](bool r, Arrays& x, int n) { (r ? asmref::GetRange : _asm_GetRange)(F(x.a), n, F(x.d1), F(x.d2)); }},
      {"GetMaxAbs", 4, [](bool r, Arrays& x, int n) { (r ? asmref::GetMaxAbs : _asm_GetMaxAbs)(F(x.a), n, F(x.d1)); }},
      {"GetSum", 0, [](bool r, Arrays& x, int n) { (r ? asmref::GetSum : _asm_GetSum)(F(x.a), n, F(x.d1)); }},
      {"GetSumAbs", 0, [](bool r, Arrays& x, int n) { (r ? asmref::GetSumAbs : _asm_GetSumAbs)(F(x.a), n, F(x.d1)); }},
      {"GetSumSqr", 0, [](bool r, Arrays& x, int n) { (r ? asmref::GetSumSqr : _asm_GetSumSqr)(F(x.a), n, F(x.d1)); }},
      {"GetSumOfMultiplies", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::GetSumOfMultiplies : _asm_GetSumOfMultiplies)(F(x.a), F(x.b), n, F(x.d1));
       }},
      {"Add", 0, [](bool r, Arrays& x, int n) { (r ? asmref::Add : _asm_Add)(F(x.d1), n, 0.3f); }},
      {"AddDst", 0, [](bool r, Arrays& x, int n) { (r ? asmref::AddDst : _asm_AddDst)(F(x.d1), F(x.a), n); }},
      {"Subtract", 0, [](bool r, Arrays& x, int n) { (r ? asmref::Subtract : _asm_Subtract)(F(x.d1), F(x.a), n); }},
      {"Limit", 0, [](bool r, Arrays& x, int n) { (r ? asmref::Limit : _asm_Limit)(F(x.d1), n, -0.5f, 1.0f); }},
      {"MultiplySrc", 0,
       [](bool r, Arrays& x, int n) { (r ? asmref::MultiplySrc : _asm_MultiplySrc)(F(x.d1), n, 1.7f); }},
      {"MultiplySrcDst", 0,
       [](bool r, Arrays& x, int n) { (r ? asmref::MultiplySrcDst : _asm_MultiplySrcDst)(F(x.d1), F(x.a), n, 1.7f); }},
      {"MultiplySrcDst in place", 0,
       [](bool r, Arrays& x, int n) { (r ? asmref::MultiplySrcDst : _asm_MultiplySrcDst)(F(x.d1), F(x.d1), n, 1.7f); }},
      {"MultiplySrcDst2", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplySrcDst2 : _asm_MultiplySrcDst2)(F(x.d1), F(x.d2), F(x.a), n, -0.3f);
       }},
      {"MultiplyAddSrcDst", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyAddSrcDst : _asm_MultiplyAddSrcDst)(F(x.d1), F(x.a), n, 0.9f);
       }},
      {"MultiplyAddSrcDst2", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyAddSrcDst2 : _asm_MultiplyAddSrcDst2)(F(x.d1), F(x.d2), F(x.a), n, 0.9f);
       }},
      {"MultiplyArraysSrc2Dst", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyArraysSrc2Dst : _asm_MultiplyArraysSrc2Dst)(F(x.d1), F(x.a), F(x.b), n);
       }},
      {"MultiplyArraysSrc2DstValue", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyArraysSrc2DstValue : _asm_MultiplyArraysSrc2DstValue)(F(x.d1), F(x.a), F(x.b), n, 3.1f);
       }},
      {"MultiplyArraysSrc2Dst2Value", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyArraysSrc2Dst2Value : _asm_MultiplyArraysSrc2Dst2Value)(F(x.d1), F(x.d2), F(x.a),
                                                                                      F(x.b), n, 3.1f);
       }},
      {"MultiplyAndAddArrays", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyAndAddArrays : _asm_MultiplyAndAddArrays)(F(x.d1), F(x.a), 0.7f, F(x.b), -1.3f, n);
       }},
      {"MultiplyAndAddArrays in place", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyAndAddArrays : _asm_MultiplyAndAddArrays)(F(x.d1), F(x.d1), 0.7f, F(x.b), -1.3f, n);
       }},
      {"MultiplyArraysAddSrc2Dst", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyArraysAddSrc2Dst : _asm_MultiplyArraysAddSrc2Dst)(F(x.d1), F(x.a), F(x.b), n);
       }},
      {"MultiplyArraysAddSrc2DstValue", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyArraysAddSrc2DstValue : _asm_MultiplyArraysAddSrc2DstValue)(F(x.d1), F(x.a), F(x.b), n,
                                                                                          0.45f);
       }},
      {"MultiplyArraysAddSrc2Dst2Value", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyArraysAddSrc2Dst2Value : _asm_MultiplyArraysAddSrc2Dst2Value)(F(x.d1), F(x.d2), F(x.a),
                                                                                            F(x.b), n, 0.45f);
       }},
      {"MultiplyAndMaximize", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyAndMaximize : _asm_MultiplyAndMaximize)(F(x.d1), F(x.a), n, 0.5f, 0.1f);
       }},
      {"MultiplyArraysComplexSrc2Dst", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyArraysComplexSrc2Dst : _asm_MultiplyArraysComplexSrc2Dst)(F(x.d1), F(x.a), F(x.b), n);
       }},
      {"MultiplyArraysComplexAddSrc2Dst", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::MultiplyArraysComplexAddSrc2Dst : _asm_MultiplyArraysComplexAddSrc2Dst)(F(x.d1), F(x.a), F(x.b),
                                                                                              n);
       }},
      {"MultiplyArraysComplexAddSrc2DstSSE3", 0,
       [](bool r, Arrays& x, int n) {
         if (!__builtin_cpu_supports("sse3")) return;
         (r ? asmref::MultiplyArraysComplexAddSrc2Dst : _asm_MultiplyArraysComplexAddSrc2DstSSE3)(F(x.d1), F(x.a),
                                                                                                  F(x.b), n);
       }},
      {"ComputeMagnitudes", 0,
       [](bool r, Arrays& x, int n) { (r ? asmref::ComputeMagnitudes : _asm_ComputeMagnitudes)(F(x.d1), F(x.a), n); }},
      {"ConvertInt16toFloat", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::ConvertInt16toFloat : _asm_ConvertInt16toFloat)(F(x.d1), x.s16.data(), n, 1.0f / 32768.0f);
       }},
      {"ConvertInt32toFloat", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::ConvertInt32toFloat : _asm_ConvertInt32toFloat)(F(x.d1), x.s32.data(), n, 0.001f);
       }},
      {"ConvertFloattoInt16", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::ConvertFloattoInt16 : _asm_ConvertFloattoInt16)(x.s16.data(), F(x.a), n, 40000.0f);
       }},
      {"ConvertFloattoInt32", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::ConvertFloattoInt32 : _asm_ConvertFloattoInt32)(x.s32.data(), F(x.a), n, 2e9f);
       }},
      {"ConvertFloattoInt16Limit", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::ConvertFloattoInt16Limit : _asm_ConvertFloattoInt16Limit)(x.s16.data(), F(x.a), n, 32767.0f,
                                                                                -1.0f, 1.0f);
       }},
      {"ConvertFloattoInt32Limit", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::ConvertFloattoInt32Limit : _asm_ConvertFloattoInt32Limit)(x.s32.data(), F(x.a), n, 3e9f, -1.0f,
                                                                                1.0f);
       }},
      {"TransferBufferPan", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::TransferBufferPan : _asm_TransferBufferPan)(F(x.d1), F(x.d2), F(x.a), F(x.b), n, 0.5f, 0.25f,
                                                                  -0.75f, 1.5f);
       }},
      {"TransferBufferPanEnvelope", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::TransferBufferPanEnvelope : _asm_TransferBufferPanEnvelope)(F(x.d1), F(x.d2), F(x.a), F(x.b),
                                                                                  F(x.e), n, 0.5f, 0.25f, -0.75f, 1.5f);
       }},
      {"TransferBufferPanAdd", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::TransferBufferPanAdd : _asm_TransferBufferPanAdd)(F(x.d1), F(x.d2), F(x.a), F(x.b), n, 0.5f,
                                                                        0.25f, -0.75f, 1.5f);
       }},
      {"TransferBufferPanAddEnvelope", 0,
       [](bool r, Arrays& x, int n) {
         (r ? asmref::TransferBufferPanAddEnvelope : _asm_TransferBufferPanAddEnvelope)(
             F(x.d1), F(x.d2), F(x.a), F(x.b), F(x.e), n, 0.5f, 0.25f, -0.75f, 1.5f);
       }},
  };
  return all;
}

}  // namespace

// Every form against the reference, bit for bit, at every alignment, for counts 0..40 and 8192;
// the written arrays' guard bytes are compared too.
TEST(AudioSseForms, EqualTheReferenceAtEveryAlignmentAndCount) {
  std::vector<int> counts;
  for (int n = 0; n <= 40; ++n) counts.push_back(n);
  counts.push_back(8192);
  for (Routine const& routine : Routines()) {
    for (int offset = 0; offset < 4; ++offset) {
      for (int n : counts) {
        if (n < routine.minimum) continue;
        Arrays ref(n, offset), sse(n, offset);
        std::uint32_t const seed = static_cast<std::uint32_t>(n * 4 + offset);
        ref.Fill(seed);
        sse.CopyValuesOf(ref);
        routine.call(true, ref, n);
        routine.call(false, sse, n);
        std::string const expected = ref.Snapshot(), actual = sse.Snapshot();
        std::size_t at = 0;
        while (at < expected.size() && expected[at] == actual[at]) ++at;
        ASSERT_EQ(at, expected.size()) << routine.name << " offset " << offset << " count " << n
                                       << ": first differing byte";
        ASSERT_TRUE(sse.d1.guardsIntact() && sse.d2.guardsIntact() && sse.s16.guardsIntact() && sse.s32.guardsIntact())
            << routine.name << " offset " << offset << " count " << n;
      }
    }
  }
}
