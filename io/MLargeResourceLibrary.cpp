#include "io/MLargeResourceLibrary.h"

#include <cstring>
#include <vector>

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "io/MBZIPStream.h"
#include "io/MFile.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"

namespace {

constexpr int kTrailerSize = 28;

[[noreturn]] void ThrowInvalidFormat() { MThrowText(MString("Invalid large resource library format."), 0); }

[[noreturn]] void ThrowCorrupt() { MThrow(0, "Resource library file is corrupt."); }

unsigned long long LittleEndian(unsigned char const* bytes, int count) {
  unsigned long long value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

std::unique_ptr<MStream> MakeInflater(MStream* source, char bzip2) {
  if (bzip2) return std::make_unique<MBZIPStream>(source, 0, 100);
  return std::make_unique<MZLibStream>(source, 0, 100);
}

// Reads the archive in large pieces for a decompressor that asks for a few kilobytes at a time.
// It reads ahead of what was consumed; windows over the shared archive stream never seek it after
// their creation, so that stream's position is nobody's concern until the next GetFile seeks it.
// It stops at the end of the data part: a compressed file cut short must not go on inflating the
// header's bytes.
class ReadAheadStream : public MStream {
public:
  ReadAheadStream(MStream& source, long long limit) : source_(source), left_(limit) {}
  int Read(void* data, int size) override {
    char* out = static_cast<char*>(data);
    int done = 0;
    while (done < size) {
      if (at_ == filled_) {
        // The stored length of a compressed file is not known: start small, so that a small file
        // does not read a large piece of the archive, and grow for large ones.
        if (!buffer_ || chunk_ < kSize) {
          chunk_ = buffer_ ? chunk_ * 2 : kFirstSize;
          buffer_.reset(new char[chunk_]);
        }
        at_ = 0;
        int const piece = left_ < chunk_ ? static_cast<int>(left_) : chunk_;
        filled_ = piece > 0 ? source_.Read(buffer_.get(), piece) : 0;
        if (filled_ <= 0) {
          filled_ = 0;
          break;
        }
        left_ -= filled_;
      }
      int const count = filled_ - at_ < size - done ? filled_ - at_ : size - done;
      std::memcpy(out + done, buffer_.get() + at_, static_cast<std::size_t>(count));
      at_ += count;
      done += count;
    }
    return done;
  }

private:
  static constexpr int kFirstSize = 16 << 10;
  static constexpr int kSize = 256 << 10;
  MStream& source_;
  long long left_;
  std::unique_ptr<char[]> buffer_;
  int chunk_ = 0;
  int at_ = 0;
  int filled_ = 0;
};

// Reads until size bytes are there or the stream ends; returns the count.
int ReadFully(MStream& stream, char* data, int size) {
  int done = 0;
  while (done < size) {
    int const got = stream.Read(data + done, size - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

// The header text on its way to the tree: every byte goes into the digest, and an inflated text
// is held to its cap (the stored size is bounded, the inflated one by a ratio to it: a small header
// must not be able to claim gigabytes of memory).
class HeaderText : public MStream {
public:
  HeaderText(MStream& source, long long cap) : source_(source), cap_(cap) {}

  int Read(void* data, int size) override {
    failed_ = true;
    int const got = source_.Read(data, size);
    if (got > 0) {
      total_ += got;
      if (cap_ >= 0 && total_ > cap_) ThrowInvalidFormat();
      md5_.Write(data, got);
    }
    failed_ = false;
    return got;
  }
  // Whether the text itself (its inflater, its cap) failed rather than what was made of it.
  bool Failed() const { return failed_; }
  // Reads the rest of the text.
  void Drain() {
    char rest[16384];
    while (Read(rest, sizeof rest) > 0) {
    }
  }
  bool Matches(unsigned char const* digest) {
    md5_.Finalize();
    MMemoryStream hash;
    md5_.WriteHash(hash);
    return hash.GetSize() == 16 && std::memcmp(hash.GetBuffer().GetBytes(), digest, 16) == 0;
  }

private:
  MStream& source_;
  long long const cap_;
  long long total_ = 0;
  bool failed_ = false;
  MMD5Stream md5_;
};

}  // namespace

MLargeResourceLibraryStream::MLargeResourceLibraryStream(MStream* inner, long long size, MStream* decompressor,
                                                         MStream* readAhead, MFileStream* duplicate)
    : MSizeStream(inner, size, true, false),
      duplicate_(duplicate),
      readAhead_(readAhead),
      decompressor_(decompressor) {}

MLargeResourceLibraryStream::~MLargeResourceLibraryStream() = default;

int MLargeResourceLibraryStream::Read(void* data, int size) {
  long long const left = GetSize() - GetPosition();
  int const wanted = left < size ? static_cast<int>(left) : size;
  if (wanted <= 0) {
    CheckDecompressorEnd();
    return 0;
  }
  char* bytes = static_cast<char*>(data);
  int done = 0;
  while (done < wanted) {
    int const got = MSizeStream::Read(bytes + done, wanted - done);
    // A window that ends early is a damaged archive, not a shorter file.
    if (got <= 0) MStream::ThrowOperatorError();
    done += got;
  }
  // Checked before the last bytes are handed out, so a reader never takes a damaged file whole.
  if (GetPosition() == GetSize()) CheckDecompressorEnd();
  return wanted;
}

void MLargeResourceLibraryStream::CheckDecompressorEnd() {
  if (!decompressor_ || endChecked_) return;
  endChecked_ = true;
  // The compressed stream must end, checksum included, exactly where the recorded size does: data
  // cut short fail in the decompressor, more data than recorded here.
  char probe;
  if (decompressor_->Read(&probe, 1) > 0) MThrow(0, "Source compressed stream has invalid content.");
}

void MLargeResourceLibrary::Load(MStream& stream) {
  data_ = &stream;
  // Each window starts with a seek: kept by the stream, a file's data take one read each.
  if (auto* file = dynamic_cast<MFileStream*>(&stream); file && file->IsOpen()) file->KeepOwnPosition();
  long long const total = stream.GetSize();
  if (total < kTrailerSize) MStream::ThrowOperatorError();
  stream.Seek(-kTrailerSize, MStream::End);
  unsigned char trailer[kTrailerSize];
  MReadExactly(stream, trailer, kTrailerSize);
  unsigned long long const headerSize = LittleEndian(trailer + 16, 8);
  unsigned long const flags = static_cast<unsigned long>(LittleEndian(trailer + 24, 4));
  if ((headerSize >> 32) != 0 || headerSize > static_cast<unsigned long long>(kMaxHeaderSize)) ThrowInvalidFormat();
  fileCompression_ = (flags & 1) ? 1 : 0;
  bzip2_ = (flags & 4) ? 1 : 0;
  int const stored = static_cast<int>(headerSize);
  // A header larger than what precedes the trailer cannot be read whole.
  if (stored > total - kTrailerSize) ThrowCorrupt();
  dataEnd_ = total - kTrailerSize - stored;

  stream.Seek(dataEnd_, MStream::Begin);
  std::vector<char> storedBytes(static_cast<std::size_t>(stored));
  if (ReadFully(stream, storedBytes.data(), stored) < stored) ThrowCorrupt();
  MMemoryStream storedHeader;
  if (stored > 0) storedHeader.Attach(storedBytes.data(), stored);

  std::unique_ptr<MStream> inflater;
  if (flags & 2) inflater = MakeInflater(&storedHeader, bzip2_);
  // The text goes from the inflater through the digest into the tree, never whole in memory.
  HeaderText text(inflater ? *inflater : static_cast<MStream&>(storedHeader),
                  inflater ? MaxInflatedHeaderSize(stored) : -1);
  try {
    header.LoadPacked(text);
  } catch (MException const&) {
    if (text.Failed()) throw;
    // A damaged text is a corrupt archive before it is bad XML, as when it was checked first.
    text.Drain();
    if (!text.Matches(trailer)) ThrowCorrupt();
    throw;
  }
  // The tree ends at the root's end tag; the digest covers the text to its end.
  text.Drain();
  if (!text.Matches(trailer)) ThrowCorrupt();
}

MLargeResourceLibraryStream* MLargeResourceLibrary::GetFile(MXmlItem& element, char duplicate) {
  M_ASSERT(data_ != nullptr, "GetFile before Load");
  long long const start = MLocale::StringToInteger(element.GetExistingAttribute(MString("filestart")), 10);
  long long const size = MLocale::StringToInteger(element.GetExistingAttribute(MString("filesize")), 10);
  // The header is checked against its digest, but not against the archive it came with: keep
  // every window inside the data part. A compressed file's stored length is not known: its
  // decompressor reads no further than the data part's end, and the window checks that the
  // compressed stream ends with it.
  if (start < 0 || size < 0 || start > dataEnd_ || (!fileCompression_ && size > dataEnd_ - start)) ThrowInvalidFormat();

  // The name is where a caller will write the file: one that could leave the target folder
  // makes the header unusable.
  if (element.HasAttribute(MString("name")) &&
      !MFile::IsValidStoredName(element.GetAttribute(MString("name"), MString())))
    ThrowInvalidFormat();

  std::unique_ptr<MFileStream> copy;
  MStream* source = data_;
  if (duplicate) {
    if (data_ != &file) throw MException(MString(), MString("Cannot duplicate nonfile stream."), 0);
    // The open file that was loaded and checked, not whatever its path names now.
    copy = std::make_unique<MFileStream>();
    copy->OpenDuplicate(file);
    source = copy.get();
  }
  source->Seek(start, MStream::Begin);
  std::unique_ptr<MStream> readAhead;
  std::unique_ptr<MStream> inflater;
  if (fileCompression_) {
    readAhead = std::make_unique<ReadAheadStream>(*source, dataEnd_ - start);
    inflater = MakeInflater(readAhead.get(), bzip2_);
  }
  MStream* inner = inflater ? inflater.get() : source;
  auto* window = new MLargeResourceLibraryStream(inner, size, inflater.get(), readAhead.get(), copy.get());
  inflater.release();
  readAhead.release();
  copy.release();
  return window;
}

void MLargeResourceLibrary::ReleaseFile(MXmlItem&, MStream* stream) { delete stream; }
