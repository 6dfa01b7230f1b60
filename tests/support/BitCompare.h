#pragma once
// Bit-level comparison and construction of numbers, for tests that must tell NaN payloads and
// signed zeros apart.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mktest {

inline std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }
inline std::uint64_t bitsOf(double d) { return std::bit_cast<std::uint64_t>(d); }
inline float floatFromBits(std::uint32_t u) { return std::bit_cast<float>(u); }
inline double doubleFromBits(std::uint64_t u) { return std::bit_cast<double>(u); }

// Whether two values (of any trivially copyable type) have the same bytes.
template <typename T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Index of the first element whose bytes differ, or -1.
template <typename T>
long firstBitDifference(const T* a, const T* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (std::memcmp(a + i, b + i, sizeof(T)) != 0) return long(i);
  return -1;
}

}  // namespace mktest
