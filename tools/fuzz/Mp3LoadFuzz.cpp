// Feeds arbitrary bytes to the MPEG audio loader from memory and touches every sample it claims to
// have produced, so a buffer shorter than its length shows up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/MAudioBuffer.h"
#include "core/MException.h"
#include "io/MMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1 << 20)) return 0;
  // An exact-size copy, so that any read past the input lands outside the allocation.
  std::vector<char> bytes(data, data + size);
  MMemoryStream stream;
  stream.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(size));
  MAudioBuffer buffer;
  try {
    buffer.LoadMP3(stream);
  } catch (MException const&) {}
  float sum = 0.0f;
  for (int c = 0; c < buffer.GetChannelCount(); ++c) {
    float const* samples = buffer.GetChannel(c);
    if (!samples) continue;
    for (int i = -1; i <= buffer.GetLength(); ++i) sum += samples[i];
  }
  float volatile sink = sum;
  (void)sink;
  return 0;
}
