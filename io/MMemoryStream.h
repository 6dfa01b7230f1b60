#pragma once

#include "core/MBuffer.h"
#include "io/MStream.h"

// A stream over bytes in memory: the framework's scratch stream. The bytes live in a shared,
// copy-on-write block, so streams attached to one another share them until one writes. A stream
// can also be attached to foreign memory: writes that fit go into that memory itself; the stream
// never resizes or frees it, and a write that needs more room first copies the bytes into a block
// of its own. Capacity grows to the next power of two. One thread at a time.
class MMemoryStream : public MStream {
public:
  // A private block of size bytes (zero-filled), all of them valid; position 0.
  explicit MMemoryStream(int size = 0);
  ~MMemoryStream() override;

  // Sets the capacity for n bytes (the next power of two, never shrinking a block that has bytes;
  // exactly n for an empty one); size and position are clipped to n.
  void Allocate(int n);
  // Drops the bytes and starts an empty private block.
  void Clear();
  // Cuts the capacity to the size.
  void Compress();
  // Reads and writes the caller's memory, which must outlive the stream's use of it; size = size.
  void Attach(void* data, int size);
  // Shares the buffer's bytes; size = the buffer's size.
  void Attach(MBuffer const& buffer);
  // Shares the other stream's bytes; size = the other's size.
  void Attach(MMemoryStream& other);

  // The bytes at the current position, for reading without a copy (valid until the next write).
  virtual char const* GetCurPtr() const;

  void Write(void const* data, int size) override;
  int Read(void* data, int size) override;
  // Reads straight from the block; unlike the base form a zero byte is stored, not a line end,
  // and the end of the data completes a line (status 0).
  int ReadLineToBuffer(char* buffer, int size) override;
  // Moves to the target clamped to 0 ... size.
  void Seek(long long offset, SeekOrigin origin) override;
  long long GetPosition() const override { return position_; }
  void Flush() override {}
  bool Eof() const override { return position_ >= size_; }
  long long GetSize() const override { return size_; }
  long long GetRemainingSize() const override { return size_ - position_; }
  bool IsOpen() const override { return true; }

  // Bytes the block holds (its capacity).
  int GetCapacity() const { return buffer_.GetSize(); }
  MBuffer const& GetBuffer() const { return buffer_; }

private:
  // Gives the stream a block of its own of the given capacity, keeping the bytes that fit.
  void ResizeBlock(int capacity);

  MBuffer buffer_;
  int size_ = 0;
  int position_ = 0;
};
