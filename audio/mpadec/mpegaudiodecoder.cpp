// The decoder object: header probe, frame synchronisation, the bit buffer, the frame driver with
// its output buffering, and seeking. Layers I and II are in layer12.cpp, the synthesis in synth.cpp.
#include "audio/mpadec/mpegaudiodecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace mpadec {

namespace {
std::once_flag tablesbuilt;
}

void mpegaudiodecoder::buildtables() {
  // Built once for every decoder: rebuilding them at each open would race with decoders that
  // are reading them on other threads.
  std::call_once(tablesbuilt, [] {
    init12();
    init3();
    initsynth();
  });
}

mpegaudiodecoder::~mpegaudiodecoder() { close(); }

int mpegaudiodecoder::rawclose() {
  // Closing does not re-position the output: that would decode again, from a source that may
  // already be gone.
  flags_ &= ~fseekable;
  closemode();
  src_ = nullptr;
  return 0;
}

int mpegaudiodecoder::getheader(bytestream& source, int& layer, int& version, int& frequency, int& stereo,
                                int& bitrate) {
  bool const seekable = (source.flags() & fseekable) != 0;
  if (seekable) source.seek(0);
  int64_t sum = 0;
  for (int h = 0; h < 8; ++h) {
    uint8_t b[4];
    if (source.peek(b, 4) < 4) return 0;
    if (b[0] != 0xFF || b[1] < 0xE0) return 0;
    version = lsftab[(b[1] >> 3) & 3];
    if (version == 3) return 0;
    int const bits = (b[1] >> 1) & 3;
    if (bits == 0) return 0;
    layer = 3 - bits;
    if (version == 2 && layer != 2) return 0;
    stereo = b[3] < 0xC0 ? 1 : 0;
    frequency = freqtab[(b[2] >> 2) & 3] >> version;
    if (frequency == 0) return 0;
    bitrate = ratetab[version != 0][layer][b[2] >> 4] * 1000;
    if (bitrate == 0) return 0;
    if (!seekable || layer != 2) return 1;
    sum += bitrate;
    int const step =
        static_cast<int>((version == 0 ? 144 : 72) * static_cast<int64_t>(bitrate) / frequency) + ((b[2] >> 1) & 1);
    if (h < 7) source.seek(source.rawcontrol(0, nullptr, 0) + step);
  }
  bitrate = static_cast<int>(sum / 8);
  source.seek(0);
  return 1;
}

int mpegaudiodecoder::open(bytestream& source, int& frequency, int& stereo, int format, int downsampling,
                           int channels) {
  close();
  buildtables();
  src_ = &source;
  bytespersample_ = format != 0 ? 2 : 4;
  downsampling_ = std::clamp(downsampling, 0, 2);
  requestchannels_ = channels;
  held_ = framepos_ = hdrbyte_ = 0;
  bitbytes_ = frame_;
  bitpos_ = &framepos_;
  bitlimit_ = kFrameBuffer + 4;
  std::memset(frame_, 0, sizeof frame_);
  preroll_ = seeknopreroll_ = 0;
  bufframe_ = -1;
  opening_ = 1;
  int const r = decode(outframe_);
  opening_ = 0;
  if (r == 0) {
    src_ = nullptr;
    return -1;
  }
  bufframe_ = 0;
  int64_t const total = static_cast<int64_t>(estframes_) * bytesperframe_;
  resetstate(static_cast<int>(std::min<int64_t>(total, INT_MAX)),
             fopen | freadable | (srcnotseekable_ ? 0 : fseekable));
  frequency = freqtab[sfreqindex_] >> (downsampling_ + sversion_);
  stereo = outchannels_ == 2 ? 1 : 0;
  return 0;
}

// Bit buffer ------------------------------------------------------------------------------------

unsigned mpegaudiodecoder::mpgetbits(int n) {
  if (n <= 0) return 0;
  int const p = *bitpos_;
  *bitpos_ = p + n;
  int const byte = p >> 3;
  // Reads stay inside the buffer and its zeroed slack; anything further reads as zeros.
  if (byte > bitlimit_) return 0;
  uint8_t const* b = bitbytes_ + byte;
  uint32_t v = (static_cast<uint32_t>(b[0]) << 16) | (static_cast<uint32_t>(b[1]) << 8) | b[2];
  v = (v << (p & 7)) & 0xFFFFFF;
  if (n > 24) return 0;
  return v >> (24 - n);
}

void mpegaudiodecoder::refillbits() {
  framepos_ = std::clamp(framepos_, 0, held_ * 8);
  int const start = framepos_ >> 3;
  if (held_ - start > threshold_) return;
  std::memmove(frame_, frame_ + start, held_ - start);
  held_ -= start;
  hdrbyte_ -= start;
  framepos_ -= start * 8;
  while (held_ < 2048 && !src_->rawcontrol(2, nullptr, 0)) {
    int const c = src_->read(frame_ + held_, kFrameBuffer - held_);
    // A source that delivers nothing without reporting its end would otherwise be asked forever.
    if (c <= 0) break;
    held_ += c;
  }
  std::memset(frame_ + held_, 0, sizeof frame_ - held_);
}

