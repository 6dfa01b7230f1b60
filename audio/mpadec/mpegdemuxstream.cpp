#include "audio/mpadec/mpegdemuxstream.h"

#include <algorithm>

namespace mpadec {

mpegdemuxstream::~mpegdemuxstream() { close(); }

int mpegdemuxstream::rawclose() {
  closemode();
  return 0;
}

int mpegdemuxstream::open(bytestream& parent, int streamid, int option) {
  close();
  if (!(parent.flags() & freadable)) return -1;
  parent_ = &parent;
  id_ = streamid;
  option_ = option;
  left_ = 0;
  end_ = 0;
  if (!nextblock()) {
    parent_ = nullptr;
    return -1;
  }
  resetstate(0, fopen | freadable);
  return 0;
}

bool mpegdemuxstream::parentend() const { return parent_->rawcontrol(2, nullptr, 0) != 0; }

// A skip that delivers nothing counts as the end, so that a stalled parent cannot make the
// search loop for ever.
bool mpegdemuxstream::skip(int n) { return n <= 0 || parent_->read(nullptr, n) > 0; }

int mpegdemuxstream::readbyte() {
  uint8_t b;
  return parent_->read(&b, 1) == 1 ? b : -1;
}

int mpegdemuxstream::peekbyte() {
  uint8_t b;
  return parent_->peek(&b, 1) == 1 ? b : -1;
}

int mpegdemuxstream::nextblock() {
  while (!parentend()) {
    uint8_t h[4];
    if (parent_->peek(h, 4) < 4 || h[0] != 0 || h[1] != 0 || h[2] != 1) {
      if (!skip(1)) return 0;
      continue;
    }
    parent_->read(h, 4);
    int const id = h[3];
    if (id == id_) {
      int const hi = readbyte(), lo = readbyte();
      if (hi < 0 || lo < 0) return 0;
      int length = (hi << 8) | lo;
      // Stuffing or optional fields longer than the packet end the stream rather than leave a
      // negative payload.
      while (peekbyte() == 0xFF) {
        skip(1);
        if (--length < 0) return 0;
      }
      int b = peekbyte();
      if ((b & 0xC0) == 0x40) {
        skip(2);
        length -= 2;
        b = peekbyte();
      }
      if ((b & 0xF0) == 0x20) {
        skip(5);
        length -= 5;
      } else if ((b & 0xF0) == 0x30) {
        skip(10);
        length -= 10;
      } else if (b == 0x0F) {
        skip(1);
        length -= 1;
      } else {
        skip(length);
        return 0;
      }
      if (length < 0) return 0;
      left_ = length;
      return 1;
    }
    if (id == 0xBA) {
      skip(8);
    } else if (id == 0xBB) {
      int const hi = readbyte(), lo = readbyte();
      if (hi < 0 || lo < 0) return 0;
      int r = ((hi << 8) | lo) - 6;
      if (option_) {
        skip(r);
      } else {
        skip(6);
        while (r >= 3) {
          int const first = peekbyte();
          if (first < 0 || !(first & 0x80) || first == id_) break;
          skip(3);
          r -= 3;
        }
        if (r <= 0) return 0;
        skip(r);
      }
    } else if (id == 0xB9) {
      readbyte();
      return 0;
    } else if (id >= 0xBC) {
      int const hi = readbyte(), lo = readbyte();
      if (hi < 0 || lo < 0) return 0;
      skip((hi << 8) | lo);
    }
  }
  return 0;
}

int mpegdemuxstream::rawread(void* buf, int n) {
  if (n <= 0 || parent_ == nullptr) return 0;
  auto* out = static_cast<uint8_t*>(buf);
  int done = 0;
  while (!end_) {
    if (parentend()) end_ = 1;
    int const want = std::min(left_, n - done);
    int const c = std::max(parent_->read(out != nullptr ? out + done : nullptr, want), 0);
    left_ -= c;
    done += c;
    if (c < want) {
      // The parent ended inside the packet.
      end_ = 1;
      break;
    }
    if (left_ == 0 && !nextblock()) end_ = 1;
    if (done >= n) break;
  }
  return done;
}

int mpegdemuxstream::rawpeek(void* buf, int n) {
  if (parent_ == nullptr) return 0;
  return std::max(parent_->peek(buf, std::min(n, left_)), 0);
}

int mpegdemuxstream::rawcontrol(int code, void* p, int a) {
  if (code == 49) return end_;
  return bytestream::rawcontrol(code, p, a);
}

}  // namespace mpadec
