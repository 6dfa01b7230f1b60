/*
 * Packs byte vectors through MBZIPStream into a memory stream and unpacks them again. Compress
 * makes the packed bytes, Source turns them into a rewound stream, and a second MBZIPStream opened
 * with mode 0 reads them back. Beyond the round trip, the output is held against libbz2's own
 * one-shot compressor, and damaged, unfinished and empty streams are tried. A writer must be
 * finalised before it is closed, and a source must outlive the stream that reads from it.
 */
#include <bzlib.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CompressionTestSupport.h"
#include "IOTestSupport.h"
#include "io/MBZIPStream.h"
#include "io/MMemoryStream.h"

namespace {

using Bytes8 = std::vector<unsigned char>;

// Mode 1 opens the stream for writing. Its position counts the bytes put in, not the packed ones,
// so it must equal the data's size even before Finalize.
Bytes8 Compress(Bytes8 const& data, int piece = 0, int quality = 100) {
  MMemoryStream out;
  MBZIPStream z(&out, 1, quality);
  WriteInPieces(z, data, piece);
  EXPECT_EQ(z.GetPosition(), static_cast<long long>(data.size()));
  z.Finalize();
  z.Close();
  return StreamBytes(out);
}

std::unique_ptr<MMemoryStream> Source(Bytes8 const& bytes) {
  auto m = std::make_unique<MMemoryStream>();
  if (!bytes.empty()) m->Write(bytes.data(), static_cast<int>(bytes.size()));
  // The write leaves the position behind the last byte; without the rewind a reader would find
  // nothing.
  m->Seek(0, MStream::Begin);
  return m;
}

TEST(MBZIPStreamTest, RoundTripsInAnyPieces) {
  // Sizes 4096 and 4097 differ by a single byte past a power of two, and the odd piece sizes leave
  // a short last piece: 4096 bytes in pieces of 1000 make four full writes and one of 96.
  struct {
    int size, writePiece, readPiece;
  } const cases[] = {
      {0, 0, 100},     {1, 0, 1},           {4096, 0, 4096},        {4096, 1000, 7},
      {4097, 0, 4097}, {1 << 20, 0, 65536}, {1 << 20, 16385, 4096},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " write " << c.writePiece << " read " << c.readPiece);
    Bytes8 data = CompressionSample(c.size);
    auto in = Source(Compress(data, c.writePiece));
    MBZIPStream z(in.get(), 0);
    EXPECT_EQ(ReadInPieces(z, c.readPiece), data);
    EXPECT_EQ(z.GetPosition(), c.size);
    EXPECT_TRUE(z.Eof());
    unsigned char b;
    EXPECT_EQ(z.Read(&b, 1), 0);
  }
}

TEST(MBZIPStreamTest, HighlyCompressibleDataReadInSmallPieces) {
  // A few dozen compressed bytes decode to whole blocks, delivered over many reads.
  Bytes8 data(1 << 20, 0x55);
  Bytes8 packed = Compress(data);
  ASSERT_LT(packed.size(), 4096u);
  auto in = Source(packed);
  MBZIPStream z(in.get(), 0);
  EXPECT_EQ(ReadInPieces(z, 4096), data);
}

TEST(MBZIPStreamTest, EmptyFinalisedStreamIsComplete) {
  Bytes8 packed = Compress({});
  EXPECT_EQ(packed, (Bytes8{'B', 'Z', 'h', '9', 0x17, 0x72, 0x45, 0x38, 0x50, 0x90, 0, 0, 0, 0}));
  auto in = Source(packed);
  MBZIPStream z(in.get(), 0);
  unsigned char b[16];
  // The end is not known until a read has met it, so Eof is still false here although the stream
  // holds no data.
  EXPECT_FALSE(z.Eof());
  EXPECT_EQ(z.Read(b, 16), 0);
  EXPECT_TRUE(z.Eof());
}

