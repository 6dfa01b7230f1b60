/*
 * Maps a window's own positions onto its parent stream. open fixes the range; rawread and
 * rawwrite, which the base class calls, clip each transfer to the window and, where the parent can
 * seek, move it to start_ + wpos_ first.
 */
#include "audio/mpadec/abytestream.h"

#include <algorithm>

namespace mpadec {

// Closing here rather than in the base destructor lets the final write-back still reach this
// class's rawwrite.
abytestream::~abytestream() { close(); }

int abytestream::open(bytestream& parent, int start, int length) {
  close();
  int f = parent.flags() & ~fcangrow;
  if (f == 0) return -1;
  start = std::max(start, 0);
  length = std::max(length, 0);
  if (f & fseekable) {
    int const plen = std::max(parent.rawcontrol(4, nullptr, 0), 0);
    start = std::min(start, plen);
    length = std::min(length, plen - start);
  } else {
    if (!(f & freadable) || parent.rawcontrol(0, nullptr, 0) != start) return -1;
    f &= ~(fwritable | fcangrow);
  }
  parent_ = &parent;
  start_ = start;
  wpos_ = 0;
  wlen_ = length;
  resetstate(length, f | fopen);
  return 0;
}

int abytestream::rawread(void* buf, int n) {
  if (parent_ == nullptr) return 0;
  // The parent may have been moved by others since the last call.
  if (flags() & fseekable) parent_->seek(start_ + wpos_);
  int const c = std::max(parent_->read(buf, std::min(n, wlen_ - wpos_)), 0);
  wpos_ += c;
  return c;
}

int abytestream::rawpeek(void* buf, int n) {
  if (parent_ == nullptr) return 0;
  return std::max(parent_->peek(buf, std::min(n, wlen_ - wpos_)), 0);
}

int abytestream::rawwrite(void const* buf, int n) {
  if (parent_ == nullptr) return 0;
  parent_->seek(start_ + wpos_);
  int const c = std::max(parent_->write(buf, std::min(n, wlen_ - wpos_)), 0);
  wpos_ += c;
  return c;
}

int abytestream::rawseek(int p) {
  wpos_ = std::clamp(p, 0, wlen_);
  return wpos_;
}

}  // namespace mpadec
