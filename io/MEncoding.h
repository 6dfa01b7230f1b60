#pragma once

#include "core/MBuffer.h"
#include "core/MString.h"

#include "io/MIOForward.h"

// Text codecs: the bridge between UTF-16 strings and the bytes of files, sockets and the clipboard.
// Each codec turns bytes into a string (Decode), a string into bytes (Encode), reads one line from
// a buffered stream reader and writes text into a buffered stream writer, plus an optional
// byte-order header. There are four kinds: ASCII, UTF-8, UTF-16 (little-endian) and 28 built-in
// 8-bit code pages. GetCodec finds a codec by encoding name.
//
// Codecs are process-wide objects, never created or deleted at run time. They hold no state besides
// the lazily built reverse maps of the code pages, which are built once under a lock, so
// conversions may run on several threads at once.
namespace MEncoding {

class Codec {
public:
  Codec(Codec const&) = delete;
  Codec& operator=(Codec const&) = delete;

  virtual MString GetName() const = 0;
  // A new string from the bytes, read within the buffer's size; every codec stops early at a zero
  // byte (UTF-16: a zero unit).
  virtual MString Decode(MCHARBuffer const& bytes) = 0;
  // A new buffer holding exactly the bytes produced; a non-zero terminator appends one zero byte
  // (UTF-16: one zero unit), counted in the size.
  virtual MCHARBuffer Encode(MString const& text, char terminator) = 0;
  // Called once by a text reader before the first line; reads any byte-order header.
  virtual void ReadHeader(MStream& stream);
  // Called once by a text writer before the first text; writes any byte-order header.
  virtual void WriteHeader(MStream& stream);
  // Empties line, then reads the next line without its terminator. Carriage returns are dropped
  // wherever they stand; a line feed or a zero character ends the line. False when nothing was
  // left. The end of the data (or an MException of the refill) ends the last line.
  virtual bool ReadLine(MStreamReader& reader, MString& line) = 0;
  virtual void WriteString(MStreamWriter& writer, MString const& text) = 0;
  // WriteString of the text followed by one line feed; no carriage return is ever written.
  virtual void WriteLine(MStreamWriter& writer, MString const& text);

protected:
  constexpr Codec() = default;
  ~Codec() = default;
};

// Bytes are characters, sign-extended (0x80-0xFF give U+FF80-U+FFFF). Encode removes diacritics
// before keeping the low byte; WriteString keeps the low byte as it is. Has no registered name.
class ASCIICodec final : public Codec {
public:
  constexpr ASCIICodec() = default;
  MString GetName() const override;
  MString Decode(MCHARBuffer const& bytes) override;
  MCHARBuffer Encode(MString const& text, char terminator) override;
  bool ReadLine(MStreamReader& reader, MString& line) override;
  void WriteString(MStreamWriter& writer, MString const& text) override;
};

// UTF-8. Decoding never fails: a broken sequence gives U+0001 (the breaking byte is consumed with
// it), stray bytes and truncated tails vanish, U+FEFF is dropped wherever it stands. Encoding drops
// lone surrogates.
class UTF8Codec final : public Codec {
public:
  constexpr UTF8Codec() = default;
  MString GetName() const override;
  MString Decode(MCHARBuffer const& bytes) override;
  MCHARBuffer Encode(MString const& text, char terminator) override;
  bool ReadLine(MStreamReader& reader, MString& line) override;
  void WriteString(MStreamWriter& writer, MString const& text) override;
  // WriteString of n UTF-16 units; the writer has a buffer.
  void WriteUnits(MStreamWriter& writer, MChar const* units, int n);
};

// UTF-16, always little-endian. Streams start with the byte-order mark FF FE.
class UTF16Codec final : public Codec {
public:
  constexpr UTF16Codec() = default;
  MString GetName() const override;
  MString Decode(MCHARBuffer const& bytes) override;
  MCHARBuffer Encode(MString const& text, char terminator) override;
  // Throws "Invalid UTF8 header." when the stream does not start with FF FE.
  void ReadHeader(MStream& stream) override;
  void WriteHeader(MStream& stream) override;
  bool ReadLine(MStreamReader& reader, MString& line) override;
  void WriteString(MStreamWriter& writer, MString const& text) override;
};

// One 8-bit code page. Its reverse map (character to byte) is built on the first encode and kept
// beside the table.
struct EncodingTable {
  // The name, then up to five aliases, then null pointers.
  char const* names[7];
  // The characters of the bytes 0x80-0xFF; U+FFFD where the page leaves a byte undefined. Bytes
  // 0x00-0x7F map to themselves.
  unsigned short toUnicode[128];

  // Frees the reverse map; the next encode builds it again.
  void Clear();
};

// An 8-bit code page. Characters the page cannot hold are dropped when encoding.
class TableCodec final : public Codec {
public:
  constexpr explicit TableCodec(EncodingTable* table) : table_(table) {}
  MString GetName() const override;
  MString Decode(MCHARBuffer const& bytes) override;
  MCHARBuffer Encode(MString const& text, char terminator) override;
  bool ReadLine(MStreamReader& reader, MString& line) override;
  void WriteString(MStreamWriter& writer, MString const& text) override;

  // Builds the reverse map unless it is built.
  void InitializeTable();
  EncodingTable const* GetTable() const { return table_; }

private:
  // The byte of a character above 0x7F, or -1 when the page has none.
  int Lookup(unsigned short unit) const;

  EncodingTable* table_;
};

inline constexpr int TableCount = 28;

extern ASCIICodec ASCII;
extern UTF8Codec UTF8;
extern UTF16Codec UTF16;
// The code pages (generated, see MCodePageTables.cpp) and their codecs, in the same order.
extern EncodingTable EncodingTables[TableCount];
extern TableCodec TableCodecs[TableCount];

// The codec of an encoding name, compared ignoring the case of A-Z: "" gives ASCII; "utf8",
// "utf-8", "utf16", "utf-16" and the code pages' names and aliases give theirs. Throws
// "No codec found for encoding {0}." for any other name. Never null.
Codec* GetCodec(MString const& name);

// Empties the name registry and frees the reverse maps; called when a module ends. The next
// GetCodec of a code page registers the names again.
void Clear();

}  // namespace MEncoding
