/*
 * Checks the kernel block allocator by putting counting hooks in place of i_malloc and i_free,
 * then comparing what was requested from them with the blocks handed out. The fixture installs the
 * hooks before each test and restores the saved ones afterwards. The spy's static fields carry the
 * evidence between hook and test: raw pointer, requested byte count and call counts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernels/mkMemory.h"

namespace kernelmemorytest {
namespace {

// Records what the allocator hooks see; passes through to malloc/free unless told to fail.
struct AllocatorSpy {
  static inline std::size_t lastRequest = 0;
  static inline void* lastRaw = nullptr;
  static inline void* lastFreed = nullptr;
  static inline int mallocs = 0, frees = 0;
  static inline bool fail = false;

  static void* spyMalloc(std::size_t n) {
    ++mallocs;
    // Recorded before the outcome is decided, so a refused request still shows its size.
    lastRequest = n;
    lastRaw = fail ? nullptr : std::malloc(n);
    return lastRaw;
  }
  static void spyFree(void* p) {
    ++frees;
    lastFreed = p;
    std::free(p);
  }
};

class KernelMemory : public ::testing::Test {
protected:
  void SetUp() override {
    savedMalloc_ = i_malloc;
    savedFree_ = i_free;
    i_malloc = AllocatorSpy::spyMalloc;
    i_free = AllocatorSpy::spyFree;
    // The spy's fields are static and outlive a test, so the counts must start from zero here.
    AllocatorSpy::mallocs = AllocatorSpy::frees = 0;
    AllocatorSpy::fail = false;
    AllocatorSpy::lastRequest = 0;
  }
  void TearDown() override {
    i_malloc = savedMalloc_;
    i_free = savedFree_;
  }

private:
  void* (*savedMalloc_)(std::size_t) = nullptr;
  void (*savedFree_)(void*) = nullptr;
};

// Reads the word just under an aligned block, where the pointer that mkFree must hand to i_free is
// kept.
void* rawBelow(void* block) {
  void* raw = nullptr;
  std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
  return raw;
}

TEST_F(KernelMemory, BlocksAreAlignedAndKeepTheRawPointerBelow) {
  for (int length : {1, 7, 31, 32, 33, 4096, 100000}) {
    SCOPED_TRACE(length);
    void* block = mkMalloc(length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 32, 0u);
    void* raw = AllocatorSpy::lastRaw;
    EXPECT_EQ(rawBelow(block), raw);
    // The pointer word and the whole block lie inside the raw allocation.
    EXPECT_GE(static_cast<char*>(block) - sizeof(void*), static_cast<char*>(raw));
    EXPECT_LE(static_cast<char*>(block) + length, static_cast<char*>(raw) + AllocatorSpy::lastRequest);
    std::memset(block, 0x5A, length);  // the sanitizer build checks these bounds
    mkFree(block);
    EXPECT_EQ(AllocatorSpy::lastFreed, raw);
  }
  EXPECT_EQ(AllocatorSpy::mallocs, AllocatorSpy::frees);
}

TEST_F(KernelMemory, BadLengthsAndFailuresGiveNull) {
  EXPECT_EQ(mkMalloc(0), nullptr);
  EXPECT_EQ(mkMalloc(-1), nullptr);
  EXPECT_EQ(mkMalloc(INT_MIN), nullptr);
  // Lengths of zero or less are turned away before the hook is called.
  EXPECT_EQ(AllocatorSpy::mallocs, 0);
  AllocatorSpy::fail = true;
  EXPECT_EQ(mkMalloc(64), nullptr);
  // The largest length is asked for in full instead of wrapping to a small block.
  EXPECT_EQ(mkMalloc(INT_MAX), nullptr);
  // Padding added in int would overflow at INT_MAX; a request above that value shows the sum is
  // formed in a wider type. The failing hook also keeps this from really reserving 2 GiB.
  EXPECT_GT(AllocatorSpy::lastRequest, std::size_t(INT_MAX));
  mkFree(nullptr);
  EXPECT_EQ(AllocatorSpy::frees, 0);
}

TEST_F(KernelMemory, EveryFormAllocatesThroughMkMalloc) {
  struct Form {
    mk8u* (*alloc)(int);
    void (*release)(void*);
  };
  const Form forms[] = {{w7_mksMalloc_8u, w7_mksFree}, {v8_mksMalloc_8u, v8_mksFree}, {p8_mksMalloc_8u, p8_mksFree}};
  for (auto const& f : forms) {
    EXPECT_EQ(f.alloc(0), nullptr);
    EXPECT_EQ(f.alloc(-1), nullptr);
    mk8u* block = f.alloc(1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 32, 0u);
    EXPECT_EQ(rawBelow(block), AllocatorSpy::lastRaw);
    block[0] = 1;
    f.release(block);
    f.release(nullptr);
  }
  // One allocation per form: lengths 0 and -1 and the null release never reach the hooks.
  EXPECT_EQ(AllocatorSpy::mallocs, 3);
  EXPECT_EQ(AllocatorSpy::frees, 3);
}

}  // namespace
}  // namespace kernelmemorytest
