// Writes seed streams for the MPEG decoder's fuzz target into a folder: Layer II tones from
// twolame (MPEG-1 stereo and mono, MPEG-2) and Layer I frames from the frame writer. Each file
// starts with the target's option byte.
#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/audio/mpadec/TwolameFixture.h"
#include "tools/mpegwriter/MpegFrameWriter.h"

namespace {

void Save(std::string const& path, uint8_t options, std::vector<uint8_t> const& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fputc(options, f);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  std::string const dir = argv[1];
  Save(dir + "/l2-stereo", 0x03, TwolameTone(44100, 2, true, 128, 1000, 8000, 0.15));
  Save(dir + "/l2-mono-float", 0x11, TwolameTone(48000, 1, false, 64, 440, 8000, 0.15));
  Save(dir + "/l2-mpeg2-seq", 0x22, TwolameTone(24000, 1, false, 32, 700, 8000, 0.15));
  // The same kind of stream in MPEG-1 system-stream packs, for the demultiplexer (option bit 0x80).
  auto const tone = TwolameTone(44100, 2, false, 128, 1000, 8000, 0.15);
  std::vector<uint8_t> sys;
  for (size_t at = 0; at < tone.size(); at += 2000) {
    uint8_t const pack[12] = {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1};
    sys.insert(sys.end(), pack, pack + 12);
    size_t const n = std::min<size_t>(2000, tone.size() - at);
    uint8_t const head[7] = {0,   0, 1, 0xC0, static_cast<uint8_t>((n + 1) >> 8), static_cast<uint8_t>((n + 1) & 0xFF),
                             0x0F};
    sys.insert(sys.end(), head, head + 7);
    sys.insert(sys.end(), tone.begin() + static_cast<long>(at), tone.begin() + static_cast<long>(at + n));
  }
  Save(dir + "/l2-system", 0x83, sys);
  mpegwriter::Layer12Frame f;
  f.layer = 1;
  f.bitrateIndex = 12;
  f.mode = 1;
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < 2; ++ch) {
      f.alloc[ch][sb] = 1 + sb % 5;
      f.scalefactor[ch][sb][0] = sb;
      for (int s = 0; s < 12; ++s) f.sample[ch][s][sb] = (s * sb) % 3;
    }
  std::vector<uint8_t> l1;
  for (int i = 0; i < 6; ++i) mpegwriter::WriteLayer1(f, l1);
  Save(dir + "/l1-joint", 0x43, l1);
  return 0;
}
