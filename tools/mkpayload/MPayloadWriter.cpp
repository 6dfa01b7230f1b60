/*
 * Streams data through an optional compressor into the archive and counts the bytes that come out,
 * so recorded offsets match the stored data. File data go first, then the header text and a
 * 28-byte trailer, which makes finishing the last call. The running position ties these steps
 * together: it gives each file's start and, by difference, the header's stored size.
 */
#include "tools/mkpayload/MPayloadWriter.h"

#include <memory>

#include "io/MBZIPStream.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"

namespace {

// Counts what passes through to the archive stream.
class CountingStream : public MStream {
public:
  explicit CountingStream(MStream& inner) : inner_(inner) {}
  void Write(void const* data, int size) override {
    inner_.Write(data, size);
    count += size;
  }
  long long count = 0;

private:
  MStream& inner_;
};

void PutLittleEndian(unsigned char* bytes, unsigned long long value, int count) {
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

MPayloadWriter::MPayloadWriter(MStream& out, unsigned flags, int quality)
    : out_(out), flags_(flags), quality_(quality) {}

long long MPayloadWriter::Store(MStream& source, bool compress, MStream* digest) {
  // Declared before the compressor that writes into it, so it outlives it.
  CountingStream counter(out_);
  std::unique_ptr<MStream> compressor;
  if (compress) {
    if (flags_ & 4)
      compressor = std::make_unique<MBZIPStream>(&counter, 1, quality_);
    else
      compressor = std::make_unique<MZLibStream>(&counter, 1, quality_);
  }
  MStream& target = compressor ? *compressor : counter;
  constexpr int BufferSize = 1 << 20;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(BufferSize);
  char* const buffer = buffer_.get();
  long long taken = 0;
  for (;;) {
    int const got = source.Read(buffer, BufferSize);
    if (got <= 0) break;
    target.Write(buffer, got);
    if (digest) digest->Write(buffer, got);
    taken += got;
  }
  // Finalizing flushes what the compressor still holds; it must happen before the count is read.
  if (auto* z = dynamic_cast<MZLibStream*>(compressor.get())) {
    z->Finalize();
    z->Close();
  } else if (auto* b = dynamic_cast<MBZIPStream*>(compressor.get())) {
    b->Finalize();
    b->Close();
  }
  // The position advances by stored bytes, the result is the plain size: 1000 bytes packed into
  // 300 add 300 and return 1000.
  position_ += counter.count;
  return taken;
}

void MPayloadWriter::AddFile(MXmlItem& element, MStream& content) {
  long long const start = position_;
  long long const size = Store(content, (flags_ & 1) != 0, nullptr);
  element.SetAttribute(MString("filestart"), start);
  element.SetAttribute(MString("filesize"), size);
}

void MPayloadWriter::WriteData(void const* data, int size) {
  out_.Write(data, size);
  position_ += size;
}

void MPayloadWriter::Finish(MXmlItem const& header, char compact) {
  MMemoryStream text;
  header.Save(text, compact, MString("utf-8"));
  text.Seek(0, MStream::Begin);
  FinishText(text);
}

void MPayloadWriter::FinishText(MStream& text) {
  MMD5Stream md5;
  long long const start = position_;
  // The digest is fed before compression, so the MD5 covers the plain text.
  Store(text, (flags_ & 2) != 0, &md5);
  md5.Finalize();
  unsigned char trailer[28];
  MMemoryStream digest;
  md5.WriteHash(digest);
  digest.Seek(0, MStream::Begin);
  digest.Read(trailer, 16);
  // Taken before the trailer is written, so the size covers the header alone.
  PutLittleEndian(trailer + 16, static_cast<unsigned long long>(position_ - start), 8);
  PutLittleEndian(trailer + 24, flags_, 4);
  WriteData(trailer, 28);
}
