#pragma once

#include "io/MStream.h"

// A write-only stream that digests everything written to it. The base collects the bytes into
// blocks of the size SetupBufferingSystem gives and hands each full block to HashBuffer; a hash
// derives from it, provides WriteHash and GetHashSize and digests blocks in HashBuffer.
//
// Order of use: construct (or Reset) → Write … → Finalize → WriteHash or GetHash, any number of
// times; Reset before the next message. One thread at a time.
class MHashStream : public MStream {
public:
  MHashStream() = default;
  ~MHashStream() override;

  // Gives the block size (no buffer for size <= 0); the fill becomes 0 in every case.
  void SetupBufferingSystem(int size);

  // Throws "Cryptographic hash stream has not been initialized." without a block size.
  void Write(void const* data, int size) override;

  // Forgets the partial block; a hash also restores its initial state.
  virtual void Reset();
  // Pads the partial block, if any, with zero bytes and hashes it.
  virtual void Finalize();
  // Writes the digest bytes to the target.
  virtual void WriteHash(MStream& target) = 0;
  virtual int GetHashSize() = 0;
  // Digests one full block.
  virtual void HashBuffer(void* block);

  // The finished digest as upper-case hexadecimal text, two digits per byte in the order WriteHash
  // writes them. Does not finalise.
  MString GetHash();

protected:
  int GetBlockSize() const { return blockSize_; }
  int GetFill() const { return fill_; }

private:
  int blockSize_ = 0;
  int fill_ = 0;
  unsigned char* buffer_ = nullptr;
};
