/*
 * Checks that MHexaStream writes bytes as hexadecimal text to the stream beneath it and reads them
 * back. The tests lay it over a memory stream, or over a PlainStream that records the size of each
 * call. Its sizes and positions count bytes, and each byte is two characters of text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "io/MHexaStream.h"
#include "io/MMemoryStream.h"

namespace {

using Bytes8 = std::vector<unsigned char>;

TEST(MHexaStreamTest, WritesUpperCaseDigits) {
  MMemoryStream text;
  MHexaStream hex(&text);
  unsigned char bytes[] = {0x01, 0xFE};
  hex.Write(bytes, 2);
  EXPECT_EQ(Narrow(text.GetString(1)), "01FE");
  EXPECT_EQ(hex.GetSize(), 2);
  EXPECT_EQ(hex.GetPosition(), 2);
}

TEST(MHexaStreamTest, ReadsEitherCaseAndDropsAnOddDigit) {
  MMemoryStream text;
  text.Write("01fE", 4);
  text.Seek(0, MStream::Begin);
  MHexaStream hex(&text);
  unsigned char b[4] = {};
  EXPECT_EQ(hex.Read(b, 4), 2);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0xFE);

  MMemoryStream odd;
  odd.Write("ABC", 3);
  odd.Seek(0, MStream::Begin);
  MHexaStream oddHex(&odd);
  // Two bytes would need four digits. Of the three present, "AB" makes a byte and "C" is dropped.
  EXPECT_EQ(oddHex.Read(b, 2), 1);
  EXPECT_EQ(b[0], 0xAB);
}

TEST(MHexaStreamTest, LongDataRoundTripsInPieces) {
  Bytes8 data(300);
  for (int i = 0; i < 300; ++i) data[i] = static_cast<unsigned char>(i * 7);
  PlainStream text;
  MHexaStream out(&text);
  out.Write(data.data(), 300);
  // 300 bytes make 600 digits, passed on in pieces of at most 256: 256 + 256 + 88.
  EXPECT_EQ(text.writes, (std::vector<int>{256, 256, 88}));

  PlainStream back(text.written);
  MHexaStream in(&back);
  Bytes8 read(300);
  EXPECT_EQ(in.Read(read.data(), 300), 300);
  EXPECT_EQ(read, data);
  EXPECT_EQ(back.reads, (std::vector<int>{256, 256, 88}));
}

TEST(MHexaStreamTest, BadDigitThrows) {
  MMemoryStream text;
  text.Write("0G", 2);
  text.Seek(0, MStream::Begin);
  MHexaStream hex(&text);
  unsigned char b;
  ExpectMException([&] { hex.Read(&b, 1); }, "Invalid character to be converted to a number.", 0);
}

TEST(MHexaStreamTest, SeeksTheTextByTwiceTheOffset) {
  MMemoryStream text;
  text.Write("00112233", 8);
  MHexaStream hex(&text);
  hex.Seek(1, MStream::Begin);
  EXPECT_EQ(text.GetPosition(), 2);
  // One byte back from the end is two digits: 8 - 2 = 6.
  hex.Seek(-1, MStream::End);
  EXPECT_EQ(text.GetPosition(), 6);
  unsigned char b;
  EXPECT_EQ(hex.Read(&b, 1), 1);
  EXPECT_EQ(b, 0x33);
  EXPECT_TRUE(hex.Eof());
  EXPECT_TRUE(hex.IsOpen());
  EXPECT_FALSE(MHexaStream(nullptr).IsOpen());
}

}  // namespace