bool mpegaudiodecoder::sync7FF() {
  framepos_ = (framepos_ + 7) & ~7;
  for (;;) {
    refillbits();
    if (held_ < 4) return false;
    int p = framepos_ >> 3;
    while (p < held_ - 1 && !(frame_[p] == 0xFF && frame_[p + 1] >= 0xE0)) ++p;
    if (p >= held_ - 1) {
      // No sync word in what is held: keep the last byte and fetch more (or fail at the end).
      framepos_ = (held_ - 1) * 8;
      continue;
    }
    // The frame starts at the first 0xFF of the pair, not at the last 0xFF of a run: a Layer I
    // header without CRC itself begins FF FF, and a stray 0xFF before a header is rejected by the
    // header check, whose search then resumes at the next byte.
    hdrbyte_ = p;
    framepos_ = (p + 1) * 8 + 3;
    refillbits();
    return true;
  }
}

bool mpegaudiodecoder::decodehdr(bool first) {
  for (;;) {
    if (!sync7FF()) {
      bitrateindex_ = 0;
      return false;
    }
    version_ = lsftab[mpgetbits(2)];
    layer_ = 3 - static_cast<int>(mpgetbits(2));
    crc_ = mpgetbits(1) == 0;
    bitrateindex_ = static_cast<int>(mpgetbits(4));
    freqindex_ = static_cast<int>(mpgetbits(2));
    padding_ = static_cast<int>(mpgetbits(1));
    mpgetbits(1);
    mode_ = static_cast<int>(mpgetbits(2));
    modeext_ = static_cast<int>(mpgetbits(2));
    mpgetbits(2);
    mpgetbits(2);
    int const modeclass = mode_ == 3 ? 1 : 0;
    bool ok = true;
    if (first) {
      sversion_ = version_;
      slayer_ = layer_;
      sfreqindex_ = freqindex_;
      smodeclass_ = modeclass;
    } else if (version_ != sversion_) {
      ok = false;
    }
    if (layer_ != slayer_ || bitrateindex_ == 0 || bitrateindex_ == 15 || freqindex_ != sfreqindex_ ||
        modeclass != smodeclass_)
      ok = false;
    if (ok) {
      if (crc_) mpgetbits(16);
      return true;
    }
    framepos_ = (hdrbyte_ + 1) * 8;
  }
}

int mpegaudiodecoder::framebytes() const {
  int const kbps = ratetab[version_ != 0][layer_ < 3 ? layer_ : 2][bitrateindex_];
  int const f = freqtab[freqindex_] >> version_;
  if (f == 0) return 0;
  if (layer_ == 0) return 4 * (12000 * kbps / f + padding_);
  return 144000 * kbps / f + padding_;
}

void mpegaudiodecoder::skiptoframeend() { framepos_ = (hdrbyte_ + framebytes()) * 8; }

// Frame driver ----------------------------------------------------------------------------------

int mpegaudiodecoder::decode(void* out) {
  if (opening_) {
    srcnotseekable_ = (src_->flags() & fseekable) ? 0 : 1;
    threshold_ = srcnotseekable_ ? kFrameBuffer : 2048;
    int layer, version, frequency, stereo, bitrate;
    if (!getheader(*src_, layer, version, frequency, stereo, bitrate)) return 0;
    probedrate_ = srcnotseekable_ ? 0 : bitrate;
    endflag_ = 0;
  } else if (endflag_) {
    return 0;
  }
  if (!decodehdr(opening_ != 0)) {
    if (opening_) return 0;
    endflag_ = 1;
  }
  if (opening_) {
    int const f = freqtab[sfreqindex_] >> sversion_;
    int64_t const b = probedrate_;
    // The reserved layer is never decoded.
    if (slayer_ > 2 || f == 0) return 0;
    if (slayer_ == 2) {
      openlayer3(static_cast<int>(b));
    } else {
      unit_ = slayer_ == 0 ? 4 : 1;
      int64_t const per = slayer_ == 0 ? 36 : 144;
      quotient_ = per * b / f;
      remainder_ = per * b % f;
      sizefreq_ = f;
    }
    estframes_ = 0;
    int64_t const length = src_->rawcontrol(4, nullptr, 0);
    if (b > 0) {
      double const est = static_cast<double>(f) * static_cast<double>(length + unit_) /
                             (static_cast<double>(unit_) * static_cast<double>(f * quotient_ + remainder_)) +
                         0.5;
      estframes_ = static_cast<int>(std::min(est, static_cast<double>(INT_MAX)));
    }
  }
  if (slayer_ == 0) {
    decode1();
  } else if (slayer_ == 1) {
    decode2();
  } else {
    decode3();
  }
  if (opening_) {
    streamchannels_ = smodeclass_ ? 1 : 2;
    opensynth();
    readoffset_ = 0;
    bytesperframe_ = (bytespersample_ * outchannels_ * 1152) >> downsampling_;
    framecounter_ = 1;
  }
  synth(out);
  return 1;
}

