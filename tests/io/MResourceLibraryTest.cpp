/*
 * Builds resource libraries byte by byte and checks how MResourceLibrary loads, looks up, saves
 * and refuses them. Library puts a 12-byte prefix, an XML header and a data block together, and
 * Sample supplies a header whose offsets match its data. The tests pass such bytes through a plain
 * stream, a memory stream, a file or an enclosing library, and mostly end in ExpectSampleContents,
 * so the ways of loading are held to the same result. A memory stream is read in place, so it has
 * to outlive the library loaded from it.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "io/MMemoryStream.h"
#include "io/MResourceLibrary.h"
#include "io/MZLibStream.h"
#include "tests/support/MTempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the lowest byte first whatever the machine's own byte order: 258 becomes 2, 1, 0, 0.
void Put32(Bytes& out, unsigned value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A library as the format lays it out; the sizes default to the real ones.
Bytes Library(std::string const& header, Bytes const& data, long long headerSize = -1, long long dataSize = -1) {
  // The prefix is three 32-bit fields: zero, header size, data size. A negative argument means the
  // real size, and because the parameters are long long, a test can still declare 0xffffffff,
  // which an int would turn into -1 and so into the default.
  Bytes out;
  Put32(out, 0);
  Put32(out, static_cast<unsigned>(headerSize < 0 ? header.size() : headerSize));
  Put32(out, static_cast<unsigned>(dataSize < 0 ? data.size() : dataSize));
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The compressor writes into out, so it is finalized and closed before the bytes are taken; out is
// declared first and therefore outlives it.
Bytes Deflated(std::string const& text) {
  MMemoryStream out;
  MZLibStream compressor(&out, 1, 100);
  compressor.Write(text.data(), static_cast<int>(text.size()));
  compressor.Finalize();
  compressor.Close();
  return StreamBytes(out);
}

// Reads from the current position until Read returns zero or less. The seven-byte buffer makes
// longer resources take several calls, so a stream that loses its place between reads shows up.
std::string ReadAll(MStream& stream) {
  std::string text;
  char buffer[7];
  for (int n; (n = stream.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Leaves the stream at its start, where Load begins reading; without the Seek it would stand
// behind the last byte. Empty input skips the write, since data() of an empty vector may be null.
void Fill(MMemoryStream& stream, Bytes const& bytes) {
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int>(bytes.size()));
  stream.Seek(0, MStream::Begin);
}

// Three resources: plain "icon" (bytes 0-3), compressed "Text" and plain "empty" at the end; an
// "xresource" that is no resource.
struct Sample {
  Sample() {
    std::string const icon = "ICON";
    // The member text already has its value here, because default member initialisers run before
    // the constructor body.
    compressed = Deflated(text);
    data.assign(icon.begin(), icon.end());
    data.insert(data.end(), compressed.begin(), compressed.end());
    // Offsets count from the start of the data block, not of the file. The compressed entry begins
    // at 4, right behind "ICON", and its size is the compressed one. The entry "empty" starts
    // exactly at the block's end, which is allowed because its size is zero.
    header =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<solution>\n<resources>\n"
        "\t<resource id=\"icon\" offset=\"0\" size=\"4\"/>\n"
        "\t<resourceText id=\"Text\" offset=\"4\" size=\"" +
        std::to_string(compressed.size()) +
        "\" compressed=\"1\"/>\n"
        "\t<resource id=\"empty\" offset=\"" +
        std::to_string(data.size()) +
        "\" size=\"0\" compressed=\"256\"/>\n"
        "\t<xresource id=\"banner\" filename=\"updatetop.tga\"/>\n"
        "</resources>\n<style name=\"kept\"/>\n</solution>\n";
  }
  std::string const text = "a compressed resource, a compressed resource, a compressed resource";
  Bytes compressed;
  Bytes data;
  std::string header;
};

// The queries differ in case from the ids on purpose, so this also covers the lookup rule for each
// way of loading.
void ExpectSampleContents(MResourceLibrary& library, Sample const& sample) {
  EXPECT_TRUE(library.Exists(MString("ICON")));
  EXPECT_TRUE(library.Exists(MString("text")));
  EXPECT_TRUE(library.Exists(MString("empty")));
  EXPECT_FALSE(library.Exists(MString("banner")));
  EXPECT_EQ(ReadAll(library.Get(MString("Icon"))->GetStream()), "ICON");
  EXPECT_EQ(ReadAll(library.Get(MString("Icon"))->GetMemoryStream()), "ICON");
  // A second GetStream restarts the reader.
  MStream& text = library.Get(MString("TEXT"))->GetStream();
  // Taking three bytes moves the reader off the start; if it were not restarted, the ReadAll below
  // would return the text without its beginning.
  char first[3];
  EXPECT_EQ(text.Read(first, 3), 3);
  EXPECT_EQ(ReadAll(library.Get(MString("TEXT"))->GetStream()), sample.text);
  EXPECT_EQ(ReadAll(library.Get(MString("empty"))->GetStream()), "");
  // For an uncompressed resource both getters hand out the same stream object, so they share one
  // read position.
  EXPECT_EQ(&library.Get(MString("empty"))->GetStream(), &library.Get(MString("empty"))->GetMemoryStream());
  // The style element lies outside the resource list, so this shows that the rest of the header is
  // kept too.
  EXPECT_EQ(Narrow(library.header.GetExistingSubItem(MString("style"))->GetAttribute(MString("name"), MString())),
            "kept");
}

TEST(MResourceLibraryTest, LoadsFromStreamsAndMemoryInPlace) {
  Sample const sample;
  Bytes const bytes = Library(sample.header, sample.data);

  PlainStream plain(bytes);
  MResourceLibrary copied;
  copied.Load(plain);
  ExpectSampleContents(copied, sample);

  MMemoryStream memory;
  Fill(memory, bytes);
  MResourceLibrary inPlace;
  inPlace.Load(memory);
  ExpectSampleContents(inPlace, sample);
  // Load leaves the source just behind the library, as if it had read the blocks.
  EXPECT_EQ(memory.GetPosition(), static_cast<long long>(bytes.size()));
  // Nothing copied: the resource's stream reads the source's own bytes.
  char const* source = memory.GetBuffer().GetBytes();
  // 12 is the prefix, and "icon" has offset 0, so its first byte is the first byte of the data
  // block.
  EXPECT_EQ(inPlace.Get(MString("icon"))->GetMemoryStream().GetCurPtr(), source + 12 + sample.header.size());
}

TEST(MResourceLibraryTest, SaveThenLoadKeepsIdsOffsetsAndSizes) {
  Sample const sample;
  PlainStream plain(Library(sample.header, sample.data));
  MResourceLibrary library;
  library.Load(plain);

  MMemoryStream saved;
  library.Save(saved);
  Bytes const bytes = StreamBytes(saved);
  // Stops the test here if the output is too short, because the lines below index as far as byte
  // 12.
  ASSERT_GT(bytes.size(), 14u);
  // 0, then the sizes; the header is now compressed and the data block is unchanged.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Bytes(4, 0));
  // Puts the low-byte-first fields together again. The top byte is made unsigned before the shift,
  // since shifting an int by 24 could reach its sign bit.
  unsigned const headerSize = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<unsigned>(bytes[7]) << 24;
  unsigned const dataSize = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<unsigned>(bytes[11]) << 24;
  EXPECT_EQ(dataSize, sample.data.size());
  // The three parts account for the whole output, so there is no padding and nothing behind the
  // data.
  EXPECT_EQ(bytes.size(), 12 + headerSize + dataSize);
  // 0x78 is the usual first byte of a zlib stream, where the plain header would have begun with
  // "<".
  EXPECT_EQ(bytes[12], 0x78);
  // The cast to long comes before the minus; negating the unsigned size would wrap to a large
  // positive number.
  EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(dataSize), bytes.end()), sample.data);

  MMemoryStream again;
  Fill(again, bytes);
  MResourceLibrary reloaded;
  reloaded.Load(again);
  ExpectSampleContents(reloaded, sample);
  for (char const* id : {"icon", "Text", "empty"}) {
    MXmlItem const* before = library.Get(MString(id))->GetElement();
    MXmlItem const* after = reloaded.Get(MString(id))->GetElement();
    EXPECT_EQ(Narrow(after->GetName()), Narrow(before->GetName()));
    for (char const* attribute : {"id", "offset", "size", "compressed"}) {
      // The default "-" keeps a missing attribute apart from an empty one: "icon" has no
      // "compressed" before saving and must not gain one.
      EXPECT_EQ(Narrow(after->GetAttribute(MString(attribute), MString("-"))),
                Narrow(before->GetAttribute(MString(attribute), MString("-"))))
          << id << " " << attribute;
    }
  }
}

TEST(MResourceLibraryTest, LookupsAndTheirErrors) {
  Sample const sample;
  PlainStream plain(Library(sample.header, sample.data));
  MResourceLibrary library;
  library.Load(plain);
  // The header does contain an element with this id, but its tag is xresource, so it was never
  // entered as a resource.
  ExpectMException([&] { library.Get(MString("banner")); }, "Cannot find requested resource (banner).", 0);
  // Get itself succeeds for a compressed resource; it is the request for a memory stream that
  // throws, as the stored bytes are not the contents.
  ExpectMException([&] { library.Get(MString("Text"))->GetMemoryStream(); },
                   "Attempt to attach compressed resource using memory-stream.", 0);
  // "compressed" keeps only its low byte: 256 is not compressed.
  EXPECT_FALSE(library.Get(MString("empty"))->IsCompressed());

  // A corrupt compressed resource fails when it is read.
  Bytes data = sample.data;
  // Byte 4 is the first byte of the compressed entry, behind the four of "ICON". Offsets and sizes
  // stay valid, so Load accepts the library and only unpacking can notice.
  data[4] ^= 0xFF;
  PlainStream corrupt(Library(sample.header, data));
  MResourceLibrary damaged;
  damaged.Load(corrupt);
  EXPECT_THROW(ReadAll(damaged.Get(MString("text"))->GetStream()), MException);
}

TEST(MResourceLibraryTest, HeadersWithoutResources) {
  MMemoryStream stream;
  Fill(stream, Library("<solution><other/></solution>", Bytes{1, 2, 3}));
  MResourceLibrary library;
  library.Load(stream);
  EXPECT_FALSE(library.Exists(MString("other")));
  // The missing list is created, empty.
  MXmlItem* resources = library.header.GetExistingSubItem(MString("resources"));
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->GetSubItemCount(), 0);

  // An entry without a required attribute stops the load; the entries before it stay.
  MMemoryStream partial;
  // Entries are taken in order: "a" is entered, "b" lacks its offset and throws, and "c" is never
  // reached. A caller that catches the exception is left with a partly filled library.
  Fill(partial, Library("<s><resources><resource id=\"a\" offset=\"0\" size=\"1\"/><resource id=\"b\" size=\"1\"/>"
                        "<resource id=\"c\" offset=\"0\" size=\"1\"/></resources></s>",
                        Bytes{7}));
  ExpectMException([&] { library.Load(partial); }, "Could not find required attribute (offset).", 0);
  EXPECT_TRUE(library.Exists(MString("a")));
  EXPECT_FALSE(library.Exists(MString("c")));

  // A library whose header is empty loads without items.
  MMemoryStream empty;
  Fill(empty, Library("", Bytes{}));
  // The same object still holds "a" from the failed load, so the check below also shows that a new
  // load drops earlier entries.
  library.Load(empty);
  EXPECT_FALSE(library.Exists(MString("a")));
}

TEST(MResourceLibraryTest, SizesAndOffsetsAreCheckedAgainstWhatIsThere) {
  Sample const sample;
  std::string const shortRead = "Could not read required data from stream.";
  std::string const corrupt = "Resource library file is corrupt.";
  Bytes const good = Library(sample.header, sample.data);
  // Takes the numbers as text so that a row can hold values no 64-bit signed integer could carry.
  auto entry = [](std::string const& offset, std::string const& size) {
    return "<s><resources><resource id=\"r\" offset=\"" + offset + "\" size=\"" + size + "\"/></resources></s>";
  };
  // The rows with an entry use a block of four bytes. Offset 1 with size 4 ends at 5 and is
  // refused, and offset 5 is refused even with size 0. Offset 18446744073709551615 plus 2 would
  // wrap to 1 in 64 bits and seem to fit, and 2 plus 9223372036854775807 exceeds the signed range,
  // so a plain check of the sum is not enough.
  struct Case {
    char const* what;
    Bytes bytes;
    std::string message;
  } const cases[] = {
      {"nothing", Bytes{}, shortRead},
      {"eleven bytes", Bytes(good.begin(), good.begin() + 11), shortRead},
      {"header cut short", Bytes(good.begin(), good.begin() + 40), shortRead},
      {"data cut short", Bytes(good.begin(), good.end() - 1), shortRead},
      {"header size beyond the stream", Library(sample.header, sample.data, 0x7fffffff), shortRead},
      {"header size beyond int", Library(sample.header, sample.data, 0xffffffffLL), shortRead},
      {"data size beyond the stream", Library(sample.header, sample.data, -1, 0x7ffffff0), shortRead},
      {"data size beyond int", Library(sample.header, sample.data, -1, 0x80000000LL), shortRead},
      {"offset past the end", Library(entry("5", "0"), Bytes(4, 1)), corrupt},
      {"size past the end", Library(entry("1", "4"), Bytes(4, 1)), corrupt},
      {"negative offset", Library(entry("-1", "2"), Bytes(4, 1)), corrupt},
      {"negative size", Library(entry("0", "-1"), Bytes(4, 1)), corrupt},
      {"offset wrapping", Library(entry("18446744073709551615", "2"), Bytes(4, 1)), corrupt},
      {"huge size", Library(entry("2", "9223372036854775807"), Bytes(4, 1)), corrupt},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    PlainStream plain(c.bytes);
    MResourceLibrary fromStream;
    // The two failures differ in the number expected as well as the text: 256 for data that ends
    // too early, 0 for entries that do not fit the block.
    ExpectMException([&] { fromStream.Load(plain); }, c.message.c_str(), c.message == corrupt ? 0 : 256);
    // In place, the blocks are held against the memory stream's size.
    MMemoryStream memory;
    Fill(memory, c.bytes);
    MResourceLibrary inPlace;
    ExpectMException([&] { inPlace.Load(memory); }, c.message.c_str(), c.message == corrupt ? 0 : 256);
  }
  // An entry covering exactly the block is fine.
  MMemoryStream exact;
  // Offset 0 plus size 4 equals the block size, so the upper limit is inclusive.
  Fill(exact, Library(entry("0", "4"), Bytes{1, 2, 3, 4}));
  MResourceLibrary library;
  library.Load(exact);
  EXPECT_EQ(ReadAll(library.Get(MString("r"))->GetStream()), std::string("\1\2\3\4"));
}

TEST(MResourceLibraryTest, NestedLibraryReadInPlaceFromAResource) {
  Sample const sample;
  Bytes const inner = Library(sample.header, sample.data);
  // The data block of the outer library is the complete inner one, so the single entry starts at 0
  // and spans all of it.
  std::string const outer = "<solution><resources><resource id=\"mstyle\" offset=\"0\" size=\"" +
                            std::to_string(inner.size()) + "\"/></resources></solution>";
  MMemoryStream memory;
  Fill(memory, Library(outer, inner));
  MResourceLibrary library;
  library.Load(memory);
  MResourceLibrary nested;
  // The inner library reads from a stream owned by the outer one, which in turn reads the bytes of
  // memory, so both have to stay alive while nested is used.
  nested.Load(library.Get(MString("MStyle"))->GetMemoryStream());
  ExpectSampleContents(nested, sample);
}

TEST(MResourceLibraryTest, LoadsAFile) {
  Sample const sample;
  Bytes const bytes = Library(sample.header, sample.data);
  MTempFolder folder;
  // Built from iterators, because the bytes contain zeros that would end a C string early.
  folder.WriteFile("library.res", std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(folder.ReadFile("library.res").size(), bytes.size());
  MResourceLibrary library;
  library.Load(folder.M("library.res"));
  // The file is removed before the contents are checked, so reading a resource must not need to
  // open the path again.
  std::filesystem::remove(folder.At("library.res"));
  ExpectSampleContents(library, sample);
}

// Ids are matched ignoring the case of A-Z and diacritics, and the first entry of a name wins
// over later ones that differ only so.
TEST(MResourceLibraryTest, LookupMatchesIgnoringCaseAndDiacriticsFirstEntryWins) {
  // Entry i is given offset i and the data byte there is i, so a byte read tells which entry
  // answered. "CAFE", the second "icon" and "unicode" are hidden by earlier ids that match them.
  char const* const ids[] = {"café", "CAFE", "Icon", "icon", "icon2", "Ünïcode", "unicode", "a"};
  std::string header = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s><resources>";
  for (int i = 0; i < 8; ++i)
    header += "<resource id=\"" + std::string(ids[i]) + "\" offset=\"" + std::to_string(i) + "\" size=\"1\"/>";
  header += "</resources></s>";
  PlainStream plain(Library(header, Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
  MResourceLibrary library;
  library.Load(plain);
  struct Case {
    char const* query;
    int entry;  // -1: none
  } const cases[] = {
      {"café", 0},  {"cafe", 0},    {"CAFÉ", 0},     {"Cafe", 0},    {"caf", -1},     {"cafes", -1},
      {"ICON", 2},  {"icon", 2},    {"icön", 2},     {"icon2", 4},   {"ICON2", 4},    {"icon3", -1},
      {"unicode", 5}, {"UNICODE", 5}, {"Ünïcode", 5}, {"A", 7},       {"", -1},        {"b", -1},
  };
  MXmlItem* const entries = library.header.GetExistingSubItem(MString("resources"));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.query);
    MString query;
    query.SetUTF8(c.query);
    EXPECT_EQ(library.Exists(query), c.entry >= 0);
    // Both ways of asking have to agree on a miss: Exists returns false and Get throws. The rest
    // of the loop needs an item, hence the continue.
    if (c.entry < 0) {
      EXPECT_THROW(library.Get(query), MException);
      continue;
    }
    MResourceLibrary::Item* const item = library.Get(query);
    EXPECT_EQ(item->GetElement(), entries->GetSubItemAt(c.entry));
    // Starts at a value that no entry holds, so a read that delivers nothing cannot pass for entry
    // 0.
    char byte = -1;
    EXPECT_EQ(item->GetStream().Read(&byte, 1), 1);
    EXPECT_EQ(byte, c.entry);
    // The static (8-bit) form of an ASCII query finds the same entry.
    std::string const text = c.query;
    // Testing the high bit works whether char is signed or not. Queries with UTF-8 bytes above
    // 0x7F are left to the SetUTF8 form.
    if (std::all_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) == 0; })) {
      EXPECT_EQ(library.Get(MString(c.query)), item);
    }
  }
}

}  // namespace
