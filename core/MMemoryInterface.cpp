/*
 * Supplies the default memory functions and the table through which they are reached.
 */
#include "core/MMemoryInterface.h"

#include "core/MError.h"

#include <cstdlib>

// Constant initialization fills the table before any dynamic initializer runs, so static objects
// can allocate through it.
constinit MMemoryInterfaceTable MemoryInterface = {
    MMALLOC_IMPLEMENTATION, MFREE_IMPLEMENTATION,   MREALLOC_IMPLEMENTATION,
    MOBJECTCREATECALLBACK,  MOBJECTDESTROYCALLBACK,
};

namespace {

[[noreturn]] void ThrowOutOfMemory() { MThrow(0, "Out of memory."); }

}  // namespace

void* MMALLOC_IMPLEMENTATION(unsigned long size) {
  void* block = std::malloc(size);
  if (!block) ThrowOutOfMemory();
  return block;
}

void MFREE_IMPLEMENTATION(void* block) {
  if (!block) MThrowText(MString("NULL cannot be released."), 0);
  std::free(block);
}

void* MREALLOC_IMPLEMENTATION(void* block, unsigned long size) {
  if (size == 0) {
    // This call and the one for a null block go through the table, so they follow an entry that
    // has been replaced.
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