int mpegaudiodecoder::rawread(void* buf, int n) {
  auto* out = static_cast<uint8_t*>(buf);
  int done = 0;
  while (done < n) {
    if (readoffset_ >= bytesperframe_) {
      if (n - done >= bytesperframe_ && out != nullptr) {
        if (!decode(out + done)) break;
        ++framecounter_;
        done += bytesperframe_;
        continue;
      }
      if (!decode(outframe_)) break;
      bufframe_ = framecounter_;
      ++framecounter_;
      readoffset_ = 0;
    }
    int const c = std::min(n - done, bytesperframe_ - readoffset_);
    if (out != nullptr) std::memcpy(out + done, outframe_ + readoffset_, c);
    readoffset_ += c;
    done += c;
  }
  return done;
}

int mpegaudiodecoder::rawpeek(void* buf, int n) {
  if (readoffset_ >= bytesperframe_) {
    if (!decode(outframe_)) return 0;
    bufframe_ = framecounter_;
    ++framecounter_;
    readoffset_ = 0;
  }
  int const c = std::min(n, bytesperframe_ - readoffset_);
  if (buf != nullptr) std::memcpy(buf, outframe_ + readoffset_, c);
  return c;
}

int mpegaudiodecoder::rawseek(int p) {
  if (srcnotseekable_ || src_ == nullptr || bytesperframe_ <= 0) return 0;
  int64_t const total = static_cast<int64_t>(estframes_) * bytesperframe_;
  int64_t const target = std::clamp<int64_t>(p, 0, std::min<int64_t>(total, INT_MAX));
  int const k = static_cast<int>(target / bytesperframe_);
  int const r = static_cast<int>(target % bytesperframe_);
  if (k == bufframe_) {
    readoffset_ = r;
    framecounter_ = k + 1;
    return static_cast<int>(target);
  }
  framecounter_ = k;
  int s = k - 1 - preroll_;
  if (seeknopreroll_) s = k - preroll_;
  int e = 0;
  if (s < 0) {
    e = -s;
    s = 0;
  }
  int64_t const bytes = (s * quotient_ + s * remainder_ / sizefreq_) * unit_;
  src_->seek(static_cast<int>(std::min<int64_t>(bytes, INT_MAX)));
  held_ = framepos_ = hdrbyte_ = 0;
  std::memset(frame_, 0, sizeof frame_);
  endflag_ = 0;
  bufframe_ = -1;
  if (slayer_ == 2) seekinit3(e);
  if (!seeknopreroll_) {
    if (e == preroll_ + 1) {
      clearsynth();
    } else {
      decode(nullptr);
    }
  }
  if (r > 0) {
    if (decode(outframe_)) {
      bufframe_ = k;
      ++framecounter_;
      readoffset_ = r;
    } else {
      readoffset_ = bytesperframe_;
    }
  } else {
    readoffset_ = bytesperframe_;
  }
  return static_cast<int>(target);
}

int mpegaudiodecoder::rawcontrol(int code, void* p, int a) {
  switch (code) {
    case 49:
      return readoffset_ >= bytesperframe_ && endflag_ ? 1 : 0;
    case 4096:
      volume_ = p != nullptr ? *static_cast<float const*>(p) : 1.0f;
      return 0;
    case 4097:
      setstereo(static_cast<float const*>(p));
      return 0;
    case 4098:
      if (slayer_ == 2) setl3equal(nullptr);
      setequal(static_cast<float const*>(p));
      return 0;
    case 4099: {
      if (slayer_ == 2) {
        setl3equal(static_cast<float const*>(p));
        return 0;
      }
      if (p == nullptr) {
        setequal(nullptr);
        return 0;
      }
      auto const* f = static_cast<float const*>(p);
      float bands[32];
      for (int b = 0; b < 32; ++b) {
        float s = 0;
        for (int i = 0; i < 18; ++i) s += f[18 * b + i];
        bands[b] = s / 18.0f;
      }
      setequal(bands);
      return 0;
    }
    case 4100: {
      int const r = seeknopreroll_;
      seeknopreroll_ = a != 0;
      return r;
    }
    case 4101:
      return seeknopreroll_;
    default:
      return bytestream::rawcontrol(code, p, a);
  }
}

}  // namespace mpadec
