// Feeds arbitrary bytes to the MPEG audio loader from memory and touches every sample it claims to
// have produced, so a buffer shorter than its length shows up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AudioFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1 << 20)) return 0;
  std::vector<char> bytes(data, data + size);
  LoadAndTouch(static_cast<MAudioReader>(&MAudioBuffer::LoadMP3), bytes);
  return 0;
}
