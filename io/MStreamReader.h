#pragma once

#include "core/MAssert.h"
#include "core/MBuffer.h"
#include "io/MIOForward.h"

// Read-ahead byte buffer over a stream, the input side of the text codecs. A codec calls
// EnsureBuffer, then takes bytes at `position` below `limit` and advances `position` itself. The
// stream is borrowed. One thread at a time.
class MStreamReader {
public:
  MStreamReader() = default;
  MStreamReader(MStreamReader const&) = delete;
  MStreamReader& operator=(MStreamReader const&) = delete;

  // Makes at least one unread byte available, refilling the whole buffer when it is exhausted.
  // Throws "No more data in source stream." (code 256) when the stream has nothing more.
  void EnsureBuffer() {
    if (position < limit) return;
    Refill();
  }
  // Makes count unread bytes available if one read can: the unread rest moves to the front and one
  // read fills the room after it. Fewer than count bytes may still be available afterwards. Throws
  // like EnsureBuffer when that read delivers nothing, even when unread bytes remain.
  void EnsureBuffer(int count);
  [[noreturn]] static void ThrowNoMoreData();

  // The next unread byte; EnsureBuffer must have made one available.
  unsigned char TakeByte() {
    M_ASSERT(position < limit, "no unread byte in the stream reader");
    return static_cast<unsigned char>(buffer.bytes[position++]);
  }

  MStream* source = nullptr;
  MBufferData buffer;
  int limit = 0;
  int position = 0;

private:
  void Refill();
};

// Write-behind byte buffer over a stream, the output side of the text codecs. Bytes are collected
// and handed to the stream's Write when the buffer is full, when the owner closes it, or at
// destruction. The stream is borrowed. One thread at a time.
class MStreamWriter {
public:
  MStreamWriter() = default;
  MStreamWriter(MStreamWriter const&) = delete;
  MStreamWriter& operator=(MStreamWriter const&) = delete;
  // Writes what is waiting. Errors of that last write are dropped: a destructor cannot report them,
  // so owners that care call Flush first.
  ~MStreamWriter();

  // Appends a byte, first handing a full buffer to the stream.
  void PutByte(unsigned char byte) {
    if (length >= buffer.size && length > 0) Flush();
    M_ASSERT(length < buffer.size, "stream writer used without a buffer");
    buffer.bytes[length++] = static_cast<char>(byte);
  }
  // Writes the waiting bytes to the stream (when there is one) and empties the buffer.
  void Flush();

  MStream* sink = nullptr;
  MBufferData buffer;
  int length = 0;
};
