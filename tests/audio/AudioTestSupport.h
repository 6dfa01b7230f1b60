#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "audio/MAudioBuffer.h"
#include "audio/MAudioBufferTestSeam.h"
#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "tests/support/MTestText.h"
#include "tools/audiofixtures/MAudioFixtures.h"

// The conversion scales, by bit pattern.
inline float const kScale8 = std::bit_cast<float>(0x3C010204u);
inline float const kScale16 = std::bit_cast<float>(0x38000100u);
inline float const kScale24 = std::bit_cast<float>(0x34000001u);
inline float const kScale32 = std::bit_cast<float>(0x30000001u);

// An exact-size copy of the bytes behind a memory stream, so a read past the end is caught.
class ByteStream {
public:
  explicit ByteStream(std::string const& bytes) : bytes_(bytes.begin(), bytes.end()) {
    stream.Attach(bytes_.empty() ? nullptr : bytes_.data(), static_cast<int>(bytes_.size()));
  }
  MMemoryStream stream;

private:
  std::vector<char> bytes_;
};

// The bytes loaded as an MPEG audio file.
inline MAudioBuffer LoadedMP3(std::string const& bytes) {
  ByteStream s(bytes);
  MAudioBuffer buffer;
  buffer.LoadMP3(s.stream);
  return buffer;
}

// Runs the call and returns the MException's "message|code"; "no exception" when none came.
inline std::string Failure(std::function<void()> const& call) {
  try {
    call();
  } catch (MException const& e) {
    EXPECT_TRUE(e.context.IsEmpty());
    return Text(e.message) + "|" + std::to_string(e.code);
  }
  return "no exception";
}

// Counts channel block allocations; from `failFrom` on (counting from 1) every allocation fails.
// Installed for the scope of one test.
class CountingAllocator {
public:
  explicit CountingAllocator(long failFrom = 0) {
    calls = 0;
    largest = 0;
    fail = failFrom;
    MSetAudioBlockAllocatorForTests(&Allocate);
  }
  ~CountingAllocator() { MSetAudioBlockAllocatorForTests(nullptr); }
  CountingAllocator(CountingAllocator const&) = delete;
  CountingAllocator& operator=(CountingAllocator const&) = delete;

  static inline long calls = 0;
  static inline std::size_t largest = 0;
  static inline long fail = 0;

private:
  static void* Allocate(std::size_t size) {
    ++calls;
    if (size > largest) largest = size;
    if (fail > 0 && calls >= fail) return nullptr;
    return std::malloc(size);
  }
};
