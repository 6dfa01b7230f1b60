#include "io/MWriteFailure.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "io/MAtomicFileStream.h"
#include "io/MFileStream.h"
#include "io/MStdFileStream.h"
#include "tests/support/MTestText.h"

namespace {

// A full disk or quota is told as such; any other cause in the system's words, never as a full
// disk (a read-only disk, a locked file and a failing device want other steps of the user).
TEST(MWriteFailureTest, TheTextNamesTheCauseTheSystemGave) {
  struct Row {
    int error;
    char const* text;
  } const rows[] = {
      {ENOSPC, "Error writing to file \"/a/b c\". Probably disk full."},
      {EDQUOT, "Error writing to file \"/a/b c\". Probably disk full."},
      {0, "Error writing to file \"/a/b c\". Probably disk full."},
      {EIO, "Error writing to file \"/a/b c\": Input/output error."},
      {EPERM, "Error writing to file \"/a/b c\": Operation not permitted."},
      {EROFS, "Error writing to file \"/a/b c\": Read-only file system."},
      {EFBIG, "Error writing to file \"/a/b c\": File too large."},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.error);
    EXPECT_EQ(Narrow(MWriteFailure::Text(MString("/a/b c"), r.error)), r.text);
    MWriteFailure::Clear();
    ExpectMException([&] { MWriteFailure::Throw(MString("/a/b c"), r.error); }, r.text, 256);
    EXPECT_EQ(MWriteFailure::Last(), r.error);
  }
}

// Past the process's file size limit the system answers EFBIG, a cause that is no full disk: each
// file stream tells it, and the thread's failure holds it.
class MWriteFailureStreamTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    getrlimit(RLIMIT_FSIZE, &kept_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  void TearDown() override {
    setrlimit(RLIMIT_FSIZE, &kept_);
    std::signal(SIGXFSZ, previous_);
    TempFolderTest::TearDown();
  }
  // Writes 8 bytes under a limit of 4, then lifts the limit again.
  void ExpectTooLarge(std::string const& name, std::function<void(char const*)> const& write) {
    SCOPED_TRACE(name);
    struct rlimit small = kept_;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MWriteFailure::Clear();
    std::string const text = "Error writing to file \"" + At(name) + "\": File too large.";
    ExpectMException([&] { write("12345678"); }, text.c_str(), 256);
    setrlimit(RLIMIT_FSIZE, &kept_);
    EXPECT_EQ(MWriteFailure::Last(), EFBIG);
  }

private:
  struct rlimit kept_ {};
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(MWriteFailureStreamTest, EachFileStreamTellsTheSystemsCause) {
  MFileStream file;
  file.Open(M("file"), MSet<unsigned char>(OpenWrite | OpenCreate));
  ExpectTooLarge("file", [&](char const* data) { file.Write(data, 8); });
  MAtomicFileStream atomic(M("atomic"));
  ExpectTooLarge("atomic", [&](char const* data) { atomic.Write(data, 8); });
  // Buffered: the cause shows when the data reach the file.
  MStdFileStream buffered;
  buffered.Open(M("buffered"), MSet<unsigned char>(OpenWrite | OpenCreate));
  ExpectTooLarge("buffered", [&](char const* data) {
    for (int i = 0; i < 1 << 16; ++i) buffered.Write(data, 8);
  });
}

}  // namespace
