#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "core/MSlotPool.h"

namespace {

constexpr std::size_t kFrame = 64 * 1024;

// Fills a block with a byte that tells it apart from its neighbours.
void Stamp(void* block, std::size_t size, int i) { std::memset(block, i & 0xff, size); }

bool HasStamp(void const* block, std::size_t size, int i) {
  auto const* bytes = static_cast<unsigned char const*>(block);
  for (std::size_t k = 0; k < size; ++k) {
    if (bytes[k] != (i & 0xff)) return false;
  }
  return true;
}

}  // namespace

TEST(MSlotPoolTest, BlocksMadeInSequenceLieSideBySideAndKeepTheirBytes) {
  // An odd size is rounded up to malloc's alignment; enough blocks for several chunks, the last
  // ones of 2 MiB.
  MSlotPool pool(88);
  std::size_t const size = pool.GetBlockSize();
  EXPECT_EQ(size, 96u);
  int const count = 40000;
  std::vector<char*> blocks;
  int gaps = 0;
  for (int i = 0; i < count; ++i) {
    auto* block = static_cast<char*>(pool.Allocate());
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << i;
    if (!blocks.empty() && block != blocks.back() + size) ++gaps;
    Stamp(block, size, i);
    blocks.push_back(block);
  }
  // Neighbours are parted only where a 64 KiB frame ends.
  EXPECT_LE(gaps, static_cast<int>(count * size / kFrame) + 1);
  for (int i = 0; i < count; ++i) ASSERT_TRUE(HasStamp(blocks[i], size, i)) << i;
  EXPECT_GE(pool.GetReservedBytes(), count * size);
  for (char* block : blocks) pool.Free(block);
  // Only the chunk that fresh blocks come from is kept.
  EXPECT_LE(pool.GetReservedBytes(), std::size_t{2} << 20);
}

TEST(MSlotPoolTest, FreedBlocksAreReusedAndEmptyChunksGoBack) {
  MSlotPool pool(16);
  void* first = pool.Allocate();
  void* second = pool.Allocate();
  pool.Free(first);
  EXPECT_EQ(pool.Allocate(), first);

  // One block made and dropped over and over keeps what the pool holds.
  std::size_t const held = pool.GetReservedBytes();
  for (int i = 0; i < 1000; ++i) pool.Free(pool.Allocate());
  EXPECT_EQ(pool.GetReservedBytes(), held);

  // Blocks over several chunks, all freed but the first two: the first chunk stays, the full
  // ones between it and the current one go.
  std::vector<void*> more;
  for (int i = 0; i < 200000; ++i) more.push_back(pool.Allocate());
  std::size_t const grown = pool.GetReservedBytes();
  EXPECT_GE(grown, 200000u * 16);
  for (void* block : more) pool.Free(block);
  std::size_t const kept = pool.GetReservedBytes();
  EXPECT_LT(kept, grown);
  pool.Free(first);
  pool.Free(second);
  EXPECT_LT(pool.GetReservedBytes(), kept);

  // What is left still serves distinct, writable blocks.
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  EXPECT_NE(a, b);
  Stamp(a, 16, 1);
  Stamp(b, 16, 2);
  EXPECT_TRUE(HasStamp(a, 16, 1));
  pool.Free(b);
  pool.Free(a);
}

TEST(MSlotPoolTest, ThreadsShareOnePool) {
  MSlotPool pool(32);
  auto work = [&pool](int id) {
    std::vector<void*> blocks;
    for (int round = 0; round < 4; ++round) {
      for (int i = 0; i < 5000; ++i) {
        blocks.push_back(pool.Allocate());
        Stamp(blocks.back(), 32, id);
      }
      for (void* block : blocks) {
        EXPECT_TRUE(HasStamp(block, 32, id));
        pool.Free(block);
      }
      blocks.clear();
    }
  };
  std::vector<std::thread> threads;
  for (int id = 1; id <= 4; ++id) threads.emplace_back(work, id);
  for (std::thread& t : threads) t.join();
  EXPECT_LE(pool.GetReservedBytes(), std::size_t{2} << 20);
}
