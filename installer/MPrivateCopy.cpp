#include "installer/MPrivateCopy.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MTranslator.h"
#include "io/MFileStream.h"
#include "io/MFileSystem.h"
#include "io/MMD5Stream.h"
#include "io/MRootOwnership.h"
#include "io/MSystemPath.h"
#include "io/MWriteFailure.h"
#include "richtext/MContent.h"
#include "widgets/MProgressWindow.h"

namespace {

constexpr int kPrivateCopyBlock = 1 << 20;

// Elevated in the sense that matters here: root, or what the file functions treat as elevated.
bool IsElevatedForPrivateCopy() {
  std::string home;
  return geteuid() == 0 || MFileSystem::GetInvokingUserHome(home);
}

}  // namespace

void MOpenInstallerTemporaryFile(MFileStream& file) {
  using Kind = MFile::SystemPath;
  MString const folders[] = {Kind::Get(Kind::DataTemp), MString(), MString("/tmp")};
  for (int i = 0; i < 3; ++i) {
    try {
      // The user's folder is asked for only when the global one did not serve: it may throw.
      file.OpenTemporary(i == 1 ? Kind::Get(Kind::UserDataTemp) : folders[i]);
      return;
    } catch (MException&) {
      if (i == 2) throw;
    }
  }
}

namespace {

// Room is the advice only where the disk said it is full.
MString PrivateCopyAdvice() {
  int const error = MWriteFailure::Last();
  return error == 0 || error == ENOSPC || error == EDQUOT
             ? MTranslated("Setup copies its installer data there to check and install them. The installer itself "
                           "is not damaged: make room on that disk, then start it again.")
             : MTranslated("Setup copies its installer data there to check and install them. The installer itself "
                           "is not damaged.");
}

}  // namespace

MPrivateCopyFailure::MPrivateCopyFailure(MException const& cause)
    : MException(cause.context, MString(cause.message) << "\n\n" << PrivateCopyAdvice(), cause.code) {}

bool MPayloadNeedsPrivateCopy(int fd) {
  if (!IsElevatedForPrivateCopy()) return false;
  // What cannot be looked at cannot be trusted.
  return !MRootOwnership::IsRootOnly(fd);
}

MString MCopyPayloadPrivately(MFileStream& source, MFileStream& copy, char const* text) {
  MFileStream reader;
  reader.OpenDuplicate(source);
  long long const size = reader.GetSize();
  auto progress = std::make_unique<MProgressWindow>(MContent(MTranslated(text), MContent::SingleLine), nullptr, 0.0,
                                                    static_cast<double>(size), 0.0, 0, 1, MString());
  progress->Show();
  MMD5Stream md5;
  std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kPrivateCopyBlock);
  for (;;) {
    int const n = reader.Read(block.get(), kPrivateCopyBlock);
    if (n <= 0) break;
    try {
      copy.Write(block.get(), n);
    } catch (MException& e) {
      throw MPrivateCopyFailure(e);
    }
    md5.Write(block.get(), n);
    progress->Set(static_cast<double>(reader.GetPosition()), 0);
  }
  progress->Hide();
  md5.Finalize();
  copy.Seek(0, MStream::Begin);
  return md5.GetHash();
}
