#include "io/MLargeResourceLibrary.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "io/MFile.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "tests/support/MTestText.h"
#include "tools/mkpayload/MPayloadWriter.h"

namespace {

MMemoryStream* MemoryOf(std::string const& bytes) {
  auto* m = new MMemoryStream;
  if (!bytes.empty()) m->Write(bytes.data(), static_cast<int>(bytes.size()));
  m->Seek(0, MStream::Begin);
  return m;
}

// What loading the archive throws; "loaded" when it loads.
std::string LoadError(std::string const& archive) {
  std::unique_ptr<MMemoryStream> stream(MemoryOf(archive));
  MLargeResourceLibrary library;
  try {
    library.Load(*stream);
  } catch (MException const& e) {
    return Text(e.message);
  }
  return "loaded";
}

std::string ContentOf(MMemoryStream const& m) {
  return std::string(m.GetBuffer().GetBytes() ? m.GetBuffer().GetBytes() : "", static_cast<std::size_t>(m.GetSize()));
}

// Reads a window to its end in pieces of an awkward size.
std::string Drain(MStream& s, int piece = 7777) {
  std::string out;
  std::vector<char> buffer(static_cast<std::size_t>(piece));
  for (;;) {
    int const got = s.Read(buffer.data(), piece);
    if (got <= 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return out;
}

// Contents of the fixture files: empty, tiny, text that compresses well, bytes that do not.
std::vector<std::string> SampleFiles() {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + " of the payload\n";
  // More than the 256 KiB that a compressed window reads ahead, compressed or not.
  std::string noise(400000, '\0');
  unsigned state = 12345;
  for (auto& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 23);
  }
  return {std::string(), std::string("x"), text, noise};
}

// An archive of the sample files, each described by a "file" element (named by its index)
// somewhere in a small tree.
std::string BuildArchive(unsigned flags, std::vector<std::string> const& files) {
  MMemoryStream out;
  MPayloadWriter writer(out, flags);
  MXmlItem header;
  header.SetName(MString("payload"));
  auto* folder = new MXmlItem(header, MString("dir"));
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto* element = new MXmlItem(i % 2 ? *folder : header, MString("file"));
    element->SetAttribute(MString("name"), static_cast<int>(i));
    std::unique_ptr<MMemoryStream> content(MemoryOf(files[i]));
    writer.AddFile(*element, *content);
  }
  writer.Finish(header);
  return ContentOf(out);
}

// An archive whose data part and header text are given as they are.
std::string RawArchive(unsigned flags, std::string const& data, std::string const& headerText, int quality = 100) {
  MMemoryStream out;
  MPayloadWriter writer(out, flags, quality);
  if (!data.empty()) writer.WriteData(data.data(), static_cast<int>(data.size()));
  std::unique_ptr<MMemoryStream> text(MemoryOf(headerText));
  writer.FinishText(*text);
  return ContentOf(out);
}

std::vector<MXmlItem*> FileElements(MXmlItem& header) {
  MPointerList<MXmlItem> list;
  header.GetListOfSubItemsAnyLevel(MString("file"), list);
  std::vector<MXmlItem*> items;
  for (int i = 0; i < list.GetCount(); ++i) items.push_back(list[i]);
  return items;
}

// Every file, read through a window over the shared stream, one after the other.
void ExpectFiles(MLargeResourceLibrary& library, std::vector<std::string> const& files) {
  auto const elements = FileElements(library.header);
  ASSERT_EQ(elements.size(), files.size());
  for (auto* element : elements) {
    int const index = static_cast<int>(MLocale::StringToInteger(element->GetAttribute(MString("name"), MString()), 10));
    MLargeResourceLibraryStream* window = library.GetFile(*element, 0);
    EXPECT_EQ(window->GetSize(), static_cast<long long>(files[index].size()));
    EXPECT_EQ(window->Eof(), files[index].empty());
    EXPECT_EQ(Drain(*window), files[index]) << "file " << index;
    EXPECT_TRUE(window->Eof());
    char extra;
    EXPECT_EQ(window->Read(&extra, 1), 0);
    library.ReleaseFile(*element, window);
  }
}

class MLargeResourceLibraryTest : public TempFolderTest {
protected:
  std::string Store(std::string const& name, std::string const& bytes) {
    WriteFile(name, bytes);
    return At(name);
  }
};

TEST_F(MLargeResourceLibraryTest, EveryFlagCombinationReadsBackByteForByte) {
  auto const files = SampleFiles();
  for (unsigned flags : {0u, 1u, 2u, 3u, 5u, 7u, 0xFFFFFFF0u}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    std::string const archive = BuildArchive(flags, files);

    // From memory.
    {
      std::unique_ptr<MMemoryStream> stream(MemoryOf(archive));
      MLargeResourceLibrary library;
      library.Load(*stream);
      EXPECT_EQ(Text(library.header.GetName()), "payload");
      ExpectFiles(library, files);
      ExpectMException([&] { library.GetFile(*FileElements(library.header)[0], 1); },
                       "Cannot duplicate nonfile stream.", 0);
    }
    // From the library's own file, with duplicated windows read side by side.
    {
      MLargeResourceLibrary library;
      library.file.Open(Utf8(Store("setup.dat", archive)), MSet<unsigned char>(OpenRead));
      library.Load(library.file);
      ExpectFiles(library, files);
      auto const elements = FileElements(library.header);
      std::vector<MLargeResourceLibraryStream*> windows;
      std::vector<std::string> got(elements.size());
      for (auto* element : elements) windows.push_back(library.GetFile(*element, 1));
      for (bool more = true; more;) {
        more = false;
        for (std::size_t i = 0; i < windows.size(); ++i) {
          char buffer[4099];
          int const n = windows[i]->Read(buffer, sizeof buffer);
          got[i].append(buffer, static_cast<std::size_t>(n));
          more = more || n > 0;
        }
      }
      for (std::size_t i = 0; i < elements.size(); ++i) {
        int const index =
            static_cast<int>(MLocale::StringToInteger(elements[i]->GetAttribute(MString("name"), MString()), 10));
        EXPECT_EQ(got[i], files[index]);
        library.ReleaseFile(*elements[i], windows[i]);
      }
      library.ReleaseFile(*elements[0], nullptr);
    }
  }
}

TEST_F(MLargeResourceLibraryTest, WindowsStopAtTheirSizeAndSeekWithin) {
  std::string const data = "0123456789abcdefghij";
  std::string const header = "<p><file filestart=\"5\" filesize=\"10\"/><file filestart=\"20\" filesize=\"0\"/></p>";
  std::unique_ptr<MMemoryStream> stream(MemoryOf(RawArchive(0, data, header)));
  MLargeResourceLibrary library;
  library.Load(*stream);
  auto const elements = FileElements(library.header);
  MLargeResourceLibraryStream* window = library.GetFile(*elements[0], 0);
  char buffer[64];
  EXPECT_EQ(window->Read(buffer, sizeof buffer), 10);
  EXPECT_EQ(std::string(buffer, 10), "56789abcde");
  window->Seek(-3, MStream::End);
  EXPECT_EQ(window->Read(buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "cde");
  library.ReleaseFile(*elements[0], window);

  // A file of size 0 at the very end of the data is at its end at once.
  window = library.GetFile(*elements[1], 0);
  EXPECT_TRUE(window->Eof());
  EXPECT_EQ(window->Read(buffer, sizeof buffer), 0);
  library.ReleaseFile(*elements[1], window);
}

TEST_F(MLargeResourceLibraryTest, HeaderSizeLimit) {
  auto headerOf = [](std::size_t total) {
    std::string const open = "<big>", close = "</big>";
    return open + std::string(total - open.size() - close.size(), 'a') + close;
  };
  {
    std::unique_ptr<MMemoryStream> stream(MemoryOf(RawArchive(0, "data", headerOf(2097152))));
    MLargeResourceLibrary library;
    library.Load(*stream);
    EXPECT_EQ(library.header.GetValue().GetLength(), 2097152 - 11);
  }
  {
    std::unique_ptr<MMemoryStream> stream(MemoryOf(RawArchive(0, "data", headerOf(2097153))));
    MLargeResourceLibrary library;
    ExpectMException([&] { library.Load(*stream); }, "Invalid large resource library format.", 0);
  }
  for (unsigned flags : {2u, 6u}) {
    // The limit is on the stored header: compressed, it may inflate to more (over several pieces).
    std::size_t const total = 2097152 + 12345;
    std::unique_ptr<MMemoryStream> stream(MemoryOf(RawArchive(flags, "data", headerOf(total))));
    MLargeResourceLibrary library;
    library.Load(*stream);
    EXPECT_EQ(library.header.GetValue().GetLength(), static_cast<int>(total) - 11);
  }
  {
    // A non-zero high half of the stored size.
    std::string archive = RawArchive(0, "data", "<a/>");
    archive[archive.size() - 12 + 4] = 1;
    std::unique_ptr<MMemoryStream> stream(MemoryOf(archive));
    MLargeResourceLibrary library;
    ExpectMException([&] { library.Load(*stream); }, "Invalid large resource library format.", 0);
  }
}

TEST_F(MLargeResourceLibraryTest, DamagedHeadersAreRefused) {
  std::string const header = "<payload><file filestart=\"0\" filesize=\"4\"/></payload>";
  struct Case {
    char const* what;
    unsigned flags;
    long long fromEnd;  // byte to flip, counted back from the end of the archive
    std::vector<std::string> messages;
  };
  long long const headerStart = 28 + static_cast<long long>(header.size());
  std::vector<Case> const cases = {
      {"plain header", 0, headerStart - 20, {"Resource library file is corrupt."}},
      {"digest", 0, 28, {"Resource library file is corrupt."}},
      {"stored size", 0, 12, {"Resource library file is corrupt."}},
      {"zlib header", 2, 0, {"Resource library file is corrupt.", "Source compressed stream has invalid content."}},
      {"bzip2 header", 6, 0, {"Resource library file is corrupt.", "Source compressed stream has invalid content."}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string archive = RawArchive(c.flags, "data", header);
    long long at = c.fromEnd;
    if (at == 0) {
      // Somewhere in the middle of the compressed header.
      long long const stored = static_cast<unsigned char>(archive[archive.size() - 12]) |
                               (static_cast<unsigned char>(archive[archive.size() - 11]) << 8);
      at = 28 + stored / 2;
    }
    archive[archive.size() - static_cast<std::size_t>(at)] ^= 0x20;
    std::string const message = LoadError(archive);
    EXPECT_NE(std::find(c.messages.begin(), c.messages.end(), message), c.messages.end()) << message;
  }

  // Too short to hold a trailer; a stored size larger than what precedes the trailer.
  std::unique_ptr<MMemoryStream> tiny(MemoryOf(std::string(27, '\0')));
  MLargeResourceLibrary library;
  ExpectMException([&] { library.Load(*tiny); }, "Could not read required data from stream.", 256);
  std::string archive = RawArchive(0, "", "<a/>");
  archive[archive.size() - 12] = 5;
  std::unique_ptr<MMemoryStream> shortHeader(MemoryOf(archive));
  ExpectMException([&] { library.Load(*shortHeader); }, "Resource library file is corrupt.", 0);
}

// The header is parsed as it inflates, yet a damaged text is refused as corrupt, not by what the
// parser made of it, and the digest covers the text after the root's end tag too. An intact text
// that is not XML gives the reader's error.
TEST_F(MLargeResourceLibraryTest, TheDigestJudgesTheWholeTextBeforeTheXml) {
  struct Case {
    char const* what;
    std::string text;
    std::string damaged;  // stored in place of the text, under the text's digest; empty: intact
    char const* message;
    int code;
  };
  std::string const cut = "<payload><file filestart=\"0\"/>";
  std::string const trailing = "<payload/>\n<!-- built -->\n";
  std::vector<Case> const cases = {
      {"cut, intact", cut, "", "Invalid file contents. The file ends inside an element.", 256},
      {"cut, damaged", cut, "<payload><file filestart=\"1\"/>", "Resource library file is corrupt.", 0},
      {"after the root, damaged", trailing, "<payload/>\n<!-- bUilt -->\n", "Resource library file is corrupt.", 0},
  };
  for (unsigned flags : {0u, 2u, 6u}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", flags " + std::to_string(flags));
      std::string archive = RawArchive(flags, "data", c.text);
      if (!c.damaged.empty()) {
        std::string const digest = archive.substr(archive.size() - 28, 16);
        archive = RawArchive(flags, "data", c.damaged);
        archive.replace(archive.size() - 28, 16, digest);
      }
      std::unique_ptr<MMemoryStream> stream(MemoryOf(archive));
      MLargeResourceLibrary library;
      ExpectMException([&] { library.Load(*stream); }, c.message, c.code);
    }
  }
}

// A stored header of some hundred kilobytes inflates ahead of the parse: it loads whole, and a
// byte changed in its middle is refused as before, by the inflater or by the digest.
TEST_F(MLargeResourceLibraryTest, LargeHeadersLoadAndFailAsSmallOnes) {
  std::string text = "<payload>";
  unsigned state = 99;
  constexpr int kFiles = 30000;
  for (int i = 0; i < kFiles; ++i) {
    state = state * 1103515245u + 12345u;
    text += "<file name=\"f" + std::to_string(i) + "\" filestart=\"0\" filesize=\"0\" tag=\"" +
            std::to_string(state) + "\"/>";
  }
  text += "</payload>";
  for (unsigned flags : {2u, 6u}) {
    SCOPED_TRACE(flags);
    std::string archive = RawArchive(flags, "", text);
    long long const stored = static_cast<long long>(archive.size()) - 28;
    ASSERT_GT(stored, 200000);
    {
      std::unique_ptr<MMemoryStream> stream(MemoryOf(archive));
      MLargeResourceLibrary library;
      library.Load(*stream);
      auto const elements = FileElements(library.header);
      ASSERT_EQ(elements.size(), static_cast<std::size_t>(kFiles));
      EXPECT_EQ(Text(elements.back()->GetAttribute(MString("name"), MString())), "f" + std::to_string(kFiles - 1));
    }
    archive[static_cast<std::size_t>(stored / 2)] ^= 0x20;
    std::string const message = LoadError(archive);
    EXPECT_TRUE(message == "Resource library file is corrupt." ||
                message == "Source compressed stream has invalid content.")
        << message;
  }
}

// A stream of `size` spaces inside one element: a header that inflates to any size.
class SpacesStream : public MStream {
public:
  explicit SpacesStream(long long size) : left_(size) {}
  int Read(void* data, int size) override {
    char* out = static_cast<char*>(data);
    int n = 0;
    if (!opened_ && size > 0) {
      out[n++] = '<';
      out[n++] = 'a';
      out[n++] = '>';
      opened_ = true;
    }
    long long const take = std::min<long long>(left_, size - n);
    std::memset(out + n, ' ', static_cast<std::size_t>(take));
    left_ -= take;
    return n + static_cast<int>(take);
  }

private:
  long long left_;
  bool opened_ = false;
};

TEST_F(MLargeResourceLibraryTest, InflatedHeaderIsCapped) {
  // A zlib header of about 300 KB that would inflate past the cap (bzip2 shares the path). The
  // cap is met before the digest is looked at, so the trailer's digest is left empty.
  MMemoryStream out;
  {
    MZLibStream deflater(&out, 1, 20);
    // 17 MiB: a real product's header is far smaller, and the tree costs ten times the text.
    SpacesStream text(17ll << 20);
    std::vector<char> piece(1 << 20);
    for (int got; (got = text.Read(piece.data(), static_cast<int>(piece.size()))) > 0;)
      deflater.Write(piece.data(), got);
    deflater.Finalize();
    deflater.Close();
  }
  long long const stored = out.GetSize();
  ASSERT_LE(stored, 2097152);
  unsigned char trailer[28] = {};
  for (int i = 0; i < 8; ++i) trailer[16 + i] = static_cast<unsigned char>(stored >> (8 * i));
  trailer[24] = 2;
  out.Write(trailer, 28);
  out.Seek(0, MStream::Begin);
  MLargeResourceLibrary library;
  ExpectMException([&] { library.Load(out); }, "Invalid large resource library format.", 0);
}

// Bytes the allocator holds in use; 0 where a sanitizer's allocator keeps its own count.
long long HeapInUse() { return static_cast<long long>(mallinfo2().uordblks); }

// The builder's zlib header of 720,000 files of one byte in folders of 100 fills the 2 MiB a
// header may take stored: the largest the format holds. The archive loads, its windows read, and
// its tree takes more than half the memory a header's tree may be charged, so no header costs
// more than twice this one. The data part is a hole of the file.
TEST_F(MLargeResourceLibraryTest, HeaderAtTheStoredBoundLoads) {
  constexpr int kFiles = 720000;
  std::string text = "<setup>\n\t<files enabled=\"1\">\n";
  for (int i = 0; i < kFiles; ++i) {
    if (i % 100 == 0) text += "\t\t<dir name=\"folder" + std::to_string(i / 100) + "\" op=\"create\">\n";
    text += "\t\t\t<file name=\"file" + std::to_string(i % 100) + ".dat\" op=\"create\" filestart=\"" +
            std::to_string(i) + "\" filesize=\"1\"/>\n";
    if (i % 100 == 99) text += "\t\t</dir>\n";
  }
  text += "\t</files>\n</setup>\n";
  ASSERT_GT(static_cast<long long>(text.size()), MLargeResourceLibrary::kMaxInflatedHeaderSize * 3 / 2);
  std::string const tail = RawArchive(2, "", text);
  long long const stored = static_cast<long long>(tail.size()) - 28;
  ASSERT_LE(stored, MLargeResourceLibrary::kMaxHeaderSize);
  ASSERT_GT(stored, MLargeResourceLibrary::kMaxHeaderSize * 95 / 100);

  std::string const path = At("setup.dat");
  {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fseeko(out, kFiles, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), out), tail.size());
    ASSERT_EQ(std::fclose(out), 0);
  }
  long long const before = HeapInUse();
  MLargeResourceLibrary library;
  library.file.Open(Utf8(path), MSet<unsigned char>(OpenRead));
  library.Load(library.file);
  long long const held = HeapInUse() - before;
  auto const elements = FileElements(library.header);
  ASSERT_EQ(elements.size(), static_cast<std::size_t>(kFiles));
  for (MXmlItem* element : {elements.front(), elements.back()}) {
    MLargeResourceLibraryStream* window = library.GetFile(*element, 0);
    EXPECT_EQ(Drain(*window), std::string(1, '\0'));
    library.ReleaseFile(*element, window);
  }
  if (before > 0) {
    EXPECT_GT(held, MLargeResourceLibrary::kMaxHeaderMemory / 2);
  }

  // A zip bomb's ratio is refused all the same, though it inflates to less than the largest header.
  std::string const spaces = RawArchive(2, "", "<a>" + std::string(40u << 20, ' ') + "</a>");
  ASSERT_LT(spaces.size(), 100000u);
  std::unique_ptr<MMemoryStream> bomb(MemoryOf(spaces));
  MLargeResourceLibrary refused;
  ExpectMException([&] { refused.Load(*bomb); }, "Invalid large resource library format.", 0);
}

