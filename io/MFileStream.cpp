/*
 * Reads and writes regular files through one descriptor, opened by path, as an entry of a held
 * folder, without a name, or as a duplicate of another stream's descriptor. Opening closes the
 * stream first, then fills path_ and fd_, and sets open_ and sizeAtOpen_ only once a descriptor is
 * there; transfers and seeks test open_ before they touch fd_. Transfers move the kernel's file
 * offset until positional_ is set, after which pread and pwrite work at position_ and leave that
 * offset alone. Opening to write or create walks the path through MFileSystem, while plain reading
 * hands the whole path to the kernel.
 */
#include "io/MFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/MError.h"
#include "core/MException.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MFileWriteSeam.h"
#include "io/MFileWriteTestSeam.h"
#include "io/MPathFormat.h"
#include "io/MWriteFailure.h"

namespace {

// Opens a regular file; a folder or a device is no file to stream. Returns -1 on failure.
int OpenRegularFile(std::string const& path, int flags, mode_t mode) {
  int const fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st;
  // Judged on the open descriptor, not the path, so the object tested is the one that will be read
  // even if the path is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  // O_NONBLOCK only kept a FIFO at the path from blocking the open.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

#if M_TEST_SEAMS
void MSetFileWriteFailureForTests(bool (*fails)(MString const& path), int error) {
  MFileWriteFailureSeam::Set(fails);
  MFileWriteErrorSeam::Set(error);
}
#endif

// When Open throws for want of a descriptor the destructor does not run, but fd_ is -1 by then, so
// nothing stays open.
MFileStream::MFileStream(MString const& path, MSet<unsigned char> mode) { Open(path, mode); }

MFileStream::~MFileStream() { MFileStream::Close(); }

void MFileStream::Open(MString const& path, MSet<unsigned char> mode) {
  Close();
  // An empty path leaves path_ from the last opening in place; a stream that never had one ends in
  // the 257 error below.
  if (!path.IsEmpty()) path_ = MFile::GetCorrectPath(path);
  bool const create = mode.Contains(OpenCreate);
  std::string s;
  if (!path_.IsEmpty() && MFileSystem::ToSystemPath(path_, s)) {
    int const access = mode.Contains(OpenWrite) ? (mode.Contains(OpenRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (mode.Contains(OpenWrite) || create) {
      // Written files are reached without following a link at any step.
      std::string normalized;
      // The mode -1 makes CreateFileAt use 0644; it has no effect when an existing file is opened.
      if (MFileSystem::NormalizePath(path_, normalized))
        fd_ = MFileSystem::OpenFileForWriting(normalized, access, create, -1);
    } else {
      fd_ = OpenRegularFile(s, access | (mode.Contains(OpenNoLink) ? O_NOFOLLOW : 0), 0);
    }
  }
  if (fd_ < 0) {
    fd_ = -1;
    MThrow(257,
           create ? "File \"{0}\" could not be created. Make sure there is no write-protected file already existing."
                  : "File \"{0}\" could not be open. Make sure it exists.",
           path_);
  }
  open_ = true;
  // GetSize goes through CheckOpen, so open_ must be set before this call.
  sizeAtOpen_ = GetSize();
}

void MFileStream::Create(MFile::HeldFolder const& folder, MString const& name, int mode) {
  // CreateIn sets path_ on failure too, so the message can name the file.
  if (!CreateIn(folder, name, true, mode))
    MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
           path_);
}

bool MFileStream::CreateNew(MFile::HeldFolder const& folder, MString const& name, int mode) {
  return CreateIn(folder, name, false, mode);
}

bool MFileStream::CreateIn(MFile::HeldFolder const& folder, MString const& name, bool replace, int mode) {
  Close();
  std::string entry;
  std::string path;
  if (folder.GetEntryPath(name, entry, path)) {
    path_ = MFileSystem::FromSystemPath(path.c_str());
    fd_ = MFileSystem::CreateFileAt(folder.GetDescriptor(), entry, path, O_WRONLY, mode, replace);
  } else {
    // fd_ is still -1 from Close here; the joined path only lets the error text and GetPath name
    // what was asked for.
    path_ = MPathFormat<0>::AppendPath(MFileSystem::FromSystemPath(folder.GetSystemPath().c_str()), name);
  }
  if (fd_ < 0) {
    fd_ = -1;
    return false;
  }
  open_ = true;
  sizeAtOpen_ = 0;
  return true;
}

void MFileStream::OpenTemporary(MString const& folder) {
  Close();
  path_ = MFile::GetCorrectPath(folder);
  std::string normalized;
  if (MFileSystem::NormalizePath(path_, normalized)) {
    // The folder must exist already, and a link at its last step is followed only where the walk
    // still trusts the folder holding it.
    MFileSystem::Descriptor parent(MFileSystem::OpenFolderPath(normalized, false, false));
    if (parent.Get() >= 0) {
      fd_ = openat(parent.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      // File systems without unnamed files: a new name, taken away at once.
      for (unsigned attempt = 0; fd_ < 0 && attempt < 16; ++attempt) {
        std::string const name = ".mtemp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        fd_ = openat(parent.Get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        // A file that keeps its name could be opened by others and would outlive the stream, so it
        // is given up and no further name is tried.
        if (fd_ >= 0 && unlinkat(parent.Get(), name.c_str(), 0) != 0) {
          close(fd_);
          fd_ = -1;
          break;
        }
      }
    }
  }
  if (fd_ < 0) {
    fd_ = -1;
    MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
           path_);
  }
  open_ = true;
  sizeAtOpen_ = 0;
}

void MFileStream::OpenDuplicate(MFileStream const& source) {
  Close();
  // Checked after Close, so a stream asked to duplicate itself throws 258.
  source.CheckOpen();
  // A duplicate is read on a thread of its own as often as not: it shares no string with the source.
  path_ = source.path_.GetOwnCopy();
  // The new descriptor has the source's access mode and stays usable after the source is closed.
  fd_ = fcntl(source.fd_, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) {
    fd_ = -1;
    MThrow(257, "File \"{0}\" could not be open. Make sure it exists.", path_);
  }
  open_ = true;
  positional_ = true;
  position_ = 0;
  sizeAtOpen_ = GetSize();
}

void MFileStream::KeepOwnPosition() {
  CheckOpen();
  if (positional_) return;
  // position_ starts where the shared offset stands, so the switch does not move the stream. If
  // the offset cannot be read, the stream goes on using the shared one.
  off_t const at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return;
  position_ = at;
  positional_ = true;
}

void MFileStream::Append(MString const& path) {
  try {
    // Without OpenCreate the existing content is kept; the seek then moves to its end.
    Open(path, OpenWrite);
    Seek(0, End);
  } catch (MException&) {
    // Only a missing file is created: an existing one that cannot be written is reported, not
    // replaced by an empty file.
    if (path_.IsEmpty() || MFile::Exists(path_)) throw;
    Open(path_, MSet<unsigned char>(OpenWrite | OpenCreate));
  }
}

// path_ survives, which is what lets Open with an empty path find the file again.
void MFileStream::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  open_ = false;
  positional_ = false;
  position_ = 0;
}

void MFileStream::CheckOpen() const {
  if (!open_) MThrow(258, "File stream is not initialized.");
}

int MFileStream::Read(void* data, int size) {
  CheckOpen();
  int done = 0;
  // Short reads are joined until size is reached or the file ends: asked for 100 bytes of a
  // 70-byte file, reads of 60, 10 and 0 return 70.
  while (done < size) {
    char* const at = static_cast<char*>(data) + done;
    std::size_t const count = static_cast<std::size_t>(size - done);
    ssize_t const n = positional_ ? pread(fd_, at, count, static_cast<off_t>(position_)) : read(fd_, at, count);
    if (n > 0 && positional_) position_ += n;
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      MThrow(256, "Error reading from file \"{0}\".", path_);
    }
    done += static_cast<int>(n);
  }
  return done;
}

void MFileStream::Write(void const* data, int size) {
  CheckOpen();
  if (int const error = TryWrite(data, static_cast<std::size_t>(size))) {
    MWriteFailure::Throw(path_, error);
  }
}

int MFileStream::TryWrite(void const* data, std::size_t size) {
  if (!open_) return EBADF;
  // A non-zero answer is returned as the error before any byte is written.
  if (int const error = MFileWriteFailureSeam::Fails(path_)) return error;
  std::size_t done = 0;
  while (done < size) {
    char const* const at = static_cast<char const*>(data) + done;
    std::size_t const count = size - done;
    ssize_t const n = positional_ ? pwrite(fd_, at, count, static_cast<off_t>(position_)) : write(fd_, at, count);
    if (n > 0 && positional_) position_ += n;
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes written sets no errno, and trying again could loop forever. Bytes written by
    // earlier rounds stay in the file, and the position stays past them.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void MFileStream::Seek(long long offset, SeekOrigin origin) {
  CheckOpen();
  int const whence = origin == End ? SEEK_END : origin == Current ? SEEK_CUR : SEEK_SET;
  if (positional_) {
    // With a size of 100, End and -10 give position 90. A position past the end is accepted, one
    // before the start is refused.
    long long const base = whence == SEEK_END ? GetSize() : whence == SEEK_CUR ? position_ : 0;
    if (base + offset < 0) MThrow(256, "Could not perform file seek.");
    position_ = base + offset;
    return;
  }
  if (lseek(fd_, static_cast<off_t>(offset), whence) < 0) {
    MThrow(256, "Could not perform file seek.");
  }
}

long long MFileStream::GetPosition() const {
  CheckOpen();
  if (positional_) return position_;
  return lseek(fd_, 0, SEEK_CUR);
}

long long MFileStream::GetSize() const {
  CheckOpen();
  struct stat st;
  return fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

void MFileStream::Flush() {
  CheckOpen();
  fdatasync(fd_);
}

// The size is the one taken at opening: after Create, CreateNew or OpenTemporary it is 0, so this
// is true from the start, whatever is written.
bool MFileStream::Eof() const { return GetPosition() >= sizeAtOpen_; }

void MFileStream::Truncate() {
  CheckOpen();
  // A position past the end makes the file longer, filled with zeros.
  int const result = ftruncate(fd_, GetPosition());
  (void)result;
}
