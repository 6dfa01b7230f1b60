/*
 * Wraps malloc and realloc so that a null result becomes an exception.
 */
#include "core/MMemory.h"

#include "core/MError.h"

#include <cstdlib>

void MThrowOutOfMemory() { MThrowText(MString("Out of memory."), 0); }

void* MAllocateOrThrow(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) MThrowOutOfMemory();
  return block;
}

void* MReallocateOrThrow(void* block, std::size_t size) {
  // A size of 0 is raised to 1 because realloc with 0 may free the block and return null.
  void* grown = std::realloc(block, size == 0 ? 1 : size);
  if (!grown) MThrowOutOfMemory();
  return grown;
}