// Headers at the stored bound made of the smallest parts the tree builds (elements, attributes,
// runs of text) inflate within the bound of the text, but their trees would take gigabytes: each
// is refused once what it built is charged past the header's memory, and holds no more then. A
// comment of random letters keeps the inflating ratio within its cap.
TEST_F(MLargeResourceLibraryTest, HeadersOfTinyPartsAreRefusedByWhatTheyBuild) {
  std::string noise = "<!--";
  std::mt19937 random(7);
  for (int i = 0; i < 3000000; ++i) noise += static_cast<char>(i % 100 == 99 ? '\n' : 'a' + random() % 26);
  noise += "-->\n";
  struct Case {
    char const* what;
    char const* open;
    char const* part;
    char const* close;
  };
  Case const cases[] = {
      {"empty elements, a line each", "<r>\n", "<a/>\n", "</r>\n"},
      {"empty elements on one line", "<r>", "<a/>", "</r>\n"},
      {"one tag of attributes", "<r", " b=\"\"", "/>\n"},
      {"elements with attributes", "<r>\n", "<a b=\"\" c=\"\"/>\n", "</r>\n"},
      {"elements with text", "<r>\n", "<a>x</a>\n", "</r>\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string block;
    while (block.size() < (1u << 20)) block += c.part;
    std::string text = noise + c.open;
    while (text.size() < (58u << 20)) text += block;
    text += c.close;
    std::string const archive = RawArchive(2, "", text);
    long long const stored = static_cast<long long>(archive.size()) - 28;
    ASSERT_LE(stored, MLargeResourceLibrary::kMaxHeaderSize);
    ASSERT_LE(static_cast<long long>(text.size()), MLargeResourceLibrary::MaxInflatedHeaderSize(stored));
    std::unique_ptr<MMemoryStream> stream(MemoryOf(archive));
    long long const before = HeapInUse();
    MLargeResourceLibrary library;
    ExpectMException([&] { library.Load(*stream); },
                     "Invalid file contents. The text would need more memory than allowed.", 256);
    // The partly built tree is still held.
    if (before > 0) {
      EXPECT_LE(HeapInUse() - before, MLargeResourceLibrary::kMaxHeaderMemory);
    }
  }
}

// A duplicated window reads the archive that was loaded and checked, even after another file
// took its path.
TEST_F(MLargeResourceLibraryTest, DuplicatedWindowsReadTheLoadedArchive) {
  auto const files = SampleFiles();
  std::string const original = BuildArchive(0, files);
  std::string forged = original;
  for (std::size_t i = 0; i < forged.size() - 4096; ++i) forged[i] = 'X';  // same header, other data
  std::string const path = Store("setup.dat", original);
  Store("forged.dat", forged);
  MLargeResourceLibrary library;
  library.file.Open(Utf8(path), MSet<unsigned char>(OpenRead));
  library.Load(library.file);
  ASSERT_EQ(std::rename(At("forged.dat").c_str(), path.c_str()), 0);
  for (auto* element : FileElements(library.header)) {
    int const index = static_cast<int>(MLocale::StringToInteger(element->GetAttribute(MString("name"), MString()), 10));
    MLargeResourceLibraryStream* window = library.GetFile(*element, 1);
    EXPECT_EQ(Drain(*window), files[index]) << "file " << index;
    library.ReleaseFile(*element, window);
  }
}

// A name that would leave the folder the files are written to makes the header unusable.
TEST_F(MLargeResourceLibraryTest, UnsafeNamesAreRefused) {
  for (char const* name : {"../x", "a/../../x", "/etc/passwd", "a\\..\\..\\x", "", "a//b", "./x", "sub/.."}) {
    SCOPED_TRACE(name);
    std::string header = "<payload><file name=\"";
    header += name;
    header += "\" filestart=\"0\" filesize=\"4\"/></payload>";
    std::unique_ptr<MMemoryStream> stream(MemoryOf(RawArchive(0, "data", header)));
    MLargeResourceLibrary library;
    library.Load(*stream);
    ExpectMException([&] { library.GetFile(*FileElements(library.header)[0], 0); },
                     "Invalid large resource library format.", 0);
  }
}

TEST_F(MLargeResourceLibraryTest, WindowsOutsideTheDataAreRefused) {
  std::string const data(100, 'd');
  struct Case {
    char const* attributes;
    char const* message;
    int code;
  };
  Case const cases[] = {
      {"filestart=\"-1\" filesize=\"4\"", "Invalid large resource library format.", 0},
      {"filestart=\"0\" filesize=\"-4\"", "Invalid large resource library format.", 0},
      {"filestart=\"90\" filesize=\"11\"", "Invalid large resource library format.", 0},
      {"filestart=\"101\" filesize=\"0\"", "Invalid large resource library format.", 0},
      {"filestart=\"9223372036854775807\" filesize=\"9223372036854775807\"", "Invalid large resource library format.",
       0},
      {"filesize=\"4\"", "Could not find required attribute (filestart).", 0},
      {"filestart=\"4\"", "Could not find required attribute (filesize).", 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.attributes);
    std::unique_ptr<MMemoryStream> stream(
        MemoryOf(RawArchive(0, data, std::string("<p><file ") + c.attributes + "/></p>")));
    MLargeResourceLibrary library;
    library.Load(*stream);
    ExpectMException([&] { library.GetFile(*FileElements(library.header)[0], 0); }, c.message, c.code);
  }
  // The last byte of the data is still inside.
  std::unique_ptr<MMemoryStream> stream(
      MemoryOf(RawArchive(0, data, "<p><file filestart=\"90\" filesize=\"10\"/></p>")));
  MLargeResourceLibrary library;
  library.Load(*stream);
  MLargeResourceLibraryStream* window = library.GetFile(*FileElements(library.header)[0], 0);
  EXPECT_EQ(Drain(*window), std::string(10, 'd'));
  library.ReleaseFile(library.header, window);
}

TEST_F(MLargeResourceLibraryTest, DataEndingBeforeTheWindowIsAnError) {
  // A compressed file of 5000 bytes whose "filesize" says otherwise: a stream ending before the
  // window, or going on after it, is damaged; the bytes before the window's end are not.
  struct Case {
    char const* filesize;
    char const* message;
    int code;
  };
  Case const cases[] = {
      {"5001", "Could not read required data from stream.", 256},
      {"4999", "Source compressed stream has invalid content.", 0},
  };
  for (unsigned flags : {1u, 5u}) {
    for (auto const& c : cases) {
      SCOPED_TRACE("flags " + std::to_string(flags) + ", filesize " + c.filesize);
      MMemoryStream compressed;
      {
        MPayloadWriter writer(compressed, flags);
        MXmlItem element;
        std::unique_ptr<MMemoryStream> content(MemoryOf(std::string(5000, 'z')));
        writer.AddFile(element, *content);
      }
      std::unique_ptr<MMemoryStream> stream(MemoryOf(RawArchive(
          flags, ContentOf(compressed), std::string("<p><file filestart=\"0\" filesize=\"") + c.filesize + "\"/></p>")));
      MLargeResourceLibrary library;
      library.Load(*stream);
      MLargeResourceLibraryStream* window = library.GetFile(*FileElements(library.header)[0], 0);
      std::vector<char> buffer(5000);
      EXPECT_EQ(window->Read(buffer.data(), 4000), 4000);
      ExpectMException([&] { window->Read(buffer.data(), 5000); }, c.message, c.code);
      library.ReleaseFile(library.header, window);
    }
  }

  // A plain archive that lost its end after it was loaded.
  std::string const archive = BuildArchive(0, {std::string(1000, 'p')});
  MLargeResourceLibrary library;
  std::string const path = Store("setup.dat", archive);
  library.file.Open(Utf8(path), MSet<unsigned char>(OpenRead));
  library.Load(library.file);
  ASSERT_EQ(truncate(path.c_str(), 600), 0);
  MLargeResourceLibraryStream* window = library.GetFile(*FileElements(library.header)[0], 0);
  ExpectMException([&] { Drain(*window, 256); }, "Could not read required data from stream.", 256);
  library.ReleaseFile(library.header, window);
}

// What a window gives until its end or its first error; the error's text follows "!".
std::string DrainOrError(MLargeResourceLibrary& library, MXmlItem& element) {
  std::string out;
  MLargeResourceLibraryStream* window = nullptr;
  try {
    window = library.GetFile(element, 0);
    out = Drain(*window, 4096);
  } catch (MException& e) {
    // Whatever came before the error, the error is what a reader must see.
    out = "!" + Text(e.message);
  }
  library.ReleaseFile(element, window);
  return out;
}

TEST_F(MLargeResourceLibraryTest, CutDataPartsFailTheFilesTheyCut) {
  std::string second;
  for (int i = 0; i < 400; ++i) second += "second file, line " + std::to_string(i) + "\n";
  std::vector<std::string> const files = {"hello", second};
  for (unsigned flags : {0u, 3u, 7u}) {
    MMemoryStream out;
    MPayloadWriter writer(out, flags);
    MXmlItem header;
    header.SetName(MString("p"));
    std::vector<long long> ends;
    for (auto const& content : files) {
      std::unique_ptr<MMemoryStream> stream(MemoryOf(content));
      writer.AddFile(*new MXmlItem(header, MString("file")), *stream);
      ends.push_back(writer.GetPosition());
    }
    writer.Finish(header);
    std::string const whole = ContentOf(out);
    long long const firstEnd = ends[0];
    long long const dataEnd = ends[1];
    // The data part loses its tail; the header and trailer, which do not record its length, stay.
    // Every cut inside the first file: what the bytes after a cut make of a compressed stream
    // depends on where it falls.
    struct Case {
      long long cut;
      bool firstWhole;
      bool secondWhole;
    };
    std::vector<Case> cases;
    for (long long cut = 0; cut < firstEnd; ++cut) cases.push_back({cut, false, false});
    cases.push_back({firstEnd, true, false});
    cases.push_back({dataEnd - 1, true, false});
    cases.push_back({dataEnd, true, true});
    for (auto const& c : cases) {
      SCOPED_TRACE("flags " + std::to_string(flags) + ", data cut to " + std::to_string(c.cut));
      std::unique_ptr<MMemoryStream> stream(
          MemoryOf(whole.substr(0, static_cast<std::size_t>(c.cut)) + whole.substr(static_cast<std::size_t>(dataEnd))));
      MLargeResourceLibrary library;
      library.Load(*stream);
      auto const elements = FileElements(library.header);
      std::string const first = DrainOrError(library, *elements[0]);
      std::string const next = DrainOrError(library, *elements[1]);
      if (c.firstWhole)
        EXPECT_EQ(first, files[0]);
      else
        EXPECT_EQ(first.substr(0, 1), "!") << first;
      if (c.secondWhole)
        EXPECT_EQ(next, files[1]);
      else
        EXPECT_EQ(next.substr(0, 1), "!") << next.substr(0, 80);
    }
  }

}

// Small files around the ends of the blocks they are read in, with files read straight from the
// archive between them: one at the size limit of a block's files, one just over it, an empty one.
std::vector<std::string> BlockFiles() {
  std::vector<std::size_t> sizes(40, 4000);
  for (std::size_t size : {static_cast<std::size_t>(MLargeResourceLibrary::kBlockFileLimit),
                           static_cast<std::size_t>(MLargeResourceLibrary::kBlockFileLimit) + 1, std::size_t{0}})
    sizes.push_back(size);
  sizes.insert(sizes.end(), 700, 4093);
  sizes.push_back(MLargeResourceLibrary::kBlockSize + 5);
  sizes.insert(sizes.end(), 20, 777);
  std::vector<std::string> files;
  unsigned state = 99;
  for (std::size_t size : sizes) {
    std::string content(size, '\0');
    for (auto& c : content) {
      state = state * 1103515245u + 12345u;
      c = static_cast<char>(state >> 23);
    }
    files.push_back(std::move(content));
  }
  return files;
}

// A plain archive of the files in the order given, each "file" element named by its index, and
// where each file's data end.
std::string OrderedArchive(unsigned flags, std::vector<std::string> const& files, std::vector<long long>* ends = nullptr) {
  MMemoryStream out;
  MPayloadWriter writer(out, flags);
  MXmlItem header;
  header.SetName(MString("p"));
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto* element = new MXmlItem(header, MString("file"));
    element->SetAttribute(MString("name"), static_cast<int>(i));
    std::unique_ptr<MMemoryStream> content(MemoryOf(files[i]));
    writer.AddFile(*element, *content);
    if (ends) ends->push_back(writer.GetPosition());
  }
  writer.Finish(header);
  return ContentOf(out);
}

