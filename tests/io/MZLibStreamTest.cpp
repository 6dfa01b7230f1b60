/*
 * Exercises MZLibStream over in-memory streams: a mode argument of 1 deflates into the inner
 * stream and 0 inflates from it. The usual path writes data in pieces, calls Finalize and then
 * Close, rewinds the packed bytes and reads them back through a second object. Packed output is
 * also compared byte for byte with zlib's compress2, so a change of level or framing shows up even
 * when the round trip still works. The remaining tests fix the order of calls, the errors for bad
 * input or wrong direction, and reuse of one object.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "CompressionTestSupport.h"
#include "IOTestSupport.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"

namespace {

using Bytes8 = std::vector<unsigned char>;

// The default quality of 100 gives level 9. The position is checked before Finalize and counts the
// uncompressed bytes taken in, not the packed bytes produced. Finalize has to precede Close, which
// throws on an unterminated stream.
Bytes8 Compress(Bytes8 const& data, int piece = 0, int quality = 100) {
  MMemoryStream out;
  MZLibStream z(&out, 1, quality);
  WriteInPieces(z, data, piece);
  EXPECT_EQ(z.GetPosition(), static_cast<long long>(data.size()));
  z.Finalize();
  z.Close();
  return StreamBytes(out);
}

// The caller owns the returned stream. Tests hold it in a unique_ptr declared before the
// MZLibStream, so the reader is destroyed while its source still exists.
MMemoryStream* Source(Bytes8 const& bytes) {
  auto* m = new MMemoryStream;
  if (!bytes.empty()) m->Write(bytes.data(), static_cast<int>(bytes.size()));
  // Writing leaves the position at the end, so without this rewind the reader would find no input.
  m->Seek(0, MStream::Begin);
  return m;
}

struct RoundTrip {
  int size;
  int writePiece;
  int readPiece;
};

TEST(MZLibStreamTest, RoundTripsInAnyPieces) {
  // Sizes sit on and just past 4096, and some pieces do not divide the size: neither 1000 nor 7
  // divides 4096.
  RoundTrip const cases[] = {
      {0, 0, 100},        {1, 0, 1},           {4096, 0, 4096},        {4096, 1000, 7},          {4097, 0, 4097},
      {4097, 4096, 4096}, {1 << 20, 0, 65536}, {1 << 20, 65537, 1000}, {1 << 20, 4096, 1 << 20},
  };
  for (RoundTrip const& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " write " << c.writePiece << " read " << c.readPiece);
    Bytes8 data = CompressionSample(c.size);
    Bytes8 packed = Compress(data, c.writePiece);
    std::unique_ptr<MMemoryStream> in(Source(packed));
    MZLibStream z(in.get(), 0);
    EXPECT_EQ(ReadInPieces(z, c.readPiece), data);
    EXPECT_EQ(z.GetPosition(), c.size);
    EXPECT_TRUE(z.Eof());
    // The end is remembered: further reads give nothing instead of an error.
    unsigned char b;
    EXPECT_EQ(z.Read(&b, 1), 0);
  }
}

TEST(MZLibStreamTest, HighlyCompressibleDataReadInSmallPieces) {
  // The whole compressed text fits in one input buffer, which the first read takes in.
  Bytes8 data(1 << 20, 0x55);
  Bytes8 packed = Compress(data);
  ASSERT_LT(packed.size(), 4096u);
  std::unique_ptr<MMemoryStream> in(Source(packed));
  MZLibStream z(in.get(), 0);
  // Once the source is drained, output must still come from the inflating state. 333 does not
  // divide 1048576, so the last 292 bytes make a short read.
  EXPECT_EQ(ReadInPieces(z, 333), data);
}

TEST(MZLibStreamTest, EmptyFinalisedStreamIsCompleteAtLevelNine) {
  Bytes8 packed = Compress({});
  // Finalize produces eight bytes even when nothing was written. That is why reading them back
  // gives a normal end, while a source with no bytes at all is an error.
  EXPECT_EQ(packed, (Bytes8{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  std::unique_ptr<MMemoryStream> in(Source(packed));
  MZLibStream z(in.get(), 0);
  unsigned char b[16];
  EXPECT_EQ(z.Read(b, 16), 0);
  EXPECT_TRUE(z.Eof());
}

TEST(MZLibStreamTest, QualityPicksTheLevelAndMatchesTheLibrary) {
  // The expected levels follow (quality - 1) / 10 limited to 0..9: 91 gives 9, 90 gives 8, 10
  // gives 0, and 250 is held at 9.
  struct {
    int quality;
    int level;
  } const cases[] = {{100, 9}, {250, 9}, {91, 9}, {90, 8}, {61, 6}, {21, 2},
                     {11, 1},  {10, 0},  {1, 0},  {0, 0},  {-50, 0}};
  Bytes8 data = CompressionSample(20000);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.quality);
    Bytes8 expected(compressBound(static_cast<uLong>(data.size())));
    // compress2 takes the capacity in length and returns the packed size there, so expected must
    // be shrunk before the vectors are compared.
    uLongf length = static_cast<uLongf>(expected.size());
    ASSERT_EQ(compress2(expected.data(), &length, data.data(), static_cast<uLong>(data.size()), c.level), Z_OK);
    expected.resize(length);
    EXPECT_EQ(Compress(data, 0, c.quality), expected);
  }
}

// A deflating state is kept for the next use on the thread, also one abandoned halfway; each use
// still gives the library's own bytes.
TEST(MZLibStreamTest, AKeptDeflatingStateGivesTheLibrarysBytes) {
  Bytes8 const data = CompressionSample(30000);
  Bytes8 expected(compressBound(static_cast<uLong>(data.size())));
  uLongf length = static_cast<uLongf>(expected.size());
  ASSERT_EQ(compress2(expected.data(), &length, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  expected.resize(length);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    MMemoryStream scrap;
    // Held by pointer so that it is destroyed without Finalize before the next Compress on this
    // thread starts.
    auto* abandoned = new MZLibStream(&scrap, 1);
    WriteInPieces(*abandoned, CompressionSample(10000 + round), 0);
    delete abandoned;
    EXPECT_EQ(Compress(data), expected);
    // Splitting the input into pieces of 777 must not alter the packed bytes.
    EXPECT_EQ(Compress(data, 777), expected);
  }
}

TEST(MZLibStreamTest, ForeignAndTruncatedInputIsRejected) {
  // A zlib header read as a 16-bit number is a multiple of 31; '<' and '?' give 0x3C3F, 15423,
  // which is not. This case expects 256 as the last argument, while the two sources that end early
  // expect 0.
  std::unique_ptr<MMemoryStream> foreign(Source(Bytes8{'<', '?', 'x', 'm', 'l', ' ', 'v', '=', '1', '?', '>'}));
  MZLibStream z(foreign.get(), 0);
  unsigned char b[100];
  ExpectMException([&] { z.Read(b, 100); }, "Source compressed stream has invalid content.", 256);

  // The inner stream runs dry before the compressed data ends.
  Bytes8 packed = Compress(CompressionSample(10000));
  packed.resize(packed.size() / 2);
  std::unique_ptr<MMemoryStream> cut(Source(packed));
  MZLibStream z2(cut.get(), 0);
  ExpectMException([&] { ReadInPieces(z2, 100); }, "Source compressed stream has invalid content.", 0);

  std::unique_ptr<MMemoryStream> empty(Source({}));
  MZLibStream z3(empty.get(), 0);
  ExpectMException([&] { z3.Read(b, 1); }, "Source compressed stream has invalid content.", 0);
}

TEST(MZLibStreamTest, ShortDataAndTrailingBytes) {
  Bytes8 data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Bytes8 packed = Compress(data);
  packed.push_back(0xEE);  // whatever follows the compressed data is not read as data
  std::unique_ptr<MMemoryStream> in(Source(packed));
  MZLibStream z(in.get(), 0);
  unsigned char b[100];
  // Asking for more than remains gives a short count, not an error.
  EXPECT_EQ(z.Read(b, 100), 10);
  EXPECT_EQ(Bytes8(b, b + 10), data);
  EXPECT_EQ(z.Read(b, 100), 0);
  EXPECT_EQ(z.Read(b, 0), 0);
  EXPECT_TRUE(z.Eof());
}

TEST(MZLibStreamTest, UnfinalisedStreamCannotBeClosed) {
  MMemoryStream out;
  MZLibStream z(&out, 1);
  z.Write("abc", 3);
  ExpectMException([&] { z.Close(); }, "ZLIB stream has not been terminated.", 256);
  // Reset refuses an unfinished use just as Close does, even when the new use would read.
  ExpectMException([&] { z.Reset(&out, 0); }, "ZLIB stream has not been terminated.", 256);
  // Nothing changed: the use can still be finished.
  EXPECT_EQ(z.GetStream(), &out);
  z.Write("def", 3);
  z.Finalize();
  z.Close();
  EXPECT_EQ(z.GetStream(), nullptr);
  out.Seek(0, MStream::Begin);
  MZLibStream back(&out, 0);
  EXPECT_EQ(ReadInPieces(back, 10), (Bytes8{'a', 'b', 'c', 'd', 'e', 'f'}));

  // Destroying an unfinalised stream releases it without throwing.
  MMemoryStream other;
  auto* abandoned = new MZLibStream(&other, 1);
  abandoned->Write("xyz", 3);
  delete abandoned;
}

TEST(MZLibStreamTest, OneObjectServesSeveralUses) {
  MMemoryStream first, second;
  MZLibStream z(&first, 1);
  z.Write("first", 5);
  z.Finalize();
  // After Finalize, Reset can start the next use without a Close, and the position counts from
  // zero again.
  z.Reset(&second, 1);
  EXPECT_EQ(z.GetPosition(), 0);
  z.Write("second", 6);
  z.Finalize();
  first.Seek(0, MStream::Begin);
  second.Seek(0, MStream::Begin);
  // The same object now changes from deflating to inflating.
  z.Reset(&first, 0);
  EXPECT_EQ(ReadInPieces(z, 64), (Bytes8{'f', 'i', 'r', 's', 't'}));
  z.Reset(&second, 0);
  EXPECT_EQ(ReadInPieces(z, 64), (Bytes8{'s', 'e', 'c', 'o', 'n', 'd'}));
  z.Reset(nullptr, 0);
  EXPECT_EQ(z.GetStream(), nullptr);
}

TEST(MZLibStreamTest, SeeksForwardByReading) {
  Bytes8 data = CompressionSample(5000);
  std::unique_ptr<MMemoryStream> in(Source(Compress(data)));
  MZLibStream z(in.get(), 0);
  z.Seek(3000, MStream::Begin);
  EXPECT_EQ(z.GetPosition(), 3000);
  z.Seek(10, MStream::Current);
  unsigned char b;
  ASSERT_EQ(z.Read(&b, 1), 1);
  // Seeking to 3000 and then 10 further makes this the byte at index 3010. The read leaves the
  // position at 3011, so the seek to 0 that follows is backward and refused.
  EXPECT_EQ(b, data[3010]);
  ExpectMException([&] { z.Seek(0, MStream::Begin); }, "Service \"backward seek in a stream\" is not implemented.", 1);
  ExpectMException([&] { z.GetSize(); }, "Service \"stream size detection\" is not implemented.", 1);
  EXPECT_TRUE(z.IsOpen());
}

TEST(MZLibStreamTest, LibraryErrorsWhileWritingAreReported) {
  MMemoryStream out;
  MZLibStream z(&out, 1);
  // The library refuses input without a pointer; the failure must not pass as success.
  ExpectMException([&] { z.Write(nullptr, 5); }, "Data could not be compressed.", 256);
  // A failed write must not advance the position.
  EXPECT_EQ(z.GetPosition(), 0);
}

TEST(MZLibStreamTest, EachUseGoesOneWay) {
  MMemoryStream out;
  MZLibStream z(&out, 1);
  unsigned char b[4];
  ExpectMException([&] { z.Read(b, 4); }, "Service \"read from stream\" is not implemented.", 1);
  // The refused read leaves the writing use intact, so it can still be finalised; after that,
  // writing is refused too.
  z.Finalize();
  ExpectMException([&] { z.Write("a", 1); }, "Service \"write to stream\" is not implemented.", 1);
}

}  // namespace
