/*
 * Tests the conversion kernels between 8, 16 and 32-bit integers, floats, doubles and 16-bit
 * halves. The implementations sit as rows of function pointers in one table, and the tests loop
 * over the rows, skipping those whose index the machine does not support. Some tests compare
 * results with literal or separately computed values and include the reference row; others run a
 * build and the reference on the same input and compare output bits. Rounding, saturation, NaN
 * results, guard areas around buffers and the SSE control register are covered. The last test
 * calls the unprefixed entry points under a forced dispatch index.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "KernelTestUtil.h"
#include "kernels/convert/ConvertRef.h"
#include "kernels/mksConvert.h"

using mktest::GuardedBuffer;

namespace converttest {
namespace {

// One implementation's functions, so that a test body is written once and run per row. The two
// entries check their arguments and return a status; the c-prefixed kernels return nothing. Where
// three ints trail the pointers they are length, rounding mode and scale factor; where two do,
// length and mode.
struct ConvertForm {
  char const* name;
  int index;  // 0: the reference
  int (*entry16s32f)(mk16s const*, mk32f*, int);
  int (*entry32s32f)(mk32s const*, mk32f*, int);
  void (*c8s32f)(mk8s const*, mk32f*, int);
  void (*c8u32f)(mk8u const*, mk32f*, int);
  void (*c16s32f)(mk16s const*, mk32f*, int);
  void (*c16u32f)(mk16u const*, mk32f*, int);
  void (*c32s32f)(mk32s const*, mk32f*, int);
  void (*c32s64f)(mk32s const*, mk64f*, int);
  void (*c32f8s)(mk32f const*, mk8s*, int, int, int);
  void (*c32f8u)(mk32f const*, mk8u*, int, int, int);
  void (*c32f16s)(mk32f const*, mk16s*, int, int, int);
  void (*c32f16u)(mk32f const*, mk16u*, int, int, int);
  void (*c32f32s)(mk32f const*, mk32s*, int, int, int);
  void (*c64f32s)(mk64f const*, mk32s*, int, int, int);
  void (*c16f32f)(mk16f const*, mk32f*, int);
  void (*c32f16f)(mk32f const*, mk16f*, int, int);
  void (*c16s16f)(mk16s const*, mk16f*, int, int);
  void (*c16f16s)(mk16f const*, mk16s*, int, int, int);
};

// Pastes the prefix P onto each function name. The values fill the struct by position, so a field
// added to or moved in ConvertForm needs the same change here.
#define FORM(P, name, index)                                                                                      \
  ConvertForm {                                                                                                   \
    name, index, P##mksConvert_16s32f, P##mksConvert_32s32f, P##ownmksCnvrt_8s32f, P##ownmksCnvrt_8u32f,          \
        P##ownmksCnvrt_16s32f, P##ownmksCnvrt_16u32f, P##ownmksCnvrt_32s32f, P##ownmksCnvrt_32s64f,               \
        P##ownmksCnvrt_32f8s_Sfs, P##ownmksCnvrt_32f8u_Sfs, P##ownmksCnvrt_32f16s_Sfs, P##ownmksCnvrt_32f16u_Sfs, \
        P##ownmksCnvrt_32f32s_Sfs, P##ownmksCnvrt_64f32s_Sfs, P##ownmksCnvrt_16f32f, P##ownmksCnvrt_32f16f_Asm,   \
        P##ownmksCnvrt_16s16f, P##ownmksCnvrt_16f16s_Asm                                                          \
  }

// The reference has to stay in position 0: ref() returns that element and builds() drops it by
// starting at begin() + 1. The static is built once, on the first call, so references into it stay
// valid for later calls.
std::vector<ConvertForm> const& forms() {
  static const std::vector<ConvertForm> f = {FORM(ref_, "ref", 0), FORM(w7_, "w7", 1), FORM(v8_, "v8", 2),
                                             FORM(p8_, "p8", 3)};
  return f;
}
#undef FORM

std::vector<ConvertForm> const& builds() {
  static const std::vector<ConvertForm> f(forms().begin() + 1, forms().end());
  return f;
}

ConvertForm const& ref() { return forms()[0]; }

float fb(mk32u u) { return mktest::floatFromBits(u); }

// Interesting floats: specials, ties, range edges, and a spread of random values.
std::vector<mk32f> sampleFloats(std::size_t randomCount) {
  // 2147483520 is the largest float below 2^31, and 65520 lies midway between the largest finite
  // half, 65504, and 65536. 0x7F800001 is a signalling NaN, 0x477FFFFF the float just below 65536
  // and 0x47800000 65536 itself.
  std::vector<mk32f> v = {0.0f,
                          -0.0f,
                          0.5f,
                          1.5f,
                          2.5f,
                          3.5f,
                          -2.5f,
                          -0.5f,
                          2.7f,
                          -2.7f,
                          126.5f,
                          127.5f,
                          128.0f,
                          -128.5f,
                          -129.0f,
                          254.5f,
                          255.5f,
                          256.0f,
                          32766.5f,
                          32767.5f,
                          40000.0f,
                          -40000.0f,
                          65535.5f,
                          70000.0f,
                          -5.0f,
                          2147483520.0f,
                          2147483648.0f,
                          -2147483648.0f,
                          -2147483904.0f,
                          3.0e9f,
                          -3.0e9f,
                          1.0e-40f,
                          -1.0e-40f,
                          65504.0f,
                          65520.0f,
                          65519.996f,
                          6.1e-5f,
                          5.96e-8f,
                          2.98e-8f,
                          1.0e30f,
                          fb(0x7F800000u),
                          fb(0xFF800000u),
                          fb(0x7FC00000u),
                          fb(0xFFC00000u),
                          fb(0x7F800001u),
                          fb(0x7FA12345u),
                          fb(0x477FFFFFu),
                          fb(0x47800000u)};
  std::vector<mk32u> bits(randomCount);
  mktest::randomBits(bits.data(), bits.size(), 99);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const mk32u b = bits[i];
    // Raw bit patterns spread over the whole exponent range, so few land near the integer limits;
    // the other cases aim there. Dividing by 2^14 gives magnitudes up to 131072, past both 16-bit
    // ranges. The remainder times 0.25 stays within 499.75 of zero, and a remainder of 10 gives
    // the tie 2.5. The shift by 20 leaves -2048 to 2047, with a half added when the low bit is
    // set.
    switch (i % 4) {
      case 0:
        v.push_back(fb(b));
        break;  // any pattern
      case 1:
        v.push_back(float(mk32s(b)) / 16384.0f);
        break;  // up to 2^17
      case 2:
        v.push_back(float(mk32s(b) % 2000) * 0.25f);
        break;  // ties and small
      default:
        v.push_back(float(mk32s(b) >> 20) + ((b & 1) ? 0.5f : 0.0f));
        break;
    }
  }
  return v;
}

template <typename T>
bool same(std::vector<T> const& a, std::vector<T> const& b) {
  // Comparing bytes makes NaNs with the same bits equal and keeps 0.0 apart from -0.0. The sizes
  // are tested first so that memcmp stays within both arrays.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(Convert, EntryChecksInOrderAndNothingWritten) {
  for (auto const& f : forms()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    const mk16s s16[4] = {1, 2, 3, 4};
    const mk32s s32[4] = {1, 2, 3, 4};
    GuardedBuffer<mk32f> d(4, 0);
    // A marker for the loop below: while the rejected calls leave the output alone, four 0x77
    // bytes read back as 0x77777777. The valid call has to come after that loop.
    d.fillBytes(0x77);
    EXPECT_EQ(f.entry16s32f(nullptr, d.data(), 4), -8);
    EXPECT_EQ(f.entry16s32f(s16, nullptr, 4), -8);
    // Both arguments are bad here, and -8 shows that pointers are tested before the length.
    EXPECT_EQ(f.entry16s32f(nullptr, d.data(), 0), -8);
    EXPECT_EQ(f.entry16s32f(s16, d.data(), 0), -6);
    EXPECT_EQ(f.entry16s32f(s16, d.data(), -1), -6);
    EXPECT_EQ(f.entry32s32f(nullptr, nullptr, -1), -8);
    EXPECT_EQ(f.entry32s32f(s32, nullptr, 1), -8);
    EXPECT_EQ(f.entry32s32f(s32, d.data(), 0), -6);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mktest::bitsOf(d.get(i)), 0x77777777u);
    EXPECT_EQ(f.entry16s32f(s16, d.data(), 4), 0);
    EXPECT_EQ(d.get(3), 4.0f);
  }
}

TEST(Convert, IntegerSamplesToFloats) {
  const mk16s s16[] = {-32768, -1, 0, 32767};
  // A float has 24 significant bits, so 16777217 (2^24 + 1) lies halfway between 16777216 and
  // 16777218 and goes to the even 16777216. 16777219 is halfway too and goes up to 16777220.
  // 2147483647 rounds up to 2^31. The minimum is written as a subtraction because 2147483648 does
  // not fit in an int.
  const mk32s s32[] = {16777217, 16777219, 2147483647, -2147483647 - 1, -16777217, 5};
  const mk32f e16[] = {-32768.0f, -1.0f, 0.0f, 32767.0f};
  const mk32f e32[] = {16777216.0f, 16777220.0f, 2147483648.0f, -2147483648.0f, -16777216.0f, 5.0f};
  for (auto const& f : forms()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    mk32f d16[4], d32[6];
    ASSERT_EQ(f.entry16s32f(s16, d16, 4), 0);
    ASSERT_EQ(f.entry32s32f(s32, d32, 6), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d16[i], e16[i]) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d32[i], e32[i]) << i;
  }
}

// Every widening kernel against the reference, at every destination alignment and length.
TEST(Convert, WideningMatchesReferenceEverywhere) {
  std::vector<int> lengths = mktest::standardLengths();
  for (int n = 2; n <= 11; ++n) lengths.push_back(n);
  for (auto const& f : builds()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    for (int n : lengths) {
      for (std::size_t off : mktest::standardOffsets()) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " +" << off);
        // The source offset differs from the destination's for some values, so the two are not
        // always aligned alike: 4 gives 12, while 8 gives 8. The buffer holds n 32-bit values, so
        // the kernels that read n narrower samples through a cast stay inside it.
        GuardedBuffer<mk32s> src(n, (off * 3) % 16);
        mktest::randomBits(src.data(), n, n + off);
        // Runs a kernel and its reference on one source into separate guarded buffers; dstTag is
        // there for its type alone. The ASSERT macros return from the lambda, not from the test,
        // so the remaining kernels still run after a failure. The entries' status is ignored here.
        auto check = [&](auto kernel, auto refKernel, auto* srcTyped, auto dstTag) {
          using D = decltype(dstTag);
          GuardedBuffer<D> got(n, off), want(n, off);
          kernel(srcTyped, got.data(), n);
          refKernel(srcTyped, want.data(), n);
          ASSERT_EQ(mktest::firstBitDifference(got.data(), want.data(), n), -1);
          ASSERT_TRUE(got.guardsIntact());
        };
        check(f.c8s32f, ref().c8s32f, reinterpret_cast<mk8s const*>(src.data()), mk32f());
        check(f.c8u32f, ref().c8u32f, reinterpret_cast<mk8u const*>(src.data()), mk32f());
        check(f.c16s32f, ref().c16s32f, reinterpret_cast<mk16s const*>(src.data()), mk32f());
        check(f.c16u32f, ref().c16u32f, reinterpret_cast<mk16u const*>(src.data()), mk32f());
        check(f.c32s32f, ref().c32s32f, src.data(), mk32f());
        check(f.c32s64f, ref().c32s64f, src.data(), mk64f());
        check(f.entry16s32f, ref().entry16s32f, reinterpret_cast<mk16s const*>(src.data()), mk32f());
        check(f.entry32s32f, ref().entry32s32f, src.data(), mk32f());
      }
    }
  }
}

TEST(Convert, ScaledConversionsAsSpecifiedCases) {
  struct Case {
    char const* kernel;
    float in;
    int rnd, sf;
    long expected;
  };
  float const nan = fb(0x7FC00000u);
  // Expected values follow from dividing by 2^sf, rounding or truncating, then clamping, with NaN
  // giving 0. For 16s, 5.0 with sf 1 becomes 2.5, a tie that goes to the even 2, and 3.0 with sf
  // -2 becomes 12. For 32s, 1.0e9 with sf -2 becomes 4.0e9 and clamps to 2147483647. For 16u,
  // 65535.5 rounds to 65536 and clamps back to 65535.
  const Case cases[] = {
      {"16s", 2.5f, 1, 0, 2},
      {"16s", 3.5f, 1, 0, 4},
      {"16s", -2.5f, 1, 0, -2},
      {"16s", 40000.f, 1, 0, 32767},
      {"16s", -40000.f, 1, 0, -32768},
      {"16s", nan, 1, 0, 0},
      {"16s", -2.7f, 0, 0, -2},
      {"16s", 5.0f, 1, 1, 2},
      {"16s", 3.0f, 1, -2, 12},
      {"16s", 2.7f, 0, 0, 2},
      {"16s", INFINITY, 1, 0, 32767},
      {"16u", -5.0f, 1, 0, 0},
      {"16u", 70000.f, 1, 0, 65535},
      {"16u", nan, 1, 0, 0},
      {"16u", 65535.5f, 1, 0, 65535},
      {"16u", 3.0e9f, 0, 0, 65535},
      {"16u", 2.5f, 1, 0, 2},
      {"32s", 3.0e9f, 1, 0, 2147483647},
      {"32s", -3.0e9f, 1, 0, -2147483648L},
      {"32s", nan, 0, 0, 0},
      {"32s", 2147483520.f, 1, 0, 2147483520L},
      {"32s", -INFINITY, 1, 0, -2147483648L},
      {"32s", 1.0e9f, 1, -2, 2147483647},
      {"8s", 127.5f, 1, 0, 127},
      {"8s", -128.5f, 1, 0, -128},
      {"8s", nan, 1, 0, 0},
      {"8s", -1000.0f, 0, 0, -128},
      {"8s", 100.0f, 1, 2, 25},
      {"8u", 255.5f, 1, 0, 255},
      {"8u", -0.4f, 1, 0, 0},
      {"8u", nan, 0, 0, 0},
      {"8u", 128.5f, 1, 0, 128},
      {"8u", 129.5f, 1, 0, 130},
      {"8u", 3.0f, 1, -6, 192},
      {"64f", 3.0e9f, 1, 0, 2147483647},
      {"64f", -3.0e9f, 1, 0, -2147483648L},
      {"64f", nan, 1, 0, 0},
      {"64f", -2.5f, 1, 0, -2},
      {"64f", 7.0f, 0, 1, 3},
  };
  for (auto const& f : forms()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    for (auto const& c : cases) {
      SCOPED_TRACE(testing::Message() << c.kernel << " " << c.in << " r=" << c.rnd << " sf=" << c.sf);
      const std::string k = c.kernel;
      // Three copies so the vector body, not only the padded tail, sees the value.
      std::vector<mk32f> in(9, c.in);
      long got = 0;
      if (k == "16s") {
        std::vector<mk16s> out(9);
        f.c32f16s(in.data(), out.data(), 9, c.rnd, c.sf);
        got = out[8];
        // Nine inputs leave one over after groups of four or eight, so equal first and last
        // outputs tie the vector body to the tail. The check at the end of the loop then holds the
        // last one against the table.
        EXPECT_EQ(out[0], out[8]);
      } else if (k == "16u") {
        std::vector<mk16u> out(9);
        f.c32f16u(in.data(), out.data(), 9, c.rnd, c.sf);
        got = out[8];
        EXPECT_EQ(out[0], out[8]);
      } else if (k == "32s") {
        std::vector<mk32s> out(9);
        f.c32f32s(in.data(), out.data(), 9, c.rnd, c.sf);
        got = out[8];
        EXPECT_EQ(out[0], out[8]);
      } else if (k == "8s") {
        std::vector<mk8s> out(9);
        f.c32f8s(in.data(), out.data(), 9, c.rnd, c.sf);
        got = out[8];
        EXPECT_EQ(out[0], out[8]);
      } else if (k == "8u") {
        std::vector<mk8u> out(9);
        f.c32f8u(in.data(), out.data(), 9, c.rnd, c.sf);
        got = out[8];
        EXPECT_EQ(out[0], out[8]);
      } else {
        std::vector<mk64f> in64(9, double(c.in));
        std::vector<mk32s> out(9);
        f.c64f32s(in64.data(), out.data(), 9, c.rnd, c.sf);
        got = out[8];
        EXPECT_EQ(out[0], out[8]);
      }
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(Convert, ScaledConversionsMatchReference) {
  const std::vector<mk32f> in = sampleFloats(4000);
  int const n = int(in.size());
  std::vector<mk64f> in64(in.begin(), in.end());
  // The first two lie just outside the int range yet still round to its limits, a case no float
  // can express. The signalling NaN is built from bits because widening a signalling float NaN
  // makes it quiet. The extra values make this array longer than in, hence its own count.
  in64.push_back(2147483647.4);
  in64.push_back(-2147483648.4);
  in64.push_back(mktest::doubleFromBits(0x7FF0000000000001ull));
  in64.push_back(mktest::doubleFromBits(0xFFF8000000000000ull));
  int const n64 = int(in64.size());
  for (auto const& f : builds()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    for (int rnd : {0, 1, 7}) {
      // The large factors go beyond what one float multiplier can hold: 2^-200 is below the
      // smallest float and 2^200 above the largest.
      for (int sf : {0, 1, -2, 3, 15, -15, 31, -31, 200, -200}) {
        SCOPED_TRACE(testing::Message() << "r=" << rnd << " sf=" << sf);
        auto run = [&](auto kernel, auto refKernel, auto const& source, int count, auto tag) {
          using D = decltype(tag);
          std::vector<D> got(count), want(count);
          kernel(source.data(), got.data(), count, rnd, sf);
          refKernel(source.data(), want.data(), count, rnd, sf);
          const long diff = mktest::firstBitDifference(got.data(), want.data(), count);
          ASSERT_EQ(diff, -1) << "input " << (diff >= 0 ? double(source[diff]) : 0.0) << " got "
                              << (diff >= 0 ? double(got[diff]) : 0) << " want "
                              << (diff >= 0 ? double(want[diff]) : 0);
        };
        run(f.c32f8s, ref().c32f8s, in, n, mk8s());
        run(f.c32f8u, ref().c32f8u, in, n, mk8u());
        run(f.c32f16s, ref().c32f16s, in, n, mk16s());
        run(f.c32f16u, ref().c32f16u, in, n, mk16u());
        run(f.c32f32s, ref().c32f32s, in, n, mk32s());
        run(f.c64f32s, ref().c64f32s, in64, n64, mk32s());
      }
    }
  }
}

// The caller's rounding mode and invalid flag survive every scaled kernel, and rndMode != 0
// rounds to nearest-even whatever the caller's mode.
TEST(Convert, ScaledConversionsRestoreTheCallersControlRegister) {
  // The rounding field of the control register: nearest, down, up and toward zero, in that order.
  const mk32u modes[] = {0x0000, 0x2000, 0x4000, 0x6000};
  const mk32f in[9] = {2.5f, -2.5f, 2.7f, -2.7f, 3.5f, fb(0x7FC00000u), 1e10f, -1e10f, 0.5f};
  const mk64f in64[9] = {2.5, -2.5, 2.7, -2.7, 3.5, NAN, 1e10, -1e10, 0.5};
  const mk32u saved = _mm_getcsr();
  for (auto const& f : builds()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    for (mk32u mode : modes) {
      for (mk32u extra : {0x0u, 0x1u, 0x40u, 0x41u}) {  // invalid flag, denormals-are-zero
        SCOPED_TRACE(testing::Message() << std::hex << "mode " << mode << " extra " << extra);
        // 0x1F80 masks the floating-point exceptions. Without it, converting the NaN or 1e10 to an
        // integer could trap instead of returning a result.
        const mk32u before = 0x1F80 | mode | extra;
        mk32s out32[9];
        mk16s out16[9];
        mk16u outu[9];
        mk8s out8[9];
        mk8u outu8[9];
        mk32s out64[9];
        // Loads the register, runs one kernel and reads the register back at once. The saved value
        // returns before the EXPECT lines, so the test framework does not run under an odd
        // rounding mode. 0x6001 selects the rounding field and the invalid flag: the flag must
        // stay clear when extra leaves it clear, although the NaN and 1e10 inputs can raise it,
        // and stay set when it was set.
        auto call = [&](auto body) {
          _mm_setcsr(before);
          body();
          const mk32u after = _mm_getcsr();
          _mm_setcsr(saved);
          EXPECT_EQ(after & 0x6001, before & 0x6001);
          EXPECT_EQ(after & 0x40, before & 0x40);
        };
        call([&] { f.c32f32s(in, out32, 9, 1, 0); });
        call([&] { f.c32f16s(in, out16, 9, 1, 0); });
        call([&] { f.c32f16u(in, outu, 9, 1, 0); });
        call([&] { f.c32f8s(in, out8, 9, 1, 0); });
        call([&] { f.c32f8u(in, outu8, 9, 1, 0); });
        call([&] { f.c64f32s(in64, out64, 9, 1, 1); });
        // The ties 2.5 and 3.5 must give 2 and 4. Rounding down would give 2 and 3, rounding up 3
        // and 4, so the pair exposes a kernel that used the caller's mode.
        const mk32s want32[9] = {2, -2, 3, -3, 4, 0, 2147483647, -2147483647 - 1, 0};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(out32[i], want32[i]) << i;
        const mk16s want16[9] = {2, -2, 3, -3, 4, 0, 32767, -32768, 0};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(out16[i], want16[i]) << i;
        EXPECT_EQ(out64[0], 1);  // 1.25
        EXPECT_EQ(out64[4], 2);  // 1.75
        EXPECT_EQ(out64[5], 0);
        // rndMode 0 truncates in any mode.
        call([&] { f.c32f32s(in, out32, 9, 0, 0); });
        EXPECT_EQ(out32[2], 2);
        EXPECT_EQ(out32[3], -2);
      }
    }
  }
  _mm_setcsr(saved);
}

// Exact value of a half, computed independently of the kernels' method.
double halfValue(mk16f h) {
  // A zero exponent field means a subnormal, m * 2^-24; otherwise the hidden bit adds 1024. For
  // 0x4100, e is 16 and m is 256, giving 1280 / 512 = 2.5. An exponent field of 31 gets no special
  // treatment (0x7C00 would give 65536), so callers must keep infinities and NaNs out.
  int const e = (h >> 10) & 0x1F, m = h & 0x3FF;
  double const mag = e == 0 ? std::ldexp(m, -24) : std::ldexp(1024 + m, e - 25);
  return (h & 0x8000) ? -mag : mag;
}

TEST(Convert, HalfToFloatIsExactForEveryHalf) {
  std::vector<mk16f> all(65536);
  for (int i = 0; i < 65536; ++i) all[i] = mk16f(i);
  for (auto const& f : forms()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    std::vector<mk32f> out(65536);
    f.c16f32f(all.data(), out.data(), 65536);
    for (int i = 0; i < 65536; ++i) {
      const mk16f h = mk16f(i);
      const mk32u got = mktest::bitsOf(out[i]);
      int const e = (h >> 10) & 0x1F, m = h & 0x3FF;
      // Checked as bits, since a NaN compares unequal to itself. For 0x7C01 the payload 1 moves up
      // by 13 to 0x2000 and the quiet bit is added, giving 0x7FC02000.
      if (e == 31) {
        // Infinities stay, NaNs become quiet with their payload.
        const mk32u want = (mk32u(h & 0x8000) << 16) | 0x7F800000u | (mk32u(m) << 13) | (m ? 0x400000u : 0u);
        ASSERT_EQ(got, want) << std::hex << i;
      } else {
        ASSERT_EQ(double(out[i]), halfValue(h)) << std::hex << i;
        // The value comparison treats 0.0 and -0.0 as equal, so the sign bit is tested on its own;
        // 0x8000 is the pattern that needs it.
        ASSERT_EQ(got >> 31, mk32u(h >> 15)) << std::hex << i;
      }
    }
    EXPECT_EQ(out[1], std::ldexp(1.0f, -24));
  }
}

TEST(Convert, FloatToHalfRounding) {
  for (auto const& f : forms()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    // Every finite half comes back unchanged in both modes.
    std::vector<mk32f> exact;
    std::vector<mk16f> halves;
    for (int i = 0; i < 65536; ++i) {
      if (((i >> 10) & 0x1F) == 31) continue;
      halves.push_back(mk16f(i));
      exact.push_back(float(halfValue(mk16f(i))));
    }
    for (int mode : {0, 1}) {
      std::vector<mk16f> back(exact.size());
      f.c32f16f(exact.data(), back.data(), int(exact.size()), mode);
      ASSERT_TRUE(same(back, halves)) << "mode " << mode;
    }
    // Normal range: nearest with ties to even, or toward zero.
    std::vector<mk32f> in;
    // Adjacent patterns of positive halves are adjacent values, so i and i + 1 bracket each input.
    // The odd step makes the lower neighbour alternate between even and odd, so ties have to
    // resolve both down and up. A midpoint needs 12 significant bits and is therefore exact in a
    // float.
    for (int i = 0x0400; i < 0x7BFF; i += 7) {
      double const lo = halfValue(mk16f(i)), hi = halfValue(mk16f(i + 1));
      in.push_back(float((lo + hi) / 2));  // a tie
      in.push_back(float(lo + (hi - lo) * 0.3));
      in.push_back(float(lo + (hi - lo) * 0.7));
    }
    std::vector<mk16f> nearest(in.size()), chop(in.size());
    f.c32f16f(in.data(), nearest.data(), int(in.size()), 1);
    f.c32f16f(in.data(), chop.data(), int(in.size()), 0);
    for (std::size_t k = 0; k < in.size(); ++k) {
      double const x = in[k];
      const mk16f n = nearest[k], c = chop[k];
      // The inputs are positive, so truncation must give the largest half not above x: c is at or
      // below x and the next pattern is above it.
      ASSERT_LE(halfValue(c), x);
      ASSERT_GT(halfValue(mk16f(c + 1)), x);
      double const dn = std::fabs(halfValue(n) - x);
      ASSERT_LE(dn, std::fabs(halfValue(mk16f(n + 1)) - x));
      ASSERT_LE(dn, std::fabs(halfValue(mk16f(n - 1)) - x));
      // An equal distance to either neighbour marks a tie, and the chosen pattern must then have
      // its low bit clear.
      bool const tie = dn == std::fabs(halfValue(mk16f(n + 1)) - x) || dn == std::fabs(halfValue(mk16f(n - 1)) - x);
      if (tie) {
        ASSERT_EQ(n & 1, 0) << "tie at " << x;
      }
    }
    struct Edge {
      mk32u in;
      int mode;
      mk16f out;
    };
    // 65520 is midway between 65504 and 65536, so nearest rounding takes it to infinity, while the
    // float just below it stays at 0x7BFF. Truncation holds finite overflow at 0x7BFF, as 1e6
    // shows, but an infinite input stays infinite. The same quiet NaN gives 0x7FFF in mode 1 and
    // 0x7E00 in mode 0.
    const Edge edges[] = {
        {0x477FF000u /* 65520 */, 1, 0x7C00},
        {0x477FEFFFu, 1, 0x7BFF},
        {0x477FE000u /* 65504 */, 1, 0x7BFF},
        {0x49742400u /* 1e6 */, 1, 0x7C00},
        {0x49742400u, 0, 0x7BFF},
        {0x7F800000u, 0, 0x7C00},
        {0xFF800000u, 1, 0xFC00},
        {0xFF800000u, 0, 0xFC00},
        {0x7FC00000u, 1, 0x7FFF},
        {0xFFC00000u, 1, 0xFFFF},
        {0x7FC00000u, 0, 0x7E00},
        {0x477FFFFFu, 0, 0x7BFF},
        {0x80000000u, 1, 0x8000},
        {0x33800000u /* 2^-24 */, 1, 0x0001},
    };
    std::vector<mk32f> ein;
    for (auto const& e : edges) ein.push_back(fb(e.in));
    for (int mode : {0, 1}) {
      std::vector<mk16f> out(ein.size());
      f.c32f16f(ein.data(), out.data(), int(ein.size()), mode);
      for (std::size_t k = 0; k < std::size(edges); ++k)
        if (edges[k].mode == mode) {
          EXPECT_EQ(out[k], edges[k].out) << std::hex << edges[k].in;
        }
    }
  }
}