TEST_F(MLargeResourceLibraryTest, SmallFilesReadInBlocksComeWholeInAnyOrder) {
  auto const files = BlockFiles();
  for (unsigned flags : {0u, 3u}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    MLargeResourceLibrary library;
    library.file.Open(Utf8(Store("setup.dat", OrderedArchive(flags, files))), MSet<unsigned char>(OpenRead));
    library.Load(library.file);
    auto const elements = FileElements(library.header);
    ASSERT_EQ(elements.size(), files.size());
    struct Order {
      char const* name;
      std::vector<std::size_t> indexes;
    };
    std::vector<Order> orders = {{"one after the other", {}}, {"every third", {}}, {"backwards", {}}};
    for (std::size_t i = 0; i < files.size(); ++i) {
      orders[0].indexes.push_back(i);
      if (i % 3 == 0) orders[1].indexes.push_back(i);
      orders[2].indexes.push_back(files.size() - 1 - i);
    }
    // Again one after the other: a run that starts over reads its blocks afresh.
    orders.push_back(orders[0]);
    for (auto const& order : orders) {
      SCOPED_TRACE(order.name);
      for (std::size_t i : order.indexes) {
        MLargeResourceLibraryStream* window = library.GetFile(*elements[i], 0);
        EXPECT_EQ(Drain(*window, 1000), files[i]) << "file " << i;
        // Within its own bytes, wherever its block ends (a compressed window does not seek).
        if (flags == 0 && files[i].size() > 10) {
          window->Seek(-10, MStream::End);
          EXPECT_EQ(Drain(*window), files[i].substr(files[i].size() - 10)) << "file " << i;
          window->Seek(0, MStream::Begin);
          EXPECT_EQ(Drain(*window).substr(0, 10), files[i].substr(0, 10)) << "file " << i;
        }
        library.ReleaseFile(*elements[i], window);
      }
    }
  }
}

