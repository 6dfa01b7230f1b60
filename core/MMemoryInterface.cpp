#include "core/MMemoryInterface.h"

#include <cstdlib>

#include "core/MException.h"
#include "core/MTranslator.h"

constinit MMemoryInterfaceTable MemoryInterface = {
    MMALLOC_IMPLEMENTATION, MFREE_IMPLEMENTATION, MREALLOC_IMPLEMENTATION,
    MOBJECTCREATECALLBACK,  MOBJECTDESTROYCALLBACK,
};

namespace {

[[noreturn]] void ThrowOutOfMemory() {
  throw MException(MString(), MTranslator::TranslateMessage("Out of memory."), 0);
}

}  // namespace

void* MMALLOC_IMPLEMENTATION(unsigned long size) {
  void* block = std::malloc(size);
  if (!block) ThrowOutOfMemory();
  return block;
}

void MFREE_IMPLEMENTATION(void* block) {
  if (!block) throw MException(MString(), MString("NULL cannot be released."), 0);
  std::free(block);
}

void* MREALLOC_IMPLEMENTATION(void* block, unsigned long size) {
  if (size == 0) {
    if (block) MemoryInterface.release(block);
    return nullptr;
  }
  if (!block) return MemoryInterface.allocate(size);
  void* moved = std::realloc(block, size);
  if (!moved) ThrowOutOfMemory();
  return moved;
}

void MOBJECTCREATECALLBACK(MObject*) {}

void MOBJECTDESTROYCALLBACK(MObject*) {}
