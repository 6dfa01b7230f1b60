#include "core/MSlotPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

#include "core/MAssert.h"
#include "core/MMemory.h"

namespace {

// A chunk is made of frames aligned to their size; each frame starts with its chunk's address,
// so a block finds its chunk by masking its own address.
constexpr std::size_t FrameSize = std::size_t{64} << 10;
constexpr std::size_t FrameHeader = 64;
constexpr std::size_t HugeChunkSize = std::size_t{2} << 20;
constexpr std::size_t BlockAlignment = alignof(std::max_align_t);

// size bytes aligned to size (a power of two), or null.
void* MapAligned(std::size_t size) {
  std::size_t const span = size * 2;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto const start = reinterpret_cast<std::uintptr_t>(raw);
  std::uintptr_t const aligned = (start + size - 1) & ~(size - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (start + span > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), start + span - aligned - size);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

struct MSlotPool::Chunk {
  char* base = nullptr;
  std::size_t size = 0;
  char* bump = nullptr;  // the next fresh block; null when the chunk has none left
  char* frameEnd = nullptr;
  void* freeList = nullptr;  // freed blocks, each holding the next one's address
  std::size_t live = 0;
  Chunk* next = nullptr;
  Chunk* previous = nullptr;
  bool partial = false;  // on the list of chunks holding freed blocks

  void Rewind(std::size_t blockSize) {
    for (char* frame = base; frame < base + size; frame += FrameSize) *reinterpret_cast<Chunk**>(frame) = this;
    bump = base + FrameHeader;
    frameEnd = base + FrameSize;
    if (bump + blockSize > frameEnd) bump = nullptr;
    freeList = nullptr;
  }
};

MSlotPool::MSlotPool(std::size_t blockSize)
    : blockSize_((std::max(blockSize, sizeof(void*)) + BlockAlignment - 1) & ~(BlockAlignment - 1)) {
  M_ASSERT(blockSize > 0 && blockSize <= MaxBlockSize, "block size out of range");
}

MSlotPool::~MSlotPool() {
  while (partial_) {
    Chunk* chunk = partial_;
    Unlink(chunk);
    if (chunk != current_) ReleaseChunk(chunk);
  }
  if (current_) ReleaseChunk(current_);
}

std::size_t MSlotPool::GetReservedBytes() {
  std::lock_guard lock(mutex_);
  return reserved_;
}

void* MSlotPool::Allocate() {
  std::lock_guard lock(mutex_);
  if (Chunk* chunk = partial_) {
    void* block = chunk->freeList;
    chunk->freeList = *static_cast<void**>(block);
    if (!chunk->freeList) Unlink(chunk);
    ++chunk->live;
    return block;
  }
  // A current chunk without fresh blocks keeps live ones (else its blocks would all be on its
  // free list and it would have served above); it is released by the last Free.
  if (!current_ || !current_->bump) current_ = NewChunk();
  Chunk& chunk = *current_;
  char* block = chunk.bump;
  chunk.bump += blockSize_;
  if (chunk.bump + blockSize_ > chunk.frameEnd) {
    if (chunk.frameEnd == chunk.base + chunk.size) {
      chunk.bump = nullptr;
    } else {
      chunk.bump = chunk.frameEnd + FrameHeader;
      chunk.frameEnd += FrameSize;
    }
  }
  ++chunk.live;
  return block;
}

void MSlotPool::Free(void* block) noexcept {
  if (!block) return;
  std::lock_guard lock(mutex_);
  Chunk* chunk = *reinterpret_cast<Chunk**>(reinterpret_cast<std::uintptr_t>(block) & ~(FrameSize - 1));
  *static_cast<void**>(block) = chunk->freeList;
  chunk->freeList = block;
  if (--chunk->live == 0) {
    if (chunk->partial) Unlink(chunk);
    // The current chunk is kept, so one object made and dropped over and over maps nothing.
    if (chunk == current_)
      chunk->Rewind(blockSize_);
    else
      ReleaseChunk(chunk);
    return;
  }
  if (!chunk->partial) {
    chunk->partial = true;
    chunk->previous = nullptr;
    chunk->next = partial_;
    if (partial_) partial_->previous = chunk;
    partial_ = chunk;
  }
}

MSlotPool::Chunk* MSlotPool::NewChunk() {
  // Doubling what is held keeps a small pool small and a large one in few chunks.
  std::size_t const size = std::bit_ceil(std::clamp(reserved_, FrameSize, HugeChunkSize));
  auto* chunk = new (std::nothrow) Chunk;
  if (!chunk) MThrowOutOfMemory();
  chunk->base = static_cast<char*>(MapAligned(size));
  if (!chunk->base) {
    delete chunk;
    MThrowOutOfMemory();
  }
  // Fewer TLB misses for a walk over many items; the kernel may decline.
  if (size == HugeChunkSize) madvise(chunk->base, size, MADV_HUGEPAGE);
  chunk->size = size;
  chunk->Rewind(blockSize_);
  reserved_ += size;
  return chunk;
}

void MSlotPool::ReleaseChunk(Chunk* chunk) noexcept {
  munmap(chunk->base, chunk->size);
  reserved_ -= chunk->size;
  if (chunk == current_) current_ = nullptr;
  delete chunk;
}

void MSlotPool::Unlink(Chunk* chunk) noexcept {
  if (chunk->previous)
    chunk->previous->next = chunk->next;
  else
    partial_ = chunk->next;
  if (chunk->next) chunk->next->previous = chunk->previous;
  chunk->next = chunk->previous = nullptr;
  chunk->partial = false;
}
