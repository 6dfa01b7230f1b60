#pragma once
// mpadec::bytestreamMStream: an MStream seen as a decoder bytestream, for the MPEG loader. Reads go
// strictly forward (the adapter declares itself not seekable); peeks read ahead and seek the
// MStream back by what they read, so the MStream must seek backward relative to its position
// (file and memory streams do). Whatever the MStream throws (a backward seek, GetSize or
// GetPosition it does not support, a read error) passes through unchanged. The reported length is
// the MStream's size, capped at 2^31 - 1 bytes: longer streams are read up to that point, so no
// 32-bit position wraps. The MStream is borrowed and never closed; one thread at a time.

#include "audio/mpadec/bytestream.h"

class MStream;

namespace mpadec {

class bytestreamMStream : public bytestream {
public:
  explicit bytestreamMStream(MStream& stream);
  ~bytestreamMStream() override;

  int rawclose() override;
  int rawread(void* buf, int n) override;
  int rawpeek(void* buf, int n) override;
  int rawwrite(void const* buf, int n) override;
  int rawseek(int p) override;

private:
  MStream& stream_;
  bool capped_ = false;  // the MStream holds more than the reported length
};

}  // namespace mpadec
