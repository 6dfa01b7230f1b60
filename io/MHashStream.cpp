/*
 * Gathers writes of any length into blocks: Write hashes a block as soon as it is full, so between
 * calls the buffer holds less than one block, and only that rest is left for Finalize to pad.
 */
#include "io/MHashStream.h"

#include <cstring>

#include "core/MError.h"
#include "io/MMemoryStream.h"

MHashStream::~MHashStream() { delete[] buffer_; }

void MHashStream::SetupBufferingSystem(int size) {
  if (size != blockSize_) {
    delete[] buffer_;
    buffer_ = nullptr;
    blockSize_ = size;
    if (size > 0) buffer_ = new unsigned char[static_cast<std::size_t>(size)];
  }
  // An unchanged size keeps the buffer and drops only the partial block.
  fill_ = 0;
}

void MHashStream::Write(void const* data, int size) {
  if (blockSize_ <= 0) MThrow(0, "Cryptographic hash stream has not been initialized.");
  unsigned char const* bytes = static_cast<unsigned char const*>(data);
  // With 64-byte blocks and 60 bytes held, a write of 10 copies 4, hashes the block and leaves 6.
  while (size > 0 && size >= blockSize_ - fill_) {
    int room = blockSize_ - fill_;
    std::memcpy(buffer_ + fill_, bytes, static_cast<std::size_t>(room));
    HashBuffer(buffer_);
    fill_ = 0;
    bytes += room;
    size -= room;
  }
  if (size > 0) {
    std::memcpy(buffer_ + fill_, bytes, static_cast<std::size_t>(size));
    fill_ += size;
  }
}

void MHashStream::Reset() { fill_ = 0; }

void MHashStream::Finalize() {
  // A message of whole blocks gets no padding block, and a second call changes nothing.
  if (fill_ <= 0) return;
  std::memset(buffer_ + fill_, 0, static_cast<std::size_t>(blockSize_ - fill_));
  HashBuffer(buffer_);
  fill_ = 0;
}

void MHashStream::HashBuffer(void*) {}

MString MHashStream::GetHash() {
  MMemoryStream digest;
  WriteHash(digest);
  return digest.GetHexaString(1);
}
