#include "io/MEncoding.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/MError.h"
#include "core/MException.h"
#include "core/MHashMap.h"
#include "core/MLocale.h"
#include "core/MUTF8Forms.h"
#include "io/MStream.h"
#include "io/MStreamReader.h"

namespace MEncoding {

// Constant-initialised, so that code running during static initialisation can use them.
constinit ASCIICodec ASCII;
constinit UTF8Codec UTF8;
constinit UTF16Codec UTF16;

namespace {

// ---- Name registry ----

constinit MHashMapString<TableCodec, 3, 32> TableCodecsNameHash;
// Set once the names are in the map; Clear empties the map at a module's end, and a later module
// in the same process (a test run, a plug-in host) registers them again. Filling and emptying
// happen under the lock; a look-up after the flag reads without it.
std::atomic<bool> Registered{false};
std::mutex RegistryLock;

void RegisterTableNames() {
  if (Registered.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(RegistryLock);
  if (Registered.load(std::memory_order_relaxed)) return;
  for (int i = 0; i < TableCount; ++i) {
    for (char const* name : EncodingTables[i].names) {
      if (name) TableCodecsNameHash.Add(MString(name), &TableCodecs[i]);
    }
  }
  Registered.store(true, std::memory_order_release);
}

// Reverse map of a code page: {character, byte} items in 32 buckets (character AND 31), each
// bucket sorted by character, a later-inserted equal first. `built` is set once the map is
// complete; building and freeing happen under ReverseMapLock.
struct ReverseMap {
  MHashMapT<MMapItemT<MStaticListItem<MChar>, MStaticListItem<char>>, 32> items;
  std::atomic<bool> built{false};
};
constinit ReverseMap ReverseMaps[TableCount];
std::mutex ReverseMapLock;

ReverseMap& ReverseMapOf(EncodingTable const* table) { return ReverseMaps[table - EncodingTables]; }

// ---- Line reading ----

// Builds a line in place in the line's own block, which is kept from one line to the next (a
// reader's lines are most often read into the same string): no allocation per line once the
// block has grown to the longest line.
class LineBuilder {
public:
  explicit LineBuilder(MString& line) : line_(line) {
    if (line.IsStatic() || line.GetReferenceCount() != 1) {
      line.Clear();
      line.PrepareToModifyAndResize(64);
    }
    Take();
  }
  // Room for n more units at the end of the line.
  MChar* Room(int n) {
    if (n > room_ - length_) Grow(n);
    return units_ + length_;
  }
  void Advance(int n) { length_ += n; }
  void Add(unsigned short unit) {
    if (length_ == room_) Grow(1);
    units_[length_++] = MChar(unit);
  }
  void Finish() { line_.SetLength(length_); }
  bool IsEmpty() const { return length_ == 0; }

private:
  void Take() {
    units_ = line_.GetUnicodeBuffer();
    // The block holds its 8-byte header, the units and the terminator.
    room_ = (line_.GetCapacity() - 10) / 2;
  }
  void Grow(int n) {
    line_.SetLength(length_);
    long long wanted = static_cast<long long>(length_) + n;
    if (wanted < 2LL * room_) wanted = 2LL * room_;
    if (wanted > 0x3fffffffLL) wanted = static_cast<long long>(length_) + n;
    line_.PrepareToModifyAndResize(static_cast<int>(wanted + 1));
    Take();
  }

  MString& line_;
  MChar* units_ = nullptr;
  int room_ = 0;
  int length_ = 0;
};

// Adds a decoded value to the line; true when it ended the line. Code points from 0x10000 on are
// stored as a surrogate pair; carriage returns are dropped.
inline bool AddValue(LineBuilder& line, long value) {
  if (value < 0 || value == 0x0D) return false;
  if (value == 0x0A || value == 0) return true;
  if (value >= 0x10000) {
    line.Add(static_cast<unsigned short>(0xD800 + ((value - 0x10000) >> 10)));
    line.Add(static_cast<unsigned short>(0xDC00 + ((value - 0x10000) & 0x3FF)));
  } else {
    line.Add(static_cast<unsigned short>(value));
  }
  return false;
}

// The line rules shared by every codec. `next()` decodes input until it has something to say:
// it returns -1 when it produced nothing yet (and should be called again), or a code point. The
// refill's MException ends the line.
template <class Next>
bool ReadLineWith(MString& line, Next next) {
  LineBuilder collected(line);
  try {
    for (;;) {
      if (AddValue(collected, next())) {
        collected.Finish();
        return true;
      }
    }
  } catch (MException const&) {
    collected.Finish();
    return !collected.IsEmpty();
  }
}

// Copies the run of bytes at the reader's position that stand for themselves in a line (tab and
// 0x20-0x7F) as units, at most what is buffered and at most MostPerCall; returns how many.
inline int CopyPlainRun(MStreamReader& reader, LineBuilder& line) {
  // Room for the whole read-ahead at every call grew a line's block to twice the read-ahead.
  constexpr int MostPerCall = 4096;
  int available = reader.limit - reader.position;
  if (available <= 0) return 0;
  if (available > MostPerCall) available = MostPerCall;
  unsigned char const* b = reinterpret_cast<unsigned char const*>(reader.buffer.bytes) + reader.position;
  MChar* w = line.Room(available);
  int i = 0;
  for (;;) {
#if defined(__SSE2__)
    // Sixteen bytes at a time, each widened with a zero byte, while all lie in 0x20-0x7F (as
    // signed bytes, those above 0x1F).
    __m128i const lowest = _mm_set1_epi8(0x1F);
    __m128i const zero = _mm_setzero_si128();
    while (i + 16 <= available) {
      __m128i const x = _mm_loadu_si128(reinterpret_cast<__m128i const*>(b + i));
      if (_mm_movemask_epi8(_mm_cmpgt_epi8(x, lowest)) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm_unpacklo_epi8(x, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i + 8), _mm_unpackhi_epi8(x, zero));
      i += 16;
    }
#endif
    // Eight bytes at a time while none has its top bit set or lies below 0x20.
    constexpr std::uint64_t Ones = 0x0101010101010101ULL, Tops = 0x8080808080808080ULL;
    while (i + 8 <= available) {
      std::uint64_t x;
      std::memcpy(&x, b + i, sizeof x);
      if (((x | ((x - 0x20 * Ones) & ~x)) & Tops) != 0) break;
      for (int k = 0; k < 8; ++k) w[i + k] = MChar(b[i + k]);
      i += 8;
    }
    // The byte the blocks stopped at: a tab (the indentation of every line) goes in and the
    // blocks go on after it; anything else ends the run.
    if (i >= available) break;
    unsigned char const c = b[i];
    if (c >= 0x80 || (c < 0x20 && c != 0x09)) break;
    w[i++] = MChar(c);
  }
  line.Advance(i);
  reader.position += i;
  return i;
}

// ---- UTF-8 ----

// A string with room for n code units, to be filled through GetUnicodeBuffer and SetLength.
MString StringWithRoom(int n) {
  MString s;
  s.PrepareToModifyAndResize(n + 1);
  return s;
}

// A buffer of n bytes (n > 0).
MCHARBuffer BufferOfSize(int n) {
  MCHARBuffer buffer;
  buffer.Allocate(n);
  return buffer;
}

}  // namespace

// ---- Codec ----

void Codec::ReadHeader(MStream&) {}

void Codec::WriteHeader(MStream&) {}

void Codec::WriteLine(MStreamWriter& writer, MString const& text) {
  // Written in two parts: appending the line feed to a copy would copy every line.
  WriteString(writer, text);
  WriteString(writer, MString("\n"));
}

// ---- ASCII ----

MString ASCIICodec::GetName() const { return MString("ascii"); }

MString ASCIICodec::Decode(MCHARBuffer const& bytes) {
  MString text;
  text.SetASCII(bytes);
  return text;
}

MCHARBuffer ASCIICodec::Encode(MString const& text, char terminator) { return text.CreateASCII(terminator != 0); }

bool ASCIICodec::ReadLine(MStreamReader& reader, MString& line) {
  return ReadLineWith(line, [&reader]() -> long {
    reader.EnsureBuffer();
    return MChar(static_cast<char>(reader.TakeByte())).code;
  });
}

void ASCIICodec::WriteString(MStreamWriter& writer, MString const& text) {
  int n = text.GetLength();
  for (int i = 0; i < n; ++i) writer.PutByte(static_cast<unsigned char>(text[i].code & 0xFF));
}

// ---- UTF-8 ----

MString UTF8Codec::GetName() const { return MString("utf8"); }

MString UTF8Codec::Decode(MCHARBuffer const& bytes) { return MUTF8Forms::Decode(bytes); }

MCHARBuffer UTF8Codec::Encode(MString const& text, char terminator) {
  return MUTF8Forms::Encode(text, terminator != 0);
}

bool UTF8Codec::ReadLine(MStreamReader& reader, MString& line) {
  MUTF8Forms::Decoder decoder;
  LineBuilder collected(line);
  try {
    for (;;) {
      reader.EnsureBuffer();
      // Runs of plain ASCII go in at once; the decoder sees the rest byte by byte. A sequence
      // split across refills stays pending in the decoder, so no run starts inside it.
      if (!decoder.Pending() && CopyPlainRun(reader, collected) > 0) continue;
      if (AddValue(collected, decoder.Feed(reader.TakeByte()))) {
        collected.Finish();
        return true;
      }
    }
  } catch (MException const&) {
    collected.Finish();
    return !collected.IsEmpty();
  }
}

void UTF8Codec::WriteString(MStreamWriter& writer, MString const& text) {
  MChar const* units = text.GetUnicodeText();
  if (units && writer.buffer.size > 0) {
    WriteUnits(writer, units, text.GetLength());
    return;
  }
  MUTF8Forms::ForEachCodePoint(
      text, [&](long cp) { MUTF8Forms::EncodeCodePoint(cp, [&](unsigned char b) { writer.PutByte(b); }); });
}

void UTF8Codec::WriteUnits(MStreamWriter& writer, MChar const* units, int n) {
  int i = 0;
  while (i < n) {
    if (units[i].code < 0x80) {
      // A run of ASCII goes straight into the buffer.
      if (writer.length >= writer.buffer.size) writer.Flush();
      char* w = writer.buffer.bytes + writer.length;
      int const room = writer.buffer.size - writer.length;
      int const most = room < n - i ? room : n - i;
      int k = 0;
      // Four units at a time while none is above 0x7F.
      while (k + 4 <= most) {
        std::uint64_t x;
        std::memcpy(&x, units + i + k, sizeof x);
        if ((x & 0xFF80FF80FF80FF80ULL) != 0) break;
        for (int j = 0; j < 4; ++j) w[k + j] = static_cast<char>(units[i + k + j].code);
        k += 4;
      }
      while (k < most && units[i + k].code < 0x80) {
        w[k] = static_cast<char>(units[i + k].code);
        ++k;
      }
      i += k;
      writer.length += k;
      continue;
    }
    // The units up to the next ASCII one, read as ForEachCodePoint does: an ASCII unit drops a
    // held high surrogate there too, so runs can be read apart.
    int held = -1;
    for (; i < n && units[i].code >= 0x80; ++i) {
      unsigned short const u = units[i].code;
      if (held >= 0) {
        int const high = held;
        held = -1;
        if (u >= 0xDC00 && u <= 0xDFFF) {
          MUTF8Forms::EncodeCodePoint(MUTF8Forms::FromSurrogates(static_cast<unsigned short>(high), u),
                                      [&](unsigned char b) { writer.PutByte(b); });
          continue;
        }
      }
      if (u >= 0xDC00 && u <= 0xDFFF) continue;
      if (u >= 0xD800 && u <= 0xDBFF) {
        held = u;
        continue;
      }
      MUTF8Forms::EncodeCodePoint(u, [&](unsigned char b) { writer.PutByte(b); });
    }
  }
}

// ---- UTF-16 ----

MString UTF16Codec::GetName() const { return MString("utf16"); }

MString UTF16Codec::Decode(MCHARBuffer const& bytes) {
  MWCHARBuffer units;
  // The string reads the bytes in place; the view does not outlive this call.
  if (bytes.GetSize() > 0) units.Attach(const_cast<char*>(bytes.GetPointer()), bytes.GetSize());
  MString text;
  text.SetUTF16(units);
  return text;
}

MCHARBuffer UTF16Codec::Encode(MString const& text, char terminator) {
  MWCHARBuffer units = text.CreateUTF16(terminator != 0);
  MCHARBuffer bytes;
  static_cast<MBuffer&>(bytes) = units;
  return bytes;
}

void UTF16Codec::ReadHeader(MStream& stream) {
  unsigned char first, second;
  MReadExactly(stream, &first, 1);
  MReadExactly(stream, &second, 1);
  // The message names UTF-8 although the header is UTF-16's; callers match on it as it stands.
  if (first != 0xFF || second != 0xFE) MThrow(0, "Invalid UTF8 header.");
}

void UTF16Codec::WriteHeader(MStream& stream) {
  unsigned char const ff = 0xFF, fe = 0xFE;
  stream.Write(&ff, 1);
  stream.Write(&fe, 1);
}

bool UTF16Codec::ReadLine(MStreamReader& reader, MString& line) {
  return ReadLineWith(line, [&reader]() -> long {
    // One refill may deliver a single byte (a socket, say); ask again until a unit is whole.
    while (reader.limit - reader.position < 2) reader.EnsureBuffer(2);
    unsigned low = reader.TakeByte();
    unsigned high = reader.TakeByte();
    return static_cast<long>(low | (high << 8));
  });
}

void UTF16Codec::WriteString(MStreamWriter& writer, MString const& text) {
  int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    // Flush one byte early so that both bytes of a unit go out in the same write.
    if (writer.length >= writer.buffer.size - 1 && writer.length > 0) writer.Flush();
    unsigned short u = text[i].code;
    writer.PutByte(static_cast<unsigned char>(u & 0xFF));
    writer.PutByte(static_cast<unsigned char>(u >> 8));
  }
}

// ---- Code pages ----

void EncodingTable::Clear() {
  ReverseMap& reverse = ReverseMapOf(this);
  std::lock_guard<std::mutex> guard(ReverseMapLock);
  reverse.built.store(false, std::memory_order_relaxed);
  reverse.items.Clear();
}

MString TableCodec::GetName() const { return MString(table_->names[0]); }

MString TableCodec::Decode(MCHARBuffer const& bytes) {
  int size = bytes.GetSize();
  unsigned char const* b = reinterpret_cast<unsigned char const*>(bytes.GetPointer());
  int n = 0;
  while (n < size && b[n] != 0) ++n;
  MString text = StringWithRoom(n);
  MChar* out = text.GetUnicodeBuffer();
  for (int i = 0; i < n; ++i) out[i] = MChar(b[i] < 0x80 ? b[i] : table_->toUnicode[b[i] - 0x80]);
  text.SetLength(n);
  return text;
}

void TableCodec::InitializeTable() {
  ReverseMap& reverse = ReverseMapOf(table_);
  if (reverse.built.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(ReverseMapLock);
  if (reverse.built.load(std::memory_order_relaxed)) return;
  reverse.items.Clear();
  for (int i = 0; i < 128; ++i) reverse.items.Add(MChar(table_->toUnicode[i]), static_cast<char>(0x80 + i));
  reverse.built.store(true, std::memory_order_release);
}

int TableCodec::Lookup(unsigned short unit) const {
  char const* byte = ReverseMapOf(table_).items.Get(MChar(unit));
  return byte ? static_cast<unsigned char>(*byte) : -1;
}

MCHARBuffer TableCodec::Encode(MString const& text, char terminator) {
  InitializeTable();
  int length = text.GetLength();
  MCHARBuffer bytes = BufferOfSize(length + 1);
  char* w = bytes.GetWritableBytes();
  int n = 0;
  for (int i = 0; i < length; ++i) {
    unsigned short u = text[i].code;
    if (u <= 0x7F) {
      w[n++] = static_cast<char>(u);
    } else {
      int byte = Lookup(u);
      if (byte >= 0) w[n++] = static_cast<char>(byte);
    }
  }
  if (terminator) w[n++] = 0;
  bytes.Allocate(n);
  return bytes;
}

bool TableCodec::ReadLine(MStreamReader& reader, MString& line) {
  return ReadLineWith(line, [this, &reader]() -> long {
    reader.EnsureBuffer();
    unsigned char b = reader.TakeByte();
    return b < 0x80 ? b : table_->toUnicode[b - 0x80];
  });
}

void TableCodec::WriteString(MStreamWriter& writer, MString const& text) {
  InitializeTable();
  int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    unsigned short u = text[i].code;
    if (u <= 0x7F) {
      writer.PutByte(static_cast<unsigned char>(u));
    } else {
      int byte = Lookup(u);
      if (byte >= 0) writer.PutByte(static_cast<unsigned char>(byte));
    }
  }
}

// ---- Registry ----

Codec* GetCodec(MString const& name) {
  if (name.IsEmpty()) return &ASCII;
  if (MLocale::CompareStringsNoCS(name, MString("utf8")) == 0 ||
      MLocale::CompareStringsNoCS(name, MString("utf-8")) == 0)
    return &UTF8;
  if (MLocale::CompareStringsNoCS(name, MString("utf16")) == 0 ||
      MLocale::CompareStringsNoCS(name, MString("utf-16")) == 0)
    return &UTF16;
  RegisterTableNames();
  if (TableCodec* codec = TableCodecsNameHash.Find(name)) return codec;
  MThrow(0, "No codec found for encoding {0}.", name);
}

void Clear() {
  {
    std::lock_guard<std::mutex> guard(RegistryLock);
    Registered.store(false, std::memory_order_relaxed);
    TableCodecsNameHash.Clear();
  }
  for (EncodingTable& table : EncodingTables) table.Clear();
}

}  // namespace MEncoding
