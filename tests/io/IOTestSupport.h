#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MString.h"
#include "io/MStream.h"

// A stream that implements only Read and Write over a byte vector, so every other operation is
// the base class's. It records the size asked for by each Read.
class PlainStream : public MStream {
public:
  PlainStream() = default;
  explicit PlainStream(std::vector<unsigned char> bytes) : data(std::move(bytes)) {}

  int Read(void* out, int size) override {
    reads.push_back(size);
    int n = static_cast<int>(data.size()) - readPos;
    if (n > size) n = size;
    if (n > 0) std::memcpy(out, data.data() + readPos, static_cast<std::size_t>(n));
    if (n > 0) readPos += n;
    return n < 0 ? 0 : n;
  }
  void Write(void const* in, int size) override {
    writes.push_back(size);
    auto const* b = static_cast<unsigned char const*>(in);
    written.insert(written.end(), b, b + size);
  }

  std::vector<unsigned char> data;
  int readPos = 0;
  std::vector<int> reads;
  std::vector<unsigned char> written;
  std::vector<int> writes;
};

// A plain stream that also knows its position and size, so the base Seek can use every origin.
class PositionedStream : public PlainStream {
public:
  using PlainStream::PlainStream;
  long long GetPosition() const override { return readPos; }
  long long GetSize() const override { return static_cast<long long>(data.size()); }
};

inline MCHARBuffer Bytes(std::vector<unsigned char> const& bytes) {
  MCHARBuffer buffer;
  buffer.Allocate(static_cast<int>(bytes.size()));
  if (!bytes.empty()) std::memcpy(buffer.GetWritableBytes(), bytes.data(), bytes.size());
  return buffer;
}

inline std::vector<unsigned char> BytesOf(MBuffer const& buffer) {
  auto const* b = reinterpret_cast<unsigned char const*>(buffer.GetBytes());
  return std::vector<unsigned char>(b, b + buffer.GetSize());
}

// The valid bytes of a memory stream.
template <class MemoryStream>
std::vector<unsigned char> StreamBytes(MemoryStream const& m) {
  auto const* b = reinterpret_cast<unsigned char const*>(m.GetBuffer().GetBytes());
  return std::vector<unsigned char>(b, b + m.GetSize());
}

inline std::vector<unsigned short> UnitsOf(MString const& text) {
  std::vector<unsigned short> units;
  for (int i = 0; i < text.GetLength(); ++i) units.push_back(text[i].code);
  return units;
}

inline MString Units(std::vector<unsigned short> units) {
  units.push_back(0);
  return MString(units.data());
}

inline std::string Narrow(MString const& text) {
  std::string s;
  for (int i = 0; i < text.GetLength(); ++i) s += static_cast<char>(text[i].code & 0xFF);
  return s;
}

// Runs the action and checks that it throws an MException with this message and code.
template <class F>
void ExpectMException(F&& action, char const* message, int code) {
  try {
    action();
    ADD_FAILURE() << "no exception; expected \"" << message << "\"";
  } catch (MException const& e) {
    EXPECT_EQ(Narrow(e.message), message);
    EXPECT_EQ(e.code, code);
    EXPECT_TRUE(e.context.IsEmpty());
  }
}
