#pragma once

#include "core/MObject.h"
#include "core/MString.h"

// The framework's byte stream. Files, memory, windows onto other streams, hex text, compression,
// hashing, sockets and HTTP replies are all streams, and every loader and saver is written against
// MStream& alone.
//
// The base class has no state. Operations a stream does not support throw MException "Service
// \"{0}\" is not implemented." (code 1). Offsets and positions are 64-bit byte counts; single
// transfers are int-sized. A stream is used by one thread at a time; wrapping streams say whether
// they own what they wrap.
class MStream : public MObject {
public:
  enum SeekOrigin : int { Begin = 0, Current = 1, End = 2 };

  MStream() = default;
  MStream(MStream const&) = delete;
  MStream& operator=(MStream const&) = delete;
  ~MStream() override = default;

  // The stream this one wraps.
  virtual MStream* GetStream();
  virtual void Write(void const* data, int size);
  // Writes size filler (zero) bytes through Write; size <= 0 writes nothing.
  virtual void WriteSpace(int size);
  // Returns the bytes read; fewer than size only at the end of the data.
  virtual int Read(void* data, int size);
  // Reads one line (or a piece of it) into buffer, zero-terminated, dropping carriage returns.
  // Returns 0 when a line (or the last, unterminated one) is complete, 1 when the buffer filled
  // before the line ended (call again for the rest), 2 when the stream had ended and nothing was
  // read. The base form reads one byte at a time and ends a line at a line feed or a zero byte.
  virtual int ReadLineToBuffer(char* buffer, int size);
  // The text's UTF-8 form, without terminator or byte-order mark.
  virtual void WriteString(MString const& text);
  // WriteString, then one line feed.
  virtual void WriteLine(MString const& text);
  // The base form can only move forward, by reading.
  virtual void Seek(long long offset, SeekOrigin origin);
  virtual long long GetPosition() const;
  virtual void Flush();
  virtual bool Eof() const;
  virtual void Truncate();
  virtual long long GetSize() const;
  // Bytes left from the position to the end, or -1 when the stream cannot tell (its size or
  // position is not implemented). Readers use it to refuse forged lengths before allocating.
  virtual long long GetRemainingSize() const;
  virtual bool IsOpen() const;

  // Reads a line into `line` (emptied first), joining the pieces of ReadLineToBuffer. False only
  // when the stream had ended before the call.
  bool ReadLine(MString& line);
  // The next line; throws "Could not load a line from stream." (code 256) at the end.
  MString ReadLine();
  // The rest of the stream as 8-bit text: zero bytes become line feeds, then every character
  // below 32 except tab and line feed is removed. A non-zero fromStart seeks to the start first.
  MString GetString(char fromStart);
  // The rest of the stream as upper-case hexadecimal text, two digits per byte.
  MString GetHexaString(char fromStart);
  // Writes the bytes of a hexadecimal text (either case), one Write per byte; a trailing odd
  // digit is ignored. A non-hex character throws after the bytes before it have been written.
  void WriteBinarizedHexaString(MString const& hex);
  // Copies the rest of this stream into target (4096-byte pieces; 1 MiB for CopyToLarge). The
  // copy ends at the first short read.
  void CopyTo(MStream& target);
  void CopyToLarge(MStream& target);

  // Throws "Could not read required data from stream." (code 256): a fixed-size read came short.
  [[noreturn]] static void ThrowOperatorError();

protected:
  // Throws "Service \"{0}\" is not implemented." (code 1) naming the service.
  [[noreturn]] static void ThrowNotImplemented(char const* service);
  // Throws "Invalid seek origin." (code 2).
  [[noreturn]] static void ThrowInvalidSeekOrigin();
  // Where a seek of `offset` from `origin` lands in a stream of `size` bytes at `position`,
  // clamped to 0..size; the whole 64-bit offset counts and the sum cannot overflow. An unknown
  // origin throws "Invalid seek origin.".
  static long long ClampedSeekTarget(long long offset, SeekOrigin origin, long long position, long long size);

private:
  void CopyThrough(MStream& target, char* buffer, int bufferSize);
};

// Reads exactly size bytes or throws MStream::ThrowOperatorError's error.
void MReadExactly(MStream& stream, void* data, int size);

// The error of a reader that finds a stream's contents wrong: "Invalid file contents. " followed
// by the detail, each translated on its own, code 256.
[[noreturn]] void MThrowInvalidContents(char const* detail);
