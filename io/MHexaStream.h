#pragma once

#include "io/MDispatchStream.h"

// Bytes as hexadecimal text over an inner stream: each byte written becomes two upper-case digits,
// and reading turns pairs of digits (either case) back into bytes. Positions and sizes are those of
// the text halved. The inner stream is borrowed. One thread at a time.
class MHexaStream : public MDispatchStream {
public:
  explicit MHexaStream(MStream* inner) : MDispatchStream(inner) {}

  void Write(void const* data, int size) override;
  // A non-hex character throws "Invalid character to be converted to a number."; an odd last
  // character is dropped.
  int Read(void* data, int size) override;
  // Seeks the inner stream by twice the offset.
  void Seek(long long offset, SeekOrigin origin) override;
  long long GetPosition() const override;
  long long GetSize() const override;
};
