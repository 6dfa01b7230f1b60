// Feeds arbitrary bytes to the MPEG audio decoder: the first byte chooses the source (seekable or
// not, or a system stream demultiplexed first), the sample format, the down-sampling and the
// channel request; the rest is the stream. The output is read to its end in uneven pieces, with a
// peek and a seek on the way.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/mpadec/mpegaudiodecoder.h"
#include "audio/mpadec/mpegdemuxstream.h"
#include "tests/audio/mpadec/MemoryByteStream.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  uint8_t const opts = data[0];
  MemoryByteStream src(std::vector<uint8_t>(data + 1, data + size), (opts & 1) != 0);
  mpadec::mpegdemuxstream demux;
  mpadec::bytestream* input = &src;
  if (opts & 0x80) {
    if (demux.open(src, 0xC0, 0) != 0) return 0;
    input = &demux;
  }
  mpadec::mpegaudiodecoder d;
  int frequency = 0, stereo = 0;
  static int const requests[4] = {0, 1, 2, -2};
  if (d.open(*input, frequency, stereo, (opts >> 1) & 1, (opts >> 2) & 3, requests[(opts >> 4) & 3]) != 0) return 0;
  std::vector<uint8_t> buf(20000);
  uint8_t peeked[16];
  d.peek(peeked, sizeof peeked);
  if (opts & 0x40) d.seek(d.rawcontrol(4, nullptr, 0) / 2);
  int piece = 1000;
  // Every output frame holds at most a few thousand bytes; a bound on the pieces keeps a hang
  // visible as a time-out rather than a run that never ends.
  for (int i = 0; i < 200000; ++i) {
    int const c = d.read(buf.data(), piece);
    if (c < piece) break;
    piece = piece % 19997 + 1237;
  }
  return 0;
}
