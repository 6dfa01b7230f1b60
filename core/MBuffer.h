#pragma once

#include "core/MRefCountedObject.h"

// Bytes of a buffer: owned (malloc) or attached (a view on memory that belongs to somebody else and
// outlives the buffer). Copying gives an owned copy.
class MBufferData {
public:
  MBufferData() = default;
  MBufferData(MBufferData const& other);
  MBufferData& operator=(MBufferData const&) = delete;
  ~MBufferData();

  // Points at foreign bytes (size in bytes) without owning them; owned bytes are freed first.
  void Attach(void* bytes, int size);
  // Resizes owned (or no) bytes to size; throws "Out of memory." when that fails.
  void Allocate(int size);
  // The size difference when the sizes differ, else memcmp of the bytes (0 for empty buffers).
  int Compare(MBufferData const& other) const;

  bool IsAttached() const { return (flags & 1) != 0; }

  char* bytes = nullptr;
  int size = 0;
  unsigned char flags = 0;  // bit 0: attached
};

// Shared byte buffer carrying encoded text or binary data. Copies share the bytes until one of them
// is written through Attach, Allocate or GetWritableBytes.
class MBuffer : public MRefCountedObject<MBufferData> {
public:
  // Size in bytes (0 for an empty buffer).
  int GetSize() const { return Get() ? Get()->size : 0; }
  char const* GetBytes() const { return Get() ? Get()->bytes : nullptr; }
  char* GetWritableBytes() { return Modify()->bytes; }

  void Attach(void* bytes, int size) { Modify()->Attach(bytes, size); }
  void Allocate(int size) { Modify()->Allocate(size); }
  int Compare(MBuffer const& other) const;
};

// Buffer viewed as an array of E; the size stays in bytes.
template <class E>
class MBufferT : public MBuffer {
public:
  E const* GetPointer() const { return reinterpret_cast<E const*>(GetBytes()); }
  E* GetWritablePointer() { return reinterpret_cast<E*>(GetWritableBytes()); }
};

// 8-bit text or binary data.
class MCHARBuffer : public MBufferT<char> {};

// UTF-16 code units; GetSize() is in bytes (two per unit).
class MWCHARBuffer : public MBufferT<unsigned short> {};
