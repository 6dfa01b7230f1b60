#pragma once
// Shared helpers of the kernel tests:
//  - FakeCpu: describes a processor through CPUID words and installs itself as the CPUID source
//    for its lifetime (ScopedCpu), so detection and cache lookups can be tested on any processor.
//  - ScopedJumpIndex, ScopedKernelCacheSize: set the build index / the kernels' cache-size lookup
//    for one scope.
//  - GuardedBuffer<T>: an array placed at a chosen byte offset past a 64-byte boundary, with
//    guard bytes on both sides, to check alignment handling and writes outside the range.
//  - sameBits / firstBitDifference / bitsOf (tests/support/BitCompare.h) and the form walk
//    (tests/support/KernelForms.h), brought in for the kernel tests.
//  - ScopedFailingAlloc: makes one call of the kernels' allocator fail and counts calls and frees.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernels/KernelCacheSize.h"
#include "kernels/MKernelTypes.h"
#include "kernels/mkCpu.h"
#include "kernels/mkMemory.h"
#include "tests/support/BitCompare.h"
#include "tests/support/KernelForms.h"

namespace mktest {

// Sanitizer builds run the large cases at a smaller scale.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// Processor description by CPUID leaf and subleaf. Leaves not given answer all zeros; a leaf given
// with subleaf -1 answers every subleaf.
class FakeCpu {
public:
  bool hasCpuId = true;
  mk64u xcr0 = 0;
  std::map<std::pair<mk32u, mk32s>, MCpuIdRegs> leaves;
  mutable std::map<mk32u, int> queries;  // how often each leaf was asked

  FakeCpu& set(mk32u leaf, MCpuIdRegs regs, mk32s subleaf = -1) {
    leaves[{leaf, subleaf}] = regs;
    return *this;
  }
  FakeCpu& vendor(char const* twelve, mk32u maxLeaf) {
    mk32u w[3];
    std::memcpy(w, twelve, 12);
    return set(0, {maxLeaf, w[0], w[2], w[1]});  // EBX, EDX, ECX spell the name
  }
  FakeCpu& features(mk32u ecx, mk32u edx, mk32u eax = 0x000206A7) { return set(1, {eax, 0, ecx, edx}); }

  // A GenuineIntel processor with the given leaf 1 feature words.
  static FakeCpu intel(mk32u ecx, mk32u edx, mk32u maxLeaf = 0xD) {
    FakeCpu cpu;
    cpu.vendor("GenuineIntel", maxLeaf).features(ecx, edx);
    return cpu;
  }

  MCpuIdRegs query(mk32u leaf, mk32u subleaf) const {
    ++queries[leaf];
    auto it = leaves.find({leaf, mk32s(subleaf)});
    if (it == leaves.end()) it = leaves.find({leaf, -1});
    return it == leaves.end() ? MCpuIdRegs{0, 0, 0, 0} : it->second;
  }
};

// Installs a FakeCpu as the CPUID source; restores the previous source on destruction.
class ScopedCpu {
public:
  explicit ScopedCpu(FakeCpu const& cpu) : cpu_(cpu) {
    active() = &cpu_;
    previous_ = mkSetCpuIdSource(&source());
  }
  // The installed copy, to read its query counts.
  FakeCpu const& cpu() const { return cpu_; }

  ~ScopedCpu() {
    mkSetCpuIdSource(previous_);
    active() = nullptr;
  }
  ScopedCpu(ScopedCpu const&) = delete;
  ScopedCpu& operator=(ScopedCpu const&) = delete;

private:
  static FakeCpu const*& active() {
    static FakeCpu const* cpu = nullptr;
    return cpu;
  }
  static MCpuIdSource const& source() {
    static const MCpuIdSource s = {
        [] { return active()->hasCpuId ? 1 : 0; },
        [](mk32u leaf, mk32u subleaf) { return active()->query(leaf, subleaf); },
        [](mk32u) { return active()->xcr0; },
    };
    return s;
  }
  FakeCpu cpu_;
  MCpuIdSource const* previous_ = nullptr;
};

class ScopedJumpIndex {
public:
  explicit ScopedJumpIndex(int index) : saved_(mkJumpIndexForMergedLibs) { mkJumpIndexForMergedLibs = index; }
  ~ScopedJumpIndex() { mkJumpIndexForMergedLibs = saved_; }
  ScopedJumpIndex(ScopedJumpIndex const&) = delete;
  ScopedJumpIndex& operator=(ScopedJumpIndex const&) = delete;

private:
  int saved_;
};

// Makes the copy/fill/zero kernels see a given largest cache size (0: none found) and counts how
// often they ask, which tells whether a call passed its first streaming threshold.
class ScopedKernelCacheSize {
public:
  explicit ScopedKernelCacheSize(int bytes) {
    size() = bytes;
    calls() = 0;
    previous_ = mkSetKernelCacheSizeLookup([](int* out) {
      ++calls();
      if (size() <= 0) return 0;
      *out = size();
      return 1;
    });
  }
  ~ScopedKernelCacheSize() { mkSetKernelCacheSizeLookup(previous_); }
  ScopedKernelCacheSize(ScopedKernelCacheSize const&) = delete;
  ScopedKernelCacheSize& operator=(ScopedKernelCacheSize const&) = delete;

