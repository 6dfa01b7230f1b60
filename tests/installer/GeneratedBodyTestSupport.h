#pragma once

// Reply bodies too large to hold, made as the loopback server sends them, for the tests that run
// a download in a child whose address space is capped below the body's size.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "io/MMD5Stream.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTestText.h"

namespace bodytest {

// What the child may grow by, and the body sizes: the default run stays past the cap at about
// half the time; the label download-large (M_LARGE_DOWNLOADS=1) takes 600 MiB.
constexpr std::size_t kCap = std::size_t(256) << 20;
constexpr unsigned long long kBody = 320ull << 20;
constexpr unsigned long long kLargeBody = 600ull << 20;
inline bool LargeRun() { return std::getenv("M_LARGE_DOWNLOADS") != nullptr; }

// Byte i of every generated body: a fixed pseudo-random MiB, changed by the MiB's number, so
// that no two MiB are alike.
inline void Pattern(unsigned long long offset, char* out, std::size_t count) {
  static char const* const block = [] {
    static char bytes[1 << 20];
    unsigned state = 2463534242u;
    for (char& b : bytes) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      b = static_cast<char>(state);
    }
    return bytes;
  }();
  for (std::size_t done = 0; done < count;) {
    unsigned long long const at = offset + done;
    std::size_t const inBlock = static_cast<std::size_t>(at & ((1 << 20) - 1));
    std::size_t const n = std::min<std::size_t>(count - done, (1 << 20) - inBlock);
    std::memcpy(out + done, block + inBlock, n);
    char const mark = static_cast<char>(at >> 20);
    for (std::size_t i = 0; i < n; ++i) out[done + i] ^= mark;
    done += n;
  }
}

// The MD5 of the pattern's first size bytes.
inline std::string PatternMd5(unsigned long long size) {
  MMD5Stream md5;
  std::unique_ptr<char[]> chunk(new char[1 << 20]);
  for (unsigned long long at = 0; at < size; at += 1 << 20) {
    std::size_t const n = static_cast<std::size_t>(std::min<unsigned long long>(1 << 20, size - at));
    Pattern(at, chunk.get(), n);
    md5.Write(chunk.get(), static_cast<int>(n));
  }
  md5.Finalize();
  return Text(md5.GetHash());
}

// A "200 OK" step whose body is the pattern's first size bytes, then tail.
inline LoopbackServer::Step PatternReply(unsigned long long size, std::string const& tail = std::string()) {
  LoopbackServer::Step step;
  step.reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(size + tail.size()) + "\r\n\r\n";
  step.generatedSize = size + tail.size();
  step.generate = [size, tail](unsigned long long offset, char* out, std::size_t count) {
    std::size_t done = 0;
    if (offset < size) {
      done = static_cast<std::size_t>(std::min<unsigned long long>(count, size - offset));
      Pattern(offset, out, done);
    }
    if (done < count) std::memcpy(out + done, tail.data() + (offset + done - size), count - done);
  };
  return step;
}

}  // namespace bodytest