TEST(Convert, HalfKernelsMatchReference) {
  std::vector<mk16f> halves(65536);
  std::vector<mk16s> ints(65536);
  // The mk16s cast turns 32768 to 65535 into the negative samples, so ints covers the full signed
  // range.
  for (int i = 0; i < 65536; ++i) halves[i] = mk16f(i), ints[i] = mk16s(i);
  const std::vector<mk32f> floats = sampleFloats(20000);
  for (auto const& f : builds()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    for (int mode : {0, 1}) {
      std::vector<mk16f> got(floats.size()), want(floats.size());
      f.c32f16f(floats.data(), got.data(), int(floats.size()), mode);
      ref().c32f16f(floats.data(), want.data(), int(floats.size()), mode);
      ASSERT_TRUE(same(got, want)) << "32f16f mode " << mode;
      std::vector<mk16f> g2(65536), w2(65536);
      f.c16s16f(ints.data(), g2.data(), 65536, mode);
      ref().c16s16f(ints.data(), w2.data(), 65536, mode);
      ASSERT_TRUE(same(g2, w2)) << "16s16f mode " << mode;
      for (int sf : {0, 1, -2, 4, -20, 30}) {
        std::vector<mk16s> g3(65536), w3(65536);
        f.c16f16s(halves.data(), g3.data(), 65536, mode, sf);
        ref().c16f16s(halves.data(), w3.data(), 65536, mode, sf);
        ASSERT_TRUE(same(g3, w3)) << "16f16s mode " << mode << " sf " << sf;
      }
    }
  }
}

