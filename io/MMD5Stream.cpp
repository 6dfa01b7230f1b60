#include "io/MMD5Stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Sine-derived constants and per-step shift amounts of RFC 1321.
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

uint32_t LoadLE(unsigned char const* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  } else {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
}

void StoreLE(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Step K (0 … 63) of the compression function; the round, the message word, the constant and the
// shift are known at compile time. The caller rotates the registers from one step to the next.
template <int K>
[[gnu::always_inline]] inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, unsigned char const* block) {
  constexpr int kRound = K / 16;
  constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  constexpr int kWord = kRound == 0   ? K
                        : kRound == 1 ? (1 + 5 * K) % 16
                        : kRound == 2 ? (5 + 3 * K) % 16
                                      : (7 * K) % 16;
  uint32_t const x = LoadLE(block + 4 * kWord);
  if constexpr (kRound == 0) {
    a += (d ^ (b & (c ^ d))) + x + kT[K];
  } else if constexpr (kRound == 1) {
    // (b & d) | (c & ~d): the two terms share no bit, so they may be added, which lets the c-term
    // be summed before b is known.
    a += (c & ~d) + x + kT[K];
    a += b & d;
  } else if constexpr (kRound == 2) {
    a += (b ^ c ^ d) + x + kT[K];
  } else {
    a += (c ^ (b | ~d)) + x + kT[K];
  }
  a = std::rotl(a, kShift[kRound][K % 4]) + b;
}

// Steps K … 63; after each step the registers rotate (a, b, c, d) → (d, a, b, c).
template <int K>
[[gnu::always_inline]] inline void Steps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                         unsigned char const* block) {
  if constexpr (K < 64) {
    Step<K>(a, b, c, d, block);
    Steps<K + 1>(d, a, b, c, block);
  }
}

// Steps K … 63 of two digests at once, each step of the one beside the same step of the other.
template <int K>
[[gnu::always_inline]] inline void Md5PairSteps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                                unsigned char const* block, uint32_t& e, uint32_t& f, uint32_t& g,
                                                uint32_t& h, unsigned char const* other) {
  if constexpr (K < 64) {
    Step<K>(a, b, c, d, block);
    Step<K>(e, f, g, h, other);
    Md5PairSteps<K + 1>(d, a, b, c, block, h, e, f, g, other);
  }
}

void Md5TransformPair(uint32_t* state, unsigned char const* blocks, uint32_t* otherState,
                      unsigned char const* otherBlocks, std::size_t count) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = otherState[0], f = otherState[1], g = otherState[2], h = otherState[3];
  for (; count > 0; --count, blocks += 64, otherBlocks += 64) {
    uint32_t const a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;
    Md5PairSteps<0>(a, b, c, d, blocks, e, f, g, h, otherBlocks);
    a += a0;
    b += b0;
    c += c0;
    d += d0;
    e += e0;
    f += f0;
    g += g0;
    h += h0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
  otherState[0] = e;
  otherState[1] = f;
  otherState[2] = g;
  otherState[3] = h;
}

}  // namespace

MMD5Stream::MMD5Stream() { Reset(); }

void MMD5Stream::Reset() {
  MHashStream::Reset();
  bitCount_[0] = 0;
  bitCount_[1] = 0;
  state_[0] = 0x67452301;
  state_[1] = 0xEFCDAB89;
  state_[2] = 0x98BADCFE;
  state_[3] = 0x10325476;
}

void MMD5Stream::Transform(unsigned char const* blocks, std::size_t count) {
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (; count > 0; --count, blocks += 64) {
    uint32_t const a0 = a, b0 = b, c0 = c, d0 = d;
    Steps<0>(a, b, c, d, blocks);
    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state_[0] = a;
  state_[1] = b;
  state_[2] = c;
  state_[3] = d;
}

std::size_t MMD5Stream::Absorb(unsigned char const*& bytes, std::size_t n) {
  unsigned index = (bitCount_[0] >> 3) & 63;
  uint32_t const bits = static_cast<uint32_t>(n) << 3;
  bitCount_[0] += bits;
  if (bitCount_[0] < bits) ++bitCount_[1];
  bitCount_[1] += static_cast<uint32_t>(n >> 29);

  if (index > 0) {
    std::size_t room = 64 - index;
    if (n < room) {
      std::memcpy(block_ + index, bytes, n);
      return 0;
    }
    std::memcpy(block_ + index, bytes, room);
    Transform(block_, 1);
    bytes += room;
    n -= room;
  }
  return n;
}

void MMD5Stream::Hold(unsigned char const* bytes, std::size_t n) {
  if (n > 0) std::memcpy(block_, bytes, n);
}

void MMD5Stream::Write(void const* data, int size) {
  if (size <= 0) return;
  unsigned char const* bytes = static_cast<unsigned char const*>(data);
  std::size_t n = Absorb(bytes, static_cast<std::size_t>(size));
  // Whole blocks are digested straight from the caller's memory.
  Transform(bytes, n / 64);
  Hold(bytes + (n & ~std::size_t(63)), n & 63);
}

void MMD5Stream::WritePair(MMD5Stream& first, void const* firstData, MMD5Stream& second, void const* secondData,
                           int size) {
  if (size <= 0) return;
  unsigned char const* firstBytes = static_cast<unsigned char const*>(firstData);
  unsigned char const* secondBytes = static_cast<unsigned char const*>(secondData);
  std::size_t const firstLeft = first.Absorb(firstBytes, static_cast<std::size_t>(size));
  std::size_t const secondLeft = second.Absorb(secondBytes, static_cast<std::size_t>(size));
  // The two may stand at different places in their blocks: each digests its own whole blocks, side
  // by side as far as both have them, then the one block the other lacks on its own.
  std::size_t const both = std::min(firstLeft, secondLeft) / 64;
  Md5TransformPair(first.state_, firstBytes, second.state_, secondBytes, both);
  first.Transform(firstBytes + 64 * both, firstLeft / 64 - both);
  second.Transform(secondBytes + 64 * both, secondLeft / 64 - both);
  first.Hold(firstBytes + (firstLeft & ~std::size_t(63)), firstLeft & 63);
  second.Hold(secondBytes + (secondLeft & ~std::size_t(63)), secondLeft & 63);
}

void MMD5Stream::Finalize() {
  unsigned char length[8];
  StoreLE(length, bitCount_[0]);
  StoreLE(length + 4, bitCount_[1]);
  static unsigned char const padding[64] = {0x80};
  unsigned index = (bitCount_[0] >> 3) & 63;
  Write(padding, static_cast<int>(index < 56 ? 56 - index : 120 - index));
  Write(length, 8);
}

void MMD5Stream::WriteHash(MStream& target) {
  unsigned char digest[16];
  for (int i = 0; i < 4; ++i) StoreLE(digest + 4 * i, state_[i]);
  target.Write(digest, 16);
}

MString MMD5Stream::Get(void const* data, int size) {
  MMD5Stream md5;
  md5.Write(data, size);
  md5.Finalize();
  return md5.GetHash();
}

MString MMD5Stream::Get(MString const& text) {
  MCHARBuffer bytes = text.GetASCII(false);
  return Get(bytes.GetBytes(), bytes.GetSize());
}
