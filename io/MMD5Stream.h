#pragma once

#include <cstddef>
#include <cstdint>

#include "io/MHashStream.h"

// The MD5 message digest (RFC 1321). It keeps its own 64-byte block instead of the base class's
// buffer, so the base's block size stays 0. Digests are stored and compared as 32 upper-case
// hexadecimal digits. One thread at a time.
class MMD5Stream : public MHashStream {
public:
  MMD5Stream();

  void Reset() override;
  void Write(void const* data, int size) override;
  // Appends the padding and the message length; the state then holds the digest.
  void Finalize() override;
  // The 16 digest bytes in RFC 1321 order.
  void WriteHash(MStream& target) override;
  int GetHashSize() override { return 16; }

  // Advances two digests in one pass, each over its own `size` bytes (or the same). Their
  // compression chains are independent, so the processor runs them side by side for about the
  // time of one.
  static void WritePair(MMD5Stream& first, void const* firstData, MMD5Stream& second, void const* secondData,
                        int size);

  // The MD5 of a memory block.
  static MString Get(void const* data, int size);
  // The MD5 of the text's 8-bit form (GetASCII without terminator).
  static MString Get(MString const& text);

private:
  // Applies the compression function to `count` consecutive 64-byte blocks.
  void Transform(unsigned char const* blocks, std::size_t count);
  // Counts the bytes and completes the held block from them; what is left for whole blocks.
  std::size_t Absorb(unsigned char const*& bytes, std::size_t n);
  // Holds the last n (< 64) bytes, which start a block.
  void Hold(unsigned char const* bytes, std::size_t n);

  uint32_t bitCount_[2];  // message length in bits, low word first
  unsigned char block_[64];
  uint32_t state_[4];
};
