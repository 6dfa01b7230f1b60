#pragma once
// mpadec::abytestream: a window onto the range [start, start + length) of a parent bytestream (the
// "data" chunk of a RIFF/WAVE file). The parent is borrowed and never closed; on a seekable parent
// the window is clamped to the parent's length, on a non-seekable one it opens only at the
// parent's current position and reads on from there. One thread at a time.

#include "audio/mpadec/bytestream.h"

namespace mpadec {

class abytestream : public bytestream {
public:
  abytestream() = default;
  ~abytestream() override;

  // Returns 0, or -1 when the parent cannot give such a window.
  int open(bytestream& parent, int start, int length);

  int rawread(void* buf, int n) override;
  int rawpeek(void* buf, int n) override;
  int rawwrite(void const* buf, int n) override;
  int rawseek(int p) override;

private:
  bytestream* parent_ = nullptr;
  int start_ = 0;
  int wpos_ = 0;
  int wlen_ = 0;
};

}  // namespace mpadec
