/*
 * Exercises an in-memory stream through its public calls: how its block grows and shrinks, how
 * reads, writes, seeks and line reads move one position, and how it treats memory shared with
 * another stream or owned by the caller. Every test builds its own streams, so nothing carries
 * over between tests. Inside a test the order of calls matters, because a write or read continues
 * where the last call stopped and the expected capacities follow from the earlier writes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "io/MMemoryStream.h"

namespace {

using Bytes8 = std::vector<unsigned char>;

TEST(MMemoryStreamTest, CapacityGrowsToPowersOfTwoAndCompresses) {
  MMemoryStream m;
  // The first block is made exactly as large as the write, 5 bytes. Rounding starts with the next
  // growth: 5 + 1 = 6 gives 8, then 6 + 11 = 17 gives 32.
  m.Write("abcde", 5);
  EXPECT_EQ(m.GetCapacity(), 5);
  m.Write("f", 1);
  EXPECT_EQ(m.GetCapacity(), 8);
  m.Write("ghijklmnopq", 11);
  EXPECT_EQ(m.GetCapacity(), 32);
  m.Seek(6, MStream::Begin);
  m.Write("G", 1);  // inside: no growth
  EXPECT_EQ(m.GetCapacity(), 32);
  EXPECT_EQ(m.GetSize(), 17);
  m.Compress();
  EXPECT_EQ(m.GetCapacity(), 17);
  EXPECT_EQ(std::string(m.GetBuffer().GetBytes(), 17), "abcdefGhijklmnopq");
  m.Allocate(4);  // never shrinks the block, but clips size and position
  EXPECT_EQ(m.GetCapacity(), 17);
  EXPECT_EQ(m.GetSize(), 4);
  EXPECT_EQ(m.GetPosition(), 4);
}

TEST(MMemoryStreamTest, PresizedStreamWritesFromTheStart) {
  MMemoryStream m(1048576);
  EXPECT_EQ(m.GetSize(), 1048576);
  EXPECT_EQ(m.GetPosition(), 0);
  // The size passed to the constructor counts as content, so this write overwrites the first 10
  // bytes instead of appending, and the size stays 1048576.
  m.Write("0123456789", 10);
  EXPECT_EQ(m.GetSize(), 1048576);
  EXPECT_EQ(m.GetPosition(), 10);
  EXPECT_EQ(std::string(m.GetBuffer().GetBytes(), 10), "0123456789");
  EXPECT_EQ(m.GetBuffer().GetBytes()[10], 0);
}

TEST(MMemoryStreamTest, ReadStopsAtTheEnd) {
  MMemoryStream m;
  m.Write("hello", 5);
  m.Seek(1, MStream::Begin);
  char b[8] = {};
  EXPECT_EQ(m.Read(b, 0), 0);
  // From position 1 only 4 of the 5 bytes are left, so asking for 8 gives a short count and not an
  // error.
  EXPECT_EQ(m.Read(b, 8), 4);
  EXPECT_EQ(std::string(b, 4), "ello");
  EXPECT_TRUE(m.Eof());
  EXPECT_EQ(m.Read(b, 8), 0);
}

TEST(MMemoryStreamTest, NegativeSizesThrowAndChangeNothing) {
  MMemoryStream m;
  m.Write("ab", 2);
  char b[4];
  ExpectMException([&] { m.Write(b, -1); }, "Trying to write a block of negative size.", 0);
  ExpectMException([&] { m.Read(b, -1); }, "Trying to read a block of negative size.", 0);
  ExpectMException([&] { m.ReadLineToBuffer(b, -1); }, "Trying to read a string of negative size.", 0);
  // Size and position are both 2 before the bad calls, so a call that moved by -1 before throwing
  // would show up here as 1.
  EXPECT_EQ(m.GetSize(), 2);
  EXPECT_EQ(m.GetPosition(), 2);
}

TEST(MMemoryStreamTest, SeekClampsWithTheWholeOffset) {
  MMemoryStream m;
  m.Write("0123456789", 10);
  struct Case {
    long long offset;
    MStream::SeekOrigin origin;
    long long position;
  } const cases[] = {
      {-5, MStream::Begin, 0},
      {5, MStream::End, 10},
      {-3, MStream::End, 7},
      {2, MStream::Current, 9},
      {-100, MStream::Current, 0},
      {4, MStream::Begin, 4},
      // Offsets beyond 32 bits must not wrap: 2^32 + 3 is far past the end, not 3.
      {(1LL << 32) + 3, MStream::Begin, 10},
      {-(1LL << 32) + 3, MStream::End, 0},
      {0x7fffffffffffffffLL, MStream::Current, 10},
      {-0x7fffffffffffffffLL - 1, MStream::End, 0},
  };
  // The rows run on one stream in order, so a Current row starts from the result of the row above:
  // 7 + 2 = 9, then 9 - 100 clamps to 0. In the row with -(2^32) + 3 from the end, an offset cut
  // to 32 bits would be 3 and land at 10 instead of 0.
  for (Case const& c : cases) {
    m.Seek(c.offset, c.origin);
    EXPECT_EQ(m.GetPosition(), c.position) << c.offset << " from " << c.origin;
  }
  ExpectMException([&] { m.Seek(0, static_cast<MStream::SeekOrigin>(3)); }, "Invalid seek origin.", 2);
}

TEST(MMemoryStreamTest, ReadLineToBufferReadsStraightFromTheBlock) {
  MMemoryStream m;
  m.Write("ab\r\nc", 5);
  m.Seek(0, MStream::Begin);
  char b[8];
  // A result of 0 means a line was stored without its line end. The last line needs no line end,
  // so "c" also gives 0, and 2 comes only from the call after it.
  EXPECT_EQ(m.ReadLineToBuffer(b, 8), 0);
  EXPECT_STREQ(b, "ab");
  EXPECT_EQ(m.ReadLineToBuffer(b, 8), 0);
  EXPECT_STREQ(b, "c");
  EXPECT_EQ(m.GetPosition(), m.GetSize());
  EXPECT_EQ(m.ReadLineToBuffer(b, 8), 2);
  // The stream is still at its end, yet a buffer of 1 gives 1 and a buffer of 0 gives 0: these
  // sizes are decided before the end is looked at.
  EXPECT_EQ(m.ReadLineToBuffer(b, 1), 1);
  EXPECT_EQ(m.ReadLineToBuffer(b, 0), 0);
}

TEST(MMemoryStreamTest, ReadLineToBufferKeepsZeroBytesAndSplitsLongLines) {
  MMemoryStream m;
  m.Write("a\0bcdef\n", 8);
  m.Seek(0, MStream::Begin);
  char b[5];
  // Five bytes hold four characters and the closing zero, so the result 1 says the line goes on
  // and the next call continues at position 4. The comparison uses memcmp because a string compare
  // would stop at the zero after "a".
  EXPECT_EQ(m.ReadLineToBuffer(b, 5), 1);
  EXPECT_EQ(std::memcmp(b, "a\0bc\0", 5), 0);
  EXPECT_EQ(m.GetPosition(), 4);
  EXPECT_EQ(m.ReadLineToBuffer(b, 5), 0);
  EXPECT_STREQ(b, "def");

  MMemoryStream lines;
  lines.Write("one\ntwo", 7);
  lines.Seek(0, MStream::Begin);
  EXPECT_EQ(Narrow(lines.ReadLine()), "one");
  EXPECT_EQ(Narrow(lines.ReadLine()), "two");
  ExpectMException([&] { lines.ReadLine(); }, "Could not load a line from stream.", 256);
}

TEST(MMemoryStreamTest, SharedBlocksAreCopiedOnWrite) {
  MMemoryStream a;
  a.Write("shared", 6);
  MMemoryStream b;
  b.Attach(a);
  EXPECT_EQ(b.GetSize(), 6);
  EXPECT_EQ(b.GetPosition(), 0);
  EXPECT_EQ(a.GetBuffer().GetBytes(), b.GetBuffer().GetBytes());
  b.Write("S", 1);
  EXPECT_EQ(std::string(a.GetBuffer().GetBytes(), 6), "shared");
  EXPECT_EQ(std::string(b.GetBuffer().GetBytes(), 6), "Shared");
  // The position of a is still 6 from its first write. Without this seek the "X" would be appended
  // instead of replacing the "s".
  a.Seek(0, MStream::Begin);
  b.Attach(a);
  a.Write("X", 1);
  EXPECT_EQ(std::string(a.GetBuffer().GetBytes(), 6), "Xhared");
  EXPECT_EQ(std::string(b.GetBuffer().GetBytes(), 6), "shared");

  MCHARBuffer buffer = Bytes({1, 2, 3});
  MMemoryStream c;
  c.Attach(buffer);
  EXPECT_EQ(c.GetSize(), 3);
  // One reference is the local variable, the other the stream. The write below must therefore
  // split off a copy, or the variable would change as well.
  EXPECT_EQ(buffer.GetReferenceCount(), 2);
  c.Write("\x09", 1);
  EXPECT_EQ(BytesOf(buffer), (Bytes8{1, 2, 3}));
  EXPECT_EQ(StreamBytes(c), (Bytes8{9, 2, 3}));
}

TEST(MMemoryStreamTest, WritesIntoForeignMemoryThatFits) {
  unsigned char block[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  MMemoryStream m;
  m.Attach(block, 8);
  EXPECT_EQ(m.GetSize(), 8);
  m.Seek(2, MStream::Begin);
  m.Write("abc", 3);
  EXPECT_EQ(std::memcmp(block, "\0\0abc\0\0\0", 8), 0);
  EXPECT_EQ(m.GetBuffer().GetBytes(), reinterpret_cast<char*>(block));
}

TEST(MMemoryStreamTest, ForeignMemoryIsNeverResizedOrFreed) {
  // Under the address sanitizer a realloc or free of the array would be reported.
  unsigned char block[4] = {'w', 'x', 'y', 'z'};
  {
    MMemoryStream m;
    m.Attach(block, 4);
    m.Seek(3, MStream::Begin);
    m.Write("0123456789", 10);  // needs more room: the stream moves to a block of its own
    EXPECT_NE(m.GetBuffer().GetBytes(), reinterpret_cast<char*>(block));
    EXPECT_EQ(m.GetSize(), 13);
    EXPECT_EQ(std::string(m.GetBuffer().GetBytes(), 13), "wxy0123456789");
    m.Write("!", 1);
  }
  // Compared after the stream is gone, so its destructor is covered too. The long write began at
  // offset 3, so filling up the array before moving would have replaced the "z".
  EXPECT_EQ(std::memcmp(block, "wxyz", 4), 0);

  unsigned char other[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  {
    MMemoryStream m;
    m.Attach(other, 6);
    m.Seek(2, MStream::Begin);
    m.Compress();  // size equals capacity: stays on the foreign block
    EXPECT_EQ(m.GetBuffer().GetBytes(), reinterpret_cast<char*>(other));
    // Clips the size to 3 while the capacity stays 6, which gives the next Compress something to
    // cut.
    m.Allocate(3);
    m.Compress();  // cuts to 3 bytes in a block of its own
    EXPECT_EQ(m.GetCapacity(), 3);
    EXPECT_NE(m.GetBuffer().GetBytes(), reinterpret_cast<char*>(other));
    m.Clear();
    m.Attach(other, 6);
    m.Allocate(100);
    EXPECT_EQ(std::string(m.GetBuffer().GetBytes(), 6), "abcdef");
  }
  EXPECT_EQ(std::memcmp(other, "abcdef", 6), 0);
}

TEST(MMemoryStreamTest, WriteFromItsOwnBlockSurvivesGrowth) {
  MMemoryStream m;
  m.Write("abcd", 4);
  m.Seek(0, MStream::Begin);
  // This pointer leads into the stream's own block, which is full at 4 bytes. Growing may move the
  // block, so the source bytes must still be readable when they are copied.
  char const* own = m.GetCurPtr();
  m.Seek(0, MStream::End);
  m.Write(own, 4);  // grows the block while reading from it
  EXPECT_EQ(std::string(m.GetBuffer().GetBytes(), 8), "abcdabcd");
  m.Seek(2, MStream::Begin);
  // Copies offsets 0 to 5 onto 2 to 7. A plain front-to-back copy would read bytes it had already
  // overwritten and give "abababab".
  m.Write(m.GetCurPtr() - 2, 6);  // overlapping move inside the block
  EXPECT_EQ(std::string(m.GetBuffer().GetBytes(), 8), "ababcdab");
}

TEST(MMemoryStreamTest, ClearStartsEmpty) {
  MMemoryStream m;
  m.Write("abc", 3);
  m.Clear();
  EXPECT_EQ(m.GetSize(), 0);
  EXPECT_EQ(m.GetPosition(), 0);
  EXPECT_EQ(m.GetCapacity(), 0);
  m.Write("z", 1);
  EXPECT_EQ(StreamBytes(m), (Bytes8{'z'}));
  m.Compress();
  EXPECT_EQ(m.GetCapacity(), 1);
  ExpectMException([&] { m.Truncate(); }, "Service \"truncate stream\" is not implemented.", 1);
}

}  // namespace
