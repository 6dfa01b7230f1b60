#include "io/MBZIPStream.h"

// The life cycle mirrors io/MZLibStream.cpp on purpose but stays written out: the libraries differ
// in every step that matters (when a write loop ends, which results are errors and with which
// code, what Eof means, buffer sizes), and a shared base could not release the library's state
// from its own destructor, so a fold would trade 45 plain lines for as many hooks.

#include "core/MError.h"

#include <bzlib.h>

// The library calls this hook on an internal consistency failure when it is built without its
// standard-I/O support; there is nothing useful to do here.
extern "C" void bz_internal_error(int) {}

struct MBZIPStream::Record {
  bz_stream stream{};
};

namespace {

int BlockSizeFor(int quality) {
  int p = (quality - 1) / 10;
  return p < 1 ? 1 : (p > 9 ? 9 : p);
}

[[noreturn]] void ThrowInvalidContent(int code) { MThrow(code, "Source compressed stream has invalid content."); }

}  // namespace

MBZIPStream::MBZIPStream(MStream* inner, char compress, int quality) { Reset(inner, compress, quality); }

MBZIPStream::~MBZIPStream() {
  try {
    Close();
  } catch (...) {
    // An unfinalised compressing use: a destructor must not throw, so the state is just dropped.
  }
  ReleaseRecord();
}

void MBZIPStream::ReleaseRecord() {
  if (!state_) return;
  if (mode_)
    BZ2_bzCompressEnd(&state_->stream);
  else
    BZ2_bzDecompressEnd(&state_->stream);
  delete state_;
  state_ = nullptr;
}

void MBZIPStream::Reset(MStream* inner, char compress, int quality) {
  Close();
  mode_ = compress ? 1 : 0;
  inner_ = inner;
  position_ = 0;
  ended_ = false;
  if (!inner) return;
  state_ = new Record;
  int result = mode_ ? BZ2_bzCompressInit(&state_->stream, BlockSizeFor(quality), 0, 30)
                     : BZ2_bzDecompressInit(&state_->stream, 0, 0);
  if (result != BZ_OK) {
    // A record the library refused is freed at once; the stream is left idle.
    delete state_;
    state_ = nullptr;
    inner_ = nullptr;
    MThrow(257, mode_ ? "Could not initialize deflating." : "Could not initialize inflating.");
  }
}

void MBZIPStream::Write(void const* data, int size) {
  if (!mode_ || !state_) MStream::Write(data, size);
  if (size <= 0) return;
  bz_stream& z = state_->stream;
  z.next_in = static_cast<char*>(const_cast<void*>(data));
  z.avail_in = static_cast<unsigned int>(size);
  do {
    z.next_out = output_;
    z.avail_out = kOutputSize;
    if (BZ2_bzCompress(&z, BZ_RUN) < 0) MThrowText(MString("Data could not be compressed."), 256);
    int produced = kOutputSize - static_cast<int>(z.avail_out);
    if (produced > 0) inner_->Write(output_, produced);
  } while (z.avail_in > 0);
  position_ += size;
}

void MBZIPStream::Finalize() {
  if (!mode_ || !state_) return;
  bz_stream& z = state_->stream;
  z.next_in = nullptr;
  z.avail_in = 0;
  for (;;) {
    z.next_out = output_;
    z.avail_out = kOutputSize;
    int result = BZ2_bzCompress(&z, BZ_FINISH);
    if (result < 0) MThrowText(MString("Data could not be compressed."), 0);
    int produced = kOutputSize - static_cast<int>(z.avail_out);
    if (produced > 0) inner_->Write(output_, produced);
    if (result == BZ_STREAM_END) break;
  }
  ReleaseRecord();
}

int MBZIPStream::Read(void* data, int size) {
  if (mode_ || !state_) return MStream::Read(data, size);
  if (size <= 0 || ended_) return 0;
  bz_stream& z = state_->stream;
  z.next_out = static_cast<char*>(data);
  z.avail_out = static_cast<unsigned int>(size);
  for (;;) {
    if (z.avail_in == 0) {
      int got = inner_->Read(input_, kInputSize);
      // The library keeps the unread rest of its input until its output is delivered, so an inner
      // stream that runs dry here has ended before the compressed data.
      if (got <= 0) ThrowInvalidContent(0);
      z.next_in = input_;
      z.avail_in = static_cast<unsigned int>(got);
    }
    int result = BZ2_bzDecompress(&z);
    if (result == BZ_STREAM_END) {
      ended_ = true;
      break;
    }
    if (result < 0) ThrowInvalidContent(256);
    if (z.avail_out == 0) break;
  }
  int produced = size - static_cast<int>(z.avail_out);
  position_ += produced;
  return produced;
}

void MBZIPStream::Close() {
  if (!inner_) return;
  if (mode_ && state_) MThrowText(MString("BZIP2 stream has not been terminated."), 256);
  ReleaseRecord();
  inner_ = nullptr;
}

void MBZIPStream::Flush() {
  if (inner_) inner_->Flush();
}
