#pragma once
// What every vector-math routine (mksInv_64f_A53, mksSqrt_32f_A24, mksSinCos_*, and the power,
// exponential and logarithm routines) shares: the floating-point environment of a call, the error
// routines that raise the exception of a special element, and bit helpers.
//
// Shape of a routine `<form>_mksX` (form w7 = SSE2, v8 = SSSE3, p8 = SSE4.1):
//
//   int w7_mksX(const mk32f* src, mk32f* dst, int n) {
//     if (n < 1) return mkStsSizeErr;                  // length first, before any pointer
//     if (!src || !dst) return mkStsNullPtrErr;         // then the pointers, in argument order
//     mkv::FpEnvScope env;                               // round to nearest, no flush-to-zero
//     int status = mkStsNoErr;
//     ... blocks: compute, test lanes the formula cannot handle, store or redo the block one
//         element at a time; the tail element by element ...
//     return status;                                    // env restores the caller's MXCSR
//   }
//
// A special element gets its result written first, then `status = code` and a call of the form's
// error routine (`w7_mkvsError` for floats, `w7_mkvdError` for doubles) with the code, the
// element's index, both source arrays (the one source twice for unary functions), both
// destinations (likewise) and the routine's name pointer: the address of a null `const char*`
// word of the routine's own (mkv::kNoName serves), or a text. The returned status is therefore
// the code of the highest-indexed reported element. Sources may double as destinations: read an
// element (or a whole block) before writing its results.
//
// Everything here is reentrant; the MXCSR belongs to the calling thread.

#include "kernels/MKernelTypes.h"

#include <emmintrin.h>

#include <bit>
#include <cstdint>

// Error routines, one pair per form; they behave identically. Only `code` is used: 12 raises
// overflow, 17 underflow, 18 division by zero, 19 invalid operation, anything else nothing.
// No callback, no message, no global state.
void w7_mkvsError(int code, int index, mk32f const* src1, mk32f const* src2, mk32f* dst1, mk32f* dst2,
                  void const* name);
void v8_mkvsError(int code, int index, mk32f const* src1, mk32f const* src2, mk32f* dst1, mk32f* dst2,
                  void const* name);
void p8_mkvsError(int code, int index, mk32f const* src1, mk32f const* src2, mk32f* dst1, mk32f* dst2,
                  void const* name);
void w7_mkvdError(int code, int index, mk64f const* src1, mk64f const* src2, mk64f* dst1, mk64f* dst2,
                  void const* name);
void v8_mkvdError(int code, int index, mk64f const* src1, mk64f const* src2, mk64f* dst1, mk64f* dst2,
                  void const* name);
void p8_mkvdError(int code, int index, mk64f const* src1, mk64f const* src2, mk64f* dst1, mk64f* dst2,
                  void const* name);

using MkvsErrorFn = void (*)(int, int, mk32f const*, mk32f const*, mk32f*, mk32f*, void const*);
using MkvdErrorFn = void (*)(int, int, mk64f const*, mk64f const*, mk64f*, mk64f*, void const*);

namespace mkv {

// {smallest normal double with its last bit set, largest double, 0.0, 1.0}: the operands whose
// one operation raises each exception.
extern double const _mkvdSpecialTab[4];

// The name word that routines without a text name pass to the error routine.
inline constexpr char const* kNoName = nullptr;

// MXCSR control bits that a call forces: rounding control (bits 13, 14) and flush-to-zero (15).
// Denormals-are-zero and the exception masks stay as the caller set them.
inline constexpr std::uint32_t kMxcsrForcedBits = 0xE000u;

// Forces rounding to nearest and gradual underflow for its lifetime when the caller's MXCSR says
// otherwise, then loads the caller's whole MXCSR again (flags included, so flags raised during
// the call are lost in that case and kept otherwise). The asm statements clobber memory so that
// no load of an input or store of a result moves across them.
class FpEnvScope {
public:
  FpEnvScope() noexcept {
    asm volatile("stmxcsr %0" : "=m"(saved_) : : "memory");
    changed_ = (saved_ & kMxcsrForcedBits) != 0;
    if (changed_) {
      std::uint32_t forced = saved_ & ~kMxcsrForcedBits;
      asm volatile("ldmxcsr %0" : : "m"(forced) : "memory");
    }
  }
  ~FpEnvScope() {
    if (changed_) asm volatile("ldmxcsr %0" : : "m"(saved_) : "memory");
  }
  FpEnvScope(FpEnvScope const&) = delete;
  FpEnvScope& operator=(FpEnvScope const&) = delete;