TEST_F(MLargeResourceLibraryTest, DataCutUnderTheBlocksFailTheFilesTheyCut) {
  // The archive loses its tail after it was loaded: every file before the cut comes whole, the
  // one it cuts and every one after fail as a window over the archive does, whichever block they
  // would have come in.
  auto const files = BlockFiles();
  std::vector<long long> ends;
  std::string const archive = OrderedArchive(0, files, &ends);
  long long const blockSize = MLargeResourceLibrary::kBlockSize;
  for (long long cut : {ends[10] + 1, ends[60] - 1, ends[60], blockSize + 12345, 3 * blockSize, ends[500] + 100}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::string const path = Store("setup.dat", archive);
    MLargeResourceLibrary library;
    library.file.Open(Utf8(path), MSet<unsigned char>(OpenRead));
    library.Load(library.file);
    ASSERT_EQ(truncate(path.c_str(), cut), 0);
    auto const elements = FileElements(library.header);
    long long start = 0;
    for (std::size_t i = 0; i < files.size(); start = ends[i], ++i) {
      std::string const got = DrainOrError(library, *elements[i]);
      if (ends[i] <= cut || files[i].empty())
        EXPECT_EQ(got, files[i]) << "file " << i;
      else
        EXPECT_EQ(got, "!Could not read required data from stream.") << "file " << i << " from " << start;
    }
    library.file.Close();
  }
}

