/*
 * Tests a stream whose content is cut into part files listed in an XML index, both reading
 * existing sets and writing new ones. The fixture writes a small set of three parts into a
 * temporary folder; the tests then open it, damage or move single parts, and check what can still
 * be read. Opening locates the parts, while their size and digest are checked later, by an
 * explicit test or by the read that reaches them. For writing, the stream is created with a part
 * size, filled and closed, and only then are the files examined or opened again.
 */
#include "io/MMultiFileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "tests/support/MTestText.h"
#include "tools/mkpayload/MPayloadWriter.h"

namespace {

std::string Md5(std::string const& bytes) {
  return Text(MMD5Stream::Get(bytes.data(), static_cast<int>(bytes.size())));
}

std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  // The factor 7 alone would repeat every 256 bytes; the added i / 251 shifts each round, so byte
  // 0 is 0 and byte 256 is 1. Data read from the wrong place or the wrong part therefore does not
  // match by chance.
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// Holds the expected content and the index path, both filled by MakeParts, so a test that uses
// either must call it first.
class MMultiFileStreamTest : public TempFolderTest {
protected:
  // Parts 100, 100 and 50 bytes of one pattern, with an index "setup.multi" in `folder`; the
  // parts lie in `partFolder`.
  void MakeParts(std::string const& folder = "", std::string const& partFolder = "") {
    data_ = Pattern(250);
    std::string index = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<multi PartSize=\"100\">\n";
    std::size_t const sizes[] = {100, 100, 50};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      std::string const part = data_.substr(at, sizes[i]);
      at += sizes[i];
      std::string const name = "setup" + std::to_string(i + 1) + ".cab";
      WriteFile(Join(partFolder, name), part);
      index += "<file Name=\"" + name + "\" Size=\"" + std::to_string(part.size()) + "\" MD5=\"" + Md5(part) + "\"/>\n";
    }
    // An element with another name must be skipped: the part count stays 3 and no file called
    // "ignored" is looked for.
    index += "<other Name=\"ignored\"/></multi>\n";
    WriteFile(Join(folder, "setup.multi"), index);
    indexPath_ = Join(folder, "setup.multi");
  }
  static std::string Join(std::string const& folder, std::string const& name) {
    // An empty folder gives the bare name, since a leading slash would turn it into an absolute
    // path.
    return folder.empty() ? name : folder + "/" + name;
  }
  // Overwrites the file's bytes where it stands (the same file, not a new one at the name).
  void WriteFileInPlace(std::string const& name, std::string const& bytes) {
    // Opening for both input and output keeps the old content and creates nothing, so the file
    // must exist already and bytes beyond the new ones would stay.
    std::ofstream out(At(name), std::ios::in | std::ios::out | std::ios::binary);
    out << bytes;
  }
  std::string ReadAll(MStream& s) {
    std::string out;
    // 33 does not divide the part size of 100, so the fourth read covers bytes 99 to 131 and
    // crosses from one part into the next.
    char buffer[33];
    int n;
    while ((n = s.Read(buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

  std::string data_;
  std::string indexPath_;
};

TEST_F(MMultiFileStreamTest, CopiedPartsAreCheckedAndReadFromTheirCopies) {
  MakeParts();
  std::filesystem::create_directories(At("private"));
  MMultiFileStream stream;
  stream.Open(M(indexPath_));
  // Remembered before the copies are made, to show later that the part path still names the
  // original file and not the copy.
  std::string const second = stream.GetPartCount() > 1 ? Text(stream.GetPartPath(1)) : std::string();
  for (int i = 0; i < stream.GetPartCount(); ++i) {
    // This object goes out of scope after each round, yet the stream reads from the copies later,
    // so the stream must hold on to the file itself.
    MFileStream copy;
    copy.OpenTemporary(M("private"));
    EXPECT_TRUE(stream.CopyAndTestPart(i, copy)) << i;
  }
  // Rewritten in place after the check: what is read is what was checked.
  WriteFileInPlace("setup2.cab", std::string(100, 'X'));
  EXPECT_EQ(ReadAll(stream), data_);
  EXPECT_EQ(Text(stream.GetPartPath(1)), second);
  // The copies are still in use at this point but have no name in the folder, so nothing is left
  // there to be opened or cleaned up.
  EXPECT_TRUE(std::filesystem::is_empty(At("private")));

  // A part changed before its copy fails its check and is never read.
  MMultiFileStream changed;
  changed.Open(M(indexPath_));
  MFileStream copy;
  copy.OpenTemporary(M("private"));
  EXPECT_TRUE(changed.CopyAndTestPart(0, copy));
  copy.OpenTemporary(M("private"));
  EXPECT_FALSE(changed.CopyAndTestPart(1, copy));
  char buffer[200];
  // The read begins in the first part, whose copy passed, and throws on reaching the second. It
  // does not return the 100 good bytes as a short read.
  ExpectMException([&] { changed.Read(buffer, 200); }, "Part setup2.cab of a multistream is damaged.", 0);
}

TEST_F(MMultiFileStreamTest, ReadsAndSeeksAcrossParts) {
  MakeParts();
  MMultiFileStream stream;
  stream.Open(M(indexPath_));
  ASSERT_EQ(stream.GetPartCount(), 3);
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_EQ(stream.GetSize(), 250);

  char buffer[300];
  EXPECT_EQ(stream.Read(buffer, 300), 250);
  EXPECT_EQ(std::string(buffer, 250), data_);
  EXPECT_TRUE(stream.Eof());

  // A boundary target lands at the end of part 1; the next read moves on by itself.
  stream.Seek(100, MStream::Begin);
  EXPECT_EQ(stream.GetPosition(), 100);
  // The end of a part is not the end of the stream, so this must be false although the first file
  // has no more bytes.
  EXPECT_FALSE(stream.Eof());
  EXPECT_EQ(stream.Read(buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), data_.substr(100, 10));
  EXPECT_EQ(stream.GetPosition(), 110);

  stream.Seek(-10, MStream::End);
  EXPECT_EQ(stream.Read(buffer, 300), 10);
  EXPECT_EQ(std::string(buffer, 10), data_.substr(240));

  stream.Seek(230, MStream::Begin);
  // 230 + 20 = 250 is the exact end, the furthest position a seek may reach; the next read then
  // gives 0.
  stream.Seek(20, MStream::Current);
  EXPECT_EQ(stream.GetPosition(), 250);
  EXPECT_EQ(stream.Read(buffer, 1), 0);

  // Reads that start anywhere and span any number of boundaries.
  for (int start : {0, 1, 99, 100, 101, 150, 199, 200, 249}) {
    for (int length : {1, 2, 50, 101, 250}) {
      stream.Seek(start, MStream::Begin);
      // A read near the end is cut to what is left: from 249 a length of 50 gives 1 byte, while
      // from 99 a length of 101 touches the first two parts and ends exactly at 200.
      int const expected = std::min(length, 250 - start);
      ASSERT_EQ(stream.Read(buffer, length), expected) << start << "+" << length;
      EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(expected)), data_.substr(start, expected));
      EXPECT_EQ(stream.GetPosition(), start + expected);
    }
  }

  stream.Seek(120, MStream::Begin);
  // Seeking past the end throws here, whereas the memory stream clamps. The test relies on no
  // position after this failure and seeks again before the next check.
  ExpectMException([&] { stream.Seek(251, MStream::Begin); }, "Could not perform file seek.", 256);
  // Before the start: refused, and the stream stays where it was.
  stream.Seek(120, MStream::Begin);
  // 120 - 121 = -1, one byte before the start.
  ExpectMException([&] { stream.Seek(-121, MStream::Current); }, "Could not perform file seek.", 256);
  EXPECT_EQ(stream.GetPosition(), 120);
  ExpectMException([&] { stream.Seek(0, static_cast<MStream::SeekOrigin>(7)); }, "Invalid seek origin.", 2);
  ExpectMException([&] { stream.Write("x", 1); }, "Invalid operation (writing to a read-only multistream).", 0);

  stream.Close();
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(stream.GetPartCount(), 0);
  // A closed stream reads as empty instead of throwing.
  EXPECT_EQ(stream.Read(buffer, 10), 0);
}

TEST_F(MMultiFileStreamTest, PartsAreLookedForInTheFoldersAbove) {
  // The index lies two folders below the parts, so each part is found only by climbing from a/b/c
  // through a/b to a.
  MakeParts("a/b/c", "a");
  MMultiFileStream stream;
  stream.Open(M(indexPath_));
  EXPECT_EQ(ReadAll(stream), data_);

  // Relative paths below a folder on the way are fine.
  WriteFile("a/parts/p.cab", "partdata");
  WriteFile("a/b/c/sub.multi",
            "<m PartSize=\"8\"><File Name=\"parts/p.cab\" Size=\"8\" MD5=\"" + Md5("partdata") + "\"/></m>");
  // Opens a second index on the same stream without closing it first. The relative name is tried
  // from each folder on the way up and fits at a/parts/p.cab. The root name and the spelling of
  // "File" differ from the other index, and both are accepted.
  stream.Open(M("a/b/c/sub.multi"));
  EXPECT_EQ(ReadAll(stream), "partdata");
}

TEST_F(MMultiFileStreamTest, BadIndexesAndMissingParts) {
  WriteFile("outside.cab", "secret");
  std::filesystem::create_directories(At("in/deeper"));
  WriteFile("in/deeper/x.cab", "x");
  struct Case {
    char const* index;
    char const* message;
  };
  // Names with a ".." step and absolute names get the same message as a file that does not exist,
  // although outside.cab is really there one folder up. The last two rows name an existing part,
  // so only the absent attribute can fail them; "FILE" counts as a part entry because case is
  // ignored.
  Case const cases[] = {
      {"<m PartSize=\"8\"><file Name=\"nowhere.cab\"/></m>", "Could not find file nowhere.cab."},
      {"<m PartSize=\"8\"><file Name=\"../outside.cab\"/></m>", "Could not find file ../outside.cab."},
      {"<m PartSize=\"8\"><file Name=\"deeper/../../outside.cab\"/></m>",
       "Could not find file deeper/../../outside.cab."},
      {"<m PartSize=\"8\"><file Name=\"deeper\\..\\x.cab\"/></m>", "Could not find file deeper\\..\\x.cab."},
      {"<m PartSize=\"8\"><file Name=\"/etc/hostname\"/></m>", "Could not find file /etc/hostname."},
      {"<m PartSize=\"8\"><file Name=\"\"/></m>", "Could not find file ."},
      {"<m><file Name=\"deeper/x.cab\"/></m>", "Could not find required attribute (PartSize)."},
      {"<m PartSize=\"8\"><file Name=\"deeper/x.cab\"/><FILE size=\"1\"/></m>",
       "Could not find required attribute (Name)."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.index);
    WriteFile("in/setup.multi", c.index);
    MMultiFileStream stream;
    ExpectMException([&] { stream.Open(M("in/setup.multi")); }, c.message, 0);
  }
  MMultiFileStream stream;
  EXPECT_THROW(stream.Open(M("in/none.multi")), MException);
}

// Parts come from a folder the user can write: a damaged part is never read, tested or not, and a
// link standing at a part's name is no part.
TEST_F(MMultiFileStreamTest, OnlyCheckedPartsAreRead) {
  MakeParts();
  // The damaged part keeps its length of 100 bytes and only the last one differs, so the size
  // check passes and the digest has to find it.
  WriteFile("setup2.cab", data_.substr(100, 99) + "!");
  MMultiFileStream stream;
  stream.Open(M("setup.multi"));
  std::vector<char> buffer(250);
  ExpectMException([&] { stream.Read(buffer.data(), 250); }, "Part setup2.cab of a multistream is damaged.", 0);
  // Seeking into the damaged part is allowed; the exception comes with the first read there, even
  // for a single byte.
  stream.Seek(150, MStream::Begin);
  ExpectMException([&] { stream.Read(buffer.data(), 1); }, "Part setup2.cab of a multistream is damaged.", 0);
  stream.Seek(10, MStream::Begin);
  EXPECT_EQ(stream.Read(buffer.data(), 90), 90);  // the good first part still reads

  // The link's target has the right bytes, so the digest would match. It is refused at Open
  // because it is a link.
  WriteFile("elsewhere/setup2.cab", data_.substr(100, 100));
  std::filesystem::remove(At("setup2.cab"));
  std::filesystem::create_symlink(At("elsewhere/setup2.cab"), At("setup2.cab"));
  ExpectMException([&] { stream.Open(M("setup.multi")); }, "Could not find file setup2.cab.", 0);
}

TEST_F(MMultiFileStreamTest, TestPartChecksSizeAndDigest) {
  MakeParts();
  std::string const part2 = data_.substr(100, 100);
  // The same digest in small letters, to show that the comparison ignores case.
  std::string const lower = [&] {
    std::string s = Md5(part2);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }();
  struct Case {
    std::string attributes;
    bool expected;
  };
  // Both size and digest must be given and must match. An absent or wrong value does not stop
  // Open; it only makes the test of the part return false.
  std::vector<Case> const cases = {
      {"Size=\"100\" MD5=\"" + Md5(part2) + "\"", true},
      {"Size=\"100\" MD5=\"" + lower + "\"", true},
      {"Size=\"101\" MD5=\"" + Md5(part2) + "\"", false},
      {"MD5=\"" + Md5(part2) + "\"", false},
      {"Size=\"100\" MD5=\"" + Md5(part2.substr(1)) + "\"", false},
      {"Size=\"100\"", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.attributes);
    WriteFile("one.multi", "<m PartSize=\"100\"><file Name=\"setup2.cab\" " + c.attributes + "/></m>");
    MMultiFileStream stream;
    stream.Open(M("one.multi"));
    EXPECT_EQ(stream.TestPart(0), c.expected);
  }

  // A damaged part among good ones; the stream's position is kept.
  WriteFile("setup3.cab", data_.substr(200, 49) + "!");
  MMultiFileStream stream;
  stream.Open(M("setup.multi"));
  // Position 42 lies in the first part, while the tests below also go through the second and third
  // files. They have to come back here, even after the one that fails.
  stream.Seek(42, MStream::Begin);
  EXPECT_TRUE(stream.TestPart(0));
  EXPECT_TRUE(stream.TestPart(1));
  EXPECT_FALSE(stream.TestPart(2));
  EXPECT_EQ(stream.GetPosition(), 42);
  char c;
  EXPECT_EQ(stream.Read(&c, 1), 1);
  EXPECT_EQ(c, data_[42]);
}

TEST_F(MMultiFileStreamTest, WritingCutsPartsAndSavesTheIndex) {
  std::string const data = Pattern(250);
  std::filesystem::create_directories(At("out"));
  {
    MMultiFileStream stream;
    // The second argument is a prefix: a number counted from 1 and ".cab" are added to it, giving
    // out/setup1.cab and so on.
    stream.Create(M("out/setup.multi"), M("out/setup"), 100);
    EXPECT_TRUE(stream.IsOpen());
    std::size_t at = 0;
    // 1 + 99 fills the first part to the last byte, 37 starts the second, and 0 must change
    // nothing. The 113 is split: 63 bytes complete the second part and 50 go into a third.
    for (int piece : {1, 99, 37, 0, 113}) {
      stream.Write(data.data() + at, piece);
      at += static_cast<std::size_t>(piece);
    }
    EXPECT_EQ(stream.GetPartCount(), 3);
    EXPECT_EQ(stream.GetSize(), 250);
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
  }
  EXPECT_EQ(ReadFile("out/setup1.cab"), data.substr(0, 100));
  EXPECT_EQ(ReadFile("out/setup2.cab"), data.substr(100, 100));
  EXPECT_EQ(ReadFile("out/setup3.cab"), data.substr(200));
  EXPECT_FALSE(Present("out/setup4.cab"));

  MXmlItem index;
  index.Load(M("out/setup.multi"));
  EXPECT_EQ(Text(index.GetName()), MMultiFileStream::IndexRootName);
  EXPECT_EQ(Text(index.GetAttribute(MString("PartSize"), MString())), "100");
  ASSERT_EQ(index.GetSubItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    MXmlItem* part = index.GetSubItemAt(i);
    // substr stops at the end of the data, so the third piece is 50 bytes long and its expected
    // size and digest follow from that.
    std::string const content = data.substr(static_cast<std::size_t>(i) * 100, 100);
    EXPECT_EQ(Text(part->GetName()), "File");
    // The index stores the bare file name without the "out" folder of the prefix, so index and
    // parts can be moved together.
    EXPECT_EQ(Text(part->GetAttribute(MString("Name"), MString())), "setup" + std::to_string(i + 1) + ".cab");
    EXPECT_EQ(Text(part->GetAttribute(MString("Size"), MString())), std::to_string(content.size()));
    EXPECT_EQ(Text(part->GetAttribute(MString("MD5"), MString())), Md5(content));
  }

  // What was written opens, checks and reads back.
  MMultiFileStream reader;
  reader.Open(M("out/setup.multi"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(reader.TestPart(i));
  reader.Seek(0, MStream::Begin);
  EXPECT_EQ(ReadAll(reader), data);

  // A single write much larger than a part, with a part size of one byte.
  MMultiFileStream small;
  small.Create(M("small.multi"), M("tiny-"), 1);
  // With a part size of 1 this one call has to start three files, one for each letter.
  small.Write("abc", 3);
  small.Close();
  EXPECT_EQ(ReadFile("tiny-1.cab") + ReadFile("tiny-2.cab") + ReadFile("tiny-3.cab"), "abc");
}

TEST_F(MMultiFileStreamTest, PartSizeBelowOneIsRefused) {
  for (int size : {0, -1, -100}) {
    MMultiFileStream stream;
    // The size is refused before any file is made, as the checks after the loop show, and the
    // stream stays closed. Writing to it then fails with the same message as writing to a stream
    // opened for reading.
    ExpectMException([&] { stream.Create(M("x.multi"), M("x"), size); }, "Invalid part size of a multistream.", 0);
    EXPECT_FALSE(stream.IsOpen());
    ExpectMException([&] { stream.Write("a", 1); }, "Invalid operation (writing to a read-only multistream).", 0);
  }
  EXPECT_FALSE(Present("x1.cab"));
  EXPECT_FALSE(Present("x.multi"));
}

TEST_F(MMultiFileStreamTest, PayloadArchiveSplitIntoParts) {
  // The installer's road: an archive written as parts, checked, then read through the stream.
  std::string const first = Pattern(3000), second(5000, 's');
  // Both flag values must give back the same content. The second round writes to the same names as
  // the first, so files of the first are still in the folder and the new index decides which parts
  // count.
  for (unsigned flags : {0u, 3u}) {
    SCOPED_TRACE(flags);
    {
      MMultiFileStream out;
      out.Create(M("setup.multi"), M("setup"), 256);
      MPayloadWriter writer(out, flags);
      MXmlItem header;
      header.SetName(MString("setup"));
      for (std::string const* content : {&first, &second}) {
        MMemoryStream m;
        m.Write(content->data(), static_cast<int>(content->size()));
        // The write left the position at the end, so it is set back for AddFile to start from the
        // first byte.
        m.Seek(0, MStream::Begin);
        // The new item is made under the header, so that it is stored with it by Finish and can be
        // found again by the name "file".
        writer.AddFile(*new MXmlItem(header, MString("file")), m);
      }
      // Finish still has to write through the stream, so it must come before Close.
      writer.Finish(header);
      out.Close();
    }
    MMultiFileStream in;
    in.Open(M("setup.multi"));
    ASSERT_GT(in.GetPartCount(), 1);
    for (int i = 0; i < in.GetPartCount(); ++i) EXPECT_TRUE(in.TestPart(i)) << i;
    // Declared after the stream it reads from, so it is destroyed first and does not outlive its
    // source.
    MLargeResourceLibrary library;
    library.Load(in);
    MXmlItem::Iterator files;
    files.Reset(library.header, MString("file"));
    for (std::string const* content : {&first, &second}) {
      // The entries come back in the order they were added, which pairs each one with its expected
      // content.
      MXmlItem* element = files.GetNext();
      ASSERT_NE(element, nullptr);
      MLargeResourceLibraryStream* window = library.GetFile(*element, 0);
      EXPECT_EQ(ReadAll(*window), *content);
      // Each window is given back to the library before the next one is taken, and it must not be
      // used after this.
      library.ReleaseFile(*element, window);
    }
  }
}

}  // namespace
