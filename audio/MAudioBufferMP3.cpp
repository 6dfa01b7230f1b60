// MAudioBuffer's MPEG audio reader: finds the first frame behind whatever wraps it and decodes the
// whole stream with the mpadec decoder, converting its 16-bit PCM piece by piece into float
// channels that the buffer takes over once decoding is done.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/MAudioBuffer.h"
#include "audio/mpadec/abytestream.h"
#include "audio/mpadec/bytestreamMStream.h"
#include "audio/mpadec/mpegaudiodecoder.h"
#include "audio/mpadec/mpegdemuxstream.h"
#include "core/MMemory.h"
#include "io/MStream.h"

namespace {

// The estimate from the stream's size decides the first channel blocks only up to this many
// samples; more grows them.
constexpr long long kFirstBlockSamples = 1LL << 25;

// PCM decoded per step: small enough to stay in the cache until it is converted.
constexpr int kPieceFrames = 4 * 1152;

uint32_t BigEndian32(uint8_t const* b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

// Channel blocks laid out as MAudioBuffer keeps them (a zero sample, the samples, a zero sample
// after the last), owned here until the buffer takes them.
class ChannelBlocks {
public:
  ChannelBlocks() = default;
  ChannelBlocks(ChannelBlocks const&) = delete;
  ChannelBlocks& operator=(ChannelBlocks const&) = delete;
  ~ChannelBlocks() {
    for (void* block : blocks) std::free(block);
  }

  static std::size_t Bytes(long long samples) { return 4 * static_cast<std::size_t>(samples) + 8; }
  float* Samples(int c) const { return reinterpret_cast<float*>(static_cast<uint8_t*>(blocks[c]) + 4); }
  // Moves each block to its new size (realloc: large blocks are remapped, not copied). False when
  // one could not grow; the blocks stay valid either way.
  bool Resize(int channels, long long samples) {
    for (int c = 0; c < channels; ++c) {
      void* const moved = std::realloc(blocks[c], Bytes(samples));
      if (!moved) return false;
      blocks[c] = moved;
    }
    return true;
  }
  void Release() { blocks[0] = blocks[1] = nullptr; }

  void* blocks[2] = {};
};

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

  // Samples per channel from the stream's size at the first frame's bit rate, 1/64 more for
  // frames without padding, plus the decoder's final frame and one more: enough at a constant bit
  // rate. The size is only a hint: decoding runs to the stream's end, growing the channels, up to
  // the samples a buffer holds, and what the estimate gave too much is handed back at the end.
  int const channels = stereo ? 2 : 1;
  int const frameBytes = 2 * channels;
  long long const bytes = std::clamp<long long>(size, 0, INT_MAX);
  long long capacity = bytes * 8 * frequency / std::max(bitrate, 8000) * 65 / 64 + 2 * 1152;
  capacity = std::clamp<long long>(capacity, 1152, std::min<long long>(INT_MAX, kFirstBlockSamples));
  ChannelBlocks out;
  for (int c = 0; c < channels; ++c) {
    out.blocks[c] = AllocateSampleBlock(ChannelBlocks::Bytes(capacity));
    if (!out.blocks[c]) MThrowOutOfMemory();
    std::memset(out.blocks[c], 0, 4);
  }
  int16_t pcm[kPieceFrames * 2];
  long long length = 0;
  for (;;) {
    if (length == capacity) {
      if (capacity == INT_MAX) break;
      long long const grown = std::min<long long>(capacity + std::max<long long>(capacity / 4, 1 << 18), INT_MAX);
      if (!out.Resize(channels, grown)) MThrowOutOfMemory();
      capacity = grown;
    }
    int const want = static_cast<int>(std::min<long long>(capacity - length, kPieceFrames));
    // rawread, not read: the decoder's own 32-bit output position would wrap beyond 2 GiB, and
    // nothing here needs it.
    int const got = decoder.rawread(pcm, want * frameBytes);
    if (got <= 0) break;
    float* const at[2] = {out.Samples(0) + length, channels == 2 ? out.Samples(1) + length : nullptr};
    ConvertInto(pcm, got / frameBytes, 16, channels, 1, 0, false, at, channels);
    length += got / frameBytes;
  }
  // Giving back what the estimate gave too much shrinks a block in place.
  out.Resize(channels, length);
  for (int c = 0; c < channels; ++c) out.Samples(c)[length] = 0.0f;
  decoder.close();
  source->close();
  adapter.close();
  AdoptChannels(out.blocks, channels, static_cast<int>(length));
  out.Release();
}
