#pragma once
// A bytestream over bytes held in memory, for the decoder's tests: seekable or not, and able to
// claim a length larger than the bytes it delivers (a source that stops without reporting its end).

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/mpadec/bytestream.h"

class MemoryByteStream : public mpadec::bytestream {
public:
  explicit MemoryByteStream(std::vector<uint8_t> data, bool seekable = true, int claimedLength = -1)
      : data_(std::move(data)) {
    resetstate(claimedLength >= 0 ? claimedLength : static_cast<int>(data_.size()),
               fopen | freadable | (seekable ? fseekable : 0));
  }
  ~MemoryByteStream() override { close(); }

  int rawread(void* buf, int n) override {
    int const c = std::clamp(static_cast<int>(data_.size()) - at_, 0, n);
    if (buf != nullptr && c > 0) std::memcpy(buf, data_.data() + at_, c);
    at_ += c;
    ++reads;
    return c;
  }
  int rawpeek(void* buf, int n) override {
    int const c = std::clamp(static_cast<int>(data_.size()) - at_, 0, n);
    if (c > 0) std::memcpy(buf, data_.data() + at_, c);
    return c;
  }
  int rawseek(int p) override {
    at_ = std::clamp(p, 0, static_cast<int>(data_.size()));
    return at_;
  }

  int reads = 0;

private:
  std::vector<uint8_t> data_;
  int at_ = 0;
};
