#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "io/MEncoding.h"
#include "io/MMemoryStream.h"
#include "io/MStreamReader.h"
#include "io/MStreamTextReader.h"

namespace {

using Units16 = std::vector<unsigned short>;
using Bytes8 = std::vector<unsigned char>;

// Delivers at most one byte per Read, as a slow socket may.
class TrickleStream : public PlainStream {
public:
  using PlainStream::PlainStream;
  int Read(void* out, int size) override { return PlainStream::Read(out, size < 1 ? size : 1); }
};

// Bytes of the units in an encoding: UTF-16 with its mark, the others one byte per unit.
Bytes8 Encoded(char const* encoding, Units16 const& units) {
  Bytes8 bytes;
  if (std::string(encoding) == "utf-16") {
    bytes = {0xFF, 0xFE};
    for (unsigned short u : units) {
      bytes.push_back(static_cast<unsigned char>(u & 0xFF));
      bytes.push_back(static_cast<unsigned char>(u >> 8));
    }
  } else {
    for (unsigned short u : units) bytes.push_back(static_cast<unsigned char>(u));
  }
  return bytes;
}

std::vector<std::string> ReadAll(MStream& stream, char const* encoding, int bufferSize = 1024) {
  MStreamTextReader reader(stream, MString(encoding), bufferSize);
  std::vector<std::string> lines;
  MString line;
  while (reader.ReadLine(line)) lines.push_back(Narrow(line));
  EXPECT_TRUE(line.IsEmpty());
  return lines;
}

class LineRulesTest : public testing::TestWithParam<char const*> {};

TEST_P(LineRulesTest, LineFeedEndsCarriageReturnVanishes) {
  PlainStream s(Encoded(GetParam(), {'a', 13, 10, 'b', 13, 'c', 10, 10, 'd'}));
  EXPECT_EQ(ReadAll(s, GetParam()), (std::vector<std::string>{"a", "bc", "", "d"}));
}

TEST_P(LineRulesTest, ZeroEndsALine) {
  PlainStream s(Encoded(GetParam(), {'a', 0, 'b', 10}));
  EXPECT_EQ(ReadAll(s, GetParam()), (std::vector<std::string>{"a", "b"}));
}

TEST_P(LineRulesTest, LongLastLineComesBackWhole) {
  Units16 units(150, 'x');
  units[0] = 'A';
  units[63] = 'B';
  units[64] = 'C';
  units[149] = 'Z';
  // A small buffer makes the codec refill many times within the line.
  PlainStream s(Encoded(GetParam(), units));
  std::vector<std::string> lines = ReadAll(s, GetParam(), 7);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(units.begin(), units.end()));
}

TEST_P(LineRulesTest, EmptyStreamHasNoLines) {
  std::string encoding = GetParam();
  PlainStream s(encoding == "utf-16" ? Bytes8{0xFF, 0xFE} : Bytes8{});
  EXPECT_TRUE(ReadAll(s, GetParam()).empty());
}

TEST_P(LineRulesTest, WriteLineEndsWithOneLineFeed) {
  MMemoryStream m;
  {
    MStreamTextWriter writer(m, MString(GetParam()));
    writer.WriteLine(MString("ab"));
  }
  std::string encoding = GetParam();
  Bytes8 expected = encoding == "utf-16" ? Bytes8{0xFF, 0xFE, 'a', 0, 'b', 0, 10, 0} : Bytes8{'a', 'b', 10};
  EXPECT_EQ(StreamBytes(m), expected);
}

INSTANTIATE_TEST_SUITE_P(Codecs, LineRulesTest, testing::Values("", "utf-8", "windows-1252", "KOI8-R", "utf-16"));

