/*
 * Confines reads, writes and seeks to a range of another stream by keeping a position of its own,
 * which transfers advance along with the inner stream and a seek maps back by adding the window's
 * start.
 */
#include "io/MSizeStream.h"

#include "core/MAssert.h"
#include "core/MError.h"

MSizeStream::MSizeStream(MStream* inner, long long size, bool seekable, bool owned)
    : inner_(inner), owned_(owned), seekable_(seekable), start_(0), size_(size < 0 ? 0 : size) {
  M_ASSERT(inner != nullptr, "size stream without an inner stream");
  start_ = inner->GetPosition();
}

MSizeStream::~MSizeStream() {
  if (owned_ && inner_) {
    delete inner_;
    inner_ = nullptr;
  }
}

void MSizeStream::Write(void const* data, int n) {
  if (n <= 0) return;
  long long room = size_ - position_;
  // With size 10 and position 8, a 5-byte write has room 2: two bytes go out, then the throw below
  // reports the shortfall.
  int count = room < n ? static_cast<int>(room) : n;
  if (count > 0) {
    inner_->Write(data, count);
    position_ += count;
  }
  if (count < n) MThrow(256, "The stream cannot be written, because its size is out of range.");
}

int MSizeStream::Read(void* data, int n) {
  if (n <= 0) return 0;
  long long room = size_ - position_;
  int wanted = room < n ? static_cast<int>(room) : n;
  if (wanted <= 0) return 0;
  int got = inner_->Read(data, wanted);
  // An inner stream may return a negative count on error; the caller gets it and the position
  // stays put.
  if (got > 0) position_ += got;
  return got;
}

void MSizeStream::Seek(long long offset, SeekOrigin origin) {
  if (!seekable_) MThrow(256, "Seeking operation is forbidden for the size-stream.");
  position_ = ClampedSeekTarget(offset, origin, position_, size_);
  inner_->Seek(start_ + position_, Begin);
}

void MSizeStream::Flush() { inner_->Flush(); }
