#include "io/MFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/MError.h"
#include "core/MException.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"

namespace {

// Opens a regular file; a folder or a device is no file to stream. Returns -1 on failure.
int OpenRegularFile(std::string const& path, int flags, mode_t mode) {
  int const fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  // O_NONBLOCK only kept a FIFO at the path from blocking the open.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

MFileStream::MFileStream(MString const& path, MSet<unsigned char> mode) { Open(path, mode); }

MFileStream::~MFileStream() { MFileStream::Close(); }

void MFileStream::Open(MString const& path, MSet<unsigned char> mode) {
  Close();
  if (!path.IsEmpty()) path_ = MFile::GetCorrectPath(path);
  bool const create = mode.Contains(OpenCreate);
  std::string s;
  if (!path_.IsEmpty() && MFileSystem::ToSystemPath(path_, s)) {
    int const access = mode.Contains(OpenWrite) ? (mode.Contains(OpenRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (create) {
      // Never truncate what is there: it may be a link planted to redirect the write.
      struct stat st;
      if (lstat(s.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(s.c_str());
      fd_ = OpenRegularFile(s, access | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    } else {
      fd_ = OpenRegularFile(s, access | (mode.Contains(OpenWrite) ? O_NOFOLLOW : 0), 0);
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
  sizeAtOpen_ = GetSize();
}

void MFileStream::Append(MString const& path) {
  try {
    Open(path, OpenWrite);
    Seek(0, End);
  } catch (MException&) {
    // Only a missing file is created: an existing one that cannot be written is reported, not
    // replaced by an empty file.
    if (path_.IsEmpty() || MFile::Exists(path_)) throw;
    Open(path_, MSet<unsigned char>(OpenWrite | OpenCreate));
  }
}

void MFileStream::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  open_ = false;
}

void MFileStream::CheckOpen() const {
  if (!open_) MThrow(258, "File stream is not initialized.");
}

int MFileStream::Read(void* data, int size) {
  CheckOpen();
  int done = 0;
  while (done < size) {
    ssize_t const n = read(fd_, static_cast<char*>(data) + done, static_cast<std::size_t>(size - done));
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
  int done = 0;
  while (done < size) {
    ssize_t const n = write(fd_, static_cast<char const*>(data) + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) MThrow(256, "Error writing to file \"{0}\". Probably disk full.", path_);
    done += static_cast<int>(n);
  }
}

void MFileStream::Seek(long long offset, SeekOrigin origin) {
  CheckOpen();
  int const whence = origin == End ? SEEK_END : origin == Current ? SEEK_CUR : SEEK_SET;
  if (lseek(fd_, static_cast<off_t>(offset), whence) < 0) {
    MThrow(256, "Could not perform file seek.");
  }
}

long long MFileStream::GetPosition() const {
  CheckOpen();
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

bool MFileStream::Eof() const { return GetPosition() >= sizeAtOpen_; }

void MFileStream::Truncate() {
  CheckOpen();
  int const result = ftruncate(fd_, lseek(fd_, 0, SEEK_CUR));
  (void)result;
}
