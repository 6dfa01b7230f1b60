/*
 * Gives a file, or the process's standard input and output, the stream interface through C library
 * handles. Open puts one handle into both input_ and output_, so reads and writes share a single
 * position. The operations pass through CheckOpen, which throws while neither handle is set.
 * Truncate closes, cuts and reopens the file by the path_ that Open remembered. The console stream
 * puts stdin and stdout into the same two fields and inherits what it does not override.
 */
#include "io/MStdFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/MError.h"
#include "core/MException.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MWriteFailure.h"

namespace {

// The C library's stream on a file descriptor; null (and the descriptor closed) when it fails
// or the object is a folder.
std::FILE* OpenHandle(int fd, char const* mode) {
  if (fd < 0) return nullptr;
  struct stat st;
  // A folder can be opened with O_RDONLY, so it has to be refused here. After a successful fdopen
  // the descriptor belongs to the handle and fclose closes it; otherwise it is still ours to
  // close.
  std::FILE* handle = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) ? fdopen(fd, mode) : nullptr;
  if (!handle) close(fd);
  return handle;
}

}  // namespace

MStdFileStream::~MStdFileStream() { MStdFileStream::Close(); }

void MStdFileStream::Open(MString const& path, MSet<unsigned char> mode) {
  Close();
  // An empty path keeps the one from the previous Open; Truncate reopens its file this way.
  if (!path.IsEmpty()) path_ = path;
  // Without OpenWrite this creates nothing and only picks the error text below.
  bool const create = mode.Contains(OpenCreate);
  std::string s;
  std::FILE* handle = nullptr;
  if (!path_.IsEmpty() && MFileSystem::ToSystemPath(path_, s)) {
    // The C library's "w+b" would truncate through a link planted at the path, and "r+b" write
    // through one: both are opened here without following a link at any step.
    std::string normalized;
    bool const writing =
        mode.Contains(OpenWrite) && MFileSystem::NormalizePath(MFile::GetCorrectPath(path_), normalized);
    if (writing && create) {
      // Unlike fopen, fdopen does not truncate for "w+b"; the mode only has to agree with the
      // O_RDWR descriptor.
      handle = OpenHandle(MFileSystem::OpenFileForWriting(normalized, O_RDWR, true, -1), "w+b");
    } else if (writing) {
      handle = OpenHandle(MFileSystem::OpenFileForWriting(normalized, O_RDWR, false, -1), "r+b");
    } else if (mode.Contains(OpenWrite)) {
      // A path holding a zero character names nothing to write.
    } else if (mode.Contains(OpenRead)) {
      // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a
      // terminal device from becoming the controlling terminal.
      handle = OpenHandle(open(s.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY), "rb");
    }
  }
  if (!handle) {
    MThrow(257,
           create ? "File \"{0}\" could not be created. Make sure there is no write-protected file already existing."
                  : "File \"{0}\" could not be open. Make sure it exists.",
           path_);
  }
  input_ = handle;
  output_ = handle;
  // Must follow the assignments above, because GetSize throws while no handle is set.
  sizeAtOpen_ = GetSize();
}

void MStdFileStream::Close() {
  if (input_) std::fclose(input_);
  // After Open both fields hold the same handle, and closing it twice would be undefined
  // behaviour.
  if (output_ && output_ != input_) std::fclose(output_);
  input_ = nullptr;
  output_ = nullptr;
}

void MStdFileStream::CheckOpen() const {
  if (!input_ && !output_) MThrow(258, "File stream is not initialized.");
}

int MStdFileStream::Read(void* data, int size) {
  CheckOpen();
  if (size <= 0) return 0;
  std::size_t const n = std::fread(data, 1, static_cast<std::size_t>(size), input_);
  // A short count at the end of the file is a normal result and is returned as it is.
  if (n < static_cast<std::size_t>(size) && !std::feof(input_) && std::ferror(input_)) {
    MThrow(256, "Error reading from file \"{0}\".", path_);
  }
  return static_cast<int>(n);
}

