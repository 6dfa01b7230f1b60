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
  PlainStream s({0xEF, 0xBB, 0xBF, 'a',  0xC3, 0xA9, 10,  // mark dropped, é
                 0xF0, 0x9F, 0x98, 0x80, 0xC0, 0x8A,      // pair, then an overlong line feed
                 'x',  0xE9, 10,   'y',  10,              // the line feed breaks the sequence and goes with it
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

// Plain ASCII is copied in runs; a run may end at a refill, and a sequence may be split by one.
// Every read-ahead size must give the same lines.
TEST(MStreamTextReaderTest, UTF8LinesDoNotDependOnTheReadAheadSize) {
  struct Case {
    Bytes8 bytes;
    std::vector<Units16> lines;
  };
  std::vector<Case> const cases = {
      {{'a', 'b', 'c', 0xC3, 0xA9, 'd', 10, 'e'}, {{'a', 'b', 'c', 0xE9, 'd'}, {'e'}}},
      {{'\t', 'x', 13, 'y', 0xF0, 0x9F, 0x98, 0x80, 'z', 10}, {{'\t', 'x', 'y', 0xD83D, 0xDE00, 'z'}}},
      // An ASCII byte breaks a pending sequence and goes with it.
      {{'p', 0xE9, 'q', 'r', 10}, {{'p', 0x0001, 'r'}}},
      {{'k', 0xEF, 0xBB, 0xBF, 'm', 0, 'n', 0x7F, 0x01}, {{'k', 'm'}, {'n', 0x7F, 0x01}}},
      {{0xE2, 0x82, 0xAC, 0xE2, 0x82, 0xAC, 'x', 0xC3}, {{0x20AC, 0x20AC, 'x'}}},
  };
  // A long line outgrows the first block of the line.
  Case longLine;
  for (int i = 0; i < 300; ++i) longLine.bytes.push_back(i % 50 == 49 ? 0xC3 : 'a' + i % 26);
  longLine.bytes.push_back(10);
  Units16 units;
  for (int i = 0; i < 300; ++i) {
    if (i % 50 == 49) continue;
    // 0xC3 is completed by the next letter's continuation bits: a letter breaks it instead.
    units.push_back(i % 50 == 0 && i > 0 ? 0x0001 : static_cast<unsigned short>('a' + i % 26));
  }
  units.push_back(0x0001);  // the last 0xC3 is broken by the line feed, which goes with it
  longLine.lines = {units};
  std::vector<Case> all = cases;
  all.push_back(longLine);
  for (size_t c = 0; c < all.size(); ++c) {
    for (int size : {2, 3, 4, 5, 7, 8, 9, 16, 1024}) {
      SCOPED_TRACE(testing::Message() << "case " << c << ", read-ahead " << size);
      PlainStream s(all[c].bytes);
      MStreamTextReader reader(s, MString("utf-8"), size);
      MString line;
      std::vector<Units16> lines;
      while (reader.ReadLine(line)) lines.push_back(UnitsOf(line));
      EXPECT_EQ(lines, all[c].lines);
    }
    TrickleStream trickle(all[c].bytes);
    MStreamTextReader reader(trickle, MString("utf-8"), 64);
    MString line;
    std::vector<Units16> lines;
    while (reader.ReadLine(line)) lines.push_back(UnitsOf(line));
    EXPECT_EQ(lines, all[c].lines) << "case " << c << " one byte per read";
  }
}

// The reader fills the line's own block again; a line the caller kept must stay as it was.
TEST(MStreamTextReaderTest, KeptLinesAreNotOverwritten) {
  PlainStream s(Bytes8{'o', 'n', 'e', 10, 't', 'w', 'o', 10});
  MStreamTextReader reader(s, MString("utf-8"), 1024);
  MString line;
  ASSERT_TRUE(reader.ReadLine(line));
  MString const kept = line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(Narrow(kept), "one");
  EXPECT_EQ(Narrow(line), "two");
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

// The writer copies ASCII runs straight into its buffer and reads the rest as the encoder does:
// the bytes must be the encoder's, wherever the buffer fills.
TEST(MStreamTextWriterTest, UTF8BytesAreTheEncodersWhereverTheBufferFills) {
  std::vector<Units16> const texts = {
      {'a', 0xD83D, 0xDE00, 'b'},
      {'a', 0xD83D, 'b', 0xDE00, 'c'},         // lone high, then lone low surrogate: dropped
      {0xD83D, 0xD83D, 0xDE00, 0xDC00, 0x7F},  // a held high one gives way to the next
      {0xE9, 0x20AC, 'x', 0xFFFF, 0x80},
  };
  for (size_t t = 0; t < texts.size(); ++t) {
    for (int offset : {0, 1, 1020, 1021, 1022, 1023}) {
      SCOPED_TRACE(testing::Message() << "text " << t << ", offset " << offset);
      MString text;
      text.AddCharacters(MChar('.'), offset);
      text << Units(texts[t]);
      PlainStream s;
      {
        MStreamTextWriter writer(s, MString("utf-8"));
        writer.WriteString(text);
        writer.WriteLine(Units(texts[t]));
      }
      MString line(text);
      line << Units(texts[t]) << MCRLF;
      EXPECT_EQ(s.written, BytesOf(MEncoding::UTF8.Encode(line, 0)));
    }
  }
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
