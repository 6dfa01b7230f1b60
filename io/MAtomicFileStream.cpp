/*
 * Fills a uniquely named temporary file beside the target, then renames it into place. The
 * constructor resolves the path once and holds the parent folder open; creation, rename and
 * removal all use bare names relative to that descriptor. Write may be repeated until Commit,
 * which closes the file, so a later Write or Commit throws 258. fd_ and tempName_ record what
 * Discard still has to clean up.
 */
#include "io/MAtomicFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "core/MError.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MFileWriteSeam.h"
#include "io/MWriteFailure.h"

namespace {

char const* const CreateError =
    "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.";

}  // namespace

MAtomicFileStream::MAtomicFileStream(MString const& path) : path_(MFile::GetCorrectPath(path)) {
  if (!MFileSystem::NormalizePath(path_, systemTarget_) || systemTarget_ == "/") MThrow(257, CreateError, path_);
  folder_ = MFileSystem::OpenParent(systemTarget_, targetName_);
  if (folder_ < 0) {
    folder_ = -1;
    MThrow(257, CreateError, path_);
  }
  static std::atomic<unsigned long long> counter{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    // The counter separates streams of one process. The mask below keeps 48 bits, so only the low
    // 16 bits of the process id count.
    unsigned long long const salt =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", salt & 0xFFFFFFFFFFFFULL);
    tempName_ = "." + targetName_ + suffix;
    fd_ = openat(folder_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    // Only a name already taken (EEXIST) is worth another salt; other errors end the loop at once.
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    // A constructor that throws gets no destructor call, so the folder is closed here.
    fd_ = -1;
    tempName_.clear();
    close(folder_);
    folder_ = -1;
    MThrow(257, CreateError, path_);
  }
  std::string::size_type const slash = systemTarget_.rfind('/');
  MFileSystem::HandOver(fd_, systemTarget_.substr(0, slash + 1) + tempName_);
}

MAtomicFileStream::~MAtomicFileStream() {
  Discard();
  if (folder_ >= 0) close(folder_);
}

void MAtomicFileStream::Write(void const* data, int size) {
  if (fd_ < 0) MThrow(258, "File stream is not initialized.");
  if (int const error = MFileWriteFailureSeam::Fails(path_)) MWriteFailure::Throw(path_, error);
  int done = 0;
  while (done < size) {
    ssize_t const n = write(fd_, static_cast<char const*>(data) + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes counts as a full disk; retrying it could loop forever.
      MWriteFailure::Throw(path_, n < 0 ? errno : ENOSPC);
    }
    done += static_cast<int>(n);
  }
  written_ += size;
}

void MAtomicFileStream::Commit(bool synced) {
  if (fd_ < 0) MThrow(258, "File stream is not initialized.");
  // A full disk may only show when the data reach it.
  if (synced && fsync(fd_) != 0) {
    // Saved first, since the close and unlinkat in Discard may overwrite errno.
    int const error = errno;
    Discard();
    MWriteFailure::Throw(path_, error);
  }
  int const closed = close(fd_);
  // Cleared even when close failed, so Discard cannot close a number that may already belong to
  // another file.
  fd_ = -1;
  if (closed != 0) {
    int const error = errno;
    Discard();
    MWriteFailure::Throw(path_, error);
  }
  if (renameat(folder_, tempName_.c_str(), folder_, targetName_.c_str()) != 0) {
    Discard();
    MThrow(257, CreateError, path_);
  }
  // The name is gone after the rename; left set, it would make the destructor unlink it.
  tempName_.clear();
  if (!synced) return;
  // The rename itself survives a crash only once the folder is synced; a failure costs durability.
  int const sync = MFileSystem::OpenReadableFolder(folder_, ".");
  if (sync >= 0) {
    fsync(sync);
    close(sync);
  }
}

void MAtomicFileStream::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!tempName_.empty() && folder_ >= 0) unlinkat(folder_, tempName_.c_str(), 0);
  tempName_.clear();
}
