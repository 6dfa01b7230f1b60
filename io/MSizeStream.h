#pragma once

#include "io/MStream.h"

// A window of fixed length onto another stream, starting at the inner stream's position when the
// window is made. Reads stop at the window's end; a write that does not fit writes what fits and
// then throws. The window assumes nobody moves the inner stream between its operations; only Seek
// realigns it. An owned inner stream is deleted with the window. One thread at a time.
class MSizeStream : public MStream {
public:
  MSizeStream(MStream* inner, long long size, bool seekable, bool owned);
  ~MSizeStream() override;

  MStream* GetStream() override { return inner_; }
  void Write(void const* data, int size) override;
  int Read(void* data, int size) override;
  // Throws "Seeking operation is forbidden for the size-stream." when not seekable; otherwise
  // moves to the target clamped to 0 ... size and seeks the inner stream to match.
  void Seek(long long offset, SeekOrigin origin) override;
  long long GetPosition() const override { return position_; }
  void Flush() override;
  bool Eof() const override { return position_ == size_; }
  long long GetSize() const override { return size_; }
  bool IsOpen() const override { return inner_ != nullptr; }

private:
  MStream* inner_;
  bool owned_;
  bool seekable_;
  long long start_;
  long long position_ = 0;
  long long size_;
};