TEST(Convert, HalfIntegerConversionsAsSpecifiedCases) {
  for (auto const& f : forms()) {
    if (!mktest::cpuHas(f.index)) continue;
    SCOPED_TRACE(f.name);
    // Above 2048 halves are 2 apart, so 2051 lies midway between 2050 and 2052. Just below 32768
    // they are 16 apart, which puts 32767 between 32752 and 32768.
    const mk16s ints[] = {0, 1, -1, 2048, -2048, 2049, 2051, 32767, -32768};
    mk16f h1[9], h0[9];
    f.c16s16f(ints, h1, 9, 1);
    f.c16s16f(ints, h0, 9, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(halfValue(h1[i]), ints[i]);
    EXPECT_EQ(halfValue(h1[5]), 2048.0);  // 2049: tie to even
    EXPECT_EQ(halfValue(h1[6]), 2052.0);  // 2051: tie to even
    EXPECT_EQ(halfValue(h0[6]), 2050.0);
    EXPECT_EQ(h1[7], 0x7800);  // 32768
    EXPECT_EQ(h0[7], 0x77FF);  // 32752
    EXPECT_EQ(h1[8], 0xF800);

    const mk16f hs[] = {0x4100 /* 2.5 */, 0x4300 /* 3.5 */,   0xC100,         0x7E00, 0x7C00,
                        0xFC00,           0x7BFF /* 65504 */, 0x4200 /* 3 */, 0x3C00};
    mk16s r1[9], r0[9], s2[9];
    f.c16f16s(hs, r1, 9, 1, 0);
    f.c16f16s(hs, r0, 9, 0, 0);
    f.c16f16s(hs, s2, 9, 1, -2);
    const mk16s want1[9] = {2, 4, -2, 0, 32767, -32768, 32767, 3, 1};
    const mk16s want0[9] = {2, 3, -2, 0, 32767, -32768, 32767, 3, 1};
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(r1[i], want1[i]) << i;
      EXPECT_EQ(r0[i], want0[i]) << i;
    }
    EXPECT_EQ(s2[7], 12);
    // Scaling comes before rounding: 2.5 times 4 is 10, whereas rounding 2.5 to 2 first would give
    // 8.
    EXPECT_EQ(s2[0], 10);
  }
}

TEST(ConvertDispatch, EntriesFollowTheIndex) {
  for (int index = 0; index < 4; ++index) {
    if (!mktest::cpuHas(index)) continue;
    // Has to be in place before the unprefixed entries are called, and lasts until the end of the
    // iteration.
    mktest::ScopedJumpIndex use(index);
    const mk16s s16[3] = {-7, 0, 7};
    const mk32s s32[3] = {16777217, 0, -3};
    mk32f d[3];
    EXPECT_EQ(mksConvert_16s32f(s16, d, 3), 0);
    EXPECT_EQ(d[0], -7.0f);
    EXPECT_EQ(mksConvert_32s32f(s32, d, 3), 0);
    EXPECT_EQ(d[0], 16777216.0f);
    EXPECT_EQ(mksConvert_32s32f(s32, d, 0), -6);
    EXPECT_EQ(mksConvert_16s32f(nullptr, d, 3), -8);
  }
}

}  // namespace
}  // namespace converttest
