#include "kernels/mkMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

void* (*i_malloc)(std::size_t size) = std::malloc;
void (*i_free)(void* block) = std::free;

namespace {
constexpr std::size_t kAlign = 32;
constexpr std::size_t kLink = sizeof(void*);
}  // namespace

void* mkMalloc(int length) {
  if (length <= 0) return nullptr;
  // The raw pointer is kept in a full pointer-sized word below the block, and the request is
  // sized in size_t so that lengths near INT_MAX cannot wrap around.
  const std::size_t request = std::size_t(length) + kLink + kAlign - 1;
  void* raw = i_malloc(request);
  if (!raw) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + kLink;
  const std::uintptr_t aligned = (start + kAlign - 1) & ~std::uintptr_t(kAlign - 1);
  std::memcpy(reinterpret_cast<void*>(aligned - kLink), &raw, kLink);
  return reinterpret_cast<void*>(aligned);
}

void mkFree(void* block) {
  if (!block) return;
  void* raw = nullptr;
  std::memcpy(&raw, static_cast<char*>(block) - kLink, kLink);
  i_free(raw);
}

mk8u* w7_mksMalloc_8u(int length) { return length <= 0 ? nullptr : static_cast<mk8u*>(mkMalloc(length)); }
void w7_mksFree(void* block) { mkFree(block); }
mk8u* v8_mksMalloc_8u(int length) { return length <= 0 ? nullptr : static_cast<mk8u*>(mkMalloc(length)); }
void v8_mksFree(void* block) { mkFree(block); }
mk8u* p8_mksMalloc_8u(int length) { return length <= 0 ? nullptr : static_cast<mk8u*>(mkMalloc(length)); }
void p8_mksFree(void* block) { mkFree(block); }
