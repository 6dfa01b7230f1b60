#pragma once

#include "io/MStream.h"

// zlib-format (RFC 1950) compression over another stream, one direction per use: a compressing
// stream deflates what is written to it into the inner stream, a decompressing stream inflates
// what it reads from the inner stream. The inner stream is borrowed and must outlive the use.
//
// Compressing: Reset(inner, 1) → Write … → Finalize → Close. A compressing use must be finalised:
// Close (and Reset) on an unfinalised one throws "ZLIB stream has not been terminated.".
// Decompressing: Reset(inner, 0) → Read … → Close. Once the compressed data has ended, Read
// returns 0.
//
// The buffers and zlib's state are allocated per use and given up when it ends (Close, Reset, or
// the end of the compressed data when reading); a few inflating ones, and one deflating one per
// level, are kept per thread for the next use. One thread at a time.
class MZLibStream : public MStream {
public:
  // Quality is a percentage; (quality - 1) / 10 clamped to 0 … 9 is the zlib level (100 gives 9).
  MZLibStream(MStream* inner, char compress, int quality = 100);
  // Releases the library's state; never throws, even for an unfinalised compressing use.
  ~MZLibStream() override;

  // Ends the previous use with Close, then starts a new one; a null inner stream leaves the
  // stream idle. Throws "Could not initialize deflating." / "... inflating." (code 257).
  void Reset(MStream* inner, char compress, int quality = 100);
  // Throws "Data could not be compressed." (code 256) when the library reports an error.
  void Write(void const* data, int size) override;
  // Throws "Source compressed stream has invalid content." for data that is not zlib data (code
  // 256) or ends before the compressed stream does (code 0).
  int Read(void* data, int size) override;
  // Writes the rest of the compressed data and ends compression.
  virtual void Finalize();
  // Ends the use and detaches the inner stream.
  virtual void Close();

  MStream* GetStream() override { return inner_; }
  // Forwards to the inner stream; it does not flush the compressor.
  void Flush() override;
  // True once the compressed data has ended, else the inner stream's answer.
  bool Eof() const override;
  // Uncompressed bytes written or read since Reset.
  long long GetPosition() const override { return position_; }
  // The inflated size is not known before the data have been read.
  long long GetRemainingSize() const override { return -1; }

private:
  friend struct MZLibIdleInflaters;
  friend struct MZLibIdleDeflaters;
  struct Record;
  // The input is read from the inner stream in fixed 4 KiB pieces, as defined, though inflate
  // fed everything at once is faster (this stream runs at 0.82-0.91 of it; 0.90-0.99 of inflate
  // fed the same 4 KiB pieces).
  static constexpr int kInputSize = 4096;
  static constexpr int kOutputSize = 4096;

  void ReleaseRecord();

  int mode_ = 0;
  MStream* inner_ = nullptr;
  Record* state_ = nullptr;
  long long position_ = 0;
  bool ended_ = false;
};
