// Writes seed files for the MPEG loading fuzz target into a folder: short Layer III tones from lame
// (MPEG-1 joint stereo and dual channel, MPEG-2 mono, MPEG-2.5), a Layer II tone from twolame, and
// the wrapped forms the loader recognises (RIFF, ID3v2, "INFO", system stream, junk, a trailing
// "TAG" block), built like the tests' fixtures. Each stays within the fuzzer's input size.
//   mkmp3seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/audio/LameFixture.h"
#include "tests/audio/MpegWrappers.h"
#include "tests/audio/mpadec/TwolameFixture.h"

using namespace mpegwrap;

namespace {

std::string Lame(int rate, LameMode mode, int kbps, double seconds) {
  LameTone t;
  t.rate = rate;
  t.mode = mode;
  t.kbps = kbps;
  t.seconds = seconds;
  t.hz[1] = 1500;
  return Bytes(LameEncode(t));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkmp3seeds <folder>\n");
    return 2;
  }
  std::string const joint = Lame(44100, LameMode::JointStereo, 64, 0.3);
  std::string const mono2 = Lame(22050, LameMode::Mono, 32, 0.5);
  uint8_t const id3size[4] = {0, 0, 0, 20};
  std::vector<std::pair<std::string, std::string>> const seeds = {
      {"l3-joint", joint},
      {"l3-dual", Lame(32000, LameMode::DualChannel, 64, 0.3)},
      {"l3-mpeg2-mono", mono2},
      {"l3-mpeg25", Lame(8000, LameMode::Stereo, 16, 1.0)},
      {"l3-mpeg25-id3", Id3(id3size, std::string(20, '\0')) + Lame(11025, LameMode::Mono, 16, 1.0)},
      {"l2-stereo", Bytes(TwolameTone(48000, 2, false, 64, 1000, 8000, 0.2))},
      {"riff", RiffMpeg(mono2)},
      {"id3", Id3(id3size, std::string(20, '\0')) + mono2},
      {"info", Info("block") + mono2},
      {"system", SystemStream(mono2, {0xE0, 0xC0}, 700)},
      {"junk-tag", std::string(100, 'j') + mono2 + "TAG" + std::string(125, ' ')},
  };
  for (auto const& [name, bytes] : seeds) {
    std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << bytes;
  }
  return 0;
}
