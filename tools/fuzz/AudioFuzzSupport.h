#pragma once
// Runs one audio reader over arbitrary bytes from memory and touches every sample it claims to have
// produced, so a buffer shorter than its length shows up.

#include <cstddef>
#include <vector>

#include "audio/MAudioBuffer.h"
#include "core/MException.h"
#include "io/MMemoryStream.h"

using MAudioReader = void (MAudioBuffer::*)(MStream&);

// bytes: an exact-size copy of the input, so that any read past it lands outside the allocation.
inline void LoadAndTouch(MAudioReader reader, std::vector<char>& bytes) {
  MMemoryStream stream;
  stream.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
  MAudioBuffer buffer;
  try {
    (buffer.*reader)(stream);
  } catch (MException const&) {}
  float sum = 0.0f;
  for (int c = 0; c < buffer.GetChannelCount(); ++c) {
    float const* samples = buffer.GetChannel(c);
    if (!samples) continue;
    // The guard zeros around the samples belong to the channel too.
    for (int i = -1; i <= buffer.GetLength(); ++i) sum += samples[i];
  }
  float volatile sink = sum;
  (void)sink;
}
