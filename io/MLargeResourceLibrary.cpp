#include "io/MLargeResourceLibrary.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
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
// A stored header from this size on inflates on a thread of its own while it is parsed.
constexpr int kInflateAheadFrom = 64 << 10;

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

// Inflates a large header on a thread of its own, a few blocks ahead of the reader: parsing it
// then costs about what inflating it does (bzip2 takes as long as the parse), not the sum of both.
// The reader gets the bytes in order, and an inflater's error after the bytes before it, as if it
// read the inflater itself, which it does when no thread is to be had.
class InflateAhead : public MStream {
public:
  explicit InflateAhead(MStream& inflater) : inflater_(inflater) {
    try {
      worker_ = std::thread([this] { Run(); });
    } catch (std::system_error const&) {
    }
  }
  ~InflateAhead() override {
    if (!worker_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  InflateAhead(InflateAhead const&) = delete;
  InflateAhead& operator=(InflateAhead const&) = delete;

  int Read(void* data, int size) override {
    if (!worker_.joinable()) return inflater_.Read(data, size);
    char* const out = static_cast<char*>(data);
    int done = 0;
    while (done < size) {
      if (at_ == block_.size()) {
        // What was read is handed over before the wait, and an error only with nothing before it.
        if (done > 0 && !Available()) break;
        if (!Next()) break;
      }
      std::size_t const count = std::min(block_.size() - at_, static_cast<std::size_t>(size - done));
      std::memcpy(out + done, block_.data() + at_, count);
      at_ += count;
      done += static_cast<int>(count);
    }
    return done;
  }

private:
  static constexpr int kBlock = 256 << 10;
  static constexpr std::size_t kDepth = 4;

  bool Available() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !ready_.empty();
  }
  // Takes the next block; false at the end. Throws the inflater's error in its place.
  bool Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
    if (ready_.empty()) {
      if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
      return false;
    }
    block_ = std::move(ready_.front());
    ready_.pop_front();
    at_ = 0;
    changed_.notify_all();
    return true;
  }
  void Run() {
    for (;;) {
      std::vector<char> block;
      int got = 0;
      std::exception_ptr error;
      try {
        block.resize(kBlock);
        for (int n; got < kBlock && (n = inflater_.Read(block.data() + got, kBlock - got)) > 0;) got += n;
      } catch (...) {
        error = std::current_exception();
      }
      block.resize(static_cast<std::size_t>(got));
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return ready_.size() < kDepth || stop_; });
      if (stop_) return;
      if (got > 0) ready_.push_back(std::move(block));
      bool const end = error || got < kBlock;
      if (end) {
        error_ = error;
        finished_ = true;
      }
      changed_.notify_all();
      if (end) return;
    }
  }

  MStream& inflater_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<char>> ready_;
  std::exception_ptr error_;
  bool finished_ = false;
  bool stop_ = false;
  // The reader's block.
  std::vector<char> block_;
  std::size_t at_ = 0;
};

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

// A window's source within a block: positions are the archive's, as over the archive stream.
class BlockStream : public MStream {
public:
  BlockStream(std::shared_ptr<void const> block, char const* bytes, long long start, long long size,
              long long position)
      : block_(std::move(block)), bytes_(bytes), start_(start), end_(start + size), position_(position) {}
  int Read(void* data, int size) override {
    long long const left = end_ - position_;
    int const count = left < size ? static_cast<int>(left) : size;
    if (count <= 0) return 0;
    std::memcpy(data, bytes_ + (position_ - start_), static_cast<std::size_t>(count));
    position_ += count;
    return count;
  }
  void Seek(long long offset, SeekOrigin origin) override {
    position_ = std::max(start_, ClampedSeekTarget(offset, origin, position_, end_));
  }
  long long GetPosition() const override { return position_; }
  long long GetSize() const override { return end_; }
  bool Eof() const override { return position_ >= end_; }
  bool IsOpen() const override { return true; }

private:
  // Keeps the bytes alive.
  std::shared_ptr<void const> block_;
  char const* bytes_;
  long long start_;
  long long end_;
  long long position_;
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
  // A small header is not worth a thread.
  std::unique_ptr<InflateAhead> ahead;
  if (inflater && stored >= kInflateAheadFrom) ahead = std::make_unique<InflateAhead>(*inflater);
  MStream& source = ahead ? static_cast<MStream&>(*ahead) : inflater ? *inflater : storedHeader;
  // The text goes from the inflater through the digest into the tree, never whole in memory.
  HeaderText text(source, inflater ? MaxInflatedHeaderSize(stored) : -1);
  try {
    header.LoadPacked(text, kMaxHeaderMemory);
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

  if (!duplicate && !fileCompression_) {
    if (MLargeResourceLibraryStream* window = FromBlock(start, size)) return window;
  }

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

MLargeResourceLibraryStream* MLargeResourceLibrary::FromBlock(long long start, long long size) {
  bool const next = start == nextStart_;
  nextStart_ = start + size;
  if (size == 0 || size > kBlockFileLimit) return nullptr;
  bool const inBlock = block_ && start >= blockStart_ && size <= blockStart_ + block_->size - start;
  if (!inBlock) {
    // Only a run of files read one after the other is read ahead, and the more the longer it goes:
    // a file picked on its own reads what it needs.
    if (!next) {
      blockSize_ = 0;
      return nullptr;
    }
    blockSize_ = blockSize_ == 0 ? kFirstBlockSize : std::min(blockSize_ * 2, kBlockSize);
    long long const length = std::min<long long>(std::max<long long>(blockSize_, size), dataEnd_ - start);
    // The block no window reads any more is read into again.
    if (!block_ || block_.use_count() > 1 || block_->capacity < length) {
      block_ = std::make_shared<Block>();
      block_->bytes = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(length));
      block_->capacity = length;
    }
    block_->size = 0;
    try {
      data_->Seek(start, MStream::Begin);
      // A block read short holds no file it cut: those read the archive and fail there, as ever.
      block_->size = ReadFully(*data_, block_->bytes.get(), static_cast<int>(length));
    } catch (MException const&) {
      return nullptr;
    }
    blockStart_ = start;
    if (block_->size < size) return nullptr;
  }
  auto view = std::make_unique<BlockStream>(block_, block_->bytes.get(), blockStart_, block_->size, start);
  auto* window = new MLargeResourceLibraryStream(view.get(), size, nullptr, view.get(), nullptr);
  view.release();
  return window;
}

void MLargeResourceLibrary::ReleaseFile(MXmlItem&, MStream* stream) { delete stream; }
