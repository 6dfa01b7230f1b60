// The window onto a parent stream and the system-stream demultiplexer.
#include <gtest/gtest.h>

#include "MemoryByteStream.h"
#include "audio/mpadec/abytestream.h"
#include "audio/mpadec/mpegdemuxstream.h"

using mpadec::abytestream;
using mpadec::mpegdemuxstream;

namespace {

std::vector<uint8_t> Counting(int n) {
  std::vector<uint8_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

TEST(MpegStreamWindowTest, NonSeekableParentOpensOnlyAtItsPosition) {
  MemoryByteStream parent(Counting(100), false);
  uint8_t b[64];
  ASSERT_EQ(parent.read(b, 10), 10);
  abytestream w;
  EXPECT_EQ(w.open(parent, 20, 30), -1);
  ASSERT_EQ(w.open(parent, 10, 30), 0);
  EXPECT_EQ(w.flags() & abytestream::fseekable, 0);
  EXPECT_EQ(w.read(b, 25), 25);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(w.rawcontrol(2, nullptr, 0), 0);
  EXPECT_EQ(w.read(b, 64), 5);
  EXPECT_EQ(b[4], 39);
  EXPECT_EQ(w.rawcontrol(2, nullptr, 0), 1);
  EXPECT_EQ(parent.rawcontrol(0, nullptr, 0), 40);
}

TEST(MpegStreamWindowTest, SeekableWindowIsClampedToTheParent) {
  MemoryByteStream parent(Counting(100));
  abytestream w;
  ASSERT_EQ(w.open(parent, 150, 10), 0);
  EXPECT_EQ(w.rawcontrol(4, nullptr, 0), 0);
  EXPECT_EQ(w.rawcontrol(2, nullptr, 0), 1);
  uint8_t b[64];
  EXPECT_EQ(w.read(b, 10), 0);
  ASSERT_EQ(w.open(parent, 90, 50), 0);
  EXPECT_EQ(w.rawcontrol(4, nullptr, 0), 10);
  EXPECT_EQ(w.seek(4), 4);
  EXPECT_EQ(w.read(b, 64), 6);
  EXPECT_EQ(b[0], 94);
}

// System-stream pieces.
void Put(std::vector<uint8_t>& s, std::initializer_list<int> bytes) {
  for (int b : bytes) s.push_back(static_cast<uint8_t>(b));
}
void Pack(std::vector<uint8_t>& s) { Put(s, {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1}); }
void SystemHeader(std::vector<uint8_t>& s, std::initializer_list<int> streams) {
  int const len = 6 + 3 * static_cast<int>(streams.size());
  Put(s, {0, 0, 1, 0xBB, len >> 8, len & 0xFF, 0x80, 0, 1, 0x04, 0xE1, 0xFF});
  for (int id : streams) Put(s, {id, 0xE0, 0x20});
}
// An audio packet: stuffing, then the field byte (0x0F = no time stamps) and the payload.
void Packet(std::vector<uint8_t>& s, int id, std::vector<uint8_t> const& payload, int stuffing = 0, int field = 0x0F) {
  int const len = stuffing + 1 + static_cast<int>(payload.size());
  Put(s, {0, 0, 1, id, len >> 8, len & 0xFF});
  for (int i = 0; i < stuffing; ++i) s.push_back(0xFF);
  s.push_back(static_cast<uint8_t>(field));
  s.insert(s.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> ReadAll(mpegdemuxstream& d) {
  std::vector<uint8_t> out, buf(7);
  for (int guard = 0; guard < 10000; ++guard) {
    int const c = d.read(buf.data(), 7);
    out.insert(out.end(), buf.begin(), buf.begin() + c);
    if (c < 7) break;
  }
  return out;
}

TEST(MpegDemuxTest, ConcatenatesAudioAndSkipsOtherStreams) {
  std::vector<uint8_t> s;
  Pack(s);
  SystemHeader(s, {0xE0, 0xC0});
  Packet(s, 0xC0, {1, 2, 3, 4}, 2);
  // A video packet whose content looks like an audio packet header.
  Packet(s, 0xE0, {0, 0, 1, 0xC0, 0, 3, 0x0F, 9, 9});
  Pack(s);
  Packet(s, 0xC0, {5, 6, 7});
  // Time stamps: one (0010xxxx, 5 bytes) and two (0011xxxx, 10 bytes).
  Put(s, {0, 0, 1, 0xC0, 0, 7, 0x21, 0, 1, 0, 1, 8, 9});
  Put(s, {0, 0, 1, 0xC0, 0, 13, 0x40, 0, 0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1, 10});
  Put(s, {0, 0, 1, 0xB9});
  Packet(s, 0xC0, {99});
  MemoryByteStream parent(s);
  mpegdemuxstream d;
  ASSERT_EQ(d.open(parent, 0xC0, 0), 0);
  EXPECT_EQ(ReadAll(d), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(d.rawcontrol(2, nullptr, 0), 1);
}

TEST(MpegDemuxTest, ReadingOnePacketFetchesTheNextHeader) {
  std::vector<uint8_t> s;
  Packet(s, 0xC0, {1, 2, 3});
  size_t const second = s.size();
  Packet(s, 0xC0, {4, 5});
  MemoryByteStream parent(s);
  mpegdemuxstream d;
  ASSERT_EQ(d.open(parent, 0xC0, 0), 0);
  uint8_t b[3];
  ASSERT_EQ(d.read(b, 3), 3);
  EXPECT_EQ(parent.rawcontrol(0, nullptr, 0), static_cast<int>(second) + 7);
}

TEST(MpegDemuxTest, EndsAtWhatItDoesNotUnderstand) {
  struct Case {
    char const* name;
    std::vector<uint8_t> stream;
    int option;
    std::vector<uint8_t> want;
    bool opens;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> s;
    Packet(s, 0xC0, {1, 2});
    SystemHeader(s, {0xE0});
    Packet(s, 0xC0, {3});
    cases.push_back({"system header without the stream", s, 0, {1, 2}, true});
    cases.push_back({"system header skipped with the option", s, 1, {1, 2, 3}, true});
    std::vector<uint8_t> t;
    SystemHeader(t, {0xE0, 0xC1});
    Packet(t, 0xC0, {3});
    cases.push_back({"not listed before the first packet", t, 0, {}, false});
  }
  {
    std::vector<uint8_t> s;
    Packet(s, 0xC0, {1, 2});
    Packet(s, 0xC0, {3, 4}, 0, 0x55);
    Packet(s, 0xC0, {5});
    cases.push_back({"unknown field byte", s, 0, {1, 2}, true});
  }
  {
    std::vector<uint8_t> s;
    Packet(s, 0xC0, {1, 2});
    // Length 2, but four stuffing bytes: the payload would be negative.
    Put(s, {0, 0, 1, 0xC0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 7, 7});
    Packet(s, 0xC0, {5});
    cases.push_back({"stuffing beyond the packet", s, 0, {1, 2}, true});
  }
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteStream parent(c.stream);
    mpegdemuxstream d;
    ASSERT_EQ(d.open(parent, 0xC0, c.option) == 0, c.opens);
    if (c.opens) {
      EXPECT_EQ(ReadAll(d), c.want);
    }
  }
}

}  // namespace
