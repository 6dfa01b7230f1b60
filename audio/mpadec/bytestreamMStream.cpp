#include "audio/mpadec/bytestreamMStream.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "io/MStream.h"

namespace mpadec {

bytestreamMStream::bytestreamMStream(MStream& stream) : stream_(stream) {
  long long const size = stream.GetSize();
  capped_ = size > INT_MAX;
  resetstate(static_cast<int>(std::clamp<long long>(size, 0, INT_MAX)), fopen | freadable);
}

bytestreamMStream::~bytestreamMStream() { close(); }

int bytestreamMStream::rawclose() { return 0; }

int bytestreamMStream::rawread(void* buf, int n) {
  // Beyond the cap the position would wrap; the stream ends there instead.
  if (capped_) n = std::min(n, length_ - position_);
  if (n <= 0) return 0;
  if (buf != nullptr) return std::max(stream_.Read(buf, n), 0);
  uint8_t chunk[4096];
  int total = 0;
  while (total < n) {
    int const want = std::min<int>(sizeof chunk, n - total);
    int const c = std::max(stream_.Read(chunk, want), 0);
    total += c;
    if (c < want) break;
  }
  return total;
}

int bytestreamMStream::rawpeek(void* buf, int n) {
  if (capped_) n = std::min(n, length_ - position_);
  if (n <= 0 || buf == nullptr) return 0;
  int const c = std::max(stream_.Read(buf, n), 0);
  if (c > 0) stream_.Seek(-c, MStream::Current);
  return c;
}

int bytestreamMStream::rawwrite(void const*, int) { return 0; }

int bytestreamMStream::rawseek(int p) {
  stream_.Seek(p, MStream::Begin);
  return static_cast<int>(std::clamp<long long>(stream_.GetPosition(), 0, INT_MAX));
}

}  // namespace mpadec