// The rows agree with quality / 10 cut to the range 1 to 9: 51 gives 5, 100 gives 10 and so 9, and
// 0 and -7 give 1.
TEST(MBZIPStreamTest, QualityPicksTheBlockSizeAndMatchesTheLibrary) {
  struct {
    int quality;
    int blockSize;
  } const cases[] = {{100, 9}, {500, 9}, {51, 5}, {21, 2}, {11, 1}, {1, 1}, {0, 1}, {-7, 1}};
  Bytes8 data = CompressionSample(30000);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.quality);
    Bytes8 expected(data.size() + data.size() / 100 + 600);
    // Capacity on the way in, packed size on the way out; hence the resize after the call.
    unsigned int length = static_cast<unsigned int>(expected.size());
    ASSERT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(expected.data()), &length,
                                       reinterpret_cast<char*>(data.data()), static_cast<unsigned int>(data.size()),
                                       c.blockSize, 0, 30),
              BZ_OK);
    expected.resize(length);
    Bytes8 packed = Compress(data, 0, c.quality);
    EXPECT_EQ(packed[3], '0' + c.blockSize);
    EXPECT_EQ(packed, expected);
  }
}

TEST(MBZIPStreamTest, ForeignAndTruncatedInputIsRejected) {
  auto foreign = Source(Bytes8{'n', 'o', 't', ' ', 'b', 'z', 'i', 'p'});
  MBZIPStream z(foreign.get(), 0);
  unsigned char b[100];
  ExpectMException([&] { z.Read(b, 100); }, "Source compressed stream has invalid content.", 256);

  Bytes8 packed = Compress(CompressionSample(10000));
  // The last four bytes belong to the trailer behind the data, so the error has to come from the
  // incomplete ending.
  packed.resize(packed.size() - 4);
  auto cut = Source(packed);
  MBZIPStream z2(cut.get(), 0);
  ExpectMException([&] { ReadInPieces(z2, 100); }, "Source compressed stream has invalid content.", 0);
}

TEST(MBZIPStreamTest, ShortDataSetsTheEnd) {
  Bytes8 data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  auto in = Source(Compress(data));
  MBZIPStream z(in.get(), 0);
  unsigned char b[100];
  EXPECT_EQ(z.Read(b, 100), 10);
  EXPECT_EQ(Bytes8(b, b + 10), data);
  EXPECT_TRUE(z.Eof());
  EXPECT_EQ(z.Read(b, 100), 0);
  EXPECT_EQ(z.GetPosition(), 10);
}

TEST(MBZIPStreamTest, UnfinalisedStreamCannotBeClosed) {
  MMemoryStream out;
  MBZIPStream z(&out, 1);
  z.Write("abc", 3);
  // The refused Close leaves the stream usable: Finalize and a second Close then succeed, and
  // Reset turns the same object into a reader.
  ExpectMException([&] { z.Close(); }, "BZIP2 stream has not been terminated.", 256);
  z.Finalize();
  z.Close();
  out.Seek(0, MStream::Begin);
  z.Reset(&out, 0);
  EXPECT_EQ(ReadInPieces(z, 10), (Bytes8{'a', 'b', 'c'}));

  MMemoryStream other;
  auto* abandoned = new MBZIPStream(&other, 1);
  abandoned->Write("xyz", 3);
  // Destroying an unfinalised stream must not throw as Close does, since an exception leaving a
  // destructor would end the process.
  delete abandoned;
}

TEST(MBZIPStreamTest, SeeksForwardByReading) {
  Bytes8 data = CompressionSample(5000);
  auto in = Source(Compress(data));
  MBZIPStream z(in.get(), 0);
  z.Seek(4000, MStream::Begin);
  unsigned char b;
  ASSERT_EQ(z.Read(&b, 1), 1);
  EXPECT_EQ(b, data[4000]);
  ExpectMException([&] { z.Seek(-2, MStream::Current); }, "Service \"backward seek in a stream\" is not implemented.",
                   1);
}

}  // namespace
