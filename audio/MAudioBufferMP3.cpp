// MAudioBuffer's MPEG audio reader: finds the first frame behind whatever wraps it, decodes the
// whole stream to 16-bit PCM with the mpadec decoder and converts it into the float channels.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "audio/MAudioBuffer.h"
#include "audio/mpadec/abytestream.h"
#include "audio/mpadec/bytestreamMStream.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "audio/mpadec/mpegdemuxstream.h"
#include "core/MMemory.h"
#include "io/MStream.h"

namespace {

// The estimate from the stream's size decides the first block only up to here; more grows it.
constexpr long long kFirstBlockLimit = 256LL << 20;

uint32_t BigEndian32(uint8_t const* b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

// The PCM block is allocated through MAudioBuffer's sample allocator (malloc, or a test's).
struct FreeBlock {
  void operator()(uint8_t* p) const { std::free(p); }
};
using PcmBlock = std::unique_ptr<uint8_t, FreeBlock>;

// Moves past a RIFF header to the "data" chunk and opens the window on it.
void OpenRiffData(mpadec::bytestreamMStream& adapter, mpadec::abytestream& window) {
  adapter.read(nullptr, 12);
  for (;;) {
    uint8_t id[4] = {}, size[4] = {};
    if (adapter.read(id, 4) < 4) MThrowInvalidContents("Invalid MPEG header in WAVe file.");
    adapter.read(size, 4);
    uint32_t const n = uint32_t{size[0]} | uint32_t{size[1]} << 8 | uint32_t{size[2]} << 16 | uint32_t{size[3]} << 24;
    if (std::memcmp(id, "data", 4) == 0) {
      // A size beyond any 32-bit position (streaming writers put 0xFFFFFFFF there) reads to the end.
      int const length = static_cast<int>(std::min<uint32_t>(n, INT_MAX));
      if (window.open(adapter, adapter.rawcontrol(0, nullptr, 0), length) != 0) {
        MThrowInvalidContents("Invalid MPEG header in WAVe file.");
      }
      return;
    }
    if (n >= 0x80000000u) MThrowInvalidContents("Invalid MPEG header in WAVe file.");
    // A skip that reaches the end stops there; the next id read then fails.
    adapter.read(nullptr, static_cast<int>(n));
  }
}

// Steps over up to 1024 bytes that precede the first pair 0xFFF0..0xFFFE.
void SkipJunk(mpadec::bytestreamMStream& adapter) {
  uint8_t w[2] = {};
  if (adapter.peek(w, 2) == 2 && (w[0] << 8 | w[1]) > 0xFFEF) return;
  for (int i = 0; i < 1024; ++i) {
    if (adapter.rawcontrol(2, nullptr, 0)) return;
    w[0] = w[1] = 0;
    adapter.peek(w, 2);
    int const v = w[0] << 8 | w[1];
    if (v >= 0xFFF0 && v != 0xFFFF) return;
    // A stream that stops delivering before its reported end ends the search too.
    if (adapter.read(w, 1) < 1) return;
  }
}

}  // namespace

void MAudioBuffer::LoadMP3(MStream& stream) {
  long long const size = stream.GetSize();
  mpadec::bytestreamMStream adapter(stream);
  mpadec::abytestream window;
  mpadec::mpegdemuxstream demux;
  mpadec::mpegaudiodecoder decoder;
  mpadec::bytestream* source = &adapter;

  uint8_t head[10] = {};
  adapter.peek(head, 4);
  if (BigEndian32(head) == 0x000001BA) {
    if (demux.open(adapter, 0xC0, 0) != 0) MThrowInvalidContents("MPEG stream header error.");
    source = &demux;
  } else if (std::memcmp(head, "INFO", 4) == 0) {
    adapter.read(nullptr, 4);
    uint8_t count[4] = {};
    adapter.read(count, 4);
    uint32_t const n = BigEndian32(count);
    if (n >= 0x80000000u) MThrowInvalidContents("Invalid MPEG header in WAVe file.");
    adapter.read(nullptr, static_cast<int>(n));
  } else if (std::memcmp(head, "RIFF", 4) == 0) {
    OpenRiffData(adapter, window);
    source = &window;
  } else if (std::memcmp(head, "ID3", 3) == 0) {
    adapter.read(head, 10);
    // Whole bytes: a tag whose size bytes have their top bit set is skipped by the larger size.
    int const tag = (head[6] << 21) + (head[7] << 14) + (head[8] << 7) + head[9];
    adapter.read(nullptr, tag);
  } else {
    SkipJunk(adapter);
  }

  int layer = 0, version = 0, frequency = 0, stereo = 0, bitrate = 0;
  if (!mpadec::mpegaudiodecoder::getheader(*source, layer, version, frequency, stereo, bitrate)) {
    MThrowInvalidContents("Error initializing MPEG decoder.");
  }
  if (decoder.open(*source, frequency, stereo, 1, 0, 0) != 0) MThrowInvalidContents("Error decompressing MPEG stream.");
  SetSampleRate(frequency);
  SetBitDepth(16);

  // The size from the first frame's bit rate is only where the block starts (and a stream's size
  // is only a hint): decoding runs to the stream's end, growing the block, up to the samples per
  // channel a buffer holds.
  int const channels = stereo ? 2 : 1;
  long long const frameBytes = 2LL * channels;
  long long const maxBytes = static_cast<long long>(INT_MAX) * frameBytes;
  long long const bytes = std::clamp<long long>(size, 0, INT_MAX);
  long long capacity = (bytes * 1000 / (static_cast<long long>(bitrate) * 128) + 1) * (frequency * frameBytes);
  capacity = std::clamp(capacity, 1152 * frameBytes, std::min(maxBytes, kFirstBlockLimit));
  PcmBlock block(static_cast<uint8_t*>(AllocateSampleBlock(static_cast<std::size_t>(capacity))));
  if (!block) MThrowOutOfMemory();
  long long filled = 0;
  for (;;) {
    if (filled == capacity) {
      if (capacity == maxBytes) break;
      long long grown = capacity + std::max<long long>(capacity / 4, 1 << 20);
      grown = std::min(grown - grown % frameBytes, maxBytes);
      // realloc: large blocks are remapped, not copied.
      auto* larger = static_cast<uint8_t*>(std::realloc(block.get(), static_cast<std::size_t>(grown)));
      if (!larger) MThrowOutOfMemory();
      block.release();
      block.reset(larger);
      capacity = grown;
    }
    long long const chunk = std::min<long long>(capacity - filled, 1 << 24);
    // rawread, not read: the decoder's own 32-bit output position would wrap beyond 2 GiB, and
    // nothing here needs it.
    int const got = decoder.rawread(block.get() + filled, static_cast<int>(chunk - chunk % frameBytes));
    if (got <= 0) break;
    filled += got;
  }
  ConvertSamples(block.get(), filled, 16, channels, 1, 0, false);
  block.reset();
  decoder.close();
  source->close();
  adapter.close();
}