  static int& calls() {
    static int n = 0;
    return n;
  }

private:
  static int& size() {
    static int s = 0;
    return s;
  }
  MKernelCacheSizeFn previous_ = nullptr;
};

// `count` elements of T starting `offset` bytes past a 64-byte boundary, inside a larger block
// whose other bytes hold a guard pattern.
template <typename T>
class GuardedBuffer {
public:
  static constexpr std::size_t kGuard = 64;
  static constexpr mk8u kGuardByte = 0xA5;

  GuardedBuffer(std::size_t count, std::size_t offset)
      : count_(count), offset_(offset), raw_(count * sizeof(T) + offset + 2 * kGuard + 64) {
    auto const base = reinterpret_cast<std::uintptr_t>(raw_.data());
    start_ = ((base + kGuard + 63) & ~std::uintptr_t(63)) - reinterpret_cast<std::uintptr_t>(raw_.data());
    std::memset(raw_.data(), kGuardByte, raw_.size());
  }

  T* data() { return reinterpret_cast<T*>(raw_.data() + start_ + offset_); }
  const T* data() const { return reinterpret_cast<const T*>(raw_.data() + start_ + offset_); }
  std::size_t size() const { return count_; }
  mk8u* bytes() { return reinterpret_cast<mk8u*>(data()); }

  T get(std::size_t i) const {
    T v;
    std::memcpy(&v, reinterpret_cast<mk8u const*>(data()) + i * sizeof(T), sizeof(T));
    return v;
  }
  void put(std::size_t i, const T& v) { std::memcpy(reinterpret_cast<mk8u*>(data()) + i * sizeof(T), &v, sizeof(T)); }
  void fillBytes(mk8u b) { std::memset(data(), b, count_ * sizeof(T)); }

  // True when every byte outside the array still holds the guard pattern.
  bool guardsIntact() const {
    const std::size_t lo = start_ + offset_, hi = lo + count_ * sizeof(T);
    for (std::size_t i = 0; i < lo; ++i)
      if (raw_[i] != kGuardByte) return false;
    for (std::size_t i = hi; i < raw_.size(); ++i)
      if (raw_[i] != kGuardByte) return false;
    return true;
  }

private:
  std::size_t count_, offset_, start_ = 0;
  std::vector<mk8u> raw_;
};

// Fills n elements with reproducible random bits (NaN patterns included).
template <typename T>
void randomBits(T* p, std::size_t n, unsigned seed) {
  std::uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
  auto* b = reinterpret_cast<mk8u*>(p);
  const std::size_t bytes = n * sizeof(T);
  for (std::size_t i = 0; i < bytes; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::memcpy(b + i, &x, bytes - i < 8 ? bytes - i : 8);
  }
}

// Replaces the allocator behind every form's mksMalloc_8u for one scope: call number `failAt`
// (1 = the next one; 0 = none) returns null, the others allocate. Counts calls and frees.
class ScopedFailingAlloc {
public:
  explicit ScopedFailingAlloc(int failAt) : savedMalloc_(i_malloc), savedFree_(i_free) {
    failAt_() = failAt;
    calls() = frees() = 0;
    i_malloc = [](std::size_t n) -> void* { return ++calls() == failAt_() ? nullptr : std::malloc(n); };
    i_free = [](void* p) {
      ++frees();
      std::free(p);
    };
  }
  ~ScopedFailingAlloc() {
    i_malloc = savedMalloc_;
    i_free = savedFree_;
  }
  ScopedFailingAlloc(ScopedFailingAlloc const&) = delete;
  ScopedFailingAlloc& operator=(ScopedFailingAlloc const&) = delete;

  static int& calls() {
    static int n = 0;
    return n;
  }
  static int& frees() {
    static int n = 0;
    return n;
  }

private:
  static int& failAt_() {
    static int n = 0;
    return n;
  }
  void* (*savedMalloc_)(std::size_t);
  void (*savedFree_)(void*);
};

// Standard tables of the element-wise tests.
inline std::vector<int> const& standardLengths() {
  static const std::vector<int> n = {1, 3, 16, 17, 63, 64, 100000};
  return n;
}
inline std::vector<std::size_t> const& standardOffsets() {
  static const std::vector<std::size_t> o = {0, 4, 8, 12};
  return o;
}

}  // namespace mktest