TEST_F(MLargeResourceLibraryTest, ToolWritesArchivesFromAFolder) {
  WriteFile("in/readme.txt", "read me\n");
  WriteFile("in/sub dir/data.bin", std::string(70000, '\x01') + "end");
  WriteFile("header.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<setup><files><file name=\"readme.txt\" source=\"readme.txt\"/>"
            "<dir name=\"sub\"><file name=\"data.bin\" source=\"sub dir/data.bin\"/></dir></files></setup>\n");
  for (char const* flags : {"0", "3", "7"}) {
    SCOPED_TRACE(flags);
    MStringList arguments;
    for (std::string const& a : std::vector<std::string>{"--flags", flags, At("in"), At("header.xml"), At("setup.dat")})
      arguments.Add(Utf8(a));
    int const status = MFile::ExecuteFile(Utf8(M_MKPAYLOAD), &arguments, MString(), 1);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    MLargeResourceLibrary library;
    library.file.Open(M("setup.dat"), MSet<unsigned char>(OpenRead));
    library.Load(library.file);
    auto const elements = FileElements(library.header);
    ASSERT_EQ(elements.size(), 2u);
    std::string const expected[] = {ReadFile("in/readme.txt"), ReadFile("in/sub dir/data.bin")};
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(elements[i]->HasAttribute(MString("source")));
      MLargeResourceLibraryStream* window = library.GetFile(*elements[i], 1);
      EXPECT_EQ(Drain(*window), expected[i]);
      library.ReleaseFile(*elements[i], window);
    }
  }
  // Sources must lie inside the folder.
  WriteFile("escape.xml", "<setup><file source=\"../header.xml\"/></setup>");
  MStringList arguments;
  for (std::string const& a : std::vector<std::string>{At("in"), At("escape.xml"), At("bad.dat")})
    arguments.Add(Utf8(a));
  int const status = MFile::ExecuteFile(Utf8(M_MKPAYLOAD), &arguments, MString(), 1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_FALSE(Present("bad.dat"));
}

}  // namespace
