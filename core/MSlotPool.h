#pragma once

#include <cstddef>
#include <mutex>

// Blocks of one size for small objects that are walked in the order they were created (tree
// items). Blocks are carved one after the other from large chunks, so objects created in sequence
// lie side by side, away from whatever else the program allocates in between, and a walk over
// them runs forward through memory, which the caches and the hardware prefetcher follow. Freed
// blocks are reused before fresh ones; a chunk goes back to the system when its last block is
// freed. Chunks grow from 64 KiB to 2 MiB; the 2 MiB ones are offered to the kernel for huge
// pages. Any thread (one mutex). A failed allocation throws "Out of memory." (code 0).
class MSlotPool {
public:
  // blockSize: at most MaxBlockSize bytes; blocks are aligned like malloc's.
  explicit MSlotPool(std::size_t blockSize);
  MSlotPool(MSlotPool const&) = delete;
  MSlotPool& operator=(MSlotPool const&) = delete;
  // Every block must have been freed.
  ~MSlotPool();

  void* Allocate();
  // block: from Allocate of this pool, not yet freed.
  void Free(void* block) noexcept;

  std::size_t GetBlockSize() const { return blockSize_; }
  // Bytes of chunks held, for tests and diagnostics.
  std::size_t GetReservedBytes();

  static constexpr std::size_t MaxBlockSize = 4096;

private:
  struct Chunk;

  Chunk* NewChunk();
  void ReleaseChunk(Chunk* chunk) noexcept;
  void Unlink(Chunk* chunk) noexcept;

  std::size_t blockSize_;
  std::mutex mutex_;
  Chunk* current_ = nullptr;  // where fresh blocks come from
  Chunk* partial_ = nullptr;  // chunks holding freed blocks, linked through Chunk::next/previous
  std::size_t reserved_ = 0;
};
