/*
 * Checks that memory requests which cannot be met throw the out-of-memory exception and leave the
 * existing data as it was. Some requests fail in the allocator itself, others already while their
 * size is worked out. Blocks, strings, buffers and lists are covered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MList.h"
#include "core/MMemory.h"
#include "tests/support/MTestText.h"

// Under AddressSanitizer a failed allocation should return null, as the C library does, so that
// the out-of-memory path can be exercised.
extern "C" char const* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

template <class F>
void ExpectOutOfMemory(F&& f) {
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Out of memory.");
    EXPECT_EQ(e.code, 0);
  }
}

constexpr std::size_t kImpossible = SIZE_MAX / 4;

}  // namespace

TEST(MMemoryTest, FailedAllocationsThrowAndKeepTheOldBlock) {
  ExpectOutOfMemory([] { MAllocateOrThrow(kImpossible); });
  char* block = static_cast<char*>(MAllocateOrThrow(8));
  std::memcpy(block, "kept", 5);
  ExpectOutOfMemory([&] { block = static_cast<char*>(MReallocateOrThrow(block, kImpossible)); });
  EXPECT_STREQ(block, "kept");
  std::free(block);
}

TEST(MMemoryTest, SizesThatCannotBeRepresentedThrowBeforeAnythingChanges) {
  // 2^30 is the highest power of two that an int holds; one more is refused.
  ExpectOutOfMemory([] { MListCapacityFor((1 << 30) + 1); });
  EXPECT_EQ(MListCapacityFor(1 << 30), 1 << 30);
  ExpectOutOfMemory([] { MString::DataObjectType::GetSize(0x7fffffff); });
  ExpectOutOfMemory([] { MString::DataObjectType::GetSize(-1); });

  MString s = Wide(u"abc");
  ExpectOutOfMemory([&] { s.AddCharacters('x', 0x7fffffff); });
  // This count fits an int even with the three characters added, yet it must be refused too. The
  // capacity checked below shows that the string was not regrown.
  ExpectOutOfMemory([&] { s.AddCharacters('x', 600000000); });
  EXPECT_EQ(Text(s), "abc");
  EXPECT_EQ(s.GetCapacity(), 16);

  MBuffer buffer;
  ExpectOutOfMemory([&] { buffer.Allocate(-1); });
}

TEST(MMemoryTest, ListGrowthThatFailsLeavesTheListUnchanged) {
  struct Big {
    // Elements of 1 MiB keep the count of 2^29 + 1 below the 2^30 limit on capacity while the
    // bytes needed are far out of reach.
    char bytes[1 << 20];
  };
  MList<Big, 0> list;
  list.AddMultiple(1, Big{});
  // Kept to prove that the failed growth did not move the items.
  Big* items = list.GetItems();
  // 2^29 megabytes: more than any address space holds.
  ExpectOutOfMemory([&] { list.AddMultiple(1 << 29, Big{}); });
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetCapacity(), 1);
  EXPECT_EQ(list.GetItems(), items);
}
