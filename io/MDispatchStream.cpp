/*
 * Passes Flush and Eof straight to the inner stream, asserting first that there is one.
 */
#include "io/MDispatchStream.h"

#include "core/MAssert.h"

void MDispatchStream::Flush() {
  M_ASSERT(inner_ != nullptr, "dispatch stream without an inner stream");
  inner_->Flush();
}

bool MDispatchStream::Eof() const {
  M_ASSERT(inner_ != nullptr, "dispatch stream without an inner stream");
  return inner_->Eof();
}
