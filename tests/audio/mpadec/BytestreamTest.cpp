// The decoder's byte-stream base: non-seekable behaviour, fill-byte padding and error flags, the
// end of data, the cache and bit access in both orders.
#include <gtest/gtest.h>

#include "MemoryByteStream.h"

namespace {

std::vector<uint8_t> Bytes(int n) {
  std::vector<uint8_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i + 1);
  return v;
}

TEST(MpegBytestreamTest, NonSeekableIgnoresSeekAndPeekNeverConsumes) {
  for (int cache : {0, 4, 64}) {
    SCOPED_TRACE(cache);
    MemoryByteStream s(Bytes(10), false);
    if (cache) s.rawcontrol(15, nullptr, cache);
    uint8_t b[4] = {};
    EXPECT_EQ(s.read(b, 2), 2);
    EXPECT_EQ(s.seek(7), 2);
    EXPECT_EQ(s.seek(0), 2);
    EXPECT_EQ(s.peek(b, 3), 3);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(s.peek(b, 3), 3);
    EXPECT_EQ(s.read(b, 1), 1);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(s.rawcontrol(0, nullptr, 0), 3);
  }
}

TEST(MpegBytestreamTest, FillBytePadsShortReadsAndTheErrorStaysUntilCleared) {
  for (bool seekable : {true, false})
    for (int cache : {0, 8, 32}) {
      SCOPED_TRACE(testing::Message() << seekable << " " << cache);
      MemoryByteStream s(Bytes(5), seekable);
      if (cache) s.rawcontrol(15, nullptr, cache);
      EXPECT_EQ(s.rawcontrol(21, nullptr, 0xFF), -1);
      uint8_t b[8] = {};
      EXPECT_EQ(s.read(b, 8), 5);
      EXPECT_EQ(b[4], 5);
      EXPECT_EQ(b[5], 0xFF);
      EXPECT_EQ(b[7], 0xFF);
      EXPECT_EQ(s.rawcontrol(9, nullptr, 0), 1);
      EXPECT_EQ(s.rawcontrol(9, nullptr, 0), 1);
      EXPECT_EQ(s.rawcontrol(10, nullptr, 0), 1);
      EXPECT_EQ(s.rawcontrol(9, nullptr, 0), 0);
    }
}

TEST(MpegBytestreamTest, EndOfDataOnceTheCacheHoldsNothingUnread) {
  MemoryByteStream s(Bytes(6), true);
  s.rawcontrol(15, nullptr, 16);
  uint8_t b[6];
  EXPECT_EQ(s.read(b, 2), 2);
  EXPECT_EQ(s.rawcontrol(17, nullptr, 0), 4);  // the cache read ahead
  EXPECT_EQ(s.rawcontrol(2, nullptr, 0), 0);
  EXPECT_EQ(s.read(b, 4), 4);
  EXPECT_EQ(s.rawcontrol(0, nullptr, 0), 6);
  EXPECT_EQ(s.rawcontrol(2, nullptr, 0), 1);
  // A seek inside the cached range only moves the offset.
  int const reads = s.reads;
  EXPECT_EQ(s.seek(1), 1);
  EXPECT_EQ(s.read(b, 1), 1);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(s.reads, reads);
}

TEST(MpegBytestreamTest, SkipLogsAndStopsAtTheEnd) {
  MemoryByteStream s(Bytes(600), false);
  EXPECT_EQ(s.read(nullptr, 1000), 600);
  EXPECT_EQ(s.rawcontrol(0, nullptr, 0), 600);
}

TEST(MpegBytestreamTest, BitReadsInBothOrders) {
  for (bool seekable : {true, false}) {
    MemoryByteStream s({0xA5, 0x3C}, seekable);
    EXPECT_EQ(s.rawcontrol(23, nullptr, 1), 0);
    EXPECT_EQ(s.getbits(3), 0b101u);
    EXPECT_EQ(s.getbits(7), 0b0010100u);
    s.rflushbits(2);
    EXPECT_EQ(s.getbits(4), 0xCu);
    MemoryByteStream t({0xA5, 0x3C}, seekable);
    EXPECT_EQ(t.getbits(4), 0x5u);  // least significant end first
    EXPECT_EQ(t.getbits(8), 0xCAu);
  }
}

TEST(MpegBytestreamTest, PutBitsCompletesBytesInEitherOrder) {
  // A non-seekable writable stream that collects what it is given.
  struct Sink : mpadec::bytestream {
    Sink() { resetstate(0, fopen | fwritable); }
    ~Sink() override { close(); }
    int rawwrite(void const* b, int n) override {
      auto const* p = static_cast<uint8_t const*>(b);
      out.insert(out.end(), p, p + n);
      return n;
    }
    std::vector<uint8_t> out;
  };
  Sink msb;
  msb.rawcontrol(25, nullptr, 1);
  msb.putbits(0b101, 3);
  msb.putbits(0x3C, 8);
  msb.wsyncbyte();
  EXPECT_EQ(msb.out, (std::vector<uint8_t>{0xA7, 0x80}));
  Sink lsb;
  lsb.rawcontrol(27, nullptr, 1);  // complete with ones
  lsb.putbits(0x5, 4);
  lsb.putbits(0xA, 4);
  lsb.putbits(0x1, 2);
  lsb.wsyncbyte();
  EXPECT_EQ(lsb.out, (std::vector<uint8_t>{0xA5, 0xFD}));
  EXPECT_EQ(lsb.rawcontrol(1, nullptr, 0), 2);
}

}  // namespace
