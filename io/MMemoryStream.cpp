/*
 * Keeps a byte block together with a valid size and a position, and serves reads, writes and seeks
 * from them. The order 0 <= position_ <= size_ <= capacity holds between calls, and the bounds
 * arithmetic relies on it. Write first separates a shared block through ResizeBlock, then grows a
 * short one through Allocate, and only then copies. The Attach forms swap the block and restart at
 * position 0.
 */
#include "io/MMemoryStream.h"

#include <cstring>

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MMemory.h"

namespace {

// n rounded up to a power of two (n below 3 unchanged), capped at the largest int.
int RoundUpCapacity(int n) {
  // Without this test 0 would become 1; 1 and 2 are powers of two already.
  if (n < 3) return n;
  // The counter is 64 bits wide so that it can pass the int range: for n = 1500000000 it stops at
  // 2147483648, which the cap turns into 2147483647.
  long long c = 1;
  while (c < n) c <<= 1;
  return c > 0x7fffffff ? 0x7fffffff : static_cast<int>(c);
}

}  // namespace

MMemoryStream::MMemoryStream(int size) {
  M_ASSERT(size >= 0, "negative memory stream size");
  Allocate(size);
  if (size > 0) std::memset(buffer_.GetWritableBytes(), 0, static_cast<std::size_t>(size));
  // Allocate only clips the size, so it is still 0 here and has to be set.
  size_ = size;
}

MMemoryStream::~MMemoryStream() { Clear(); }

void MMemoryStream::ResizeBlock(int capacity) {
  MBufferData const* data = buffer_.Get();
  if (data && (data->IsAttached() || buffer_.GetReferenceCount() > 1)) {
    // Copy on write; foreign memory is left exactly as it is.
    MBuffer own;
    own.Allocate(capacity);
    // data->size is the old capacity, not the stream's size_, so bytes beyond size_ are carried
    // over too.
    int keep = data->size < capacity ? data->size : capacity;
    if (keep > 0) std::memcpy(own.GetWritableBytes(), data->bytes, static_cast<std::size_t>(keep));
    // This drops the stream's hold on the old block, so data must not be used after it.
    buffer_ = own;
  } else {
    buffer_.Allocate(capacity);
  }
}

void MMemoryStream::Allocate(int n) {
  M_ASSERT(n >= 0, "negative memory stream capacity");
  int capacity = GetCapacity();
  if (n == capacity && buffer_.Get()) return;
  int wanted = n;
  // An empty block gets exactly n; one with bytes grows in powers of two. From capacity 100, n =
  // 101 gives 128, while n = 50 rounds to 64 and is raised back to 100, so the block stays and
  // only size and position are clipped.
  if (capacity > 0) {
    wanted = RoundUpCapacity(n);
    if (wanted < capacity) wanted = capacity;
  }
  if (wanted != capacity || !buffer_.Get()) ResizeBlock(wanted);
  if (size_ > n) size_ = n;
  if (position_ > n) position_ = n;
}

void MMemoryStream::Clear() {
  buffer_ = MBuffer();
  buffer_.Allocate(0);
  size_ = 0;
  position_ = 0;
}

void MMemoryStream::Compress() {
  if (size_ == 0) {
    Clear();
    return;
  }
  // A full block is left alone, so freshly attached memory is not copied here.
  if (size_ == GetCapacity()) return;
  ResizeBlock(size_);
}

void MMemoryStream::Attach(void* data, int size) {
  M_ASSERT(size >= 0 && (data || size == 0), "invalid memory to attach");
  MBuffer foreign;
  foreign.Attach(data, size);
  buffer_ = foreign;
  size_ = size;
  position_ = 0;
}

void MMemoryStream::Attach(MBuffer const& buffer) {
  buffer_ = buffer;
  size_ = buffer.GetSize();
  position_ = 0;
}

void MMemoryStream::Attach(MMemoryStream& other) {
  buffer_ = other.buffer_;
  size_ = other.size_;
  position_ = 0;
}

char const* MMemoryStream::GetCurPtr() const {
  char const* bytes = buffer_.GetBytes();
  return bytes ? bytes + position_ : nullptr;
}

void MMemoryStream::Write(void const* data, int n) {
  if (n < 0) MThrowText(MString("Trying to write a block of negative size."), 0);
  if (n == 0) return;
  // Tested by subtraction, because position_ + n could itself overflow an int.
  if (n > 0x7fffffff - position_) MThrowOutOfMemory();
  char const* source = static_cast<char const*>(data);
  // The source may lie in this stream's own block, which may move below.
  char const* old = buffer_.GetBytes();
  long long offset = old ? source - old : -1;
  bool inside = old && offset >= 0 && offset < GetCapacity();

  int needed = position_ + n > size_ ? position_ + n : size_;
  // Other holders of the block must not see the write, so the stream takes a copy of equal
  // capacity first.
  if (buffer_.GetReferenceCount() > 1) ResizeBlock(GetCapacity());
  if (GetCapacity() < needed) Allocate(needed);

  char* target = buffer_.GetWritableBytes();
  // If the block moved, the caller's pointer refers to the old one; the same bytes now lie at the
  // same offset in the new block.
  if (inside && buffer_.GetBytes() != old) source = target + offset;
  // Source and target may overlap within one block, which memcpy does not allow.
  std::memmove(target + position_, source, static_cast<std::size_t>(n));
  position_ += n;
  if (size_ < position_) size_ = position_;
}

int MMemoryStream::Read(void* data, int n) {
  if (n < 0) MThrowText(MString("Trying to read a block of negative size."), 0);
  if (n == 0) return 0;
  int count = size_ - position_;
  if (count > n) count = n;
  if (count > 0) std::memcpy(data, buffer_.GetBytes() + position_, static_cast<std::size_t>(count));
  position_ += count;
  return count;
}

// Returns 0 for a finished line, 1 when the buffer is full and 2 when no data was left. With n = 4
// and "abcdef" plus a line feed, the calls give "abc" and 1, "def" and 1, then "" and 0, since the
// line feed is still unread.
int MMemoryStream::ReadLineToBuffer(char* buffer, int n) {
  if (n < 0) MThrowText(MString("Trying to read a string of negative size."), 0);
  if (n == 0) return 0;
  if (n == 1) {
    buffer[0] = 0;
    return 1;
  }
  if (position_ >= size_) {
    buffer[0] = 0;
    return 2;
  }
  char const* bytes = buffer_.GetBytes();
  int stored = 0;
  while (position_ < size_) {
    char b = bytes[position_++];
    // Carriage returns are dropped wherever they stand, not just before a line feed.
    if (b == 13) continue;
    if (b == 10) {
      buffer[stored] = 0;
      return 0;
    }
    buffer[stored++] = b;
    if (stored == n - 1) {
      buffer[stored] = 0;
      return 1;
    }
  }
  buffer[stored] = 0;
  return 0;
}

void MMemoryStream::Seek(long long offset, SeekOrigin origin) {
  position_ = static_cast<int>(ClampedSeekTarget(offset, origin, position_, size_));
}
