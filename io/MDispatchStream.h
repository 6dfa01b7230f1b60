#pragma once

#include "io/MStream.h"

// A stream that forwards to an inner stream it does not own.
class MDispatchStream : public MStream {
public:
  explicit MDispatchStream(MStream* inner) : inner_(inner) {}

  void Flush() override;
  bool Eof() const override;
  bool IsOpen() const override { return inner_ != nullptr; }

protected:
  MStream* inner_;
};
