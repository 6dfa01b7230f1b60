#include "io/MZLibStream.h"

// io/MBZIPStream.cpp repeats this life cycle; its opening comment says why it is not shared.

#include "core/MError.h"
#include "core/MThreadKept.h"

#include <zlib.h>

// One use's state; released as soon as the use ends, so an idle or finished stream holds no
// more than the object itself (a resource library keeps one per compressed resource).
struct MZLibStream::Record {
  z_stream stream{};
  int level = -1;  // the deflating level; -1 when inflating
  unsigned char input[kInputSize];
  unsigned char output[kOutputSize];
};

// Inflating records that have ended, kept for the next use on the same thread: a resource library
// inflates hundreds of small resources one after another, and zlib's state and window cost more
// to allocate than a small resource costs to inflate (inflateReset keeps the window).
struct MZLibIdleInflaters {
  static constexpr int Most = 4;
  MZLibStream::Record* records[Most] = {};
  int count = 0;

  ~MZLibIdleInflaters() {
    while (count > 0) {
      MZLibStream::Record* const record = records[--count];
      inflateEnd(&record->stream);
      delete record;
    }
  }
  MZLibStream::Record* Take() {
    if (count == 0) return nullptr;
    MZLibStream::Record* const record = records[--count];
    if (inflateReset(&record->stream) == Z_OK) return record;
    inflateEnd(&record->stream);
    delete record;
    return nullptr;
  }
  bool Keep(MZLibStream::Record* record) {
    if (count == Most) return false;
    records[count++] = record;
    return true;
  }
};

// One deflating record per level kept for the next use on the same thread: presets are
// compressed one after another, and a fresh state at level 9 (about 270 KB) costs more to
// allocate and clear than a small preset costs to deflate; deflateReset keeps the level, so the
// output is the same.
struct MZLibIdleDeflaters {
  MZLibStream::Record* records[10] = {};

  ~MZLibIdleDeflaters() {
    for (MZLibStream::Record*& record : records) {
      if (!record) continue;
      deflateEnd(&record->stream);
      delete record;
      record = nullptr;
    }
  }
  MZLibStream::Record* Take(int level) {
    MZLibStream::Record* const record = records[level];
    if (!record) return nullptr;
    records[level] = nullptr;
    if (deflateReset(&record->stream) == Z_OK) return record;
    deflateEnd(&record->stream);
    delete record;
    return nullptr;
  }
  bool Keep(MZLibStream::Record* record) {
    if (records[record->level]) return false;
    records[record->level] = record;
    return true;
  }
};

namespace {

int LevelFor(int quality) {
  int p = (quality - 1) / 10;
  return p < 0 ? 0 : (p > 9 ? 9 : p);
}

[[noreturn]] void ThrowInvalidContent(int code) { MThrow(code, "Source compressed stream has invalid content."); }

}  // namespace

MZLibStream::MZLibStream(MStream* inner, char compress, int quality) { Reset(inner, compress, quality); }

MZLibStream::~MZLibStream() {
  try {
    Close();
  } catch (...) {
    // An unfinalised compressing use: a destructor must not throw, so the state is just dropped.
  }
  ReleaseRecord();
}

void MZLibStream::ReleaseRecord() {
  if (!state_) return;
  if (mode_) {
    state_->stream.next_in = nullptr;
    state_->stream.avail_in = 0;
    if (MZLibIdleDeflaters* idle = MThreadKept<MZLibIdleDeflaters>(); idle && idle->Keep(state_)) {
      state_ = nullptr;
      return;
    }
    deflateEnd(&state_->stream);
  } else {
    // The input the record still holds belongs to this use only.
    state_->stream.next_in = nullptr;
    state_->stream.avail_in = 0;
    if (MZLibIdleInflaters* idle = MThreadKept<MZLibIdleInflaters>(); idle && idle->Keep(state_)) {
      state_ = nullptr;
      return;
    }
    inflateEnd(&state_->stream);
  }
  delete state_;
  state_ = nullptr;
}

