#pragma once

#include "io/MStream.h"

// bzip2 compression over another stream, one direction per use, with the same calling order as
// MZLibStream: Reset(inner, 1) → Write … → Finalize → Close to compress, Reset(inner, 0) → Read …
// → Close to decompress. The inner stream is borrowed and must outlive the use. Closing an
// unfinalised compressing use throws "BZIP2 stream has not been terminated.".
//
// The buffers live in the object (about 20 KB), so users create it on the heap. One thread at a
// time.
class MBZIPStream : public MStream {
public:
  // Quality is a percentage; (quality - 1) / 10 clamped to 1 … 9 is the block size in units of
  // 100,000 bytes (100 gives 9). The work factor is 30.
  MBZIPStream(MStream* inner, char compress, int quality = 100);
  // Releases the library's state; never throws, even for an unfinalised compressing use.
  ~MBZIPStream() override;

  // Ends the previous use with Close, then starts a new one; a null inner stream leaves the
  // stream idle. Throws "Could not initialize deflating." / "... inflating." (code 257).
  void Reset(MStream* inner, char compress, int quality = 100);
  // Throws "Data could not be compressed." (code 256) when the library reports an error.
  void Write(void const* data, int size) override;
  // Returns 0 once the compressed data has ended. Throws "Source compressed stream has invalid
  // content." for data that is not bzip2 data (code 256) or ends too early (code 0).
  int Read(void* data, int size) override;
  // Writes the rest of the compressed data and ends compression; a library error throws "Data
  // could not be compressed." (code 0).
  virtual void Finalize();
  // Ends the use and detaches the inner stream.
  virtual void Close();

  MStream* GetStream() override { return inner_; }
  // Forwards to the inner stream; it does not flush the compressor.
  void Flush() override;
  // True once the end of the compressed data has been read.
  bool Eof() const override { return ended_; }
  // Uncompressed bytes written or read since Reset.
  long long GetPosition() const override { return position_; }

private:
  struct Record;
  static constexpr int kInputSize = 4096;
  static constexpr int kOutputSize = 16384;

  void ReleaseRecord();

  int mode_ = 0;
  MStream* inner_ = nullptr;
  Record* state_ = nullptr;
  char input_[kInputSize];
  char output_[kOutputSize];
  long long position_ = 0;
  bool ended_ = false;
};
