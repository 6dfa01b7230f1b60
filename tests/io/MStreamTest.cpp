/*
 * Checks what the stream base class builds on top of plain reads and writes: lines, text and
 * hexadecimal conversion, zero filling, forward seeking and copying. It also covers how a string
 * saves itself to a stream and how error messages are translated. Most tests use PlainStream,
 * which serves given bytes and records the size asked for in each read and write, so they fix the
 * piece sizes as well as the results. PositionedStream stands in where a seek needs a position or
 * a size. The last fixture installs a global translator and has to remove it again, because the
 * other tests expect the English messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "core/MTranslator.h"
#include "io/MEncoding.h"
#include "io/MMemoryStream.h"
#include "io/MStream.h"

namespace {

// No zero is appended, which matters because a zero byte ends a line just as a line feed does.
std::vector<unsigned char> Text(std::string const& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// Each service the stream lacks throws with code 1 and its own name in the message, while IsOpen
// has a default answer of true.
TEST(MStreamTest, UnsupportedOperationsNameTheService) {
  PlainStream s;
  ExpectMException([&] { s.GetStream(); }, "Service \"return substream\" is not implemented.", 1);
  ExpectMException([&] { s.GetPosition(); }, "Service \"get stream position\" is not implemented.", 1);
  ExpectMException([&] { s.Flush(); }, "Service \"flush stream\" is not implemented.", 1);
  ExpectMException([&] { s.Eof(); }, "Service \"end of stream test\" is not implemented.", 1);
  ExpectMException([&] { s.Truncate(); }, "Service \"truncate stream\" is not implemented.", 1);
  ExpectMException([&] { s.GetSize(); }, "Service \"stream size detection\" is not implemented.", 1);
  EXPECT_TRUE(s.IsOpen());

  // Overrides nothing, so that Read and Write reach the base versions, which PlainStream replaces
  // with its own.
  struct Bare : MStream {
  } bare;
  char b[1];
  ExpectMException([&] { bare.Read(b, 1); }, "Service \"read from stream\" is not implemented.", 1);
  ExpectMException([&] { bare.Write(b, 1); }, "Service \"write to stream\" is not implemented.", 1);
}

TEST(MStreamTest, ThrowOperatorErrorAndExactReads) {
  ExpectMException([] { MStream::ThrowOperatorError(); }, "Could not read required data from stream.", 256);
  PlainStream s(Text("abc"));
  char b[4];
  MReadExactly(s, b, 2);
  EXPECT_EQ(std::string(b, 2), "ab");
  // Only "c" is left, so a read of two bytes comes up short and throws.
  ExpectMException([&] { MReadExactly(s, b, 2); }, "Could not read required data from stream.", 256);
}

TEST(MStreamTest, ReadLineToBufferSplitsLongLines) {
  PlainStream s(Text("abcdefg\nh"));
  char buffer[8];
  // A buffer of one has room for the terminating zero alone, so the call reports an unfinished
  // line without touching the stream.
  EXPECT_EQ(s.ReadLineToBuffer(buffer, 1), 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_TRUE(s.reads.empty());

  // The result tells how the piece ended: 0 for a finished line, 1 for a full buffer with the line
  // possibly going on, 2 for a stream with nothing left. Here 5 bytes hold "abcd" and the
  // terminating zero.
  EXPECT_EQ(s.ReadLineToBuffer(buffer, 5), 1);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(s.ReadLineToBuffer(buffer, 5), 0);
  EXPECT_STREQ(buffer, "efg");
  EXPECT_EQ(s.ReadLineToBuffer(buffer, 5), 0);  // last line, no terminator
  EXPECT_STREQ(buffer, "h");
  EXPECT_EQ(s.ReadLineToBuffer(buffer, 5), 2);
  EXPECT_STREQ(buffer, "");
}

TEST(MStreamTest, ReadLineToBufferEndsAtZeroAndSkipsCarriageReturns) {
  PlainStream s({'a', 13, 'b', 0, 'c', 13, 10});
  char buffer[8];
  // The zero byte ends the first line as a line feed would, and the 13 before "b" is dropped
  // without leaving a gap.
  EXPECT_EQ(s.ReadLineToBuffer(buffer, 8), 0);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(s.ReadLineToBuffer(buffer, 8), 0);
  EXPECT_STREQ(buffer, "c");
}

TEST(MStreamTest, ExactFitLineGivesFullBufferThenEmptyPiece) {
  PlainStream s(Text("abcd\n"));
  char buffer[5];
  // The buffer is full before the line feed has been seen, so the call cannot know that the line
  // is over. The next call finds just the line feed and returns an empty piece with 0, so a caller
  // has to go on joining pieces until it gets something other than 1.
  EXPECT_EQ(s.ReadLineToBuffer(buffer, 5), 1);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(s.ReadLineToBuffer(buffer, 5), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(MStreamTest, ReadLineJoinsPiecesAndReportsTheEnd) {
  std::string longLine(300, 'x');
  longLine[0] = 'a';
  longLine[299] = 'z';
  PlainStream s(Text("a\r\nb\n" + std::string(255, 'y') + "\n" + longLine));
  MString line;
  EXPECT_TRUE(s.ReadLine(line));
  EXPECT_EQ(Narrow(line), "a");
  EXPECT_TRUE(s.ReadLine(line));
  EXPECT_EQ(Narrow(line), "b");
  EXPECT_TRUE(s.ReadLine(line));  // exactly 255 characters: a full piece, then an empty one
  EXPECT_EQ(Narrow(line), std::string(255, 'y'));
  // 300 characters exceed one piece of 255, so the line is joined from 255 and 45; the marked
  // first and last characters show that neither end is lost.
  EXPECT_TRUE(s.ReadLine(line));
  EXPECT_EQ(Narrow(line), longLine);
  EXPECT_FALSE(s.ReadLine(line));
  EXPECT_TRUE(line.IsEmpty());
  // This overload has no result to signal the end with, so it throws where the other returns
  // false.
  ExpectMException([&] { s.ReadLine(); }, "Could not load a line from stream.", 256);
}

TEST(MStreamTest, ReadLineOnEmptyStream) {
  PlainStream s;
  // The old text must not survive a failed read, or a caller could take it for a line.
  MString line("old");
  EXPECT_FALSE(s.ReadLine(line));
  EXPECT_TRUE(line.IsEmpty());
  ExpectMException([&] { s.ReadLine(); }, "Could not load a line from stream.", 256);
}

TEST(MStreamTest, GetStringTurnsZerosIntoLineFeedsAndDropsControls) {
  PlainStream s({0x41, 0, 13, 0x42, 7, 9});
  MString text = s.GetString(0);
  // The zero becomes 10, the 13 and the 7 are dropped, and the tab (9) is kept.
  EXPECT_EQ(UnitsOf(text), (std::vector<unsigned short>{0x41, 10, 0x42, 9}));
}

TEST(MStreamTest, GetStringFromStartSeeksFirst) {
  MMemoryStream m;
  m.Write("hello", 5);
  // Writing left the position at 5. An argument of 1 goes back to the start first, while 0 reads
  // on from the current position and finds nothing after the first call has reached the end.
  EXPECT_EQ(Narrow(m.GetString(1)), "hello");
  EXPECT_TRUE(m.GetString(0).IsEmpty());
}

TEST(MStreamTest, HexaTextRoundTrip) {
  PlainStream s({0x00, 0xAB, 0x0F});
  EXPECT_EQ(Narrow(s.GetHexaString(0)), "00AB0F");

  PlainStream out;
  // Seven digits make three pairs; the lone last digit is ignored without an error. Both letter
  // cases are accepted.
  out.WriteBinarizedHexaString(MString("00ab0F7"));
  EXPECT_EQ(out.written, (std::vector<unsigned char>{0x00, 0xAB, 0x0F}));
  EXPECT_EQ(out.writes, (std::vector<int>{1, 1, 1}));

  PlainStream single;
  single.WriteBinarizedHexaString(MString("7"));
  EXPECT_TRUE(single.written.empty());
}

TEST(MStreamTest, BinarizingStopsAtTheFirstBadCharacter) {
  PlainStream out;
  ExpectMException([&] { out.WriteBinarizedHexaString(MString("01FEx0")); },
                   "Invalid character to be converted to a number.", 0);
  // Bytes are written as soon as their pair is complete, so the two pairs before the "x" have
  // already reached the stream when the call throws.
  EXPECT_EQ(out.written, (std::vector<unsigned char>{0x01, 0xFE}));
}

TEST(MStreamTest, GetHexaStringReadsInPiecesOf128) {
  PlainStream s(std::vector<unsigned char>(300, 0x5A));
  EXPECT_EQ(s.GetHexaString(0).GetLength(), 600);
  // The third read yields just 44 bytes (300 - 2 * 128), yet a fourth follows: this loop ends at
  // an empty read, not at a short one.
  EXPECT_EQ(s.reads, (std::vector<int>{128, 128, 128, 128}));
}

TEST(MStreamTest, WriteStringIsUTF8AndWriteLineAddsOneLineFeed) {
  PlainStream s;
  s.WriteString(Units({0x41, 0xE9}));
  EXPECT_EQ(s.written, (std::vector<unsigned char>{0x41, 0xC3, 0xA9}));
  s.written.clear();
  s.WriteLine(MString("x"));
  // The line end is a single 10 with no 13 before it.
  EXPECT_EQ(s.written, (std::vector<unsigned char>{'x', 10}));
}

TEST(MStreamTest, WriteSpaceWritesZerosInPieces) {
  PlainStream s;
  s.WriteSpace(2500);
  // 2500 = 2 * 1024 + 452.
  EXPECT_EQ(s.writes, (std::vector<int>{1024, 1024, 452}));
  EXPECT_EQ(s.written, std::vector<unsigned char>(2500, 0));
  // A negative count writes nothing, so the number of writes stays at three.
  s.WriteSpace(-3);
  EXPECT_EQ(s.writes.size(), 3u);
}

TEST(MStreamTest, BaseSeekOnlyMovesForward) {
  PositionedStream s(Text("0123456789"));
  ExpectMException([&] { s.Seek(0, static_cast<MStream::SeekOrigin>(3)); }, "Invalid seek origin.", 2);
  // A distance of zero must not cause a read.
  s.Seek(0, MStream::Current);
  EXPECT_TRUE(s.reads.empty());
  s.Seek(3, MStream::Current);
  EXPECT_EQ(s.readPos, 3);
  // The base class seeks by reading and discarding: from 3 to 5 it skips two bytes, and the next
  // seek goes to 10 - 2 = 8.
  s.Seek(5, MStream::Begin);
  EXPECT_EQ(s.readPos, 5);
  s.Seek(-2, MStream::End);
  EXPECT_EQ(s.readPos, 8);
  ExpectMException([&] { s.Seek(-1, MStream::Current); }, "Service \"backward seek in a stream\" is not implemented.",
                   1);
  // An absolute target is judged by the distance from the current position: 0 lies 8 bytes behind,
  // so it is refused and nothing moves.
  ExpectMException([&] { s.Seek(0, MStream::Begin); }, "Service \"backward seek in a stream\" is not implemented.", 1);
  EXPECT_EQ(s.readPos, 8);
  s.Seek(100, MStream::Current);  // past the end: stops quietly
  EXPECT_EQ(s.readPos, 10);
}

TEST(MStreamTest, BaseSeekSkipsInPiecesAndNeedsNoPositionForCurrent) {
  PlainStream s(std::vector<unsigned char>(3000, 1));
  // PlainStream throws when asked for its position, so a relative seek has to manage without it.
  s.Seek(2500, MStream::Current);
  EXPECT_EQ(s.reads, (std::vector<int>{1024, 1024, 452}));
  EXPECT_EQ(s.readPos, 2500);
}

TEST(MStreamTest, CopyToStopsAfterTheFirstShortRead) {
  PlainStream source(std::vector<unsigned char>(8192, 7));
  PlainStream target;
  source.CopyTo(target);
  // Both data reads are full, so a third, empty one is needed to notice the end.
  EXPECT_EQ(source.reads, (std::vector<int>{4096, 4096, 4096}));
  EXPECT_EQ(target.written.size(), 8192u);

  PlainStream big(std::vector<unsigned char>(1048576 + 10, 3));
  PlainStream target2;
  big.Seek(5, MStream::Current);
  // Forgets the read made by the seek, so that only those of the copy are compared. With 1048581
  // bytes left, the second read yields 5, and being short it ends the copy without a third.
  big.reads.clear();
  big.CopyToLarge(target2);
  EXPECT_EQ(big.reads, (std::vector<int>{1048576, 1048576}));
  EXPECT_EQ(target2.written.size(), 1048576u + 5);
}

TEST(MStringSaveTest, WritesLengthPrefixedUTF8) {
  PlainStream s;
  Units({0x61, 0xE9}).Save(s);
  // The two-byte length comes low byte first and counts encoded bytes, not characters: 1 + 2 = 3.
  EXPECT_EQ(s.written, (std::vector<unsigned char>{3, 0, 0x61, 0xC3, 0xA9}));
  PlainStream empty;
  MString().Save(empty);
  EXPECT_EQ(empty.written, (std::vector<unsigned char>{0, 0}));
}

TEST(MStringSaveTest, LongTextIsCutAtACharacterBoundary) {
  // 70,000 ASCII bytes: cut at exactly 65535.
  std::vector<unsigned short> ascii(70000, 'a');
  PlainStream a;
  Units(ascii).Save(a);
  ASSERT_EQ(a.written.size(), 2u + 65535);
  // 0xFFFF, or 65535, is the largest length that two bytes can hold.
  EXPECT_EQ(a.written[0], 0xFF);
  EXPECT_EQ(a.written[1], 0xFF);

  // Two ASCII letters, then two-byte characters: byte 65535 would split one; the record stops
  // before it instead.
  std::vector<unsigned short> mixed(2, 'a');
  mixed.insert(mixed.end(), 35000, 0xE9);
  PlainStream m;
  Units(mixed).Save(m);
  int n = m.written[0] | (m.written[1] << 8);
  EXPECT_EQ(n, 65534);  // 2 + 2 * 32766
  ASSERT_EQ(m.written.size(), 2u + 65534);
  EXPECT_EQ(m.written.back(), 0xA9);
  std::vector<unsigned short> fourByte;
  // Each surrogate pair encodes to four bytes. 65535 / 4 leaves room for 16383 whole sequences, so
  // the record holds 16383 * 4 = 65532 bytes and the last sequence begins at 65532 - 4 = 65528.
  for (int i = 0; i < 20000; ++i) {
    fourByte.push_back(0xD83D);
    fourByte.push_back(0xDE00);
  }
  PlainStream f;
  Units(fourByte).Save(f);
  n = f.written[0] | (f.written[1] << 8);
  EXPECT_EQ(n, 65532);
  ASSERT_EQ(f.written.size(), 2u + 65532);
  EXPECT_EQ(f.written[2 + 65528], 0xF0);  // the record ends with a whole sequence

  // A literal is stored byte for byte.
  std::string literal(70000, 'q');
  char const* const bytes = literal.c_str();  // outlives the string, as a literal does
  PlainStream l;
  MString(bytes).Save(l);
  EXPECT_EQ(l.written.size(), 2u + 65535);
}

TEST(MStringSaveTest, OneByteFormsCountAsWholeCharacters) {
  // U+10FE81 encodes to the single byte 0x81, which looks like a continuation byte; it still counts
  // as a character of its own when cutting.
  std::vector<unsigned short> units(65534, 'a');
  units.push_back(0xDBFF);  // U+10FE81
  units.push_back(0xDE81);
  units.push_back('b');
  PlainStream s;
  Units(units).Save(s);
  int n = s.written[0] | (s.written[1] << 8);
  // 65534 letters and the single byte make exactly 65535, so the cut falls right behind 0x81 and
  // only the "b" is lost. Taking 0x81 for the tail of a longer sequence would shorten the record.
  EXPECT_EQ(n, 65535);
  EXPECT_EQ(s.written.back(), 0x81);
}

}  // namespace

namespace {

// Installs a translator for the test's lifetime.
class TranslatedStreamTest : public testing::Test {
protected:
  void SetUp() override {
    // The key is the pattern with {0} still in it, so a message can be found only if it is looked
    // up before its argument is filled in.
    translator_.Add(MString("Service \"{0}\" is not implemented."), MString(), MString("Dienst \"{0}\" fehlt."));
    translator_.Add(MString("No codec found for encoding {0}."), MString(), MString("Kein Codec: {0}."));
    // This entry is there to stay unused: the seek error is expected in English although a
    // translation exists.
    translator_.Add(MString("Invalid seek origin."), MString(), MString("Falscher Ursprung."));
    translator_.Add(MString("Could not read required data from stream."), MString(), MString("Zu kurz."));
    MTranslator::Translator = &translator_;
  }
  // The translator is a member of the fixture and dies with it, so the global pointer must be
  // cleared before that; otherwise later messages would be looked up through a dangling pointer.
  void TearDown() override { MTranslator::Translator = nullptr; }
  MTranslator translator_;
};

TEST_F(TranslatedStreamTest, PatternsAreTranslatedBeforeTheirArgumentsAreFilledIn) {
  PositionedStream s;
  // The service name itself is never translated.
  ExpectMException([&] { s.Flush(); }, "Dienst \"flush stream\" fehlt.", 1);
  ExpectMException([] { MEncoding::GetCodec(MString("ebcdic")); }, "Kein Codec: ebcdic.", 0);
  ExpectMException([] { MStream::ThrowOperatorError(); }, "Zu kurz.", 256);
  // Stored untranslated.
  ExpectMException([&] { s.Seek(0, static_cast<MStream::SeekOrigin>(5)); }, "Invalid seek origin.", 2);
}

}  // namespace