  bool changed() const noexcept { return changed_; }

private:
  std::uint32_t saved_ = 0;
  bool changed_ = false;
};

// Raises the exception that belongs to a warning code by one double operation on the special
// table; the barrier keeps the compiler from folding or dropping it.
inline void raiseForCode(int code) noexcept {
  double a, b;
  switch (code) {
    case mkStsOverflow:
      a = _mkvdSpecialTab[1];
      b = _mkvdSpecialTab[1];
      break;
    case mkStsUnderflow:
      a = _mkvdSpecialTab[0];
      b = _mkvdSpecialTab[0];
      break;
    case mkStsSingularity:
      a = _mkvdSpecialTab[3];
      b = _mkvdSpecialTab[2];
      break;
    case mkStsDomain:
      a = _mkvdSpecialTab[2];
      b = _mkvdSpecialTab[2];
      break;
    default:
      return;
  }
  asm volatile("" : "+x"(a), "+x"(b));
  double volatile sink;
  if (code == mkStsOverflow || code == mkStsUnderflow)
    sink = a * b;
  else
    sink = a / b;
  (void)sink;
}

inline std::uint32_t bitsOf(float x) noexcept { return std::bit_cast<std::uint32_t>(x); }
inline std::uint64_t bitsOf(double x) noexcept { return std::bit_cast<std::uint64_t>(x); }
inline float floatOf(std::uint32_t b) noexcept { return std::bit_cast<float>(b); }
inline double doubleOf(std::uint64_t b) noexcept { return std::bit_cast<double>(b); }
// High 32 bits of a double's pattern.
inline std::uint32_t highWord(double x) noexcept { return static_cast<std::uint32_t>(bitsOf(x) >> 32); }

// x itself, hidden from the optimiser: keeps `y * opaque(1.0f)` (which quiets a signalling NaN)
// from being folded to y.
template <class T>
inline T opaque(T x) noexcept {
  asm("" : "+x"(x));
  return x;
}

// Results of domain errors: the negative quiet NaNs (the processor's default NaN).
inline constexpr std::uint32_t kFloatDomainNaN = 0xFFC00000u;
inline constexpr std::uint64_t kDoubleDomainNaN = 0xFFF8000000000000ull;

// The block loop of a unary float routine whose vector formula holds on some inputs only: blocks
// of eight by `Formula` when `Outside` flags no lane, otherwise the block's elements one by one
// through `Scalar`; the tail through `Scalar`. A block is tested before it is computed, so that
// infinities and NaNs raise no flag in a formula whose result is thrown away. Always inlined
// into the form's entry, which compiles it for its own instruction set.
template <class Vectors, Vectors (*Load)(), __m128i (*Outside)(Vectors const&, __m128),
          __m128 (*Formula)(Vectors const&, __m128), void (*Scalar)(int, mk32f const*, mk32f*, int*)>
[[gnu::always_inline]] inline int testedBlocks32f(mk32f const* src, mk32f* dst, int n) {
  if (n < 1) return mkStsSizeErr;
  if (!src || !dst) return mkStsNullPtrErr;
  FpEnvScope env;
  int status = mkStsNoErr;
  const Vectors v = Load();
  int const blocks = n & ~7;
  for (int i = 0; i < blocks; i += 8) {
    const __m128 x0 = _mm_loadu_ps(src + i), x1 = _mm_loadu_ps(src + i + 4);
    const __m128i out = _mm_or_si128(Outside(v, x0), Outside(v, x1));
    if (_mm_movemask_epi8(out) == 0) [[likely]] {
      const __m128 r0 = Formula(v, x0);
      const __m128 r1 = Formula(v, x1);
      _mm_storeu_ps(dst + i, r0);
      _mm_storeu_ps(dst + i + 4, r1);
    } else {
      for (int k = i; k < i + 8; ++k) Scalar(k, src, dst, &status);
    }
  }
  for (int i = blocks; i < n; ++i) Scalar(i, src, dst, &status);
  return status;
}

}  // namespace mkv