void MStdFileStream::Write(void const* data, int size) {
  CheckOpen();
  int done = 0;
  while (done < size) {
    // Cleared so that a failure which sets no errno is not reported with the code of an older one.
    errno = 0;
    std::size_t const n =
        std::fwrite(static_cast<char const*>(data) + done, 1, static_cast<std::size_t>(size - done), output_);
    // A partial write moves done forward and the loop goes on; a zero count has to leave the loop,
    // which would otherwise never end.
    if (n == 0) MWriteFailure::Throw(path_, errno);
    done += static_cast<int>(n);
  }
}

// On a handle open for both directions, C requires a seek between a read and a following write,
// and a seek or flush the other way round.
void MStdFileStream::Seek(long long offset, SeekOrigin origin) {
  CheckOpen();
  if (fseeko(input_, static_cast<off_t>(offset), static_cast<int>(origin)) != 0) {
    MThrow(256, "Could not perform file seek.");
  }
}

long long MStdFileStream::GetPosition() const {
  CheckOpen();
  return ftello(input_);
}

void MStdFileStream::Flush() {
  CheckOpen();
  std::fflush(output_);
}

long long MStdFileStream::GetSize() const {
  CheckOpen();
  // Measured by going to the end and back, so bytes still waiting in the write buffer are counted
  // too.
  off_t const position = ftello(input_);
  fseeko(input_, 0, SEEK_END);
  off_t const size = ftello(input_);
  fseeko(input_, position, SEEK_SET);
  return size;
}

// True as soon as the position reaches the size measured at Open, with no failed read needed
// first: in a 10-byte file, right after the tenth byte.
bool MStdFileStream::Eof() const { return GetPosition() >= sizeAtOpen_; }

void MStdFileStream::Truncate() {
  CheckOpen();
  // Taken before Close, since no handle is left to ask afterwards. Close also writes out the
  // buffered bytes, so the cut below applies to the complete file.
  long long const position = GetPosition();
  Close();
  std::string normalized;
  if (MFileSystem::NormalizePath(MFile::GetCorrectPath(path_), normalized)) {
    // Cut the file itself, never a link's target.
    int const fd = MFileSystem::OpenFileForWriting(normalized, O_WRONLY, false, -1);
    if (fd >= 0) {
      int const result = ftruncate(fd, static_cast<off_t>(position));
      (void)result;
      close(fd);
    }
  }
  Open(MString(), OpenRead);
  Seek(position, Begin);
}

MConsoleStream::MConsoleStream() {
  input_ = stdin;
  output_ = stdout;
}

// Runs before the base destructor, whose Close would otherwise close stdin and stdout for the
// whole process.
MConsoleStream::~MConsoleStream() {
  input_ = nullptr;
  output_ = nullptr;
}

void MConsoleStream::Write(void const* data, int size) {
  CheckOpen();
  auto const* bytes = static_cast<unsigned char const*>(data);
  for (int i = 0; i < size; ++i) std::fputc(bytes[i], output_);
}

int MConsoleStream::Read(void* data, int size) {
  CheckOpen();
  auto* bytes = static_cast<unsigned char*>(data);
  int n = 0;
  // Waits until size bytes have come or fgetc returns EOF, so an interactive caller asking for
  // more than one line does not get the first line early.
  while (n < size) {
    int const c = std::fgetc(input_);
    if (c == EOF) break;
    bytes[n++] = static_cast<unsigned char>(c);
  }
  return n;
}

int MConsoleStream::ReadLineToBuffer(char* buffer, int size) {
  CheckOpen();
  if (size <= 0 || !std::fgets(buffer, size, input_)) return 2;
  // For a line ending in CR LF this first cut removes both characters.
  if (char* cr = std::strrchr(buffer, '\r')) *cr = 0;
  if (char* lf = std::strrchr(buffer, '\n')) *lf = 0;
  return 0;
}

void MConsoleStream::WriteString(MString const& text) {
  CheckOpen();
  MCHARBuffer const bytes = text.GetASCII(true);
  if (bytes.GetSize() > 0) std::fputs(bytes.GetPointer(), output_);
}

void MConsoleStream::WriteLine(MString const& text) {
  WriteString(text);
  std::fputs("\n", output_);
}
