// Feeds arbitrary bytes to each audio reader (WAV, AIFF, MAF1, FLAC) and touches every sample the
// reader claims to have produced, so a buffer shorter than its length shows up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AudioFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1 << 20)) return 0;
  std::vector<char> bytes(data, data + size);
  MAudioReader const readers[] = {
      static_cast<MAudioReader>(&MAudioBuffer::LoadWAV), static_cast<MAudioReader>(&MAudioBuffer::LoadAIFF),
      static_cast<MAudioReader>(&MAudioBuffer::LoadMAF), static_cast<MAudioReader>(&MAudioBuffer::LoadFLAC)};
  for (MAudioReader reader : readers) LoadAndTouch(reader, bytes);
  return 0;
}
