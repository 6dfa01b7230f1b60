/*
 * Keeps a byte block that is either owned or a view of foreign memory; bit 0 of flags decides
 * whether it gets freed.
 */
#include "core/MBuffer.h"

#include <cstdlib>
#include <cstring>

#include "core/MMemory.h"

MBufferData::MBufferData(MBufferData const& other) : size(other.size) {
  if (other.size > 0 && other.bytes) {
    bytes = static_cast<char*>(MAllocateOrThrow(static_cast<std::size_t>(other.size)));
    std::memcpy(bytes, other.bytes, static_cast<std::size_t>(other.size));
  } else {
    size = 0;
  }
}

MBufferData::~MBufferData() {
  if (!IsAttached()) std::free(bytes);
}

void MBufferData::Attach(void* foreign, int foreignSize) {
  if (!IsAttached()) std::free(bytes);
  bytes = static_cast<char*>(foreign);
  size = foreignSize;
  flags |= 1;
}

void MBufferData::Allocate(int newSize) {
  // The cast below would turn a negative size into a huge one.
  if (newSize < 0) MThrowOutOfMemory();
  // An attached view is not ours to resize: start an owned block instead.
  if (IsAttached()) {
    // Foreign memory must not reach the reallocation; the viewed bytes are not carried over.
    bytes = nullptr;
    flags &= static_cast<unsigned char>(~1u);
  }
  bytes = static_cast<char*>(MReallocateOrThrow(bytes, static_cast<std::size_t>(newSize)));
  size = newSize;
}

int MBufferData::Compare(MBufferData const& other) const {
  // Size decides first: 2 bytes against 5 give -3, whatever they hold.
  if (size != other.size) return size - other.size;
  if (size == 0) return 0;
  return std::memcmp(bytes, other.bytes, static_cast<std::size_t>(size));
}

int MBuffer::Compare(MBuffer const& other) const {
  // A missing data object compares as one of size 0.
  static MBufferData const empty;
  MBufferData const* a = Get() ? Get() : &empty;
  MBufferData const* b = other.Get() ? other.Get() : &empty;
  return a->Compare(*b);
}
