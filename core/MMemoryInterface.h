#pragma once

#include "core/MCoreForward.h"

// The host's memory functions, handed to a loadable library when it is loaded so that blocks
// cross the boundary between host and library in both directions. Thread-safe as the system
// allocator.
struct MMemoryInterfaceTable {
  void* (*allocate)(unsigned long size);
  void (*release)(void* block);
  void* (*reallocate)(void* block, unsigned long size);
  void (*objectCreated)(MObject* object);
  void (*objectDestroyed)(MObject* object);
};

// malloc; throws MException "Out of memory." (translated, code 0) when it returns null.
void* MMALLOC_IMPLEMENTATION(unsigned long size);
// free; a null block throws MException "NULL cannot be released." (code 0).
void MFREE_IMPLEMENTATION(void* block);
// Size 0 frees a non-null block through the table and gives null; a null block allocates through
// the table; otherwise realloc, throwing "Out of memory." when it fails (the block then stays).
void* MREALLOC_IMPLEMENTATION(void* block, unsigned long size);
// Object hooks; they do nothing.
void MOBJECTCREATECALLBACK(MObject* object);
void MOBJECTDESTROYCALLBACK(MObject* object);

extern MMemoryInterfaceTable MemoryInterface;
