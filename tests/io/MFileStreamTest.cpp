/*
 * Drives the file streams against real files in a temporary folder, and the console stream against
 * temporary files in place of the standard handles. The file tests mostly prepare content on disk,
 * work on it through a stream, then read the file back outside that stream, so what reached the
 * disk counts and not only what the stream reports. A stream is therefore flushed, closed or left
 * to go out of scope before its file is compared. Failures are matched by full message and code:
 * 257 for a failed open or create, 256 for a failed seek or write, 258 for using a stream that is
 * not open.
 */
#include "io/MFileStream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "io/MStdFileStream.h"
#include "tests/support/MTestText.h"

namespace {

std::string const kNotInitialized = "File stream is not initialized.";

// MFileStream reports the corrected full path, so its tests pass At(...); MStdFileStream reports
// the text it was given, so its tests pass the bare name.
std::string OpenText(std::string const& path) {
  return "File \"" + path + "\" could not be open. Make sure it exists.";
}
// Expected when OpenWrite | OpenCreate cannot make the file. The code is 257 as for a failed open,
// so only the text tells the two apart.
std::string CreateText(std::string const& path) {
  return "File \"" + path + "\" could not be created. Make sure there is no write-protected file already existing.";
}

// Reads from the current position in pieces of up to 64 bytes until Read returns 0 or less, and
// leaves the stream at its end. Appending by count keeps zero bytes in the data.
std::string ReadAll(MStream& stream) {
  std::string out;
  char buffer[64];
  int n;
  while ((n = stream.Read(buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

using MFileStreamTest = TempFolderTest;

TEST_F(MFileStreamTest, OpeningAMissingFileForReading) {
  // The relative path below is resolved against the working folder, which must be root_ for At()
  // to match.
  ScopedWorkingFolder cwd(root_);
  try {
    MFileStream stream(MString("sub\\missing.txt"), OpenRead);
    FAIL() << "opened";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), OpenText(At("sub/missing.txt")));  // the corrected path
    EXPECT_EQ(e.code, 257);
    EXPECT_TRUE(e.context.IsEmpty());
  }
  WriteFile("x", "1");
  MFileStream stream(M("x"), OpenRead);
  // The stream is still open on "x" here. A failed Open leaves it closed, not back on the old
  // file.
  ExpectMException([&] { stream.Open(M("missing"), OpenRead); }, OpenText(At("missing")).c_str(), 257);
  EXPECT_FALSE(stream.IsOpen());
  // The parent folder "none" does not exist, so creating fails and the other message is due.
  ExpectMException([&] { stream.Open(M("none/new"), MSet<unsigned char>(OpenWrite | OpenCreate)); },
                   CreateText(At("none/new")).c_str(), 257);
  // A folder is no file to stream.
  ExpectMException([&] { stream.Open(M(""), OpenRead); }, OpenText(root_).c_str(), 257);
}

TEST_F(MFileStreamTest, WriteModes) {
  WriteFile("f", "0123456789");
  {
    MFileStream stream(M("f"), OpenWrite);  // in place from offset 0
    // Only offsets 0 and 1 change; the other eight digits must survive.
    stream.Write("ab", 2);
  }
  EXPECT_EQ(ReadFile("f"), "ab23456789");
  {
    MFileStream stream(M("f"), MSet<unsigned char>(OpenRead | OpenWrite));
    char buffer[3] = {};
    EXPECT_EQ(stream.Read(buffer, 2), 2);
    // Reading and writing share one position: the read moved it to 2, so "XY" replaces "23" and
    // leaves it at 4.
    stream.Write("XY", 2);
    EXPECT_EQ(stream.GetPosition(), 4);
  }
  EXPECT_EQ(ReadFile("f"), "abXY456789");
  {
    MFileStream stream(M("f"), MSet<unsigned char>(OpenWrite | OpenCreate));  // a new, empty file
    EXPECT_EQ(stream.GetSize(), 0);
    stream.Write("new", 3);
    EXPECT_TRUE(stream.Eof());  // the size at opening was 0
  }
  EXPECT_EQ(ReadFile("f"), "new");
}

TEST_F(MFileStreamTest, Append) {
  MFileStream stream(M("f0"), MSet<unsigned char>(OpenWrite | OpenCreate));
  stream.Append(M("created"));  // missing: created
  stream.Write("abc", 3);
  stream.Close();
  EXPECT_EQ(ReadFile("created"), "abc");
  WriteFile("ten", "0123456789");
  // Append also moves a closed stream to another file. It starts at the end, here 10, so "X"
  // becomes the eleventh byte.
  stream.Append(M("ten"));
  EXPECT_EQ(stream.GetPosition(), 10);
  stream.Write("X", 1);
  stream.Close();
  EXPECT_EQ(ReadFile("ten"), "0123456789X");
}

TEST_F(MFileStreamTest, AppendNeverEmptiesAnUnwritableFile) {
  std::string const folder = "owned";
  std::string const path = At("owned/readonly.log");
  // Root is not held back by mode bits, so the refusal can only be seen as an ordinary user. The
  // result text is empty on success and otherwise says what went wrong.
  std::string const result = RunUnprivileged(folder, [&]() -> std::string {
    // The temporary ofstream is closed at the end of this statement, so the text is on disk before
    // the mode changes.
    std::ofstream(path) << "history";
    chmod(path.c_str(), 0444);
    std::string outcome;
    try {
      MFileStream stream(MUtf8(path), OpenRead);
      stream.Append(MUtf8(path));
      outcome = "appended";
    } catch (MException const& e) {
      if (Text(e.message) != OpenText(path) || e.code != 257) outcome = Text(e.message);
    }
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fallback from the refused open to creating would replace the file and lose this text.
    if (content != "history") outcome += " content lost";
    return outcome;
  });
  EXPECT_EQ(result, "");
}

TEST_F(MFileStreamTest, ReadSeekEofTruncate) {
  std::string data(100, '\0');
  // The repeating alphabet makes a wrong offset visible: index 70 holds 's', since 70 % 26 is 18.
  for (int i = 0; i < 100; ++i) data[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 26);
  WriteFile("f", data);
  MFileStream stream(M("f"), MSet<unsigned char>(OpenRead | OpenWrite));
  EXPECT_EQ(stream.GetSize(), 100);
  // 100 - 30 puts the position at 70, so a request for 100 bytes yields the 30 that remain and the
  // next one yields 0.
  stream.Seek(-30, MStream::End);
  EXPECT_FALSE(stream.Eof());
  char buffer[100];
  EXPECT_EQ(stream.Read(buffer, 100), 30);
  EXPECT_EQ(std::string(buffer, 30), data.substr(70));
  EXPECT_EQ(stream.Read(buffer, 100), 0);
  EXPECT_TRUE(stream.Eof());
  stream.Seek(-10, MStream::Current);
  EXPECT_EQ(stream.GetPosition(), 90);
  stream.Seek(4, static_cast<MStream::SeekOrigin>(7));  // unknown origins count from the start
  EXPECT_EQ(stream.GetPosition(), 4);
  ExpectMException([&] { stream.Seek(-1, MStream::Begin); }, "Could not perform file seek.", 256);
  // Cuts at the current position. The refused seek left that at 4, so the size falls from 100 to
  // 4.
  stream.Truncate();
  stream.Flush();
  EXPECT_EQ(stream.GetSize(), 4);
  stream.Close();
  EXPECT_EQ(ReadFile("f"), data.substr(0, 4));
}

TEST_F(MFileStreamTest, PositionsBeyondFourGigabytes) {
  // 5 * 2^30 is 5368709120, above 2^32. A position squeezed into 32 bits would come out as
  // 1073741824 instead.
  long long const far = 5LL << 30;
  for (int std = 0; std < 2; ++std) {
    std::string const name = std ? "sparse-std" : "sparse";
    if (std) {
      MStdFileStream stream;
      stream.Open(M(name), MSet<unsigned char>(OpenWrite | OpenCreate));
      stream.Seek(far, MStream::Begin);
      EXPECT_EQ(stream.GetPosition(), far);
      stream.Write("z", 1);
      // The size must include the byte just written, with no Flush or Close in between.
      EXPECT_EQ(stream.GetSize(), far + 1);
    } else {
      MFileStream stream(M(name), MSet<unsigned char>(OpenWrite | OpenCreate));
      stream.Seek(far, MStream::Begin);
      EXPECT_EQ(stream.GetPosition(), far);
      stream.Write("z", 1);
      EXPECT_EQ(stream.GetSize(), far + 1);
    }
    EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(At(name))), far + 1) << name;
    std::filesystem::remove(At(name));
  }
}

TEST_F(MFileStreamTest, EveryUseAfterCloseIsRefused) {
  WriteFile("f", "0123456789");
  MFileStream stream(M("f"), OpenRead);
  stream.Close();
  stream.Close();  // harmless
  EXPECT_FALSE(stream.IsOpen());
  char b[4];
  std::function<void()> const uses[] = {
      [&] { stream.Read(b, 1); },    [&] { stream.Write(b, 1); }, [&] { stream.Seek(0, MStream::Begin); },
      [&] { stream.GetPosition(); }, [&] { stream.GetSize(); },   [&] { stream.Flush(); },
      [&] { stream.Eof(); },         [&] { stream.Truncate(); },
  };
  // Write and Truncate are among the refused calls, so the file must still hold all ten digits
  // afterwards.
  for (auto const& use : uses) ExpectMException(use, kNotInitialized.c_str(), 258);
  EXPECT_EQ(ReadFile("f"), "0123456789");
  stream.Open(MString(), OpenRead);  // the stored path reopens the same file
  EXPECT_EQ(ReadAll(stream), "0123456789");
}

TEST_F(MFileStreamTest, CreatingNeverWritesThroughALink) {
  WriteFile("victim", "secret");
  std::filesystem::create_symlink(At("victim"), At("planted"));
  {
    // Creating replaces the link itself with a regular file, so the data never reaches the link's
    // target.
    MFileStream stream(M("planted"), MSet<unsigned char>(OpenWrite | OpenCreate));
    stream.Write("data", 4);
  }
  EXPECT_EQ(ReadFile("victim"), "secret");
  EXPECT_FALSE(IsLink("planted"));
  EXPECT_EQ(ReadFile("planted"), "data");

  // Writing an existing file refuses a link; reading looks through it.
  std::filesystem::create_symlink(At("victim"), At("planted2"));
  ExpectMException([&] { MFileStream stream(M("planted2"), OpenWrite); }, OpenText(At("planted2")).c_str(), 257);
  // Append must refuse the link too, even on a stream that is already open on the very file it
  // points to.
  MFileStream appender(M("victim"), OpenRead);
  ExpectMException([&] { appender.Append(M("planted2")); }, OpenText(At("planted2")).c_str(), 257);
  EXPECT_EQ(ReadFile("victim"), "secret");
  MFileStream reader(M("planted2"), OpenRead);
  EXPECT_EQ(ReadAll(reader), "secret");
}

TEST_F(MFileStreamTest, StdFileStreamModesAndTruncate) {
  ScopedWorkingFolder cwd(root_);
  MStdFileStream stream;
  EXPECT_FALSE(stream.IsOpen());
  ExpectMException([&] { stream.Open(MString("missing"), OpenRead); }, OpenText("missing").c_str(), 257);
  // An empty set asks for neither reading nor writing and is reported as a failed open.
  ExpectMException([&] { stream.Open(MString("x"), MSet<unsigned char>()); }, OpenText("x").c_str(), 257);

  WriteFile("f", "0123456789");
  std::filesystem::create_symlink(At("f"), At("link"));
  stream.Open(MString("link"), MSet<unsigned char>(OpenWrite | OpenCreate));  // replaces the link
  stream.Write("abcdefghij", 10);
  stream.Seek(4, MStream::Begin);
  // Ten bytes are cut to "abcd". The position stays at 4 although the file is reopened.
  stream.Truncate();
  EXPECT_EQ(stream.GetPosition(), 4);
  EXPECT_EQ(stream.GetSize(), 4);
  // Reopened for reading only: writing now fails, for that cause and not a full disk.
  ExpectMException([&] { stream.Write("x", 1); }, "Error writing to file \"link\": Bad file descriptor.", 256);
  stream.Close();
  EXPECT_EQ(ReadFile("f"), "0123456789");
  EXPECT_EQ(ReadFile("link"), "abcd");

  stream.Open(MString("f"), OpenWrite);
  stream.Write("AB", 2);
  // Flush must make the bytes visible to a separate reader while the stream is still open.
  stream.Flush();
  EXPECT_EQ(ReadFile("f"), "AB23456789");
  stream.Close();
  stream.Open(MString("f"), OpenRead);
  EXPECT_EQ(ReadAll(stream), "AB23456789");
  EXPECT_TRUE(stream.Eof());
  stream.Close();
  ExpectMException([&] { stream.GetPosition(); }, kNotInitialized.c_str(), 258);
}

// The console stream on files in place of the standard handles.
class TestConsole : public MConsoleStream {
public:
  // Puts the given handles into the base class. The test still owns them and closes them itself.
  TestConsole(std::FILE* in, std::FILE* out) {
    input_ = in;
    output_ = out;
  }
};

TEST(MConsoleStream, LinesArriveInCompletePieces) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(in && out);
  std::fputs("abcdef\nx\r\n", in);
  std::rewind(in);
  {
    TestConsole console(in, out);
    char buffer[4];
    // A buffer of 4 holds three characters and the terminator, so "abcdef" arrives as "abc" and
    // "def". The empty piece then marks the end of that line, while "x" fits whole and loses its
    // "\r\n".
    char const* expected[] = {"abc", "def", "", "x"};
    for (char const* piece : expected) {
      EXPECT_EQ(console.ReadLineToBuffer(buffer, 4), 0);
      EXPECT_STREQ(buffer, piece);
    }
    // With the input used up, the result is 2 instead of 0.
    EXPECT_EQ(console.ReadLineToBuffer(buffer, 4), 2);

    // Text is written as plain ASCII, so the accented letter comes out as "e". Write, in contrast,
    // passes its bytes through unchanged.
    console.WriteString(Utf8("caf\xC3\xA9"));
    console.WriteLine("!");
    console.Write("\x01z", 2);
  }
  // The console does not close its handles.
  std::fflush(out);
  std::rewind(out);
  char text[32] = {};
  std::size_t const n = std::fread(text, 1, sizeof text, out);
  EXPECT_EQ(std::string(text, n), "cafe!\n\x01z");
  std::fclose(in);
  std::fclose(out);
}

TEST(MConsoleStream, ReadTakesBytesUntilTheEnd) {
  std::FILE* in = std::tmpfile();
  ASSERT_TRUE(in);
  // The zero byte must count as data: the first Read takes 'a', 'b' and the zero, the second only
  // 'c'.
  std::fwrite("ab\0c", 1, 4, in);
  std::rewind(in);
  TestConsole console(in, stdout);
  char buffer[8];
  EXPECT_EQ(console.Read(buffer, 3), 3);
  EXPECT_EQ(console.Read(buffer, 8), 1);
  EXPECT_EQ(buffer[0], 'c');
  EXPECT_EQ(console.Read(buffer, 8), 0);
  std::fclose(in);
}

}  // namespace