TEST(MStreamTextReaderTest, UTF8LinesDecodeSequences) {
  PlainStream s({0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9, 10,  // mark dropped, é
                 0xF0, 0x9F, 0x98, 0x80, 0xC0, 0x8A,     // pair, then an overlong line feed
                 'x', 0xE9, 10, 'y', 10,                 // the line feed breaks the sequence and goes with it
                 0xC0, 0x8D, 'z'});                       // an overlong carriage return is skipped
  MStreamTextReader reader(s, MString("UTF-8"), 4);
  MString line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(UnitsOf(line), (Units16{'a', 0xE9}));
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(UnitsOf(line), (Units16{0xD83D, 0xDE00}));
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(UnitsOf(line), (Units16{'x', 0x0001, 'y'}));
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(UnitsOf(line), (Units16{'z'}));
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST(MStreamTextReaderTest, CodePageAndASCIILinesMapHighBytes) {
  PlainStream cp(Bytes8{0xC0, 0xE9, 10});
  MStreamTextReader reader(cp, MString("windows-1251"), 64);
  MString line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(UnitsOf(line), (Units16{0x410, 0x439}));

  PlainStream ascii(Bytes8{0xE9, 10});
  MStreamTextReader asciiReader(ascii, MString(""), 64);
  ASSERT_TRUE(asciiReader.ReadLine(line));
  EXPECT_EQ(UnitsOf(line), (Units16{0xFFE9}));
}

TEST(MStreamTextReaderTest, UTF16LinesKeepWholeUnits) {
  // U+010A and U+0D0A hold the bytes 0A and 0D but are ordinary characters.
  PlainStream s({0xFF, 0xFE, 0x16, 0x04, 0x0A, 0x01, 0x0A, 0x0D, 0x0A, 0x00, 'b', 0, 'c'});
  MStreamTextReader reader(s, MString("utf16"), 1024);
  MString line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(UnitsOf(line), (Units16{0x416, 0x10A, 0x0D0A}));
  ASSERT_TRUE(reader.ReadLine(line));  // the odd last byte is ignored
  EXPECT_EQ(UnitsOf(line), (Units16{'b'}));
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST(MStreamTextReaderTest, UTF16UnitsSplitAcrossReadsStayWhole) {
  TrickleStream s({0xFF, 0xFE, 0x16, 0x04, 'a', 0, 10, 0, 'b', 0});
  MStreamTextReader reader(s, MString("utf-16"), 16);
  MString line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(UnitsOf(line), (Units16{0x416, 'a'}));
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(UnitsOf(line), (Units16{'b'}));
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST(MStreamTextReaderTest, OpenFailuresLeaveTheReaderClosed) {
  PlainStream noMark({'a', 0, 10, 0});
  MStreamTextReader reader;
  ExpectMException([&] { reader.Open(noMark, MString("utf-16"), 64); }, "Invalid UTF8 header.", 0);
  EXPECT_FALSE(reader.IsOpen());
  PlainStream s({'a'});
  ExpectMException([&] { reader.Open(s, MString("latin1"), 64); }, "No codec found for encoding latin1.", 0);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(s.readPos, 0);

  PlainStream marked({0xFF, 0xFE, 'q', 0});
  reader.Open(marked, MString("UTF-16"), 64);
  EXPECT_EQ(marked.readPos, 2);  // the mark is read before the first line
  MString line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(Narrow(line), "q");
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
}

TEST(MStreamReaderTest, EnsureBufferRefillsAndReportsTheEnd) {
  PlainStream empty;
  MStreamReader reader;
  reader.source = &empty;
  reader.buffer.Allocate(8);
  ExpectMException([&] { reader.EnsureBuffer(); }, "No more data in source stream.", 256);
  ExpectMException([&] { reader.EnsureBuffer(2); }, "No more data in source stream.", 256);
}

TEST(MStreamReaderTest, EnsureBufferMovesTheRestToTheFront) {
  PlainStream s({'a', 'b', 'c', 'd', 'e', 'f', 'g'});
  MStreamReader reader;
  reader.source = &s;
  reader.buffer.Allocate(4);
  reader.EnsureBuffer();
  EXPECT_EQ(reader.limit, 4);
  reader.position = 3;  // one unread byte, 'd', at the end of the buffer
  reader.EnsureBuffer(2);
  EXPECT_EQ(reader.position, 0);
  EXPECT_EQ(reader.limit, 4);
  EXPECT_EQ(std::string(reader.buffer.bytes, 4), "defg");
  EXPECT_EQ(s.reads, (std::vector<int>{4, 3}));

  reader.EnsureBuffer(4);  // already there: no read
  EXPECT_EQ(s.reads.size(), 2u);
  reader.position = 3;
  // Nothing more: throws although one byte is unread, and that byte stays readable.
  ExpectMException([&] { reader.EnsureBuffer(2); }, "No more data in source stream.", 256);
  ASSERT_EQ(reader.limit - reader.position, 1);
  EXPECT_EQ(reader.TakeByte(), 'g');
}

TEST(MStreamTextWriterTest, BytesReachTheStreamWhenTheBufferFills) {
  PlainStream s;
  MStreamTextWriter writer(s, MString("utf-8"));
  MString text;
  text.AddCharacters(MChar('x'), 1024);
  writer.WriteString(text);
  EXPECT_TRUE(s.writes.empty());
  writer.WriteString(MString("y"));  // the 1025th byte pushes the full buffer out
  EXPECT_EQ(s.writes, (std::vector<int>{1024}));
  writer.Close();
  EXPECT_EQ(s.writes, (std::vector<int>{1024, 1}));
  EXPECT_EQ(s.written.back(), 'y');
}

TEST(MStreamTextWriterTest, DestructionWritesWhatIsWaiting) {
  PlainStream s;
  {
    MStreamTextWriter writer(s, MString("ISO-8859-7"));
    writer.WriteString(Units({0x391, 'a', 0x416}));  // Greek capital alpha; Cyrillic is dropped
    EXPECT_TRUE(s.writes.empty());
  }
  EXPECT_EQ(s.written, (Bytes8{0xC1, 'a'}));
}

TEST(MStreamTextWriterTest, UTF16WritesTheMarkAndWholeUnits) {
  PlainStream s;
  {
    MStreamTextWriter writer(s, MString("utf-16"));
    EXPECT_EQ(s.writes, (std::vector<int>{1, 1}));
    MString text;
    text.AddCharacters(MChar(0x416), 513);
    writer.WriteString(text);
  }
  EXPECT_EQ(s.writes, (std::vector<int>{1, 1, 1024, 2}));
  EXPECT_EQ(s.written.size(), 2u + 1026);
  EXPECT_EQ(s.written[2], 0x16);
  EXPECT_EQ(s.written[3], 0x04);
}

}  // namespace