void MZLibStream::Reset(MStream* inner, char compress, int quality) {
  Close();
  mode_ = compress ? 1 : 0;
  inner_ = inner;
  position_ = 0;
  ended_ = false;
  if (!inner) return;
  int const level = LevelFor(quality);
  if (mode_) {
    if (MZLibIdleDeflaters* idle = MThreadKept<MZLibIdleDeflaters>()) state_ = idle->Take(level);
  } else if (MZLibIdleInflaters* idle = MThreadKept<MZLibIdleInflaters>()) {
    state_ = idle->Take();
  }
  if (state_) return;
  state_ = new Record;
  if (mode_) state_->level = level;
  int result = mode_ ? deflateInit(&state_->stream, level) : inflateInit(&state_->stream);
  if (result != Z_OK) {
    // A record the library refused is freed at once; the stream is left idle.
    delete state_;
    state_ = nullptr;
    inner_ = nullptr;
    MThrow(257, mode_ ? "Could not initialize deflating." : "Could not initialize inflating.");
  }
}

void MZLibStream::Write(void const* data, int size) {
  if (!mode_ || !state_) MStream::Write(data, size);
  if (size <= 0) return;
  z_stream& z = state_->stream;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z.avail_in = static_cast<uInt>(size);
  do {
    z.next_out = state_->output;
    z.avail_out = kOutputSize;
    int result = deflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible, which is not a failure.
    if (result != Z_OK && result != Z_BUF_ERROR) MThrowText(MString("Data could not be compressed."), 256);
    int produced = kOutputSize - static_cast<int>(z.avail_out);
    if (produced > 0) inner_->Write(state_->output, produced);
  } while (z.avail_out == 0);
  position_ += size;
}

void MZLibStream::Finalize() {
  if (!mode_ || !state_) return;
  z_stream& z = state_->stream;
  z.next_in = nullptr;
  z.avail_in = 0;
  for (;;) {
    z.next_out = state_->output;
    z.avail_out = kOutputSize;
    int result = deflate(&z, Z_FINISH);
    if (result != Z_OK && result != Z_STREAM_END) MThrowText(MString("Data could not be compressed."), 0);
    int produced = kOutputSize - static_cast<int>(z.avail_out);
    if (produced > 0) inner_->Write(state_->output, produced);
    if (result == Z_STREAM_END) break;
  }
  ReleaseRecord();
}

int MZLibStream::Read(void* data, int size) {
  if (!mode_ && ended_) return 0;
  if (mode_ || !state_) return MStream::Read(data, size);
  if (size <= 0) return 0;
  z_stream& z = state_->stream;
  z.next_out = static_cast<Bytef*>(data);
  z.avail_out = static_cast<uInt>(size);
  for (;;) {
    if (z.avail_in == 0) {
      int got = inner_->Read(state_->input, kInputSize);
      // The library keeps the unread rest of its input until its output is delivered, so an inner
      // stream that runs dry here has ended before the compressed data.
      if (got <= 0) ThrowInvalidContent(0);
      z.next_in = state_->input;
      z.avail_in = static_cast<uInt>(got);
    }
    int result = inflate(&z, Z_SYNC_FLUSH);
    if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
      ThrowInvalidContent(256);
    if (result == Z_STREAM_END) {
      // Remember the end: a further Read returns 0 instead of asking the inner stream again. The
      // state (about 50 KB with zlib's window) is not needed any more.
      ended_ = true;
      int const produced = size - static_cast<int>(z.avail_out);
      position_ += produced;
      ReleaseRecord();
      return produced;
    }
    if (z.avail_out == 0) break;
  }
  int produced = size - static_cast<int>(z.avail_out);
  position_ += produced;
  return produced;
}

void MZLibStream::Close() {
  if (!inner_) return;
  if (mode_ && state_) MThrowText(MString("ZLIB stream has not been terminated."), 256);
  ReleaseRecord();
  inner_ = nullptr;
}

void MZLibStream::Flush() {
  if (inner_) inner_->Flush();
}

bool MZLibStream::Eof() const { return ended_ || !inner_ || inner_->Eof(); }
