/*
 * Pins down how MEncoding finds codecs by name and what they do with good, broken and unmappable
 * text. GetCodec leads to ASCII, UTF-8, UTF-16 or one of the table codecs, whose upper 128
 * characters come from EncodingTables and whose reverse maps are built on first use. Expected
 * results are written as raw bytes and UTF-16 units, and the code pages are also compared with
 * iconv. The last tests run the text reader and writer with large and one-byte buffers and demand
 * equal results. Registry and reverse maps are shared by the process, so some tests clear them and
 * look names up again.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "IOTestSupport.h"
#include "io/MEncoding.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MStreamReader.h"
#include "io/MStreamTextReader.h"

namespace {

using Units16 = std::vector<unsigned short>;
using Bytes8 = std::vector<unsigned char>;

MEncoding::Codec* Page(char const* name) { return MEncoding::GetCodec(MString(name)); }

// Codecs are told apart by address; -1 means the codec is not in the table array, as with UTF8 or
// ASCII.
int TableIndex(MEncoding::Codec* codec) {
  for (int i = 0; i < MEncoding::TableCount; ++i) {
    if (codec == &MEncoding::TableCodecs[i]) return i;
  }
  return -1;
}

// ---- Finding codecs ----

TEST(MEncodingTest, GetCodecFindsNamesIgnoringCase) {
  // An empty or default name selects ASCII, yet the name "ascii" itself is not registered and
  // throws, as the test of unknown names shows.
  EXPECT_EQ(MEncoding::GetCodec(MString("")), &MEncoding::ASCII);
  EXPECT_EQ(MEncoding::GetCodec(MString()), &MEncoding::ASCII);
  for (char const* name : {"utf8", "UTF-8", "Utf8", "utf-8"}) EXPECT_EQ(Page(name), &MEncoding::UTF8) << name;
  for (char const* name : {"utf16", "UTF-16", "Utf-16", "UTF16"}) EXPECT_EQ(Page(name), &MEncoding::UTF16) << name;

  // The table number is a position in the array and not the part number of the standard:
  // ISO-8859-16 sits at 13, and ISO-8859-1 shares table 19 with cp1252.
  struct Case {
    char const* name;
    int table;
  } const cases[] = {
      {"iso-8859-2", 2},  {"LATIN2", 2},       {"koi8-ru", 1},      {"ISO 8859-8-I", 8}, {"iso 8859-8-i", 8},
      {"ISO-8859-1", 19}, {"cp1252", 19},      {"apple roman", 26}, {"HP-ROMAN8", 27},   {"Iso-8859-10:1992", 10},
      {"asmo-708", 6},    {"ISO-8859-16", 13},
  };
  for (Case const& c : cases) EXPECT_EQ(TableIndex(Page(c.name)), c.table) << c.name;
  // GetName gives the table's first name, whatever alias was used to find it.
  EXPECT_EQ(Narrow(Page("ISO-8859-1")->GetName()), "windows-1252");
  EXPECT_EQ(Narrow(Page("latin2")->GetName()), "ISO-8859-2");
}

TEST(MEncodingTest, EveryRegisteredNameFindsItsOwnTable) {
  int names = 0;
  for (int i = 0; i < MEncoding::TableCount; ++i) {
    for (char const* name : MEncoding::EncodingTables[i].names) {
      // The name lists have a fixed length, and unused places are null.
      if (!name) continue;
      ++names;
      EXPECT_EQ(TableIndex(Page(name)), i) << name;
      EXPECT_EQ(Narrow(MEncoding::TableCodecs[i].GetName()), MEncoding::EncodingTables[i].names[0]);
    }
  }
  // The total catches a name that was lost from the tables; adding or removing an alias means
  // changing it.
  EXPECT_EQ(names, 72);
}

TEST(MEncodingTest, UnknownNamesThrow) {
  // Names are not trimmed, so a known name with a blank before or after it is refused, and the
  // message repeats the name exactly as given, blank included.
  for (char const* name : {"ascii", "latin1", "UTF-16LE", " utf-8", "ISO-8859-8-i ", "windows-1252 ", "ISO-8859-11"}) {
    ExpectMException([&] { Page(name); }, (std::string("No codec found for encoding ") + name + ".").c_str(), 0);
  }
}

// ---- UTF-8 ----

TEST(MEncodingTest, UTF8DecodeTable) {
  // In the row that starts with 0xE9, that byte opens a three-byte sequence, 0x41 breaks it and is
  // used up, the unit 0x0001 stands for both, and decoding goes on at 0x42. In the row beyond
  // U+10FFFF the value is 0x110000; less 0x10000 that is 0x100000, whose upper part 0x400 added to
  // 0xD800 gives 0xDC00 as the first unit.
  struct Case {
    Bytes8 bytes;
    Units16 units;
  } const cases[] = {
      {{0xEF, 0xBB, 0xBF, 0x41}, {0x41}},              // byte-order mark dropped
      {{0x41, 0xEF, 0xBB, 0xBF, 0x42}, {0x41, 0x42}},  // ... wherever it stands
      {{0xC3, 0xA9}, {0xE9}},
      {{0xE2, 0x82, 0xAC}, {0x20AC}},
      {{0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},  // four bytes to a surrogate pair
      {{0xE9, 0x41, 0x42}, {0x0001, 0x42}},          // broken sequence eats the breaking byte
      {{0xC3, 0x00, 0x42}, {0x0001, 0x42}},          // ... even a zero byte
      {{0x80, 0x41}, {0x41}},                        // stray continuation byte skipped
      {{0xF8, 0xFF, 0x41}, {0x41}},                  // invalid lead bytes skipped
      {{0x41, 0x00, 0x42}, {0x41}},                  // zero byte ends the text
      {{0x41, 0xC3}, {0x41}},                        // truncated tail dropped
      {{0x41, 0xF0, 0x9F, 0x98}, {0x41}},
      {{0xC0, 0x80, 0x41}, {0x0000, 0x41}},          // overlong zero is stored
      {{0xED, 0xA0, 0x80}, {0xD800}},                // encoded surrogate passes
      {{0xF4, 0x90, 0x80, 0x80}, {0xDC00, 0xDC00}},  // beyond U+10FFFF: same arithmetic
      {{}, {}},
  };
  for (Case const& c : cases) {
    MString text = MEncoding::UTF8.Decode(Bytes(c.bytes));
    EXPECT_EQ(UnitsOf(text), c.units) << "case of " << c.bytes.size() << " bytes starting "
                                      << (c.bytes.empty() ? 0 : c.bytes[0]);
  }
}

TEST(MEncodingTest, UTF8EncodeTable) {
  // A pair is 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00). So 0xD801, 0xDC00 is U+10400,
  // written as F0 90 90 80, and 0xDBFF, 0xDE41 is U+10FE41, which is written as its low byte 0x41
  // alone.
  struct Case {
    Units16 units;
    Bytes8 bytes;
  } const cases[] = {
      {{0xD83D, 0xDE00, 0x41}, {0xF0, 0x9F, 0x98, 0x80, 0x41}},
      {{0xD800, 0x41}, {0x41}},                              // unpaired high surrogate dropped
      {{0xDC00}, {}},                                        // lone low surrogate dropped
      {{0x41, 0xD800}, {0x41}},                              // high surrogate pending at the end dropped
      {{0xD800, 0xD801, 0xDC00}, {0xF0, 0x90, 0x90, 0x80}},  // second high pairs with the low
      {{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
      {{0xDBFF, 0xDE41}, {0x41}},                    // U+10FE41 keeps its one-byte form
      {{0xDBFF, 0xDE00}, {0xF4, 0x8F, 0xB8, 0x80}},  // U+10FE00 is outside that range
      {{0xDBFF, 0xDFFF}, {0xF4, 0x8F, 0xBF, 0xBF}},
  };
  for (Case const& c : cases) {
    // Units closes the text with a zero unit, so no row can hold a zero of its own.
    EXPECT_EQ(BytesOf(MEncoding::UTF8.Encode(Units(c.units), 0)), c.bytes) << "first unit " << c.units[0];
  }
  // The second argument asks for a closing zero, which counts in the buffer's size; even an empty
  // string then gives one byte.
  MCHARBuffer terminated = MEncoding::UTF8.Encode(Units({0xE9}), 1);
  EXPECT_EQ(BytesOf(terminated), (Bytes8{0xC3, 0xA9, 0x00}));
  EXPECT_EQ(BytesOf(MEncoding::UTF8.Encode(MString(), 1)), (Bytes8{0}));
}

TEST(MEncodingTest, UTF8RoundTripsEveryScalarValueClass) {
  Units16 units;
  // The values sit at the edges where the encoded length changes: 0x7F and 0x80, 0x7FF and 0x800,
  // 0xFFFC and 0x10000. Zero is left out because it would end the text.
  for (unsigned cp : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFCu, 0x10000u, 0x10FFFFu, 0x1F600u}) {
    if (cp < 0x10000) {
      units.push_back(static_cast<unsigned short>(cp));
    } else {
      // Splits the value into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, its upper part
      // 0x3D gives 0xD83D and its lower ten bits 0x200 give 0xDE00.
      units.push_back(static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<unsigned short>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  MString text = Units(units);
  EXPECT_EQ(UnitsOf(MEncoding::UTF8.Decode(MEncoding::UTF8.Encode(text, 0))), units);
}

TEST(MEncodingTest, StringUTF8Conversions) {
  MString literal("abc");
  MCHARBuffer view = literal.GetUTF8(true);
  EXPECT_EQ(view.GetPointer(), literal.GetStaticText());  // a view, no copy
  // Three letters and the closing zero that the literal already has, which is why the view can
  // include it without a copy.
  EXPECT_EQ(view.GetSize(), 4);

  // A character above 0x7F takes two bytes in UTF-8, so this text has to be converted; the flag
  // decides whether a zero follows.
  MString heap = Units({0x41, 0xE9});
  EXPECT_EQ(BytesOf(heap.GetUTF8(false)), (Bytes8{0x41, 0xC3, 0xA9}));
  EXPECT_EQ(BytesOf(heap.GetUTF8(true)), (Bytes8{0x41, 0xC3, 0xA9, 0}));

  MString decoded;
  decoded.SetUTF8(Bytes({0xE2, 0x82, 0xAC, 0x31}));
  EXPECT_EQ(UnitsOf(decoded), (Units16{0x20AC, 0x31}));
  decoded.SetUTF8("caf\xC3\xA9");
  EXPECT_EQ(UnitsOf(decoded), (Units16{'c', 'a', 'f', 0xE9}));
  // The cast picks the overload for char pointers. Null empties the string, which held "café"
  // until now.
  decoded.SetUTF8(static_cast<char const*>(nullptr));
  EXPECT_TRUE(decoded.IsEmpty());
}

// ---- ASCII and UTF-16 ----

TEST(MEncodingTest, ASCIIEncodeRemovesDiacriticsButWriteStringDoesNot) {
  // Encode turns é into a plain e, but a character without such a base letter is cut to its low
  // byte: 0x416 becomes 0x16.
  EXPECT_EQ(BytesOf(MEncoding::ASCII.Encode(Units({0xE9, 0x41}), 0)), (Bytes8{0x65, 0x41}));
  EXPECT_EQ(BytesOf(MEncoding::ASCII.Encode(Units({0x416}), 1)), (Bytes8{0x16, 0}));
  // Bytes above 0x7F come back sign-extended, 0xE9 as 0xFFE9, and the zero byte ends the text
  // before 0x42.
  EXPECT_EQ(UnitsOf(MEncoding::ASCII.Decode(Bytes({0x41, 0xE9, 0x00, 0x42}))), (Units16{0x41, 0xFFE9}));
  EXPECT_EQ(Narrow(MEncoding::ASCII.GetName()), "ascii");

  MMemoryStream m;
  {
    // The writer's scope ends before the stream is checked, so that buffered bytes have reached it
    // by then.
    MStreamWriter writer;
    writer.sink = &m;
    writer.buffer.Allocate(16);
    MEncoding::ASCII.WriteString(writer, Units({0xE9, 0x41}));
  }
  EXPECT_EQ(StreamBytes(m), (Bytes8{0xE9, 0x41}));
}

TEST(MEncodingTest, UTF16ConversionsAreLittleEndianWithoutMark) {
  EXPECT_EQ(BytesOf(MEncoding::UTF16.Encode(Units({0x41, 0x416}), 0)), (Bytes8{0x41, 0, 0x16, 0x04}));
  // One closing zero means one unit here, hence two bytes.
  EXPECT_EQ(BytesOf(MEncoding::UTF16.Encode(Units({0x41}), 1)), (Bytes8{0x41, 0, 0, 0}));
  // Unlike the UTF-8 decoder, this one keeps the byte-order mark as the character 0xFEFF; the odd
  // last byte cannot form a unit and is dropped.
  EXPECT_EQ(UnitsOf(MEncoding::UTF16.Decode(Bytes({0xFF, 0xFE, 0x41, 0, 0x42}))), (Units16{0xFEFF, 0x41}));
  EXPECT_EQ(UnitsOf(MEncoding::UTF16.Decode(Bytes({0x41, 0, 0, 0, 0x42, 0}))), (Units16{0x41}));
}

TEST(MEncodingTest, UTF16HeaderIsFFFE) {
  MMemoryStream out;
  MEncoding::UTF16.WriteHeader(out);
  // Encode adds no mark of its own; a caller that wants one in the output has to call WriteHeader
  // first.
  EXPECT_EQ(BytesOf(MEncoding::UTF16.Encode(MString(), 0)).size(), 0u);
  EXPECT_EQ(StreamBytes(out), (Bytes8{0xFF, 0xFE}));

  out.Seek(0, MStream::Begin);
  MEncoding::UTF16.ReadHeader(out);
  EXPECT_EQ(out.GetPosition(), 2);

  // The mark of the other byte order is refused rather than used to swap the bytes that follow.
  PlainStream bigEndian({0xFE, 0xFF, 0, 0x41});
  ExpectMException([&] { MEncoding::UTF16.ReadHeader(bigEndian); }, "Invalid UTF8 header.", 0);
  PlainStream shortStream({0xFF});
  ExpectMException([&] { MEncoding::UTF16.ReadHeader(shortStream); }, "Could not read required data from stream.", 256);
}

// ---- Code pages ----

TEST(MEncodingTest, CodePageRowsThatStoredFilesRelyOn) {
  // 0xFFFD marks a byte that the page leaves undefined. The ISO-8859-1 rows show windows-1252
  // characters, such as the euro sign at 0x80, since that name leads to the windows-1252 table.
  struct Row {
    char const* page;
    unsigned char byte;
    unsigned short character;
  } const rows[] = {
      {"ISO-8859-7", 0xA4, 0xFFFD},  {"ISO-8859-7", 0xA5, 0xFFFD}, {"ISO-8859-7", 0xAA, 0xFFFD},
      {"ISO-8859-7", 0xA1, 0x2018},  {"ISO-8859-8", 0xAF, 0x203E}, {"ISO-8859-8", 0xFD, 0xFFFD},
      {"ISO-8859-8", 0xFE, 0xFFFD},  {"ISO-8859-1", 0x80, 0x20AC}, {"ISO-8859-1", 0x81, 0xFFFD},
      {"ISO-8859-1", 0x9D, 0xFFFD},  {"ISO-8859-1", 0xE9, 0x00E9}, {"Apple Roman", 0xDB, 0x20AC},
      {"Apple Roman", 0xF0, 0xF8FF}, {"roman8", 0x80, 0xFFFD},     {"roman8", 0x9F, 0xFFFD},
      {"roman8", 0xFF, 0xFFFD},      {"roman8", 0xA1, 0x00C0},     {"IBM874", 0x80, 0x20AC},
      {"IBM874", 0x85, 0x2026},      {"KOI8-RU", 0xAE, 0x255D},    {"KOI8-RU", 0xBE, 0x256C},
      {"ISO-8859-2", 0x80, 0x0080},  {"KOI8-R", 0xC1, 0x0430},
  };
  for (Row const& r : rows) {
    MString text = Page(r.page)->Decode(Bytes({r.byte}));
    EXPECT_EQ(UnitsOf(text), Units16{r.character}) << r.page << " byte " << int(r.byte);
  }
}

// The code pages against the C library's converters, except where our pages deliberately differ.
TEST(MEncodingTest, EveryCodePageMatchesThePublishedMappings) {
  // Names under which the C library knows a page; a page that is not listed is opened by its own
  // first name.
  std::map<std::string, char const*> libcName = {
      {"Apple Roman", "MACINTOSH"},     {"roman8", "HP-ROMAN8"},          {"windows-1250", "WINDOWS-1250"},
      {"windows-1251", "WINDOWS-1251"}, {"windows-1252", "WINDOWS-1252"}, {"windows-1253", "WINDOWS-1253"},
      {"windows-1254", "WINDOWS-1254"}, {"windows-1255", "WINDOWS-1255"}, {"windows-1256", "WINDOWS-1256"},
      {"windows-1257", "WINDOWS-1257"}, {"windows-1258", "WINDOWS-1258"},
  };
  // {page, byte} -> our character where the C library has another one.
  std::map<std::pair<std::string, int>, unsigned short> deliberate = {
      {{"ISO-8859-7", 0xA4}, 0xFFFD},  {{"ISO-8859-7", 0xA5}, 0xFFFD},  {{"ISO-8859-7", 0xAA}, 0xFFFD},
      {{"ISO-8859-8", 0xAF}, 0x203E},  {{"ISO-8859-8", 0xFD}, 0xFFFD},  {{"ISO-8859-8", 0xFE}, 0xFFFD},
      {{"Apple Roman", 0xC6}, 0x2206}, {{"Apple Roman", 0xF0}, 0xF8FF},
  };
  for (int b = 0x80; b <= 0x9F; ++b) deliberate[{"roman8", b}] = 0xFFFD;

  int pagesChecked = 0;
  for (int i = 0; i < MEncoding::TableCount; ++i) {
    std::string name = MEncoding::EncodingTables[i].names[0];
    char const* other = libcName.count(name) ? libcName[name] : name.c_str();
    // Naming the byte order keeps iconv from writing a mark first and fixes which output byte is
    // the low one.
    iconv_t cd = iconv_open("UTF-16LE", other);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      ADD_FAILURE() << "the C library has no converter for " << other;
      // Skipping the page also leaves pagesChecked short, so the count at the end fails as well.
      continue;
    }
    MString decoded;
    for (int b = 0x80; b <= 0xFF; ++b) {
      char in = static_cast<char>(b);
      unsigned char out[8] = {};
      char* inp = &in;
      char* outp = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = sizeof out;
      // Stays in place when iconv refuses the byte or does not give exactly one unit, which is how
      // an undefined byte is expected to decode.
      unsigned short expected = 0xFFFD;
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1)) {
        iconv(cd, nullptr, nullptr, &outp, &outLeft);  // stateful pages hold combining characters back
        // Exactly one unit was written when 6 of the 8 bytes are left.
        if (outLeft == sizeof out - 2) expected = static_cast<unsigned short>(out[0] | (out[1] << 8));
      }
      // Puts the converter back to its initial state, so that a refused or held-back byte cannot
      // affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      auto d = deliberate.find({name, b});
      if (d != deliberate.end()) {
        // Each listed exception must still differ from the C library; otherwise the entry is out
        // of date and should go.
        EXPECT_NE(expected, d->second) << name << " byte " << b << " no longer differs";
        expected = d->second;
      }
      MString text = MEncoding::TableCodecs[i].Decode(Bytes({static_cast<unsigned char>(b)}));
      ASSERT_EQ(text.GetLength(), 1);
      EXPECT_EQ(text[0].code, expected) << name << " byte 0x" << std::hex << b;
    }
    iconv_close(cd);
    ++pagesChecked;
  }
  // A page added to the tables changes this number, and the C library needs a converter for it
  // too.
  EXPECT_EQ(pagesChecked, 28);
}

TEST(MEncodingTest, CodePageDecodeStopsAtZeroAndKeepsASCII) {
  EXPECT_EQ(UnitsOf(Page("windows-1251")->Decode(Bytes({0x41, 0xC0, 0x00, 0xC1}))), (Units16{0x41, 0x410}));
}

TEST(MEncodingTest, CodePageEncodeDropsWhatThePageCannotHold) {
  // A character that the page lacks vanishes without a substitute, so the result can be shorter
  // than the text or empty.
  EXPECT_EQ(BytesOf(Page("windows-1252")->Encode(Units({0x416}), 0)), Bytes8{});
  EXPECT_EQ(BytesOf(Page("windows-1252")->Encode(Units({0x41, 0x416, 0x20AC}), 1)), (Bytes8{0x41, 0x80, 0}));
  EXPECT_EQ(BytesOf(Page("ISO-8859-2")->Encode(Units({0x80}), 0)), (Bytes8{0x80}));
  EXPECT_EQ(BytesOf(Page("KOI8-R")->Encode(Units({0x430, 0x2500}), 0)), (Bytes8{0xC1, 0x80}));
  // U+FFFD stands for each undefined byte; the search meets 0x8F first.
  EXPECT_EQ(BytesOf(Page("windows-1252")->Encode(Units({0xFFFD}), 0)), (Bytes8{0x8F}));
}

TEST(MEncodingTest, EveryDefinedByteEncodesBack) {
  for (int i = 0; i < MEncoding::TableCount; ++i) {
    // The table covers the upper half of the page: entry k belongs to byte 0x80 + k, and bytes
    // below 0x80 have no entry.
    MEncoding::EncodingTable const& table = MEncoding::EncodingTables[i];
    std::map<unsigned short, int> seen;
    // Characters are counted first because one that stands at two bytes can encode back to just
    // one of them; such characters are skipped below, like the undefined 0xFFFD.
    for (int k = 0; k < 128; ++k) ++seen[table.toUnicode[k]];
    for (int k = 0; k < 128; ++k) {
      unsigned short c = table.toUnicode[k];
      if (c == 0xFFFD || seen[c] > 1) continue;
      Bytes8 bytes = BytesOf(MEncoding::TableCodecs[i].Encode(Units({c}), 0));
      EXPECT_EQ(bytes, Bytes8{static_cast<unsigned char>(0x80 + k)}) << table.names[0] << " U+" << std::hex << c;
    }
  }
}

TEST(MEncodingTest, ReverseMapIsRebuiltAfterClear) {
  MEncoding::Codec* cp1251 = Page("windows-1251");
  EXPECT_EQ(BytesOf(cp1251->Encode(Units({0x410}), 0)), (Bytes8{0xC0}));
  // Clear drops the reverse map while cp1251 is still in use, and the next Encode has to build it
  // again. The table is picked by its position, so reordering the tables means changing this
  // index.
  MEncoding::EncodingTables[18].Clear();
  EXPECT_EQ(BytesOf(cp1251->Encode(Units({0x410}), 0)), (Bytes8{0xC0}));
}

TEST(MEncodingTest, CodecsWorkFromManyThreadsAtOnce) {
  // The registry and the reverse maps are built on first use; several threads race for it here.
  char const* names[] = {"CP866", "windows-1250", "ISO-8859-5", "CP1253", "IBM850", "latin10"};
  std::vector<std::thread> threads;
  // One slot for each thread, so counting needs no lock, and the checks run after the join on the
  // main thread.
  std::vector<int> failures(12, 0);
  for (int t = 0; t < 12; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([t, &names, &failures] {
      // Twelve threads share six names, so threads 0 and 6 both want CP866: the race covers one
      // table as well as different ones.
      MEncoding::Codec* codec = MEncoding::GetCodec(MString(names[t % 6]));
      // The cast holds because the six names all belong to table pages; UTF-8 or ASCII in that
      // list would make it invalid.
      auto* table = static_cast<MEncoding::TableCodec*>(codec)->GetTable();
      for (int k = 0; k < 128; ++k) {
        unsigned short c = table->toUnicode[k];
        if (c == 0xFFFD) continue;
        MCHARBuffer b = codec->Encode(MString::ConvertChar(MChar(c)), 0);
        if (b.GetSize() != 1) ++failures[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

// A module's end empties the registry and the reverse maps; the next module in the same process
// (the next test, a second plug-in) finds every code page by name again, twice over.
TEST(MEncodingTest, CodePagesAreFoundByNameAfterAModuleEnds) {
  // Fills the registry beforehand, so that the first module's end has something to empty.
  Page("latin2");
  // The second round shows that a registry which was emptied and filled again survives being
  // emptied once more.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    { MModule module; }
    EXPECT_EQ(Page("utf-8"), &MEncoding::UTF8);
    EXPECT_EQ(TableIndex(Page("LATIN2")), 2);
    EXPECT_EQ(TableIndex(Page("ISO-8859-1")), 19);
    EXPECT_EQ(BytesOf(Page("CP1251")->Encode(Units({0x410}), 0)), (Bytes8{0xC0}));
    EXPECT_THROW(Page("latin1"), MException);
  }
}

}  // namespace

namespace {

// The lines of UTF-8 bytes as a reader with the given buffer size returns them.
std::vector<Units16> ReadUTF8Lines(std::string const& bytes, int bufferSize) {
  MMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int>(bytes.size()));
  stream.Seek(0, MStream::Begin);
  MStreamTextReader reader(stream, MString("utf-8"), bufferSize);
  std::vector<Units16> lines;
  MString line;
  while (reader.ReadLine(line)) lines.push_back(UnitsOf(line));
  return lines;
}

// The units written as UTF-8 through a writer with the given buffer size.
std::string WriteUTF8(Units16 const& units, int bufferSize) {
  // The bytes are taken after Close and after the writer is gone, so none can still wait in its
  // buffer.
  MMemoryStream stream;
  {
    MStreamTextWriter writer(stream, MString("utf-8"), bufferSize);
    writer.WriteString(Units(units));
    writer.Close();
  }
  return std::string(stream.GetBuffer().GetBytes(), static_cast<std::size_t>(stream.GetSize()));
}

}  // namespace

// Plain runs are copied many bytes or units at a time; a byte or unit that needs the decoder or
// encoder may stand anywhere in such a block. A one-byte buffer never takes the block path.
TEST(MEncodingTest, UTF8BlockCopiesStopAtEveryByteThatNeedsDecoding) {
  std::string const specials[] = {"\t", "\r", "\x01", "\x1F", " ", "\x7F", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (std::string const& special : specials) {
    // Moves the special through 18 places. With at = 2 and é the text is "aaé", eleven b's and a
    // newline, then "écc", CR LF and "end", so the special is met both after a run and at the
    // start of a line.
    for (int at = 0; at < 18; ++at) {
      std::string const text = std::string(static_cast<std::size_t>(at), 'a') + special + std::string(11, 'b') + "\n" +
                               special + std::string(static_cast<std::size_t>(at), 'c') + "\r\n" + "end";
      // The one-byte buffer supplies the expected lines; what the decoder itself should give is
      // fixed by the decode table further up.
      EXPECT_EQ(ReadUTF8Lines(text, 65536), ReadUTF8Lines(text, 1)) << "byte " << at;
    }
  }
  // Lines longer than one call copies, indented by tabs that the blocks resume after, with
  // specials spread at every distance from a block's start.
  std::string longLines;
  for (int line = 0; line < 3; ++line) {
    longLines += "\t\t";
    // Run lengths repeat after 23 steps and specials after 9. The two numbers share no factor, so
    // the 207 combinations have all occurred well before step 400.
    for (int k = 0; k < 400; ++k) longLines += std::string(static_cast<std::size_t>(k % 23), 'x') + specials[k % 9];
    longLines += "\n";
  }
  EXPECT_EQ(ReadUTF8Lines(longLines, 65536), ReadUTF8Lines(longLines, 1));
  // Each pass of the loop above adds 5004 bytes, more than this buffer holds, so refills fall
  // inside the text and not just at its end.
  EXPECT_EQ(ReadUTF8Lines(longLines, 65536), ReadUTF8Lines(longLines, 4099));
  // One unit for each encoded length above one byte, the edges 0x80 and 0x7FF, a proper pair, and
  // lone surrogates, which the encoder drops.
  Units16 const wide[] = {{0x80}, {0xE9}, {0x7FF}, {0x20AC}, {0xD83D, 0xDE00}, {0xDC00}, {0xD800}};
  for (Units16 const& special : wide) {
    for (int at = 0; at < 10; ++at) {
      Units16 units(static_cast<std::size_t>(at), 'a');
      units.insert(units.end(), special.begin(), special.end());
      units.insert(units.end(), 9, 'b');
      // As with reading, the one-byte buffer gives the reference. For a lone surrogate both
      // results must be the a's followed directly by the b's.
      EXPECT_EQ(WriteUTF8(units, 65536), WriteUTF8(units, 1)) << "unit " << at;
    }
  }
}
