// Element access and vector load/store helpers shared by the magnitude, min/max and threshold
// form bodies. Included after a form file's `Isa` primitives; internal linkage only.
//
// The kernels accept arrays at any byte address, so single elements are moved with memcpy (plain
// moves in the generated code, and no misaligned typed access).
namespace {

template <class T>
inline T ld(const T* p) {
  T v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
inline void st(T* p, T v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// re² + im² of two 16-bit values, exact: at most 2^31, so it needs the unsigned range.
inline std::uint32_t sumOfSquares(mk16s re, mk16s im) {
  return static_cast<std::uint32_t>(std::int32_t{re} * re) + static_cast<std::uint32_t>(std::int32_t{im} * im);
}

inline std::uintptr_t addrOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline bool aligned16(const void* p) { return (addrOf(p) & 15) == 0; }

inline __m128 loadu(const float* p) { return _mm_loadu_ps(p); }
inline __m128d loadu(const double* p) { return _mm_loadu_pd(p); }
inline __m128i loadu(const mk16s* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i loadu(const mk32s* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

template <bool Aligned>
inline void storev(float* p, __m128 v) {
  if constexpr (Aligned) _mm_store_ps(p, v); else _mm_storeu_ps(p, v);
}
template <bool Aligned>
inline void storev(double* p, __m128d v) {
  if constexpr (Aligned) _mm_store_pd(p, v); else _mm_storeu_pd(p, v);
}
template <bool Aligned, class T>
inline void storev(T* p, __m128i v) {
  if constexpr (Aligned) _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline float lane(__m128 v, int k) {
  alignas(16) float t[4];
  _mm_store_ps(t, v);
  return t[k];
}

}  // namespace

namespace {

inline __m128i loadi(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i loadAi(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

template <class T>
inline std::uint64_t bitsOf(T v) {
  static_assert(sizeof(T) <= sizeof(std::uint64_t));
  std::uint64_t b = 0;
  __builtin_memcpy(&b, &v, sizeof v);
  return b;
}

}  // namespace
